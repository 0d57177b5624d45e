/*
 * Reads the annotations of a page into a tree of XdwAnnotation records. read_annotations walks one
 * level, has read_annotation fill each record through the reader for its type, and calls itself
 * for the children with the parent's position as their origin. Integer positions in hundredths of
 * a millimetre, measured downwards from the top, are kept in xdwRect; rect and points hold the
 * same places in PDF points, measured upwards. A sticky note takes its text from its children, so
 * that step has to wait until they have been read.
 */
#include "xdw/read/annotations.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace tavlendo::xdw::read {

namespace {

using api::Export;

// These codes are compared with the type that the library reports; a code not listed here gives a
// record of kind other.
constexpr int32_t kText = 0x8011;
constexpr int32_t kSticky = 0x801A;
constexpr int32_t kPen = 0x801B;
constexpr int32_t kDateStamp = 0x8033;
constexpr int32_t kLine = 0x803C;
constexpr int32_t kRect = 0x803D;
constexpr int32_t kEllipse = 0x803E;
constexpr int32_t kBitmap = 0x803F;
constexpr int32_t kReceivedStamp = 0x8040;
constexpr int32_t kPolygon = 0x8042;
constexpr int32_t kGroup = 0x8047;
constexpr int32_t kLink = static_cast<int32_t>(0xC02F);

// The default inner margin of a text annotation, in points.
constexpr float kDefaultMargin = 4.8188977f;

// 32-bit sums and differences wrap, as the library's own arithmetic does; computed unsigned because
// signed overflow is undefined.
int32_t add32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
// For example, -2147483648 minus 1 gives 2147483647.
int32_t sub32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

// This helper and the next differ only for a missing attribute, which counts as false here and as
// true there. Choosing the wrong one changes the default of an option without any error.
bool read_nonzero(std::optional<int32_t> v) { return v && *v != 0; }
bool true_unless_zero(std::optional<int32_t> v) { return !v || *v != 0; }

// The fallback also replaces values that are present but that colour_text refuses, such as
// negative ones.
std::string colour_or(std::optional<int32_t> value, const char* fallback) {
  if (auto c = colour_text(value)) return *c;
  return fallback;
}

std::optional<float> font_size(const AttributeSource& a) {
  // The attribute counts tenths, so 105 gives 10.5. A missing size stays empty and is not replaced
  // by a default.
  if (auto v = a.integer("%FontSize")) return static_cast<float>(*v / 10.0);
  return std::nullopt;
}

float border_width(const AttributeSource& a) {
  // A negative width is raised to 0, and only a missing one becomes 1.
  if (auto v = a.integer("%BorderWidth")) return static_cast<float>(std::max(*v, 0));
  return 1.0f;
}

void read_fill(const AttributeSource& a, XdwAnnotation& r) {
  // Without a non-zero fill style the colour is not even read, so a colour stored for a
  // switched-off fill does not show up in the record.
  if (read_nonzero(a.integer("%FillStyle"))) r.fillColor = colour_text(a.integer("%FillColor"));
}

std::string text_or_empty(const AttributeSource& a, std::string_view name) { return a.text(name).value_or(""); }

void read_text_annotation(const AttributeSource& a, XdwAnnotation& r) {
  r.text = a.text("%Text");
  r.fontName = a.text("%FontName");
  r.fontSize = font_size(a);
  r.color = colour_or(a.integer("%ForeColor"), "#000000");
  r.fillColor = colour_text(a.integer("%BackColor"));
  const auto direction = a.integer("%TextDirection");
  // Only the value 1 means vertical; a missing attribute or another value leaves the text
  // horizontal.
  r.vertical = direction && *direction == 1;
  r.wordWrap = read_nonzero(a.integer("%WordWrap"));
  std::array<float, 4> margins{};
  const char* names[4] = {"%LeftMargin", "%TopMargin", "%RightMargin", "%BottomMargin"};
  for (size_t i = 0; i < 4; ++i) {
    const auto v = a.integer(names[i]);
    // The default applies to each side separately, and a stored 0 remains a margin of 0.
    margins[i] = v ? static_cast<float>(*v) * kPointsPer100thMm : kDefaultMargin;
  }
  r.margins = margins;
}

void read_link(const AttributeSource& a, XdwAnnotation& r) {
  const int32_t link_type = a.integer("%LinkType").value_or(0);
  r.linkType = link_type;
  r.text = a.text("%Caption");
  // The tooltip is used only when the caption is missing; a caption that is present but empty is
  // kept.
  if (!r.text) r.text = a.text("%TooltipString");
  r.fontSize = font_size(a);
  r.color = colour_or(a.integer("%ForeColor"), "#000000");
  r.invisible = read_nonzero(a.integer("%Invisible"));
  // Each link type keeps its target in a different attribute. For type 0, which also stands for a
  // missing type, and for unlisted types the url stays unset.
  switch (link_type) {
    case 1: r.url = a.text("%XdwPath"); break;
    case 2: r.url = a.text("%Url"); break;
    case 3: r.url = a.text("%OtherFilePath"); break;
    case 4:
      // Without an address the url stays unset, rather than becoming a bare "mailto:".
      if (auto address = a.text("%MailAddress")) r.url = mailto_url(*address);
      break;
    default: break;
  }
}

void read_shape(const AttributeSource& a, XdwAnnotation& r) {
  r.color = colour_or(a.integer("%BorderColor"), "#000000");
  // A missing border style still gives a border, whereas a missing fill style gives no fill.
  r.border = true_unless_zero(a.integer("%BorderStyle"));
  r.borderWidth = border_width(a);
  read_fill(a, r);
  r.fillTransparent = read_nonzero(a.integer("%FillTransparent"));
}

// Shared by pens, lines and polygons. The caller must have set r.kind and r.xdwRect: the kind
// selects the polygon branch, and the rectangle decides how the stored points are interpreted.
void read_line_family(const AttributeSource& a, XdwAnnotation& r, int32_t offset_x, int32_t offset_y,
                      int32_t page_height) {
  r.color = colour_or(a.integer("%BorderColor"), "#000000");
  r.border = true;
  r.borderWidth = border_width(a);
  r.borderType = a.integer("%BorderType").value_or(0);
  r.strokeTransparent = read_nonzero(a.integer("%BorderTransparent"));
  const int32_t arrows = a.integer("%ArrowheadType").value_or(0);
  // Bit 0 is the arrow at the start and bit 1 the one at the end, so 3 gives both and 0 or a
  // missing attribute gives none.
  r.arrowStart = (arrows & 1) != 0;
  r.arrowEnd = (arrows & 2) != 0;
  r.arrowStyle = a.integer("%ArrowheadStyle").value_or(0);
  if (auto raw = a.points("%Points")) {
    const float height = static_cast<float>(page_height);
    for (const auto& [px, py] : place_points(*raw, r.xdwRect, offset_x, offset_y)) {
      // place_points answers page positions measured downwards, so y is subtracted from the page
      // height before scaling.
      r.points.emplace_back(static_cast<float>(px) * kPointsPer100thMm,
                            (height - static_cast<float>(py)) * kPointsPer100thMm);
    }
  }
  // Only polygons have a fill and can be closed, and only they can switch off the border that was
  // set to true above. A missing %Close counts as closed.
  if (r.kind == AnnotationKind::polygon) {
    r.closed = true_unless_zero(a.integer("%Close"));
    read_fill(a, r);
    r.fillTransparent = read_nonzero(a.integer("%FillTransparent"));
    r.border = true_unless_zero(a.integer("%BorderStyle"));
  } else {
    r.closed = false;
  }
}

void read_stamp(const AttributeSource& a, XdwAnnotation& r) {
  r.color = colour_or(a.integer("%BorderColor"), "#FF0000");
  r.border = true;
  r.fillColor = "#FFFFFF";
  const std::string year = text_or_empty(a, "%YearField");
  const std::string month = text_or_empty(a, "%MonthField");
  const std::string day = text_or_empty(a, "%DayField");
  // The default format is not one of the special cases in date_stamp_texts, so it takes the
  // general branch, which keeps leading zeros.
  const std::string format = a.text("%DateFormat").value_or("yy.mm.dd");
  const int32_t order = a.integer("%DateOrder").value_or(0);
  const std::string first = text_or_empty(a, "%DateFieldFirstChar");
  const std::string top = text_or_empty(a, "%TopField");
  const std::string bottom = text_or_empty(a, "%BottomField");
  auto [stamp, text] = date_stamp_texts(year, month, day, format, order, first, top, bottom);
  r.stamp = std::move(stamp);
  r.text = std::move(text);
}

// Empty parts keep their separators: "24", "" and "5" joined with a dot give "24..5".
std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

// "05" becomes "5", and a string of zeros only becomes empty.
std::string strip_leading_zeros(const std::string& s) {
  const size_t at = s.find_first_not_of('0');
  return at == std::string::npos ? std::string() : s.substr(at);
}

}  // namespace

// These three methods bind the readers to one annotation handle of the library; the readers
// themselves see only an AttributeSource.
std::optional<int32_t> ApiAttributes::integer(std::string_view name) const {
  return api::get_attribute_int(api_, handle_, name);
}
std::optional<std::string> ApiAttributes::text(std::string_view name) const {
  return api::get_attribute_string(api_, handle_, name);
}
std::optional<std::vector<std::pair<int32_t, int32_t>>> ApiAttributes::points(std::string_view name) const {
  return api::get_attribute_points(api_, handle_, name);
}

// The result is ordered left, bottom, right, top. With page height 29700 and the rectangle {1000,
// 2000, 500, 300}, the values before scaling are 1000, 29700 - 2300 = 27400, 1500 and 27700.
PdfRect pdf_rect(std::array<int32_t, 4> rect, int32_t page_height) {
  const auto [x, y, w, h] = rect;
  const float k = kPointsPer100thMm;
  const float height = static_cast<float>(page_height);
  return PdfRect{static_cast<float>(x) * k, (height - static_cast<float>(add32(y, h))) * k,
                 static_cast<float>(add32(x, w)) * k, (height - static_cast<float>(y)) * k};
}

// The stored points do not say how they are meant, so both readings are tried against the
// rectangle: offsets from the first point (a) and absolute positions (b), each as it stands and
// moved by the offset. For points (100,100) and (50,0), a is (100,100) and (150,100); with offset
// 1000 in both directions and the rectangle {1100, 1100, 50, 0}, the moved form of a fits.
std::vector<std::pair<int64_t, int64_t>> place_points(const std::vector<std::pair<int32_t, int32_t>>& raw,
                                                      std::array<int32_t, 4> rect, int32_t offset_x,
                                                      int32_t offset_y) {
  using Points = std::vector<std::pair<int64_t, int64_t>>;
  if (raw.empty()) return {};
  Points a, b;
  for (size_t i = 0; i < raw.size(); ++i) {
    // The first point is the base of the relative reading and is not added to itself.
    if (i == 0) {
      a.emplace_back(raw[0].first, raw[0].second);
    } else {
      a.emplace_back(add32(raw[0].first, raw[i].first), add32(raw[0].second, raw[i].second));
    }
    b.emplace_back(raw[i].first, raw[i].second);
  }
  const auto moved = [&](const Points& p) {
    Points out;
    // The coordinates are 64-bit by now, so this sum cannot wrap.
    for (const auto& [x, y] : p) out.emplace_back(x + offset_x, y + offset_y);
    return out;
  };
  const int64_t x = rect[0], y = rect[1], w = rect[2], h = rect[3];
  // Every point must lie in the rectangle, with 2 units of tolerance on each side. The edges are
  // computed in 64 bits, so a large position plus width does not overflow.
  const auto fits = [&](const Points& p) {
    return std::all_of(p.begin(), p.end(), [&](const auto& pt) {
      return x - 2 <= pt.first && pt.first <= x + w + 2 && y - 2 <= pt.second && pt.second <= y + h + 2;
    });
  };
  // The order is a priority: when several readings fit, the relative one wins over the absolute
  // one, and the unmoved over the moved. The list holds copies, so a is still unchanged for the
  // fallback below.
  for (const Points& candidate : {a, moved(a), b, moved(b)}) {
    if (fits(candidate)) return candidate;
  }
  // When no reading fits, the relative one is moved so that the centre of its bounding box meets
  // the centre of the rectangle; its size is kept. The early return for an empty list makes a[0]
  // valid.
  int64_t min_x = a[0].first, max_x = a[0].first, min_y = a[0].second, max_y = a[0].second;
  for (const auto& [px, py] : a) {
    min_x = std::min(min_x, px);
    max_x = std::max(max_x, px);
    min_y = std::min(min_y, py);
    max_y = std::max(max_y, py);
  }
  // Every halving is a signed division truncated toward zero, as C++ divides.
  const int64_t dx = x + w / 2 - (min_x + max_x) / 2;
  const int64_t dy = y + h / 2 - (min_y + max_y) / 2;
  // With x = 100, w = 51 and points from 0 to 10, dx is 100 + 25 - 5 = 120.
  for (auto& [px, py] : a) {
    px += dx;
    py += dy;
  }
  return a;
}

// Missing and negative values and 0x010101 mean no colour. Otherwise the lowest byte is red: 255
// gives "#FF0000" and 0xFF0000 gives "#0000FF". Bits above the third byte are ignored.
std::optional<std::string> colour_text(std::optional<int32_t> value) {
  if (!value || *value < 0 || *value == 0x010101) return std::nullopt;
  const auto v = static_cast<uint32_t>(*value);
  // Room for "#", six digits and the terminating zero.
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
  return std::string(text);
}

// Accepts digits with an optional single plus sign, so "3", "03" and "+3" all give "Mar". Text
// that is not a number from 1 to 12 is returned unchanged, including its sign and zeros.
std::string month_abbreviation(const std::string& month) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::string_view digits = month;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return month;
  uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return month;
    const uint64_t d = static_cast<uint64_t>(c - '0');
    // Tested before the multiplication, because a wrapped value could land between 1 and 12 and
    // pass for a month.
    if (value > (std::numeric_limits<uint64_t>::max() - d) / 10) return month;
    value = value * 10 + d;
  }
  if (value >= 1 && value <= 12) return kMonths[value - 1];
  return month;
}

std::string mailto_url(const std::string& address) { return "mailto:" + address; }

std::pair<DateStampFields, std::string> date_stamp_texts(const std::string& year, const std::string& month,
                                                         const std::string& day, const std::string& format,
                                                         int32_t order, const std::string& first_char,
                                                         const std::string& top, const std::string& bottom) {
  std::string date;
  // When all three fields are empty the date stays empty, and first_char is dropped with it.
  if (!year.empty() || !month.empty() || !day.empty()) {
    std::string part;
    // With year "24", month "03" and day "05" this gives "24.3.5", or "5.3.24" when order is 1.
    // The two formats with a month name ignore order and give "05.Mar.24" and "05.Mar.2024".
    if (format == "yy.m.d") {
      const std::string m = strip_leading_zeros(month), d = strip_leading_zeros(day);
      part = order == 1 ? join({d, m, year}, ".") : join({year, m, d}, ".");
    } else if (format == "dd.mmm.yy") {
      part = join({day, month_abbreviation(month), year}, ".");
    } else if (format == "dd.mmm.yyyy") {
      // Only a two-character year gets the century; "2024" or an empty year stays as it is.
      part = join({day, month_abbreviation(month), year.size() == 2 ? "20" + year : year}, ".");
    } else {
      part = order == 1 ? join({day, month, year}, ".") : join({year, month, day}, ".");
    }
    date = first_char + part;
  }
  std::vector<std::string> lines;
  // The cast gives the three pointers one common type, which the braced list needs in order to be
  // deduced.
  for (const std::string* s : {&top, static_cast<const std::string*>(&date), &bottom}) {
    // Empty lines are left out, so the joined text has no stray spaces; the returned fields still
    // keep them as empty strings.
    if (!s->empty()) lines.push_back(*s);
  }
  return {DateStampFields{top, date, bottom}, join(lines, " ")};
}

void apply_sticky_text(XdwAnnotation& sticky) {
  // The pointers refer to elements of sticky.children, so that vector must not change while they
  // are in use.
  std::vector<const XdwAnnotation*> texts;
  for (const auto& child : sticky.children) {
    if (child.kind == AnnotationKind::text) texts.push_back(&child);
  }
  // A note without text children keeps the values that read_annotation gave it.
  if (texts.empty()) return;
  std::vector<std::string> parts;
  for (const auto* t : texts) {
    // A child without text adds no line, but it still counts as the first child for font and
    // margins. If none of the children has text, the note's text becomes an empty string, not a
    // missing one.
    if (t->text) parts.push_back(*t->text);
  }
  const XdwAnnotation& first = *texts.front();
  sticky.text = join(parts, "\n");
  sticky.fontSize = first.fontSize;
  sticky.fontName = first.fontName;
  sticky.color = first.color;
  if (first.margins) {
    const float dx = static_cast<float>(sub32(first.xdwRect[0], sticky.xdwRect[0])) * kPointsPer100thMm;
    const float dy = static_cast<float>(sub32(first.xdwRect[1], sticky.xdwRect[1])) * kPointsPer100thMm;
    const auto& m = *first.margins;
    // The child's margins are shifted by its position inside the note. A child 10 points to the
    // right adds 10 to the left margin and also to the right one; a child that starts left of the
    // note reduces only the left margin. The bottom margin is taken over unchanged.
    sticky.margins = std::array<float, 4>{m[0] + dx, m[1] + dy, m[2] + std::max(dx, 0.0f), m[3]};
  }
  sticky.wordWrap = true;
}

// Fills everything but the children. The rectangles are set before the switch and the kind before
// each reader, because read_line_family depends on both.
XdwAnnotation read_annotation(const AttributeSource& attributes, int32_t type, std::array<int32_t, 4> rect,
                              int32_t offset_x, int32_t offset_y, int32_t page_height) {
  XdwAnnotation r;
  r.xdwType = type;
  r.rect = pdf_rect(rect, page_height);
  r.xdwRect = rect;
  switch (type) {
    case kSticky:
      r.kind = AnnotationKind::sticky;
      // Unlike shapes, a note does not consult %FillStyle, and it has a default fill.
      r.fillColor = colour_or(attributes.integer("%FillColor"), "#FFFAC3");
      r.border = true;
      r.borderWidth = 0.5f;
      r.color = "#000000";
      break;
    case kText:
      r.kind = AnnotationKind::text;
      read_text_annotation(attributes, r);
      break;
    case kPen:
      // A pen stroke with a transparent border is classed as a marker; otherwise the two kinds are
      // read alike.
      r.kind = read_nonzero(attributes.integer("%BorderTransparent")) ? AnnotationKind::marker
                                                                       : AnnotationKind::freehand;
      read_line_family(attributes, r, offset_x, offset_y, page_height);
      break;
    case kLine:
      r.kind = AnnotationKind::line;
      read_line_family(attributes, r, offset_x, offset_y, page_height);
      break;
    case kPolygon:
      r.kind = AnnotationKind::polygon;
      read_line_family(attributes, r, offset_x, offset_y, page_height);
      break;
    case kRect:
    case kEllipse:
      r.kind = type == kRect ? AnnotationKind::rect : AnnotationKind::ellipse;
      read_shape(attributes, r);
      break;
    case kDateStamp:
    case kReceivedStamp:
      r.kind = type == kDateStamp ? AnnotationKind::dateStamp : AnnotationKind::receivedStamp;
      read_stamp(attributes, r);
      break;
    case kLink:
      r.kind = AnnotationKind::link;
      read_link(attributes, r);
      break;
    // Bitmaps, groups and unknown types carry only their kind, type code and rectangles; the
    // contents of a group arrive as its children.
    case kBitmap: r.kind = AnnotationKind::bitmap; break;
    case kGroup: r.kind = AnnotationKind::group; break;
    default: r.kind = AnnotationKind::other; break;
  }
  return r;
}

// An empty result means success. On an error the walk stops at once, and records already appended
// to the list stay there, so a caller must not take the list as complete.
std::optional<XdwError> read_annotations(const api::XdwApi& api, const api::XdwDocument& document, int32_t page,
                                         XdwAnnotationHandle parent, int32_t count, int32_t offset_x,
                                         int32_t offset_y, int32_t page_height, std::vector<XdwAnnotation>& list,
                                         int depth) {
  // Checked before the library function is looked up, so a level without annotations succeeds even
  // if that function is not available.
  if (count <= 0) return std::nullopt;
  auto fn = api::require_entry<XDW_GetAnnotationInformation_t>(api, Export::XDW_GetAnnotationInformation);
  if (!fn.ok()) return std::move(fn.error());
  // The library numbers annotations from 1, so the loop includes count.
  for (int32_t i = 1; i <= count; ++i) {
    XdwAnnotationInfoRecord info{};
    // The record must state its own size before the call, so that the library can tell which
    // layout it is given.
    info.size = sizeof(XdwAnnotationInfoRecord);
    auto checked = api::check_hresult(fn.value()(document.handle, page, parent, i, &info, nullptr),
                                      api::export_name(Export::XDW_GetAnnotationInformation));
    if (!checked.ok()) return std::move(checked.error());
    // Positions are relative to the parent. A parent at 1000 with a child at 50 puts the child at
    // 1050, and x and y become the offset for the next level.
    const int32_t x = add32(offset_x, info.x);
    const int32_t y = add32(offset_y, info.y);
    ApiAttributes attributes(api, info.handle);
    XdwAnnotation record =
        read_annotation(attributes, info.type, {x, y, info.width, info.height}, offset_x, offset_y, page_height);
    // The depth limit bounds the recursion for deeply nested input; a record at the limit is kept,
    // but its children are not read.
    if (depth < kMaxAnnotationDepth && info.children > 0) {
      if (auto failed = read_annotations(api, document, page, info.handle, info.children, x, y, page_height,
                                         record.children, depth + 1)) {
        return failed;
      }
    }
    // Must come after the recursion, since it reads record.children, and before the record is
    // moved into the list.
    if (record.kind == AnnotationKind::sticky) apply_sticky_text(record);
    list.push_back(std::move(record));
  }
  return std::nullopt;
}

}  // namespace tavlendo::xdw::read
