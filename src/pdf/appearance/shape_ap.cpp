// The appearance rebuild run before every save and print: the FreeText fix, then the shape rebuild of
// lines, arrows, measurements and callout bubbles that carry the editor's extra data.

#include "pdf/appearance/shape_ap.hpp"

#include <string.h>

#include <cmath>
#include <map>
#include <tuple>

#include "error/error.hpp"
#include "log/log.hpp"
#include "pdf/write/qpdf_doc.hpp"

namespace tavlendo::pdf::shape_ap {

using error::AppError;

namespace {

constexpr std::string_view kTarget = "tavlendo::pdf::shape_ap";
// The shape keys after their common prefix "tv".
constexpr std::string_view kKeyRests[] = {"Arrow", "Bubble", "Measure"};

// True when `rest` follows at `at`, every character preceded by `stride - 1` zero bytes.
bool follows(std::string_view bytes, size_t at, std::string_view rest, size_t stride) {
  // Checked before any indexing below: with stride 2, "Arrow" needs 10 bytes after the prefix.
  if (at + rest.size() * stride > bytes.size()) return false;
  for (size_t i = 0; i < rest.size(); ++i) {
    // With stride 1 this loop has no rounds, so the same function serves plain bytes and two-byte
    // characters.
    for (size_t z = 1; z < stride; ++z) {
      if (bytes[at + i * stride + z - 1] != '\0') return false;
    }
    if (bytes[at + i * stride + stride - 1] != rest[i]) return false;
  }
  return true;
}

// One pass for the prefix (memmem), then the rests at each hit.
bool mentions_keys(std::string_view bytes, std::string_view prefix, size_t stride) {
  const char* data = bytes.data();
  size_t at = 0;
  while (at < bytes.size()) {
    const void* hit = ::memmem(data + at, bytes.size() - at, prefix.data(), prefix.size());
    if (!hit) return false;
    size_t pos = static_cast<size_t>(static_cast<const char*>(hit) - data);
    for (std::string_view rest : kKeyRests) {
      if (follows(bytes, pos + prefix.size(), rest, stride)) return true;
    }
    // Moves on by one byte from the start of the hit, not past the whole prefix, so a hit with no
    // matching rest cannot hide a key that begins right behind it.
    at = pos + 1;
  }
  return false;
}

// Integer and Real objects are read as 32-bit floats, then widened.
double number_value(QPDFObjectHandle n) { return freetext_ap::pdf_float(n); }

// Accepts a number written directly in the dictionary. A reference to a number object counts as
// absent, and the caller's default applies.
std::optional<double> direct_number(QPDFObjectHandle n) {
  if (n.isIndirect() || !n.isNumber()) return std::nullopt;
  return number_value(n);
}

// qpdf hands back a null object for a missing key. Mapping it to nullopt lets the readers treat a
// missing entry and an explicit null alike.
std::optional<QPDFObjectHandle> present(QPDFObjectHandle obj) {
  if (obj.isNull()) return std::nullopt;
  return obj;
}

// The last argument trims trailing zeros, so 2.5 is written as 2.5 and not as 2.500.
QPDFObjectHandle real(double v, int decimals = 3) { return QPDFObjectHandle::newReal(v, decimals, true); }

}  // namespace

bool bytes_contain(std::string_view bytes, std::string_view needle) {
  // Decided here because memmem on an empty view may return that view's null data pointer, which
  // would read as a miss.
  if (needle.empty()) return true;
  return ::memmem(bytes.data(), bytes.size(), needle.data(), needle.size()) != nullptr;
}

bool mentions_shape_keys(std::string_view bytes) {
  using namespace std::string_view_literals;
  // A key may be stored as plain bytes or as big-endian UTF-16, where a zero byte precedes each
  // ASCII character. The sv suffix matters: it keeps the length of 4, while a plain C string would
  // end at its first zero byte.
  return mentions_keys(bytes, "tv"sv, 1) || mentions_keys(bytes, "\0t\0v"sv, 2);
}

// Reads a number from the editor's data. A missing key, a numeric string such as "12" and a
// non-object all give nullopt, so each caller picks its own fallback.
std::optional<double> custom_number(const nlohmann::json& value, const std::string& key) {
  if (!value.is_object()) return std::nullopt;
  auto it = value.find(key);
  if (it == value.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

// Items that are not numbers are dropped and the rest close up, so [1 /X 2] becomes {1, 2}.
// Callers therefore test the count before they index. A missing or non-array entry gives an empty
// list.
std::vector<double> read_number_array(std::optional<QPDFObjectHandle> obj) {
  std::vector<double> out;
  if (!obj || !obj->isArray()) return out;
  for (auto item : obj->getArrayAsVector()) {
    if (item.isNumber()) out.push_back(number_value(item));
  }
  return out;
}

// One component is a grey copied to all three channels, three are RGB. Other counts, such as an
// empty array or four CMYK values, give no colour: the stroke readers then use a default and the
// fill stays unset.
std::optional<Color> read_color(std::optional<QPDFObjectHandle> obj) {
  if (!obj || !obj->isArray()) return std::nullopt;
  std::vector<double> n = read_number_array(obj);
  if (n.size() == 1) return Color{static_cast<float>(n[0]), static_cast<float>(n[0]), static_cast<float>(n[0])};
  if (n.size() == 3) return Color{static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2])};
  return std::nullopt;
}

LineEnding parse_line_ending(std::string_view name) {
  static const std::pair<std::string_view, LineEnding> kNames[] = {
      {"Square", LineEnding::Square},         {"Circle", LineEnding::Circle},
      {"Diamond", LineEnding::Diamond},       {"OpenArrow", LineEnding::OpenArrow},
      {"ClosedArrow", LineEnding::ClosedArrow}, {"Butt", LineEnding::Butt},
      {"ROpenArrow", LineEnding::ROpenArrow}, {"RClosedArrow", LineEnding::RClosedArrow},
      {"Slash", LineEnding::Slash}};
  // qpdf names carry their leading slash, so "/Circle" and "Circle" are both accepted. The
  // comparison below is exact in case, and an unknown name becomes None.
  if (!name.empty() && name.front() == '/') name.remove_prefix(1);
  for (const auto& [text, ending] : kNames) {
    if (name == text) return ending;
  }
  return LineEnding::None;
}

// Exact, case-sensitive match. An unknown kind gives no value, and read_bubble then leaves the
// annotation alone instead of guessing a shape.
std::optional<BubbleShape> parse_shape_kind(std::string_view text) {
  if (text == "roundRect") return BubbleShape::RoundRect;
  if (text == "rect") return BubbleShape::Rect;
  if (text == "oval") return BubbleShape::Oval;
  if (text == "cloud") return BubbleShape::Cloud;
  return std::nullopt;
}

void set_appearance_entries(QPDFObjectHandle annotation, QPDFObjectHandle appearance, QPDFObjectHandle rect,
                            std::optional<QPDFObjectHandle> rd) {
  // A fresh dictionary replaces the old /AP as a whole, so rollover and down appearances go too
  // and cannot show the outdated drawing. /RD is left as it was when no value is passed.
  QPDFObjectHandle ap = QPDFObjectHandle::newDictionary();
  ap.replaceKey("/N", appearance);
  annotation.replaceKey("/AP", ap);
  annotation.replaceKey("/Rect", rect);
  if (rd) annotation.replaceKey("/RD", *rd);
}

namespace {

struct Border {
  std::optional<double> width;
  std::optional<std::vector<double>> dash;
};

// Takes width and dash from /BS alone. Without that dictionary both stay unset, which lets each
// shape reader apply its own default width.
Border read_border(QPDFObjectHandle annot) {
  Border out;
  QPDFObjectHandle bs = annot.getKey("/BS");
  if (!bs.isDictionary()) return out;
  out.width = direct_number(bs.getKey("/W"));
  QPDFObjectHandle style = bs.getKey("/S");
  if (!style.isIndirect() && style.isNameAndEquals("/D")) {
    std::vector<double> dash = read_number_array(present(bs.getKey("/D")));
    // A dashed style without usable numbers gets {3}, the PDF default dash array. A border that is
    // not dashed leaves `dash` unset, and read_line relies on that difference.
    out.dash = dash.empty() ? std::vector<double>{3} : dash;
  }
  return out;
}

// L for a Line, else Vertices, as drawing-space points; none when fewer than four numbers.
std::optional<std::vector<Point>> read_points(QPDFObjectHandle annot, bool is_line) {
  std::vector<double> n = read_number_array(present(annot.getKey(is_line ? "/L" : "/Vertices")));
  if (n.size() < 4) return std::nullopt;
  std::vector<Point> out;
  // PDF y grows upward and drawing-space y downward, so y is negated: [10 20 30 40] becomes (10,
  // -20) and (30, -40). An odd number left at the end is ignored.
  for (size_t i = 0; i + 1 < n.size(); i += 2) out.push_back({n[i], -n[i + 1]});
  return out;
}

// Recognises a stream written by Run::write through its /TVAP entry. Such an annotation is
// skipped, so repeated saves do not rebuild it; it stays skipped for as long as the marked stream
// is its /N.
bool has_marked_appearance(QPDFObjectHandle annot) {
  QPDFObjectHandle ap = annot.getKey("/AP");
  if (!ap.isDictionary()) return false;
  QPDFObjectHandle n = ap.getKey("/N");
  return n.isStream() && n.getDict().hasKey("/TVAP");
}

bool read_measure(QPDFObjectHandle annot, const nlohmann::json& data, bool is_line, const Border& border,
                  ShapeSpec& spec) {
  // The caller must have checked that `data` is an object holding "tvMeasure": operator[] on a
  // const json value must not be used with a missing key.
  const nlohmann::json& m = data["tvMeasure"];
  if (!m.is_object() || !m.contains("kind") || !m["kind"].is_string()) return false;
  static const std::pair<std::string_view, MeasureKind> kKinds[] = {{"distance", MeasureKind::Distance},
                                                                     {"perimeter", MeasureKind::Perimeter},
                                                                     {"area", MeasureKind::Area},
                                                                     {"angle", MeasureKind::Angle}};
  const std::string& kind = m["kind"].get_ref<const std::string&>();
  MeasureShape shape;
  bool known = false;
  for (const auto& [text, k] : kKinds) {
    if (kind == text) shape.kind = k, known = true;
  }
  // An unknown kind ends the attempt. read_spec does not try the line or bubble reader after that,
  // so the annotation keeps its present appearance.
  if (!known) return false;
  auto points = read_points(annot, is_line);
  if (!points) return false;
  shape.points = std::move(*points);
  auto fs = custom_number(m, "fs");
  // A missing, non-numeric, zero or negative size becomes 10.
  shape.font_size = fs && *fs > 0 ? *fs : 10;
  if (m.contains("text") && m["text"].is_string()) shape.text = m["text"].get<std::string>();
  double lx = custom_number(m, "lx").value_or(0), ly = custom_number(m, "ly").value_or(0);
  // The label is stored as an offset from the first point, in drawing space. With a first point of
  // (10, -20) and ly 5 the centre has y -15, which is 15 in PDF terms and so lower on the page. At
  // least two points are certain here, since read_points demands four numbers.
  shape.label_centre = {shape.points[0].x + lx, shape.points[0].y + ly};
  shape.rotation = custom_number(m, "rot").value_or(0);
  shape.label_width = custom_number(m, "w").value_or(0);
  shape.label_height = custom_number(m, "h").value_or(0);
  spec.stroke = read_color(present(annot.getKey("/C"))).value_or(Color{0.08f, 0.4f, 0.75f});
  spec.fill = read_color(present(annot.getKey("/IC")));
  spec.line_width = border.width.value_or(1);
  spec.kind = std::move(shape);
  return true;
}

// Claims a line only when there is something to redraw: at least one real line ending, a "tvArrow"
// entry, and either a scale other than 1 or a dashed border. Otherwise it returns false and the
// existing appearance stays.
bool read_line(QPDFObjectHandle annot, const std::optional<nlohmann::json>& data, bool is_line, const Border& border,
               ShapeSpec& spec) {
  QPDFObjectHandle le = annot.getKey("/LE");
  if (!le.isArray()) return false;
  std::vector<LineEnding> endings;
  for (auto item : le.getArrayAsVector()) {
    if (item.isName()) endings.push_back(parse_line_ending(item.getName()));
  }
  if (endings.empty()) return false;
  LineShape shape;
  shape.start = endings[0];
  // A single ending belongs to the start. Items that are not names were dropped above, so the
  // positions count names, not array slots.
  shape.end = endings.size() > 1 ? endings[1] : LineEnding::None;
  if (shape.start == LineEnding::None && shape.end == LineEnding::None) return false;
  if (!data || !data->is_object() || !data->contains("tvArrow")) return false;
  auto scale = custom_number(*data, "tvArrow");
  shape.scale = scale && *scale > 0 ? *scale : 1;
  // A "tvArrow" that is not a positive number has become 1 above, so it ends here too unless the
  // border is dashed. The tolerance absorbs rounding in the stored scale.
  if (std::abs(shape.scale - 1) < 0.000001 && !border.dash) return false;
  auto points = read_points(annot, is_line);
  if (!points) return false;
  shape.points = std::move(*points);
  spec.stroke = read_color(present(annot.getKey("/C"))).value_or(Color{0, 0, 0});
  spec.fill = read_color(present(annot.getKey("/IC")));
  spec.line_width = border.width.value_or(1);
  spec.kind = std::move(shape);
  return true;
}

// Builds a speech bubble from a FreeText annotation. The body is /Rect less its /RD margins, the
// tail comes from /CL, and text style and border colour come from /DA.
bool read_bubble(QPDFObjectHandle annot, const std::optional<nlohmann::json>& data, const Border& border,
                 ShapeSpec& spec) {
  if (!data || !data->is_object() || !data->contains("tvBubble") || !(*data)["tvBubble"].is_string()) return false;
  auto kind = parse_shape_kind((*data)["tvBubble"].get_ref<const std::string&>());
  if (!kind) return false;
  std::vector<double> rect = read_number_array(present(annot.getKey("/Rect")));
  if (rect.size() != 4) return false;
  std::vector<double> rd = read_number_array(present(annot.getKey("/RD")));
  if (rd.size() != 4) rd = {0, 0, 0, 0};
  // min and max accept a /Rect with swapped corners. Example: /Rect [100 100 300 200] with /RD [10
  // 30 10 5] gives left 110, bottom 130, right 290 and top 195, hence a width of 180 and a height
  // of 65.
  double left = std::min(rect[0], rect[2]) + rd[0];
  double bottom = std::min(rect[1], rect[3]) + rd[1];
  double right = std::max(rect[0], rect[2]) - rd[2];
  double top = std::max(rect[1], rect[3]) - rd[3];
  double w = right - left, h = top - bottom;
  // NaN needs its own test, because std::max(NaN, 1.0) returns NaN. Margins larger than the
  // rectangle give a negative size, which becomes 1.
  w = std::isnan(w) ? 1 : std::max(w, 1.0);
  h = std::isnan(h) ? 1 : std::max(h, 1.0);
  BubbleSpec b;
  b.shape = *kind;
  b.x = left;
  // Drawing space runs downward, so the body's upper edge is its smallest y: a top of 195 is
  // stored as -195.
  b.y = -top;
  b.width = w;
  b.height = h;
  std::vector<double> cl = read_number_array(present(annot.getKey("/CL")));
  // The tail ends at the first point of /CL. Without one it ends 20 units below the lower left
  // corner: with the numbers above, -195 + 65 + 20 = -110, which is 20 below the bottom at 130.
  b.tail = cl.size() >= 2 ? Point{cl[0], -cl[1]} : Point{left, -top + h + 20};
  QPDFObjectHandle da = annot.getKey("/DA");
  auto appearance = freetext_ap::parse_default_appearance(!da.isIndirect() && da.isString() ? da.getStringValue() : "");
  spec.stroke = appearance.color;
  // The border takes the /DA colour, and so does the text unless /TextColor gives its own.
  b.text_color = read_color(present(annot.getKey("/TextColor"))).value_or(appearance.color);
  QPDFObjectHandle contents = annot.getKey("/Contents");
  if (!contents.isIndirect() && contents.isString()) b.text = freetext_ap::decode_text_string(contents.getStringValue());
  QPDFObjectHandle va = annot.getKey("/EPDF:VerticalAlignment");
  b.valign = !va.isIndirect() && va.isInteger() ? va.getIntValue() : 1;
  QPDFObjectHandle q = annot.getKey("/Q");
  b.align = !q.isIndirect() && q.isInteger() ? q.getIntValue() : 1;
  b.family = freetext_ap::custom_font_index(annot);
  b.style = freetext_ap::classify_font_name(appearance.font_name);
  b.font_size = appearance.size;
  // On a FreeText annotation /C is the background, so it feeds the fill here, whereas the line and
  // measurement readers use it as the stroke.
  spec.fill = read_color(present(annot.getKey("/C")));
  // A width of 0 becomes 1 for bubbles; the other two readers keep an explicit 0.
  spec.line_width = border.width && *border.width > 0 ? *border.width : 1;
  spec.kind = std::move(b);
  return true;
}

// Turns one annotation into a drawing description, or nothing when it is not ours to redraw. The
// subtype and the /TVAP mark are tested first, before the custom data is read.
std::optional<ShapeSpec> read_spec(QPDFObjectHandle annot, AnnotationPlace place) {
  QPDFObjectHandle subtype = annot.getKey("/Subtype");
  if (!subtype.isName()) return std::nullopt;
  const std::string name = subtype.getName();
  if (name != "/FreeText" && name != "/PolyLine" && name != "/Polygon" && name != "/Line") return std::nullopt;
  if (has_marked_appearance(annot)) return std::nullopt;
  auto data = freetext_ap::read_custom_data(annot);
  ShapeSpec spec;
  spec.place = place;
  spec.opacity = static_cast<float>(direct_number(annot.getKey("/CA")).value_or(1));
  Border border = read_border(annot);
  spec.dash = border.dash;
  bool ok = false;
  // Measurement data wins over the subtype. Without it, FreeText goes to the bubble reader and the
  // three line subtypes go to the line reader.
  if (data && data->is_object() && data->contains("tvMeasure")) {
    ok = read_measure(annot, *data, name == "/Line", border, spec);
  } else if (name != "/FreeText") {
    ok = read_line(annot, data, name == "/Line", border, spec);
  } else {
    ok = read_bubble(annot, data, border, spec);
  }
  if (!ok) return std::nullopt;
  return spec;
}

// Gathers all shapes before Run::write changes the document, so no annotation is read in a
// half-updated state. Each shape remembers its place as an object id or as a holder and index,
// which Run::write uses to find the annotation again.
std::vector<ShapeSpec> collect_specs(const std::vector<QPDFObjectHandle>& pages) {
  std::vector<ShapeSpec> specs;
  for (QPDFObjectHandle page : pages) {
    try {
      if (!page.isDictionary()) continue;
      QPDFObjectHandle annots = page.getKey("/Annots");
      if (!annots.isArray()) continue;
      // A direct annotation is found again through the object that holds it: the /Annots array
      // when that is an object of its own, otherwise the page.
      QPDFObjGen holder = annots.isIndirect() ? annots.getObjGen() : page.getObjGen();
      std::vector<QPDFObjectHandle> items = annots.getArrayAsVector();
      for (size_t i = 0; i < items.size(); ++i) {
        try {
          QPDFObjectHandle item = items[i];
          if (!item.isDictionary()) continue;
          // The index is the position in the full array, counting skipped items too, so it still
          // fits when the annotation is looked up. An indirect annotation replaces this place with
          // its own object id.
          AnnotationPlace place = InlinePlace{holder, i};
          if (item.isIndirect()) place = IndirectPlace{item.getObjGen()};
          if (auto spec = read_spec(item, place)) specs.push_back(std::move(*spec));
        } catch (const std::exception&) {
          // An annotation that cannot be read is skipped.
        }
      }
    } catch (const std::exception&) {
      // So is a page.
    }
  }
  return specs;
}

QPDFObjectHandle box_array(const std::array<double, 4>& box) {
  QPDFObjectHandle out = QPDFObjectHandle::newArray();
  for (double v : box) out.appendItem(real(v));
  return out;
}

// The state of one run: the document, its font objects by choice, the count of updates.
struct Run {
  QPDF& doc;
  std::map<std::tuple<uint8_t, bool, bool>, QPDFObjectHandle> fonts;
  uint64_t updated = 0;

  // Returns one shared font object per family, serif and bold combination, creating it on first
  // use. Ten bubbles in the same font thus add one font to the file, not ten.
  QPDFObjectHandle font_for(const FontChoice& choice) {
    auto key = std::tuple{choice.family, choice.style.serif, choice.style.bold};
    auto found = fonts.find(key);
    if (found == fonts.end()) {
      found = fonts.emplace(key, doc.makeIndirectObject(freetext_ap::cid_font_object(choice.family, choice.style))).first;
    }
    return found->second;
  }

  // Draws one shape as a form XObject, then makes it the annotation's normal appearance. An
  // annotation that can no longer be found is passed over and not counted in `updated`.
  void write(const ShapeSpec& spec) {
    ShapeAppearance appearance = build_shape_appearance(spec);
    const auto& box = appearance.box;
    QPDFObjectHandle states = QPDFObjectHandle::newDictionary();
    // A fully opaque shape needs no graphics state. /CA applies to strokes and /ca to fills, so
    // both are set to fade the whole shape evenly.
    if (spec.opacity < 1) {
      QPDFObjectHandle gs = QPDFObjectHandle::newDictionary();
      gs.replaceKey("/Type", QPDFObjectHandle::newName("/ExtGState"));
      gs.replaceKey("/CA", real(spec.opacity, 5));
      gs.replaceKey("/ca", real(spec.opacity, 5));
      states.replaceKey("/TVGS", gs);
    }
    const auto* measure = std::get_if<MeasureShape>(&spec.kind);
    if (measure && measure->kind == MeasureKind::Area) {
      QPDFObjectHandle gs = QPDFObjectHandle::newDictionary();
      gs.replaceKey("/Type", QPDFObjectHandle::newName("/ExtGState"));
      // The area tint takes 15 percent of the shape's opacity: 0.5 gives 0.075. Only /ca is set,
      // so this state does not alter stroke opacity.
      gs.replaceKey("/ca", real(spec.opacity * 0.15f, 5));
      states.replaceKey("/TVFA", gs);
    }
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    if (!states.getKeys().empty()) resources.replaceKey("/ExtGState", states);
    if (appearance.font) {
      QPDFObjectHandle font_dict = QPDFObjectHandle::newDictionary();
      font_dict.replaceKey("/" + freetext_ap::font_resource_name(appearance.font->family, appearance.font->style),
                           font_for(*appearance.font));
      resources.replaceKey("/Font", font_dict);
    }
    QPDFObjectHandle stream = new_stream(doc, appearance.content);
    QPDFObjectHandle dict = stream.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    dict.replaceKey("/BBox", box_array(box));
    dict.replaceKey("/Matrix", QPDFObjectHandle::parse("[1 0 0 1 0 0]"));
    dict.replaceKey("/Resources", resources);
    // The mark that has_marked_appearance looks for on the next run.
    dict.replaceKey("/TVAP", QPDFObjectHandle::newBool(true));

    std::optional<QPDFObjectHandle> rd;
    if (const auto* bubble = std::get_if<BubbleSpec>(&spec.kind)) {
      // The reverse of the /RD step in read_bubble. A body at x 110, y -195, 180 wide and 65 high
      // has its bottom at 130; in the box [100 100 300 200] the margins are 10, 30, 10 and 5, in
      // the order left, bottom, right, top.
      double body_bottom = -(bubble->y + bubble->height);
      std::array<double, 4> margins{bubble->x - box[0], body_bottom - box[1], box[2] - (bubble->x + bubble->width),
                                    box[3] + bubble->y};
      rd = QPDFObjectHandle::newArray();
      // Margins are held at 0 or above, so a body that reaches past the box does not yield a
      // negative one.
      for (double m : margins) rd->appendItem(real(std::max(m, 0.0)));
    }

    std::optional<QPDFObjectHandle> annot;
    if (const auto* indirect = std::get_if<IndirectPlace>(&spec.place)) {
      QPDFObjectHandle obj = doc.getObjectByObjGen(indirect->object);
      if (obj.isDictionary()) annot = obj;
    } else {
      const auto& in = std::get<InlinePlace>(spec.place);
      annot = freetext_ap::annotation_ref_at(doc, in.holder, in.index);
    }
    if (!annot) return;
    // /Rect gets the same box as /BBox. With the identity matrix above, the drawing then lands on
    // the page unscaled and unshifted.
    set_appearance_entries(*annot, stream, box_array(box), rd);
    ++updated;
  }
};

}  // namespace

// Returns nothing when the document is encrypted or has no shape to rebuild, so the caller keeps
// its bytes and no needless rewrite takes place.
std::optional<ShapeRebuild> rebuild_shape_appearances(std::string_view pdf) {
  auto loaded = load_unless_encrypted({reinterpret_cast<const uint8_t*>(pdf.data()), pdf.size()});
  if (!loaded) return std::nullopt;
  std::vector<ShapeSpec> specs = collect_specs(loaded->pages);
  if (specs.empty()) return std::nullopt;
  Run run{*loaded->qpdf, {}, 0};
  try {
    // An error here ends the whole rebuild, unlike in collect_specs, where one bad annotation is
    // skipped: the document may be half changed by now and must not be written out.
    for (const ShapeSpec& spec : specs) run.write(spec);
  } catch (const AppError&) {
    // AppError derives from std::exception, so it needs its own handler first; the next one would
    // wrap it again as a PDF error.
    throw;
  } catch (const std::exception& e) {
    throw AppError::pdf(e.what());
  }
  return ShapeRebuild{write_document_string(*loaded->qpdf, pdf.size() + 4096), run.updated};
}

namespace {

// An AppError is logged through its own fmt() text, other exceptions through what().
std::string display_text(const std::exception& e) {
  if (const auto* app = dynamic_cast<const AppError*>(&e)) return app->fmt();
  return e.what();
}

}  // namespace

// Runs two independent repairs, and a failure in either is logged rather than passed on, so it
// does not stop a save or print. `bytes` stays unset when neither repair produced a document.
AppearanceFix fix_annotation_appearances(std::string_view pdf) {
  AppearanceFix out;
  try {
    if (auto fixed = freetext_ap::fix_freetext_appearances(pdf)) {
      out.bytes = std::move(fixed->bytes);
      out.free_text_fixed = fixed->count;
    }
  } catch (const std::exception& e) {
    log::warn(kTarget, "FreeText appearance fix skipped: {}", display_text(e));
  }
  // The input is searched, not the FreeText fix's output: the fix adds no shape key, and its writer
  // spells every UTF-16 string in hexadecimal digits, which would hide the keys written that way.
  if (!mentions_shape_keys(pdf)) return out;
  // The shape step continues from the FreeText result when there is one, so both repairs end up in
  // the same bytes. The view points into out.bytes, which must not change until the rebuild has
  // returned.
  std::string_view working = out.bytes ? std::string_view(*out.bytes) : pdf;
  try {
    if (auto rebuilt = rebuild_shape_appearances(working)) {
      log::info(kTarget, "rebuilt {} line/bubble appearance(s)", rebuilt->updated);
      // Replaces the FreeText result only after success; when the rebuild throws or finds nothing,
      // the earlier bytes and their count remain.
      out.bytes = std::move(rebuilt->bytes);
    }
  } catch (const std::exception& e) {
    log::warn(kTarget, "shape appearance fix skipped: {}", display_text(e));
  }
  return out;
}

}  // namespace tavlendo::pdf::shape_ap
