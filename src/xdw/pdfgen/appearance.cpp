/*
 * Builds the dictionaries and content-stream text that annotations are assembled from. Drawing
 * text goes to form_xobject, which packs it, stores it in the writer's document and hands back a
 * reference; set_appearance then ties that reference to an annotation dictionary and stores the
 * annotation as well. Names used in drawing text need their matching resources: stroke_prefix may
 * write /GS1, defined by opacity_ext_gstate, and text_line writes /TVJP, defined by
 * font_resources. The border dictionary and the drawn stroke take their dashes from the same
 * dash_pattern, so both follow one rule.
 */
#include "xdw/pdfgen/appearance.hpp"

#include <cmath>

#include "pdf/fonts/freetext_ap.hpp"
#include "xdw/pdfgen/page.hpp"

namespace tavlendo::xdw::pdfgen {

using model::Array;
using model::Dict;
using model::Name;
using model::Real;
using model::Ref;

namespace {

// Yields 0 to 15, or -1 as the mark by which parse_hex_color refuses the whole text.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string n(float v) { return format_number(v); }

}  // namespace

std::optional<Rgb> parse_hex_color(const std::optional<std::string>& text) {
  // The exact length of 7 has to be settled first, since the loop reads characters 1 to 6
  // unchecked.
  if (!text || text->size() != 7 || (*text)[0] != '#') return std::nullopt;
  int v[6];
  for (int i = 0; i < 6; ++i) {
    v[i] = hex_digit((*text)[i + 1]);
    if (v[i] < 0) return std::nullopt;
  }
  // Each pair of digits forms one byte: "#FF8000" gives 255, 128 and 0, hence 1.0, about 0.502 and
  // 0.0.
  return Rgb{static_cast<float>(v[0] * 16 + v[1]) / 255.0f, static_cast<float>(v[2] * 16 + v[3]) / 255.0f,
             static_cast<float>(v[4] * 16 + v[5]) / 255.0f};
}

Real rounded_real(float value) { return Real::of(round_box_value(value)); }

Array color_array(const Rgb& color) {
  return Array{{rounded_real(color.r), rounded_real(color.g), rounded_real(color.b)}};
}

Dict annotation_base_dict(const XdwPdfWriter& writer, std::string_view subtype, const read::PdfRect& rect,
                          const std::string& identifier, const std::optional<std::string>& contents,
                          const std::optional<std::string>& author) {
  Dict d{{"Type", Name{"Annot"}},
         {"Subtype", Name{std::string(subtype)}},
         {"Rect", Array{{rounded_real(rect.x0), rounded_real(rect.y0), rounded_real(rect.x1), rounded_real(rect.y1)}}},
         {"NM", model::String{identifier}},
         {"T", pdf_text_string(author ? *author : writer.author)},
         {"M", model::String{writer.created}},
         {"CreationDate", model::String{writer.created}},
         {"F", 4}};
  // An empty text is treated like an absent one, so the key is left out instead of being written
  // with an empty string.
  if (contents && !contents->empty()) d.set("Contents", pdf_text_string(*contents));
  return d;
}

std::pair<std::string, bool> pack_stream_data(std::string data) {
  auto packed = pdf::freetext_ap::deflate_best(data);
  // For 100 bytes of data the packed form is kept at 80 bytes or fewer. If compression yields
  // nothing, the plain data is returned, so callers need no error path.
  if (packed && packed->size() + 19 < data.size()) return {std::move(*packed), true};
  return {std::move(data), false};
}

Ref form_xobject(XdwPdfWriter& writer, float width, float height, std::string content, Dict resources) {
  // The lower limit keeps the box from collapsing for a flat or upright line, whose height or
  // width is 0. fmax also turns a NaN size into 0.01.
  Dict d{{"Type", Name{"XObject"}},
         {"Subtype", Name{"Form"}},
         {"BBox", Array{{rounded_real(0), rounded_real(0), rounded_real(std::fmax(width, 0.01f)),
                         rounded_real(std::fmax(height, 0.01f))}}},
         {"Resources", std::move(resources)}};
  auto [data, packed] = pack_stream_data(std::move(content));
  // The filter entry must follow the flag exactly: a reader would try to inflate plain data, or
  // take packed bytes for operators.
  if (packed) d.set("Filter", Name{"FlateDecode"});
  return Ref{writer.document.add_stream(std::move(d), std::move(data))};
}

// The annotation is not entered in any list of the page here; the returned reference is what a
// caller needs for that.
Ref set_appearance(XdwPdfWriter& writer, Dict annotation, Ref page, Ref appearance) {
  annotation.set("P", page);
  annotation.set("AP", Dict{{"N", appearance}});
  return Ref{writer.document.add(std::move(annotation))};
}

std::optional<std::vector<float>> dash_pattern(float width, int32_t border_type) {
  // Widths below 1 get the dashes of width 1, so hairlines keep visible gaps. Width 2 with type 3
  // gives 8, 3, 2, 3.
  const float w = std::isnan(width) ? 1.0f : std::fmax(width, 1.0f);
  switch (border_type) {
    case 1:
      return std::vector<float>{w, 2 * w};
    case 2:
      return std::vector<float>{4 * w, 2 * w};
    case 3:
      return std::vector<float>{4 * w, 1.5f * w, w, 1.5f * w};
    default:
      return std::nullopt;
  }
}

Dict border_style_dict(float width, int32_t border_type) {
  // W keeps the real width even where the dashes were computed from 1: width 0.5 with type 1 gives
  // W 0.5 and D 1 2.
  Dict d{{"W", Real::of(width)}};
  if (auto dash = dash_pattern(width, border_type)) {
    d.set("S", Name{"D"});
    Array lengths;
    for (float v : *dash) lengths.items.emplace_back(rounded_real(v));
    d.set("D", std::move(lengths));
  } else {
    d.set("S", Name{"S"});
  }
  return d;
}

Dict opacity_ext_gstate(bool stroke_transparent, bool fill_transparent) {
  if (!stroke_transparent && !fill_transparent) return Dict{};
  // CA governs strokes and ca fills. GS1 holds ca at 1 so that only strokes turn translucent under
  // it; GSf sets no CA and so leaves the stroke opacity as it was.
  Dict states{{"GS1", Dict{{"Type", Name{"ExtGState"}},
                           {"CA", Real::of(stroke_transparent ? 0.5f : 1.0f)},
                           {"ca", Real::of(1.0f)}}},
              {"GSf", Dict{{"Type", Name{"ExtGState"}}, {"ca", Real::of(0.5f)}}}};
  return Dict{{"ExtGState", std::move(states)}};
}

// The opening "q" is not closed here; whoever appends the drawing must end it with "Q". The fill
// colour equals the stroke colour, so a filled arrow head matches its line.
std::string stroke_prefix(const Rgb& color, float width, int32_t border_type, bool stroke_opacity) {
  const std::string rgb = format_rgb(color.r, color.g, color.b);
  std::string out = "q\n";
  if (stroke_opacity) out += "/GS1 gs\n";
  out += rgb + " RG " + rgb + " rg " + n(width) + " w 1 J 1 j\n";
  if (auto dash = dash_pattern(width, border_type)) {
    out += "[";
    for (size_t i = 0; i < dash->size(); ++i) out += (i ? " " : "") + n((*dash)[i]);
    out += "] 0 d\n";
  }
  return out;
}

std::string ellipse_path(float cx, float cy, float rx, float ry) {
  // The usual factor for approximating a quarter circle by one cubic curve; a radius of 10 puts
  // the control points about 5.52 from the axis points. The path runs from the rightmost point
  // through top, left and bottom.
  constexpr float k = 0.5522848f;
  const float kx = k * rx, ky = k * ry;
  std::string out;
  out += n(cx + rx) + " " + n(cy) + " m\n";
  out += n(cx + rx) + " " + n(cy + ky) + " " + n(cx + kx) + " " + n(cy + ry) + " " + n(cx) + " " + n(cy + ry) + " c\n";
  out += n(cx - kx) + " " + n(cy + ry) + " " + n(cx - rx) + " " + n(cy + ky) + " " + n(cx - rx) + " " + n(cy) + " c\n";
  out += n(cx - rx) + " " + n(cy - ky) + " " + n(cx - kx) + " " + n(cy - ry) + " " + n(cx) + " " + n(cy - ry) + " c\n";
  out += n(cx + kx) + " " + n(cy - ry) + " " + n(cx + rx) + " " + n(cy - ky) + " " + n(cx + rx) + " " + n(cy) + " c\n";
  out += "h\n";
  return out;
}

std::string arrow_head_path(float from_x, float from_y, float tip_x, float tip_y, float length, int32_t style) {
  const float dx = tip_x - from_x, dy = tip_y - from_y;
  const float norm = std::sqrt(dx * dx + dy * dy);
  // Guards the division below; written as a negation so that a NaN distance is refused too.
  if (!(norm >= 0.01f)) return {};
  const float ux = dx / norm, uy = dy / norm;
  constexpr float c = 0.70710677f;
  const float a = c * ux, b = c * uy;
  // The wings are the line's direction turned by 45 degrees either way and laid back from the tip.
  // From (0,0) to (10,0) with length 4 they end near (7.17,-2.83) and (7.17,2.83).
  const float w1x = tip_x - (a - b) * length, w1y = tip_y - (b + a) * length;
  const float w2x = tip_x - (a + b) * length, w2y = tip_y - (b - a) * length;
  const std::string path = n(w1x) + " " + n(w1y) + " m " + n(tip_x) + " " + n(tip_y) + " l " + n(w2x) + " " + n(w2y) + " l";
  if (style == 2) return path + " h B\n";
  // Clearing the dash keeps the head of a dashed line solid. The cleared dash stays in force until
  // the graphics state is restored, so a dashed line has to be stroked before its head.
  return "[] 0 d " + path + " S\n";
}

std::string text_line(float x, float y, float size, std::string_view text, float scale) {
  if (text.empty()) return {};
  std::string out = "BT /TVJP " + n(size) + " Tf ";
  if (std::fabs(scale - 100.0f) > 0.1f) out += n(scale) + " Tz ";
  // The text is written as hexadecimal digits, so parentheses and backslashes in it need no
  // escaping.
  out += n(x) + " " + n(y) + " Td <" + pdf::utf16_hex(text) + "> Tj ET\n";
  return out;
}

Dict font_resources(const XdwPdfWriter& writer) { return Dict{{"Font", Dict{{"TVJP", writer.font_id}}}}; }

}  // namespace tavlendo::xdw::pdfgen
