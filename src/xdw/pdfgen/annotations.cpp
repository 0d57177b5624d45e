/*
 * Turns DocuWorks annotation records into PDF annotation objects. write_page_annotations walks one
 * page's records, write_annotation picks the writer for a kind and recurses into groups and
 * stickies, and the refs gathered in `written` become the page's Annots array. A writer answers
 * the Ref of a stored annotation or a reason text, which becomes a skipped entry. Most writers
 * size a box, build content relative to its lower-left corner, wrap that in a form XObject and
 * then fill the dictionary. One tally runs through the whole walk and gathers counts, skips and
 * link warnings.
 */
#include "xdw/pdfgen/annotations.hpp"

#include <cmath>
#include <limits>

#include "pdf/fonts/freetext_ap.hpp"
#include "util/text.hpp"
#include "xdw/convert/serialize.hpp"
#include "xdw/pdfgen/appearance.hpp"

namespace tavlendo::xdw::pdfgen {

using model::Array;
using model::Dict;
using model::Name;
using model::Real;
using model::Ref;
using read::AnnotationKind;
using read::XdwAnnotation;

namespace {

// The start value for bounds: fmin and fmax answer the other operand when one is NaN, so the first
// real number replaces it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::string n(float v) { return format_number(v); }
std::string rgb(const Rgb& c) { return format_rgb(c.r, c.g, c.b); }

// An absent colour and one that does not parse both end in the fallback.
Rgb color_or(const std::optional<std::string>& text, Rgb fallback) {
  return parse_hex_color(text).value_or(fallback);
}

// Style 2 is the closed head and any other value the open one. "None" keeps the LE array at two
// entries when an end has no arrow.
const char* arrow_name(bool has, int32_t style) {
  if (!has) return "None";
  return style == 2 ? "ClosedArrow" : "OpenArrow";
}

// Flattens the pairs into one array, as L, Vertices and the strokes of InkList want it:
// (1,2),(3,4) becomes [1 2 3 4]. The points stay in page coordinates, unlike those in the content
// streams.
Array rounded_points(const std::vector<std::pair<float, float>>& points) {
  Array out;
  for (const auto& [x, y] : points) {
    out.items.emplace_back(rounded_real(x));
    out.items.emplace_back(rounded_real(y));
  }
  return out;
}

struct Bounds {
  float min_x, min_y, max_x, max_y;
};
// The smallest and largest coordinates; values that are not numbers are passed over.
Bounds point_bounds(const std::vector<std::pair<float, float>>& points) {
  // With no points, or none that are numbers, the bounds stay NaN; the callers refuse an empty
  // list before they come here.
  Bounds b{kNaN, kNaN, kNaN, kNaN};
  for (const auto& [x, y] : points) {
    b.min_x = std::fmin(b.min_x, x);
    b.min_y = std::fmin(b.min_y, y);
    b.max_x = std::fmax(b.max_x, x);
    b.max_y = std::fmax(b.max_y, y);
  }
  return b;
}

// The width of a square, circle or polygon border.
float shape_border_width(const XdwAnnotation& a) {
  if (!a.border) return 0;
  // A missing width counts as 1. A given one is raised to at least 0.25, which also catches zero,
  // negative and NaN widths. So 0 comes back only for "no border", and callers can test for it
  // with `> 0`.
  return a.borderWidth ? std::fmax(*a.borderWidth, 0.25f) : 1.0f;
}

// Records the reason only; the caller has to return itself, so that the record is not counted as
// converted too.
void skip(AnnotationTally& tally, const XdwAnnotation& record, uint64_t page_number, std::string reason) {
  tally.skipped.push_back(convert::SkippedAnnotation{page_number, record.kind, record.xdwType, std::move(reason)});
}

// `scheme` must be in lower case, because only the URL's ASCII letters are folded: "MailTo:a"
// matches "mailto:". The colon belongs to the scheme text, so "httpx:" does not pass for "http:".
bool starts_with_scheme(std::string_view url, std::string_view scheme) {
  if (url.size() < scheme.size()) return false;
  for (size_t i = 0; i < scheme.size(); ++i) {
    char c = url[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != scheme[i]) return false;
  }
  return true;
}

}  // namespace

void count_pdf_annotation(AnnotationTally& tally, AnnotationKind kind) {
  ++tally.converted[std::string(convert::serialize_annotation_kind(kind))];
}

// Top-level records are numbered from 1, and this number starts the path from which identifiers
// are built. Annots is set once, after the walk, and is left alone when nothing was written.
void write_page_annotations(XdwPdfWriter& writer, Ref page, uint64_t page_number,
                            const std::vector<XdwAnnotation>& annotations, const AnnotationRaster* raster,
                            AnnotationTally& tally) {
  std::vector<Ref> written;
  for (size_t i = 0; i < annotations.size(); ++i) {
    write_annotation(writer, annotations[i], page, page_number, std::to_string(i + 1), raster, tally, written);
  }
  if (written.empty()) return;
  model::Object* page_object = writer.document.find(page.number);
  Dict* page_dict = page_object ? page_object->dict() : nullptr;
  if (!page_dict) return;
  Array refs;
  for (const Ref& r : written) refs.items.emplace_back(r);
  page_dict->set("Annots", std::move(refs));
}

// Writes one record and, for groups and stickies, its children. `path` is the record's place in
// the tree, such as "2.1" for the first child of the second record. Refs are appended to `written`
// in walk order, a sticky before its children, so the children come later in Annots and lie on
// top.
void write_annotation(XdwPdfWriter& writer, const XdwAnnotation& record, Ref page, uint64_t page_number,
                      const std::string& path, const AnnotationRaster* raster, AnnotationTally& tally,
                      std::vector<Ref>& written) {
  const float width = record.rect.x1 - record.rect.x0, height = record.rect.y1 - record.rect.y0;
  // Both sides must be without extent to skip a record: a level line has height 0 but still a
  // width, and a record with points can get its box from them.
  if (width <= 0 && height <= 0 && record.points.empty()) {
    skip(tally, record, page_number, "大きさがありません");
    return;
  }
  // A group has no PDF object of its own. Its members are written as separate annotations and
  // counted under their own kinds, then the group is counted once.
  if (record.kind == AnnotationKind::group) {
    for (size_t m = 0; m < record.children.size(); ++m) {
      write_annotation(writer, record.children[m], page, page_number, path + "." + std::to_string(m + 1), raster,
                       tally, written);
    }
    count_pdf_annotation(tally, AnnotationKind::group);
    return;
  }
  // The run id, page and path together keep identifiers apart within the document: the first child
  // of record 2 on page 3 gets "xdw-{run_id}-p3-2.1".
  const std::string identifier = "xdw-" + writer.run_id + "-p" + std::to_string(page_number) + "-" + path;
  KindResult result;
  switch (record.kind) {
    case AnnotationKind::sticky:
    case AnnotationKind::text:
      result = write_freetext_annotation(writer, record, page, identifier);
      break;
    case AnnotationKind::marker:
    case AnnotationKind::freehand:
      result = write_ink_annotation(writer, record, page, identifier);
      break;
    case AnnotationKind::line:
      result = write_line_annotation(writer, record, page, identifier);
      break;
    case AnnotationKind::rect:
    case AnnotationKind::ellipse:
      result = write_square_circle_annotation(writer, record, page, identifier,
                                              record.kind == AnnotationKind::ellipse);
      break;
    case AnnotationKind::polygon:
      result = write_polygon_annotation(writer, record, page, identifier);
      break;
    case AnnotationKind::dateStamp:
    case AnnotationKind::receivedStamp:
      result = write_stamp_annotation(writer, record, page, identifier);
      break;
    case AnnotationKind::link:
      result = write_link_annotation(writer, record, page, identifier, tally, page_number);
      break;
    case AnnotationKind::bitmap:
    case AnnotationKind::other:
      // These kinds have no vector form here, so their look is cut out of the rendered page.
      // Without a raster they are skipped, with a reason that depends on the kind.
      if (raster) {
        result = write_image_annotation(writer, record, page, identifier, *raster);
      } else if (record.kind == AnnotationKind::bitmap) {
        result = std::string("イメージ注釈の画像は公開APIで取得できません（画像切り出しが無効）");
      } else {
        result = "未対応の注釈（XDW_AID " + std::to_string(record.xdwType) + "）";
      }
      break;
    // Groups have returned above; the case keeps the switch complete.
    case AnnotationKind::group:
      break;
  }
  if (const auto* reason = std::get_if<std::string>(&result)) {
    skip(tally, record, page_number, *reason);
    return;
  }
  const Ref ref = std::get<Ref>(result);
  written.push_back(ref);
  count_pdf_annotation(tally, record.kind);
  // The subtype is read back from the stored object, because one kind can give different ones: a
  // polygon becomes Polygon when closed and PolyLine when open.
  if (const model::Object* stored = writer.document.find(ref.number)) {
    if (const Dict* d = stored->dict()) {
      if (const model::Object* subtype = d->get("Subtype")) {
        if (const auto* name = std::get_if<Name>(&subtype->value())) ++tally.pdfAnnotations[name->text];
      }
    }
  }
  if (record.kind == AnnotationKind::sticky) {
    for (size_t m = 0; m < record.children.size(); ++m) {
      // Text children belong to the sticky's own appearance, where write_freetext_annotation
      // paints their fill. They are passed over here but keep their index, so the paths of the
      // other children may have gaps.
      if (record.children[m].kind == AnnotationKind::text) continue;
      write_annotation(writer, record.children[m], page, page_number, path + "." + std::to_string(m + 1), raster,
                       tally, written);
    }
  }
  // Reached only after a successful write, so skipped images are not counted.
  if (record.kind == AnnotationKind::bitmap || record.kind == AnnotationKind::other) ++tally.rasterized;
}

// ---- Line and ink ----

KindResult write_line_annotation(XdwPdfWriter& writer, const XdwAnnotation& a, Ref page,
                                 const std::string& identifier) {
  if (a.points.size() < 2) return std::string("直線の点がありません");
  // An absent width is 1, and thinner or NaN widths become 0.25, so the line does not vanish.
  const float w = a.borderWidth ? std::fmax(*a.borderWidth, 0.25f) : 1.0f;
  const Rgb color = color_or(a.color, Rgb{});
  // The arrow head grows with the line up to 80: width 1 gives 26, and widths from 19 up give 80.
  const float L = std::fmin(3 * w + 23, 80.0f);
  // The margin around the end points: half the line, a whole arrow head and 1 spare. For width 1
  // that is 0.5 + 26 + 1 = 27.5. It is kept even without arrows.
  const float K = 0.5f * w + L + 1;
  const auto [px, py] = a.points.front();
  const auto [qx, qy] = a.points.back();
  // The box also takes in the record's own rectangle, so it can grow beyond that but not shrink
  // below it.
  const float x0 = std::fmin(std::fmin(px, qx) - K, a.rect.x0), y0 = std::fmin(std::fmin(py, qy) - K, a.rect.y0);
  const float x1 = std::fmax(std::fmax(px, qx) + K, a.rect.x1), y1 = std::fmax(std::fmax(py, qy) + K, a.rect.y1);
  // The form's origin is the lower-left corner of the box, so content coordinates are taken
  // relative to it.
  const float rpx = px - x0, rpy = py - y0, rqx = qx - x0, rqy = qy - y0;
  std::string content = stroke_prefix(color, w, a.borderType, a.strokeTransparent);
  content += n(rpx) + " " + n(rpy) + " m " + n(rqx) + " " + n(rqy) + " l S\n";
  // The head sits at the second point given and points away from the first, so the start arrow
  // runs from q to p and the end arrow from p to q.
  if (a.arrowStart) content += arrow_head_path(rqx, rqy, rpx, rpy, L, a.arrowStyle);
  if (a.arrowEnd) content += arrow_head_path(rpx, rpy, rqx, rqy, L, a.arrowStyle);
  content += "Q\n";
  const Ref ap = form_xobject(writer, x1 - x0, y1 - y0, std::move(content), opacity_ext_gstate(a.strokeTransparent, false));
  Dict d = annotation_base_dict(writer, "Line", read::PdfRect{x0, y0, x1, y1}, identifier, std::nullopt, a.author);
  d.set("L", rounded_points({{px, py}, {qx, qy}}));
  d.set("LE", Array{{Name{arrow_name(a.arrowStart, a.arrowStyle)}, Name{arrow_name(a.arrowEnd, a.arrowStyle)}}});
  d.set("C", color_array(color));
  d.set("BS", border_style_dict(w, a.borderType));
  // The appearance gets its opacity from the graphics state; CA gives the same hint to readers
  // that draw the annotation anew from its entries.
  if (a.strokeTransparent) d.set("CA", Real::of(0.5f));
  return set_appearance(writer, std::move(d), page, ap);
}

KindResult write_ink_annotation(XdwPdfWriter& writer, const XdwAnnotation& a, Ref page, const std::string& identifier) {
  if (a.points.empty()) return std::string("マーカーの点がありません");
  const float w = a.borderWidth ? std::fmax(*a.borderWidth, 0.25f) : 1.0f;
  const Rgb color = color_or(a.color, Rgb{});
  // Half the pen width plus 1 keeps the outer edge of the stroke inside the form's box, which
  // clips its content.
  const float m = 0.5f * w + 1;
  const auto [min_x, min_y, max_x, max_y] = point_bounds(a.points);
  const read::PdfRect rect{min_x - m, min_y - m, max_x + m, max_y + m};
  // Border type 0 is passed whatever the record says, in step with the solid style "S" in BS
  // below.
  std::string content = stroke_prefix(color, w, 0, a.strokeTransparent);
  for (size_t i = 0; i < a.points.size(); ++i) {
    const float x = a.points[i].first - rect.x0, y = a.points[i].second - rect.y0;
    content += n(x) + " " + n(y) + (i == 0 ? " m\n" : " l\n");
  }
  // A path with nothing but a move paints nothing, so a single point gets a segment 0.01 long and
  // shows as a dot.
  if (a.points.size() == 1) {
    content += n(a.points[0].first - rect.x0 + 0.01f) + " " + n(a.points[0].second - rect.y0) + " l\n";
  }
  content += "S\nQ\n";
  const Ref ap = form_xobject(writer, rect.x1 - rect.x0, rect.y1 - rect.y0, std::move(content),
                              opacity_ext_gstate(a.strokeTransparent, false));
  Dict d = annotation_base_dict(writer, "Ink", rect, identifier, std::nullopt, a.author);
  // InkList is a list of strokes; the record's points form a single one.
  d.set("InkList", Array{{rounded_points(a.points)}});
  d.set("C", color_array(color));
  d.set("BS", Dict{{"W", Real::of(w)}, {"S", Name{"S"}}});
  // Transparency, not the record's kind, decides whether the ink is labelled as a marker.
  if (a.strokeTransparent) {
    d.set("CA", Real::of(0.5f));
    d.set("Subj", pdf_text_string("マーカー"));
  }
  return set_appearance(writer, std::move(d), page, ap);
}

// ---- Square, circle, polygon ----

Ref write_square_circle_annotation(XdwPdfWriter& writer, const XdwAnnotation& a, Ref page,
                                   const std::string& identifier, bool circle) {
  const float W = a.rect.x1 - a.rect.x0, H = a.rect.y1 - a.rect.y0;
  const float e = shape_border_width(a);
  // A stroke lies half on each side of its path, so the path is moved in by half the border and
  // its outer edge meets the rectangle. With W = 100 and e = 2 it starts at 1 and is 98 wide. The
  // floor of 0.1 keeps a size when the border is wider than the shape.
  const float w = std::fmax(W - e, 0.1f), h = std::fmax(H - e, 0.1f), m = e / 2;
  const std::string path =
      circle ? ellipse_path(m + w / 2, m + h / 2, w / 2, h / 2) : n(m) + " " + n(m) + " " + n(w) + " " + n(h) + " re\n";
  const Rgb stroke = color_or(a.color, Rgb{});
  const auto fill = parse_hex_color(a.fillColor);
  std::string content = "q\n";
  if (fill) {
    // The fill has its own graphics state; GS1 is set again before the border is drawn, so that
    // the fill's opacity does not reach the stroke.
    if (a.fillTransparent) content += "/GSf gs\n";
    content += rgb(*fill) + " rg\n" + path + "f\n";
    if (a.fillTransparent) content += "/GS1 gs\n";
  }
  if (e > 0) content += rgb(stroke) + " RG " + n(e) + " w\n" + path + "S\n";
  content += "Q\n";
  const Ref ap = form_xobject(writer, W, H, std::move(content), opacity_ext_gstate(false, a.fillTransparent));
  Dict d = annotation_base_dict(writer, circle ? "Circle" : "Square", a.rect, identifier, std::nullopt, a.author);
  // An empty C array means no colour, so a reader that redraws the shape adds no border either.
  d.set("C", e > 0 ? color_array(stroke) : Array{});
  if (fill) d.set("IC", color_array(*fill));
  d.set("BS", border_style_dict(e, 0));
  return set_appearance(writer, std::move(d), page, ap);
}

KindResult write_polygon_annotation(XdwPdfWriter& writer, const XdwAnnotation& a, Ref page,
                                    const std::string& identifier) {
  if (a.points.size() < 2) return std::string("多角形の点がありません");
  const float v = shape_border_width(a);
  const bool closed = a.closed;
  // Room for arrow heads is needed on open lines only. The width counts as at least 1, so a border
  // of 0.25 still gets 26.
  const float arrow = closed ? 0.0f : std::fmin(3 * std::fmax(1.0f, v) + 23, 80.0f);
  const auto [min_x, min_y, max_x, max_y] = point_bounds(a.points);
  const float V = 0.5f * v + arrow + 1;
  const float ox = min_x - V, oy = min_y - V;
  const float W = max_x - min_x + 2 * V, H = max_y - min_y + 2 * V;
  std::string path;
  for (size_t i = 0; i < a.points.size(); ++i) {
    path += n(a.points[i].first - ox) + " " + n(a.points[i].second - oy) + (i == 0 ? " m\n" : " l\n");
  }
  if (closed) path += "h\n";
  const Rgb stroke = color_or(a.color, Rgb{});
  // An open line has no inside, so its fill colour is ignored and IC is left out.
  const auto fill = closed ? parse_hex_color(a.fillColor) : std::nullopt;
  // The 0.01 stands in when there is no border: in PDF a width of 0 would mean the thinnest line
  // the device can draw. The stroke itself is left out below in that case.
  std::string content = stroke_prefix(stroke, std::fmax(v, 0.01f), a.borderType, a.strokeTransparent);
  if (fill) {
    if (a.fillTransparent) content += "/GSf gs\n";
    content += rgb(*fill) + " rg\n" + path + "f\n";
    if (a.fillTransparent) content += "/GS1 gs\n";
  }
  if (v > 0) {
    content += path + "S\n";
    if (!closed) {
      const size_t last = a.points.size() - 1;
      // Points relative to the form's origin. At least two points are sure from the check at the
      // top, so the indexes 1 and `last - 1` exist.
      auto rel = [&](size_t i) { return std::pair{a.points[i].first - ox, a.points[i].second - oy}; };
      if (a.arrowStart) {
        const auto [fx, fy] = rel(1);
        const auto [tx, ty] = rel(0);
        content += arrow_head_path(fx, fy, tx, ty, arrow, a.arrowStyle);
      }
      if (a.arrowEnd) {
        const auto [fx, fy] = rel(last - 1);
        const auto [tx, ty] = rel(last);
        content += arrow_head_path(fx, fy, tx, ty, arrow, a.arrowStyle);
      }
    }
  }
  content += "Q\n";
  const Ref ap =
      form_xobject(writer, W, H, std::move(content), opacity_ext_gstate(a.strokeTransparent, a.fillTransparent));
  Dict d = annotation_base_dict(writer, closed ? "Polygon" : "PolyLine",
                                read::PdfRect{ox, oy, max_x + V, max_y + V}, identifier, std::nullopt, a.author);
  d.set("Vertices", rounded_points(a.points));
  d.set("C", color_array(stroke));
  if (fill) d.set("IC", color_array(*fill));
  d.set("BS", border_style_dict(v, a.borderType));
  if (!closed) {
    d.set("LE", Array{{Name{arrow_name(a.arrowStart, a.arrowStyle)}, Name{arrow_name(a.arrowEnd, a.arrowStyle)}}});
  }
  return set_appearance(writer, std::move(d), page, ap);
}

// ---- FreeText ----

namespace {

// Paragraphs of the text after CR LF and CR became LF; the empty text is one empty paragraph.
std::vector<std::string> paragraphs(std::string_view text, float size) {
  // With an infinite width nothing is broken for length, so only the line breaks in the text split
  // it.
  return pdf::freetext_ap::wrap_text_lines(text, std::numeric_limits<float>::infinity(), size);
}

}  // namespace

Ref write_freetext_annotation(XdwPdfWriter& writer, const XdwAnnotation& a, Ref page, const std::string& identifier) {
  const bool sticky = a.kind == AnnotationKind::sticky;
  const float W = a.rect.x1 - a.rect.x0, H = a.rect.y1 - a.rect.y0;
  // Zero, negative and NaN sizes also fall back to 12, since the comparison fails for them; later
  // steps divide by this size.
  const float s = a.fontSize && *a.fontSize > 0 ? *a.fontSize : 12.0f;
  const float e = 0.5f * s;
  const auto margins = a.margins.value_or(std::array<float, 4>{4.8f, 4.8f, 4.8f, 4.8f});
  const float l = margins[0], t = margins[1], r = margins[2], b = margins[3];
  const Rgb text_color = color_or(a.color, Rgb{});
  const auto fill = parse_hex_color(a.fillColor);
  // The width left for text is never below half the font size, so margins wider than the box
  // cannot make it zero or negative: W = 8 with margins of 4.8 would give -1.6 and becomes 6 at
  // size 12.
  const float A = std::fmax(W - l - r, e);
  const bool wrap = sticky || a.wordWrap;
  const std::string text = a.text.value_or("");

  std::string content;
  if (fill) content += rgb(*fill) + " rg 0 0 " + n(W) + " " + n(H) + " re f\n";
  if (sticky) {
    // The frame is 0.5 wide and moved in by 0.25, so its outer edge falls on the box and is not
    // clipped.
    content += format_rgb(0.45f, 0.45f, 0.45f) + " RG " + n(0.5f) + " w " + n(0.25f) + " " + n(0.25f) + " " +
               n(W - 0.5f) + " " + n(H - 0.5f) + " re S\n";
  }
  // Text that is too long is clipped at the box. The background and frame above are drawn before
  // this clip is set.
  content += "q 0 0 " + n(W) + " " + n(H) + " re W n\n";
  if (sticky) {
    // The fills of text children go under the sticky's text, moved from page coordinates to the
    // sticky's corner. Children without a valid fill colour add nothing.
    for (const XdwAnnotation& child : a.children) {
      if (child.kind != AnnotationKind::text) continue;
      const auto child_fill = parse_hex_color(child.fillColor);
      if (!child_fill) continue;
      content += rgb(*child_fill) + " rg " + n(child.rect.x0 - a.rect.x0) + " " + n(child.rect.y0 - a.rect.y0) + " " +
                 n(child.rect.x1 - child.rect.x0) + " " + n(child.rect.y1 - child.rect.y0) + " re f\n";
    }
  }
  content += rgb(text_color) + " rg\n";
  // The first baseline lies 0.88 of the font size below the top margin: H = 50, t = 4.8 and s = 12
  // give 34.64. Later lines go down by 1.1 times the size, here 13.2.
  const float top = H - t - 0.88f * s;
  if (!a.vertical) {
    const std::vector<std::string> lines = wrap ? pdf::freetext_ap::wrap_text_lines(text, A, s) : paragraphs(text, s);
    for (size_t i = 0; i < lines.size(); ++i) {
      float scale = 100;
      // A line that may not wrap is squeezed sideways to fit: one 380.8 wide in a space of 190.4
      // gets a scale of 50. Shorter lines are not stretched.
      if (!sticky && !a.wordWrap) {
        const float width = pdf::freetext_ap::text_width(lines[i], s);
        if (width > 0 && width > A) scale = A / width * 100;
      }
      content += text_line(l, top - static_cast<float>(i) * 1.1f * s, s, lines[i], scale);
    }
  } else {
    const float quotient = std::floor((H - t - b) / s);
    // Characters per column, at least 1 so that the loop below moves on. With H = 100, margins of
    // 4.8 and s = 12, 90.4 / 12 gives 7. The cap of 1e9 keeps the conversion to an integer in
    // range.
    const size_t capacity = quotient >= 1 ? static_cast<size_t>(std::fmin(quotient, 1e9f)) : 1;
    size_t column = 0;
    for (const std::string& paragraph : paragraphs(text, s)) {
      const std::u32string chars = util::code_points(paragraph);
      size_t start = 0;
      // Runs at least once, so an empty paragraph still takes up a column, as an empty line does
      // in horizontal text. With a capacity of 7, 16 characters fill columns of 7, 7 and 2.
      do {
        // Columns run from right to left: with W = 200, r = 4.8 and s = 12 the first is centred at
        // 189.2 and the next at 176.
        const float centre = W - r - e - static_cast<float>(column) * 1.1f * s;
        const size_t end = std::min(chars.size(), start + capacity);
        for (size_t k = start; k < end; ++k) {
          const std::string ch = util::from_code_points(std::u32string_view(chars).substr(k, 1));
          // Characters differ in width, so each is centred on the column by its own advance.
          const float advance = pdf::freetext_ap::text_width(ch, s);
          content += text_line(centre - advance / 2, top - static_cast<float>(k - start) * s, s, ch, 100);
        }
        ++column;
        start = end;
      } while (start < chars.size());
    }
  }
  content += "Q\n";
  const Ref ap = form_xobject(writer, W, H, std::move(content), font_resources(writer));
  Dict d = annotation_base_dict(writer, "FreeText", a.rect, identifier, text, a.author);
  d.set("DA", model::String{"/Helv " + n(s) + " Tf " + rgb(text_color) + " rg"});
  d.set("Q", 0);
  d.set("C", fill ? color_array(*fill) : Array{});
  d.set("BS", Dict{{"W", Real::of(sticky ? 0.5f : 0.0f)}, {"S", Name{"S"}}});
  if (sticky) d.set("Subj", pdf_text_string("付箋"));
  return set_appearance(writer, std::move(d), page, ap);
}

// ---- Link ----

Ref write_link_annotation(XdwPdfWriter& writer, const XdwAnnotation& a, Ref page, const std::string& identifier,
                          AnnotationTally& tally, uint64_t page_number) {
  const std::string caption = a.text.value_or("");
  Dict d = annotation_base_dict(writer, "Link", a.rect, identifier, caption, a.author);
  d.set("Border", Array{{0, 0, 0}});
  d.set("H", Name{"I"});
  // An action needs both a link type of 2 or 4 and one of the three schemes below. Anything else,
  // such as "file:", keeps its look but gets no A entry.
  const bool typed_uri = a.url && a.linkType && (*a.linkType == 2 || *a.linkType == 4);
  const bool safe_scheme = a.url && (starts_with_scheme(*a.url, "http:") || starts_with_scheme(*a.url, "https:") ||
                                     starts_with_scheme(*a.url, "mailto:"));
  if (typed_uri && safe_scheme) {
    d.set("A", Dict{{"S", Name{"URI"}}, {"URI", model::String{*a.url}}});
  } else {
    const std::string target = a.url ? *a.url : std::string("文書内・不明");
    std::string text = std::to_string(page_number) + "ページ：リンク「" + caption + "」の移動先（" + target +
                       "）はPDFのリンクにできないため、見た目だけ残しました";
    // The message code tells a target that is known but not usable from a record without a URL;
    // "target" is passed only for the first.
    convert::WarningMessage message = convert::new_warning_message(a.url ? "unsupportedLink" : "unsupportedLinkInternal");
    if (a.url) message = convert::warning_with_param(std::move(message), "target", std::string_view(*a.url));
    message = convert::warning_with_param(std::move(message), "page", page_number);
    message = convert::warning_with_param(std::move(message), "caption", std::string_view(caption));
    convert::push_warning(tally.warnings, tally.warningMessages, std::move(text), std::move(message));
  }
  if (!a.invisible) {
    const float W = a.rect.x1 - a.rect.x0, H = a.rect.y1 - a.rect.y0;
    // Without a usable font size the caption takes 0.6 of the height, at least 4. The next line
    // caps either at 0.8 of the height: H = 20 gives 12, under the cap of 16.
    const float s = a.fontSize && *a.fontSize > 0 ? *a.fontSize : std::fmax(0.6f * H, 4.0f);
    const float t = std::fmin(s, 0.8f * H);
    const Rgb color = color_or(a.color, Rgb{});
    const float caption_width = pdf::freetext_ap::text_width(caption, t);
    // Leaves 1 on each side: a caption 196 wide on a button of 100 is scaled to 50 and starts at x
    // = 1, as the centred position would be negative.
    const float scale = caption_width > 0 && W - 2 < caption_width ? (W - 2) / caption_width * 100 : 100.0f;
    const float x = std::fmax((W - caption_width) * 0.5f, 1.0f);
    const float y = 0.12f * t + (H - t) * 0.5f;
    std::string content = "0.86 0.86 0.86 rg 0 0 " + n(W) + " " + n(H) + " re f\n0.5 0.5 0.5 RG 0.75 w 0.375 0.375 " +
                          n(W - 0.75f) + " " + n(H - 0.75f) + " re S\n";
    content += "q 0 0 " + n(W) + " " + n(H) + " re W n " + rgb(color) + " rg\n";
    content += text_line(x, y, t, caption, scale);
    content += "Q\n";
    const Ref ap = form_xobject(writer, W, H, std::move(content), font_resources(writer));
    d.set("AP", Dict{{"N", ap}});
  }
  d.set("P", page);
  return Ref{writer.document.add(std::move(d))};
}

// ---- Stamps and image cut-outs ----

namespace {

// The width at size 1, which can be multiplied by a font size to get the real width.
float em_width(std::string_view text) { return pdf::freetext_ap::text_width(text, 1.0f); }

// The largest size up to `base` at which the text stays within `limit`: base 10, limit 40 and 5 em
// give 8. Empty text has no width and keeps the base, which avoids a division by zero.
float fitted_size(float base, float limit, float em) {
  if (em > 0 && limit / em < base) return limit / em;
  return base;
}

}  // namespace

Ref write_stamp_annotation(XdwPdfWriter& writer, const XdwAnnotation& a, Ref page, const std::string& identifier) {
  const bool date = a.kind == AnnotationKind::dateStamp;
  const float W = a.rect.x1 - a.rect.x0, H = a.rect.y1 - a.rect.y0;
  const float F = std::fmin(W, H);
  const Rgb color = color_or(a.color, Rgb{1, 0, 0});
  const read::DateStampFields fields = a.stamp.value_or(read::DateStampFields{});
  const std::string c = rgb(color);
  std::string content;
  if (date) {
    const float lw = std::fmax(0.025f * F, 0.6f);
    // The radius is reduced by half the line width, so the ring's outer edge stays within the box.
    // For F = 100 the line is 2.5 wide and r is 48.75.
    const float r = F / 2 - lw / 2;
    const float cx = W / 2, cy = H / 2;
    const std::string circle = ellipse_path(cx, cy, r, r);
    const float d = 0.27f * r;
    // Half the length of the circle's chord at height k from the centre: r = 5 and k = 3 give 4.
    // The floor of 0 keeps rounding from putting a negative number under the root.
    auto chord = [&](float k) { return std::sqrt(std::fmax(r * r - k * k, 0.0f)); };
    // The height of the outer texts, a bit nearer to the dividing line than to the rim, because
    // the circle narrows outwards.
    const float band = d + 0.45f * (r - d);
    content += "q\n1 1 1 rg\n" + circle + "f\n";
    content += c + " RG " + n(lw) + " w\n" + circle + "S\n";
    for (float k : {d, -d}) {
      content += n(cx - chord(d)) + " " + n(cy + k) + " m " + n(cx + chord(d)) + " " + n(cy + k) + " l S\n";
    }
    content += c + " rg\n";
    const float outer_base = 0.62f * (r - d), outer_limit = 0.8f * 2 * chord(band);
    auto place = [&](const std::string& text, float base, float limit, float middle) {
      const float em = em_width(text);
      // The baseline is set 0.38 of the size below `middle`, which centres the glyphs on it
      // roughly, as text is placed by its baseline.
      const float size = fitted_size(base, limit, em);
      content += text_line(cx - size * em / 2, middle - 0.38f * size, size, text, 100);
    };
    place(fields.top, outer_base, outer_limit, cy + band);
    place(fields.date, 1.6f * d, 0.9f * 2 * chord(d), cy);
    place(fields.bottom, outer_base, outer_limit, cy - band);
    content += "Q\n";
  } else {
    const float lw = std::fmax(0.03f * F, 0.6f);
    std::vector<std::string> lines;
    for (const std::string* text : {&fields.top, &fields.date, &fields.bottom}) {
      // Empty fields take no row, so the others share the whole height: with H = 60, three rows
      // are centred at 50, 30 and 10, two at 45 and 15.
      if (!text->empty()) lines.push_back(*text);
    }
    // Counting at least one row avoids dividing by zero when all fields are empty; then just the
    // frame is drawn.
    const float lh = H / static_cast<float>(std::max<size_t>(lines.size(), 1));
    content += "q\n1 1 1 rg 0 0 " + n(W) + " " + n(H) + " re f\n";
    content += c + " RG " + n(lw) + " w " + n(lw / 2) + " " + n(lw / 2) + " " + n(W - lw) + " " + n(H - lw) +
               " re S\n" + c + " rg\n";
    for (size_t i = 0; i < lines.size(); ++i) {
      const float em = em_width(lines[i]);
      const float size = std::fmin(0.6f * lh, 0.85f * W / std::fmax(em, 0.1f));
      content += text_line(W / 2 - size * em / 2, H - (static_cast<float>(i) + 0.5f) * lh - 0.38f * size, size,
                           lines[i], 100);
    }
    content += "Q\n";
  }
  const Ref ap = form_xobject(writer, W, H, std::move(content), font_resources(writer));
  std::string contents;
  for (const std::string* text : {&fields.top, &fields.date, &fields.bottom}) {
    if (text->empty()) continue;
    if (!contents.empty()) contents += "\n";
    contents += *text;
  }
  Dict dict = annotation_base_dict(writer, "Stamp", a.rect, identifier, contents, a.author);
  dict.set("Name", Name{date ? "DocuWorksDateStamp" : "DocuWorksReceivedStamp"});
  dict.set("C", color_array(color));
  dict.set("Subj", pdf_text_string(date ? "日付印" : "受信印"));
  return set_appearance(writer, std::move(dict), page, ap);
}

KindResult write_image_annotation(XdwPdfWriter& writer, const XdwAnnotation& a, Ref page,
                                  const std::string& identifier, const AnnotationRaster& raster) {
  const std::string off_page = "切り出し範囲がページ外です";
  const uint64_t wpx = raster.image.width, hpx = raster.image.height;
  // The row copies below rely on exactly three bytes per pixel; a buffer of any other size is
  // refused before they index into it.
  if (raster.image.pixels.size() != wpx * hpx * 3) return off_page;
  const float wf = static_cast<float>(wpx), hf = static_cast<float>(hpx);
  const float pw = raster.page_width, ph = raster.page_height;
  const float sx = wf / pw, sy = hf / ph;
  // Clamped in float first, so that a huge or NaN value never reaches the integer conversion.
  auto clamp = [](float v, float hi) { return std::fmin(std::fmax(v, 0.0f), hi); };
  // Rounded outwards, so that pixels partly covered are kept: at 2 pixels per point, 10.3 to 15.2
  // points becomes columns 20 to 31.
  const float fx0 = clamp(std::floor(a.rect.x0 * sx), wf), fx1 = clamp(std::ceil(a.rect.x1 * sx), wf);
  // Raster rows count down from the top while PDF y counts up, so y1 gives the first row. On a
  // page 800 high at 2 pixels per point, y from 100 to 200 is rows 1200 to 1400.
  const float fy0 = clamp(std::floor((ph - a.rect.y1) * sy), hf), fy1 = clamp(std::ceil((ph - a.rect.y0) * sy), hf);
  // A page box of no size gives no finite scale: nothing can be cut out.
  if (!std::isfinite(sx) || !std::isfinite(sy) || !(sx > 0) || !(sy > 0) || !(fx1 > fx0) || !(fy1 > fy0)) {
    return off_page;
  }
  const uint64_t px0 = static_cast<uint64_t>(fx0), px1 = static_cast<uint64_t>(fx1);
  const uint64_t py0 = static_cast<uint64_t>(fy0), py1 = static_cast<uint64_t>(fy1);
  std::string data;
  data.reserve((px1 - px0) * (py1 - py0) * 3);
  for (uint64_t y = py0; y < py1; ++y) {
    data.append(raster.image.pixels, (y * wpx + px0) * 3, (px1 - px0) * 3);
  }
  Dict image{{"Type", Name{"XObject"}},
             {"Subtype", Name{"Image"}},
             {"Width", static_cast<int64_t>(px1 - px0)},
             {"Height", static_cast<int64_t>(py1 - py0)},
             {"ColorSpace", Name{"DeviceRGB"}},
             {"BitsPerComponent", 8}};
  auto [packed, compressed] = pack_stream_data(std::move(data));
  if (compressed) image.set("Filter", Name{"FlateDecode"});
  const Ref image_ref{writer.document.add_stream(std::move(image), std::move(packed))};
  // The annotation takes the box of the pixels really cut, not the record's: columns 20 to 31 give
  // 10 to 15.5 points. The image thus keeps its scale and place on the page.
  const read::PdfRect R{fx0 / sx, ph - fy1 / sy, fx1 / sx, ph - fy0 / sy};
  const float w = R.x1 - R.x0, h = R.y1 - R.y0;
  // An image fills the unit square, so the matrix stretches it to the size of the form.
  const Ref ap = form_xobject(writer, w, h, "q " + n(w) + " 0 0 " + n(h) + " 0 0 cm /Im0 Do Q\n",
                              Dict{{"XObject", Dict{{"Im0", image_ref}}}});
  Dict d = annotation_base_dict(writer, "Stamp", R, identifier,
                                std::string(a.kind == AnnotationKind::bitmap ? "DocuWorksイメージ注釈" : "DocuWorks注釈（画像）"),
                                a.author);
  d.set("Name", Name{"DocuWorksImage"});
  return set_appearance(writer, std::move(d), page, ap);
}

}  // namespace tavlendo::xdw::pdfgen
