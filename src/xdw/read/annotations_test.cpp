/*
 * Pins down how raw annotation attributes become XdwAnnotation records, with no document library
 * involved: TableAttributes stands in for AttributeSource, and read_annotation or one of its
 * helpers is called on fixed input. The helper tests cover rectangles, point placement, colours,
 * date stamps and months; the reader tests show which attributes each type id picks up and which
 * defaults replace missing ones. Since read_annotation adds no children, the sticky-note test
 * attaches them by hand before it calls apply_sticky_text. The last test covers the character
 * count used for page text.
 */
#include "xdw/read/annotations.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <variant>

#include "xdw/read/document.hpp"

namespace tavlendo::xdw::read {
namespace {

// Expected coordinates are written as 1/100 mm times this factor, in float, because most are
// compared exactly and not within a tolerance. Regrouping such a product can change its last bit
// and fail a test.
constexpr float k = kPointsPer100thMm;

// Attributes from a table.
class TableAttributes final : public AttributeSource {
 public:
  using Value = std::variant<int32_t, std::string, std::vector<std::pair<int32_t, int32_t>>>;
  TableAttributes(std::map<std::string, Value> values) : values_(std::move(values)) {}
  std::optional<int32_t> integer(std::string_view name) const override { return get<int32_t>(name); }
  // An empty string reads as nothing, as AttributeSource::text requires. The tooltip fallback in
  // the link test depends on this, because its table holds an empty %Caption.
  std::optional<std::string> text(std::string_view name) const override {
    auto t = get<std::string>(name);
    if (t && t->empty()) return std::nullopt;
    return t;
  }
  std::optional<std::vector<std::pair<int32_t, int32_t>>> points(std::string_view name) const override {
    return get<std::vector<std::pair<int32_t, int32_t>>>(name);
  }

 private:
  // A value stored under another type reads as missing, just like an absent name, so a table entry
  // must have the exact type that the reader asks for. The key is copied into a std::string
  // because this map cannot be searched with a string_view.
  template <class T>
  std::optional<T> get(std::string_view name) const {
    auto it = values_.find(std::string(name));
    if (it == values_.end() || !std::holds_alternative<T>(it->second)) return std::nullopt;
    return std::get<T>(it->second);
  }
  std::map<std::string, Value> values_;
};

// The input measures y downwards from the top, PdfRect upwards from the bottom. In the first case
// the lower edge is 29700 - (2000 + 500) = 27200 and the upper edge 29700 - 2000 = 27700.
TEST(XdwRectangle, FlipsAgainstThePageHeight) {
  struct Case {
    std::array<int32_t, 4> rect;
    int32_t height;
    PdfRect expected;
  };
  // Rectangles that reach off the page are not clamped: y -200 with height 200 on a page of 1000
  // gives 1000 to 1200. In the last case INT32_MAX + 1 becomes INT32_MIN, so the right edge ends
  // up left of the left one.
  const std::vector<Case> cases = {
      {{1000, 2000, 3000, 500}, 29700, {1000 * k, 27200 * k, 4000 * k, 27700 * k}},
      {{0, 0, 0, 0}, 0, {0, 0, 0, 0}},
      {{-100, -200, 100, 200}, 1000, {-100 * k, 1000 * k, 0, 1200 * k}},
      // 32-bit sums wrap.
      {{INT32_MAX, INT32_MAX, 1, 1}, 0,
       {static_cast<float>(INT32_MAX) * k, (0.0f - static_cast<float>(INT32_MIN)) * k,
        static_cast<float>(INT32_MIN) * k, (0.0f - static_cast<float>(INT32_MAX)) * k}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pdf_rect(c.rect, c.height), c.expected) << c.rect[0] << "," << c.rect[1];
  }
  // The table uses k on both sides, so it cannot notice a wrong factor. This literal does: 1000
  // units are 10 mm, and 10 / 25.4 * 72 is about 28.346457.
  const PdfRect a4 = pdf_rect({1000, 2000, 3000, 500}, 29700);
  EXPECT_FLOAT_EQ(a4.x0, 28.346457f);
}

// Each case is built so that the intended reading is the first that fits. For "as read", the
// relative reading would put the second point at (2400, 2200), far outside the rectangle that ends
// at (1400, 1200), so the later reading is reached.
TEST(XdwPoints, CandidatesAndCentring) {
  using P = std::vector<std::pair<int64_t, int64_t>>;
  struct Case {
    std::string name;
    std::vector<std::pair<int32_t, int32_t>> raw;
    std::array<int32_t, 4> rect;
    int32_t ox, oy;
    P expected;
  };
  // In the centring case the points span 100 by 50 in a rectangle of 301 by 101, so they move by
  // 1150 - 50 = 1100 and 2050 - 25 = 2025. In the negative case the centre of -3 and -2 truncates
  // to -2 and that of the rectangle is -10 + 1 = -9. The shift is therefore -7 and -3 lands on
  // -10; rounding down would give -9 instead.
  const std::vector<Case> cases = {
      {"relative to the first point", {{1500, 1500}, {500, 0}}, {1500, 1500, 500, 10}, 0, 0, {{1500, 1500}, {2000, 1500}}},
      {"as read", {{1000, 1000}, {1400, 1200}}, {1000, 1000, 400, 200}, 0, 0, {{1000, 1000}, {1400, 1200}}},
      {"relative, moved by the parent", {{200, 300}, {100, 0}}, {1200, 1300, 100, 10}, 1000, 1000,
       {{1200, 1300}, {1300, 1300}}},
      {"as read, moved by the parent", {{200, 300}, {250, 310}}, {1200, 1300, 50, 10}, 1000, 1000,
       {{1200, 1300}, {1250, 1310}}},
      {"the widened bounds are inside", {{998, 998}, {4, 4}}, {1000, 1000, 0, 0}, 0, 0, {{998, 998}, {1002, 1002}}},
      {"centred when nothing fits", {{0, 0}, {100, 50}}, {1000, 2000, 301, 101}, 0, 0, {{1100, 2025}, {1200, 2075}}},
      {"centring halves truncate toward zero", {{-3, -3}, {1, 1}}, {-10, -10, 3, 3}, 0, 0, {{-10, -10}, {-9, -9}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(place_points(c.raw, c.rect, c.ox, c.oy), c.expected) << c.name;
  }
  // With no points there is no first point to measure from, so the empty list has to come back
  // before any reading is tried.
  EXPECT_TRUE(place_points({}, {0, 0, 10, 10}, 0, 0).empty());
}

TEST(XdwPoints, ConvertedToPdfPointsOnTheLine) {
  const TableAttributes attributes({{"%Points", std::vector<std::pair<int32_t, int32_t>>{{1500, 1500}, {500, 0}}}});
  const auto line = read_annotation(attributes, 0x803C, {1500, 1500, 500, 10}, 0, 0, 29700);
  ASSERT_EQ(line.points.size(), 2u);
  // The second raw point is an offset from the first: 1500 + 500 = 2000 across and 1500 + 0 = 1500
  // down. Only then is y flipped against the page height.
  EXPECT_EQ(line.points[1], std::make_pair(2000.0f * k, (29700.0f - 1500.0f) * k));
  EXPECT_FALSE(line.closed);
}

// Red sits in the lowest byte, so 0xC3FAFF becomes FF, FA, C3. The top byte is ignored, as
// 0x7F000000 shows, and 0x010102 proves that only the exact value 0x010101 means no colour.
TEST(XdwColours, Rule) {
  const std::vector<std::pair<std::optional<int32_t>, std::optional<std::string>>> cases = {
      {std::nullopt, std::nullopt}, {-1, std::nullopt},      {0x010101, std::nullopt},
      {0, "#000000"},               {0xC3FAFF, "#FFFAC3"},   {0x0000FF, "#FF0000"},
      {0x123456, "#563412"},        {0x7F000000, "#000000"}, {0x010102, "#020101"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(colour_text(value), text) << value.value_or(-999);

  // An unusable colour gives way to a default that depends on the type: black for text, red for a
  // date stamp, pale yellow for the fill of a sticky note.
  EXPECT_EQ(read_annotation(TableAttributes({{"%ForeColor", 0x010101}}), 0x8011, {}, 0, 0, 0).color, "#000000");
  EXPECT_EQ(read_annotation(TableAttributes({{"%ForeColor", -1}}), 0x8011, {}, 0, 0, 0).color, "#000000");
  EXPECT_EQ(read_annotation(TableAttributes({}), 0x8033, {}, 0, 0, 0).color, "#FF0000");
  EXPECT_EQ(read_annotation(TableAttributes({{"%FillColor", 0x010101}}), 0x801A, {}, 0, 0, 0).fillColor, "#FFFAC3");
  // A fill colour is read only when a fill style is set.
  EXPECT_EQ(read_annotation(TableAttributes({{"%FillColor", 0xFF}}), 0x803D, {}, 0, 0, 0).fillColor, std::nullopt);
  EXPECT_EQ(read_annotation(TableAttributes({{"%FillColor", 0xFF}, {"%FillStyle", 1}}), 0x803D, {}, 0, 0, 0).fillColor,
            "#FF0000");
}

TEST(XdwDateStamps, FormatsAndOrders) {
  struct Case {
    std::string y, m, d, format;
    int32_t order;
    std::string first, date;
  };
  // The day-first order applies to the numeric formats only; with a month name the day already
  // leads. "yy.m.d" strips leading zeros, so "00" vanishes and leaves "24..10", while "10" keeps
  // its last zero. "yyyy" puts "20" before a two-digit year and leaves "2024" alone. An unknown
  // format acts like "yy.mm.dd". The first character appears only if some date field is filled,
  // yet one filled field is enough to write both dots.
  const std::vector<Case> cases = {
      {"24", "05", "07", "yy.mm.dd", 0, "", "24.05.07"},
      {"24", "05", "07", "yy.mm.dd", 1, "", "07.05.24"},
      {"24", "05", "07", "yy.m.d", 1, "", "7.5.24"},
      {"24", "05", "07", "yy.m.d", 0, "", "24.5.7"},
      {"24", "00", "10", "yy.m.d", 0, "", "24..10"},
      {"24", "05", "07", "dd.mmm.yyyy", 0, "", "07.May.2024"},
      {"2024", "05", "07", "dd.mmm.yyyy", 0, "", "07.May.2024"},
      {"24", "05", "07", "dd.mmm.yy", 1, "", "07.May.24"},
      {"24", "13", "07", "dd.mmm.yy", 0, "", "07.13.24"},
      {"24", "05", "07", "other", 0, "R", "R24.05.07"},
      {"24", "05", "07", "dd.mmm.yyyy", 0, "R", "R07.May.2024"},
      {"", "", "", "yy.mm.dd", 0, "R", ""},
      {"", "5", "", "yy.mm.dd", 0, "", ".5."},
  };
  for (const auto& c : cases) {
    auto [stamp, text] = date_stamp_texts(c.y, c.m, c.d, c.format, c.order, c.first, "", "");
    EXPECT_EQ(stamp.date, c.date) << c.format << " " << c.order;
    EXPECT_EQ(text, c.date);
  }
  // The composed text joins the non-empty lines with single spaces, so a lone top line gets no
  // trailing space. "yy.mm.dd" does not pad either: month "1" stays "1".
  auto [stamp, text] = date_stamp_texts("", "", "", "yy.mm.dd", 0, "", "済", "");
  EXPECT_EQ(stamp, (DateStampFields{"済", "", ""}));
  EXPECT_EQ(text, "済");
  EXPECT_EQ(date_stamp_texts("24", "1", "2", "yy.mm.dd", 0, "", "上", "下").second, "上 24.1.2 下");
  EXPECT_EQ(date_stamp_texts("", "", "", "", 0, "", "", "").second, "");

  // Through the reader: no %DateFormat reads as "yy.mm.dd"; the stamp is filled white.
  const auto read = read_annotation(
      TableAttributes({{"%YearField", "24"}, {"%MonthField", "05"}, {"%DayField", "07"}, {"%DateOrder", 1}}), 0x8040,
      {}, 0, 0, 0);
  // The table names no border or fill attribute, so the border and the white fill come from the
  // defaults for a received stamp.
  EXPECT_EQ(read.kind, AnnotationKind::receivedStamp);
  EXPECT_EQ(read.stamp, (DateStampFields{"", "07.05.24", ""}));
  EXPECT_EQ(read.fillColor, "#FFFFFF");
  EXPECT_TRUE(read.border);
}

// The twenty nines exceed 64 bits and must come back unchanged instead of wrapping into a month.
// The longer run of zeros before 12 is still December, so the length of the text cannot serve as
// the overflow check.
TEST(XdwDateStamps, MonthAbbreviations) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1", "Jan"},   {"01", "Jan"}, {"+12", "Dec"}, {"0005", "May"}, {"0", "0"},   {"13", "13"},
      {"", ""},       {"+", "+"},    {"-1", "-1"},   {" 1", " 1"},    {"1a", "1a"}, {"May", "May"},
      {"99999999999999999999", "99999999999999999999"}, {"00000000000000000000012", "Dec"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(month_abbreviation(in), out) << in;
}

TEST(XdwStickyNotes, TextFromTheTextChildren) {
  XdwAnnotation sticky = read_annotation(TableAttributes({}), 0x801A, {1000, 1000, 4000, 3000}, 0, 0, 29700);
  XdwAnnotation a = read_annotation(TableAttributes({{"%Text", "A"}, {"%FontSize", 90}, {"%FontName", "Mincho"}}),
                                    0x8011, {1200, 1300, 100, 100}, 1000, 1000, 29700);
  XdwAnnotation b = read_annotation(TableAttributes({{"%Text", "B"}, {"%FontSize", 200}}), 0x8011,
                                    {900, 1000, 100, 100}, 1000, 1000, 29700);
  XdwAnnotation c = read_annotation(TableAttributes({}), 0x8011, {900, 1000, 100, 100}, 1000, 1000, 29700);
  XdwAnnotation group = read_annotation(TableAttributes({}), 0x8047, {}, 0, 0, 29700);
  // The group comes first to show that it is passed over, and c stands between a and b to show
  // that a child without text adds no blank line.
  sticky.children = {group, a, c, b};
  apply_sticky_text(sticky);
  EXPECT_EQ(sticky.text, "A\nB");
  // Font and colour come from a, the first text child, not from b with its size of 200. Sizes are
  // in tenths of a point, so 90 becomes 9.0.
  EXPECT_EQ(sticky.fontSize, 9.0f);
  EXPECT_EQ(sticky.fontName, "Mincho");
  EXPECT_EQ(sticky.color, "#000000");
  EXPECT_TRUE(sticky.wordWrap);
  // The first text child lies 200 right of and 300 below the note's corner. The horizontal
  // distance is added to the left and right margins, the vertical one to the top; the bottom keeps
  // its default.
  const float m = 4.8188977f, dx = 200 * k, dy = 300 * k;
  EXPECT_EQ(sticky.margins, (std::array<float, 4>{m + dx, m + dy, m + dx, m}));
  EXPECT_EQ(sticky.children.size(), 4u);

  // A first text child left of the note: right margin unchanged.
  XdwAnnotation left = read_annotation(TableAttributes({}), 0x801A, {1000, 1000, 4000, 3000}, 0, 0, 29700);
  left.children = {b};
  apply_sticky_text(left);
  // The child starts at 900 and the note at 1000, so the left margin shrinks by 100 units. The
  // negative distance is not taken off the right margin.
  EXPECT_EQ(left.margins, (std::array<float, 4>{m + (-100 * k), m + 0.0f, m, m}));

  // Text children without text: present and empty.
  XdwAnnotation silent = read_annotation(TableAttributes({}), 0x801A, {}, 0, 0, 29700);
  silent.children = {c};
  apply_sticky_text(silent);
  EXPECT_EQ(silent.text, "");

  // No text children: nothing taken.
  XdwAnnotation plain = read_annotation(TableAttributes({}), 0x801A, {}, 0, 0, 29700);
  plain.children = {group};
  apply_sticky_text(plain);
  // Unset differs from empty here: the silent note above had a text child and got "", while a note
  // with only a group keeps no text at all.
  EXPECT_EQ(plain.text, std::nullopt);
  EXPECT_FALSE(plain.wordWrap);
  EXPECT_EQ(plain.borderWidth, 0.5f);
  EXPECT_EQ(plain.margins, std::nullopt);
}

TEST(XdwLinks, UrlsByLinkType) {
  struct Case {
    std::optional<int32_t> type;
    std::optional<std::string> url;
  };
  const std::vector<Case> cases = {
      {1, "C:\\docs\\a.xdw"}, {2, "https://example.com/?q=1"}, {3, "D:\\other.pdf"}, {4, "mailto:a b@example.com"},
      {0, std::nullopt},      {5, std::nullopt},                {std::nullopt, std::nullopt},
  };
  // Every target attribute is present in each case, so only %LinkType can decide which one becomes
  // the url. Types 0 and 5 and a missing type give none.
  for (const auto& c : cases) {
    std::map<std::string, TableAttributes::Value> values = {
        {"%XdwPath", "C:\\docs\\a.xdw"}, {"%Url", "https://example.com/?q=1"}, {"%OtherFilePath", "D:\\other.pdf"},
        {"%MailAddress", "a b@example.com"}, {"%Caption", "見出し"}};
    // A case without a type leaves the key out instead of storing 0, so that the missing attribute
    // itself is tested; linkType then reads as 0.
    if (c.type) values["%LinkType"] = *c.type;
    const auto link = read_annotation(TableAttributes(values), static_cast<int32_t>(0xC02F), {}, 0, 0, 0);
    EXPECT_EQ(link.url, c.url) << c.type.value_or(-1);
    EXPECT_EQ(link.linkType, c.type.value_or(0));
    EXPECT_EQ(link.text, "見出し");
  }
  // An empty caption falls back to the tooltip; a link type without its text has no url.
  const auto tip = read_annotation(TableAttributes({{"%LinkType", 2}, {"%Caption", ""}, {"%TooltipString", "ヒント"}}),
                                   static_cast<int32_t>(0xC02F), {}, 0, 0, 0);
  EXPECT_EQ(tip.text, "ヒント");
  EXPECT_EQ(tip.url, std::nullopt);
  EXPECT_EQ(tip.color, "#000000");
  EXPECT_EQ(mailto_url("x@y"), "mailto:x@y");
}

TEST(XdwAnnotationKinds, ByTypeIdAndAttributes) {
  struct Case {
    int32_t type;
    std::map<std::string, TableAttributes::Value> values;
    AnnotationKind kind;
    bool closed;
  };
  // The type id alone fixes the kind, except for 0x801B, which is a marker when %BorderTransparent
  // is 1 and otherwise freehand. A polygon counts as closed unless %Close says 0.
  const std::vector<Case> cases = {
      {0x801A, {}, AnnotationKind::sticky, true},
      {0x8011, {}, AnnotationKind::text, true},
      {0x801B, {{"%BorderTransparent", 1}}, AnnotationKind::marker, false},
      {0x801B, {{"%BorderTransparent", 0}}, AnnotationKind::freehand, false},
      {0x801B, {}, AnnotationKind::freehand, false},
      {0x803C, {}, AnnotationKind::line, false},
      {0x803D, {}, AnnotationKind::rect, true},
      {0x803E, {}, AnnotationKind::ellipse, true},
      {0x8042, {}, AnnotationKind::polygon, true},
      {0x8042, {{"%Close", 0}}, AnnotationKind::polygon, false},
      {0x8033, {}, AnnotationKind::dateStamp, true},
      {0x8040, {}, AnnotationKind::receivedStamp, true},
      {static_cast<int32_t>(0xC02F), {}, AnnotationKind::link, true},
      {0x803F, {{"%Text", "x"}}, AnnotationKind::bitmap, true},
      {0x8047, {{"%Text", "x"}}, AnnotationKind::group, true},
      {0x1234, {{"%Text", "x"}}, AnnotationKind::other, true},
  };
  for (const auto& c : cases) {
    const auto a = read_annotation(TableAttributes(c.values), c.type, {1, 2, 3, 4}, 0, 0, 100);
    EXPECT_EQ(a.kind, c.kind) << c.type;
    EXPECT_EQ(a.closed, c.closed) << c.type;
    EXPECT_EQ(a.xdwType, c.type);
    EXPECT_EQ(a.xdwRect, (std::array<int32_t, 4>{1, 2, 3, 4}));
    // The tables for these three kinds do hold a %Text, so the empty result proves that the
    // attribute is not taken over, not that it was absent.
    if (c.kind == AnnotationKind::bitmap || c.kind == AnnotationKind::group || c.kind == AnnotationKind::other) {
      EXPECT_EQ(a.text, std::nullopt);
      EXPECT_EQ(a.color, std::nullopt);
    }
  }
  const auto marker = read_annotation(TableAttributes({{"%BorderTransparent", 1}}), 0x801B, {}, 0, 0, 0);
  EXPECT_TRUE(marker.strokeTransparent);
  const auto text = read_annotation(TableAttributes({{"%FontSize", 105}, {"%TextDirection", 2}}), 0x8011, {}, 0, 0, 0);
  EXPECT_EQ(text.fontSize, 10.5f);
  EXPECT_FALSE(text.vertical);
  EXPECT_EQ(text.margins, (std::array<float, 4>{4.8188977f, 4.8188977f, 4.8188977f, 4.8188977f}));
  const auto shape = read_annotation(TableAttributes({{"%BorderWidth", -4}}), 0x803D, {}, 0, 0, 0);
  // A negative width is raised to 0, and the border flag stays set because it does not follow from
  // the width.
  EXPECT_EQ(shape.borderWidth, 0.0f);
  EXPECT_TRUE(shape.border);
}

TEST(XdwPageText, NonWhiteSpaceCount) {
  // Code points are counted, not bytes: the three kanji take nine bytes and count as 3. An invalid
  // byte counts as one character. The literal "\xFF" "a" is split because the hex escape would
  // otherwise swallow the a.
  const std::vector<std::pair<std::string, uint64_t>> cases = {
      {"", 0},
      {" \t\n\r\v\f", 0},
      {"\u3000\u00a0\u2028\u2029\u202f\u205f\u1680\u0085", 0},
      {"\u2000\u200a", 0},
      {"a b\u3000c", 3},
      {"\u200b", 1},  // zero-width space is not White_Space
      {"見積書", 3},
      {"\xFF" "a", 2},
  };
  for (const auto& [text, count] : cases) EXPECT_EQ(count_non_white_space(text), count) << text;
}

}  // namespace
}  // namespace tavlendo::xdw::read
