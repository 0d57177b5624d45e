/*
 * Checks shape drawing from the inside out: number formatting, the content builder, the readers,
 * and last whole documents passed through rebuild_shape_appearances and
 * fix_annotation_appearances. The builder tests start from arrow_spec, measure_spec or
 * bubble_spec, change a field or two and compare the content as text, so a new operator order or
 * rounding shows up here. Specs are in drawing space with y down, so a y of -100 is expected as
 * 100 in the content. The document tests parse the rebuilt bytes again and look inside with
 * annotation_in, marked and content_of. Several of them rely on the order of own_kind_annotations:
 * the area measurement at index 5, the bubbles at 6 to 9 and the text box last.
 */
#include "pdf/appearance/shape_ap.hpp"

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>

#include "error/error.hpp"
#include "pdf/engine/test_support.hpp"
#include "testing/annotation_fixtures.hpp"

namespace tavlendo::pdf::shape_ap {
namespace {

using tavlendo::testing::annotated_pdf;
using tavlendo::testing::custom_entry;
using tavlendo::testing::own_kind_annotations;

// ---- numbers and the content builder ----

TEST(FormatPdfNumber, ThreeDecimalsTiesToEven) {
  // 0.0625 is exact in binary and so a true tie: it goes to the even 0.062, not 0.063. -0.0004
  // rounds to a negative zero and must lose its sign. NaN and infinity have no PDF spelling and
  // become 0, which keeps the content stream parsable.
  struct Case {
    double value;
    const char* text;
  } cases[] = {{1, "1"},         {0.5, "0.5"},   {2.25, "2.25"},     {12.3456, "12.346"}, {-0.0004, "0"},
               {100, "100"},     {0.0625, "0.062"}, {-0.0, "0"},      {-1.5, "-1.5"},      {100.0004, "100"},
               {1e-9, "0"},      {std::nan(""), "0"}, {1.0 / 0.0, "0"}};
  for (const auto& c : cases) EXPECT_EQ(format_pdf_number(c.value), c.text) << c.value;
  // 0.08f is not exactly 0.08 once widened to double; three decimals hide the difference.
  EXPECT_EQ(format_pdf_color({0.08f, 0.4f, 0.75f}), "0.08 0.4 0.75");
  EXPECT_EQ(format_dash_numbers({3, 1.5}), (std::vector<std::string>{"3", "1.5"}));
}

ShapeSpec arrow_spec() {
  ShapeSpec spec;
  spec.kind = LineShape{{{10, -100}, {60, -100}}, 1, LineEnding::None, LineEnding::OpenArrow};
  spec.line_width = 2;
  return spec;
}

TEST(BuildShapeAppearance, BlackOpenArrow) {
  ShapeAppearance ap = build_shape_appearance(arrow_spec());
  // The barbs end 15.588 behind the tip (60 - 44.412) and 9 to either side, which makes them 18
  // long at 30 degrees for width 2 and scale 1. The shaft is stroked on its own before the head.
  EXPECT_EQ(ap.content,
            "q\n0 0 0 RG\n2 w\n0 0 0 rg\n0 J 0 j\n10 100 m\n60 100 l\nS\n"
            "44.412 91 m\n60 100 l\n44.412 109 l\nS\nQ\n");
  EXPECT_FALSE(ap.font);
}

// An opacity below 1 selects the graphics state TVGS first, before anything is painted. The dash
// is switched off again between shaft and head, because a dashed head would break up its short
// barbs.
TEST(BuildShapeAppearance, OpacityAndDash) {
  ShapeSpec spec = arrow_spec();
  spec.opacity = 0.4f;
  spec.dash = std::vector<double>{3};
  EXPECT_EQ(build_shape_appearance(spec).content,
            "q\n/TVGS gs\n0 0 0 RG\n2 w\n0 0 0 rg\n0 J 0 j\n[3] 0 d\n10 100 m\n60 100 l\nS\n[] 0 d\n"
            "44.412 91 m\n60 100 l\n44.412 109 l\nS\nQ\n");
}

// A closed head is closed, filled and stroked by one b operator. Without an interior colour the
// fill colour must be set to the stroke colour; with one, RG stays red and rg turns blue.
TEST(BuildShapeAppearance, ClosedHeadFilledWithInteriorOrStroke) {
  ShapeSpec spec = arrow_spec();
  std::get<LineShape>(spec.kind).end = LineEnding::ClosedArrow;
  spec.stroke = {1, 0, 0};
  std::string plain = build_shape_appearance(spec).content;
  EXPECT_NE(plain.find("1 0 0 rg\n"), std::string::npos);
  EXPECT_NE(plain.find("h\nb\n"), std::string::npos);
  spec.fill = Color{0, 0, 1};
  std::string filled = build_shape_appearance(spec).content;
  EXPECT_NE(filled.find("1 0 0 RG\n2 w\n0 0 1 rg\n"), std::string::npos) << filled;
}

TEST(BuildShapeAppearance, BoxOfAHorizontalLine) {
  ShapeSpec spec;
  spec.kind = LineShape{{{0, -100}, {50, -100}}, 1, LineEnding::None, LineEnding::None};
  spec.line_width = 1;
  ShapeAppearance ap = build_shape_appearance(spec);
  // The line itself has no height, so the box comes from the margin alone: 1.5 on each side at
  // width 1, giving 0 - 1.5 to 50 + 1.5 across and 100 ± 1.5 upwards.
  EXPECT_EQ(ap.box, (std::array<double, 4>{-1.5, 98.5, 51.5, 101.5}));
  // A y of 100.0004 is written as 100, since the content keeps three decimals.
  spec.kind = LineShape{{{0, -100.0004}, {50, -100}}, 1, LineEnding::None, LineEnding::None};
  EXPECT_NE(build_shape_appearance(spec).content.find("0 100 m\n"), std::string::npos);
}

// Steps on by one character after each hit, so overlapping matches count too. The needle must not
// be empty: that would match at every position.
size_t count_of(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// A width of 0 also gives the label no height, which stands for a measurement without a label box.
// The label centre lands at (100, 200) in PDF space.
ShapeSpec measure_spec(MeasureKind kind, std::vector<Point> points, std::string text = "", double w = 0) {
  ShapeSpec spec;
  MeasureShape m;
  m.kind = kind;
  m.points = std::move(points);
  m.text = std::move(text);
  m.label_width = w;
  m.label_height = w > 0 ? 14 : 0;
  m.label_centre = {100, -200};
  spec.kind = m;
  spec.stroke = {0.08f, 0.4f, 0.75f};
  return spec;
}

TEST(BuildShapeAppearance, Measurements) {
  // A perimeter draws one dot per point; at width 0.5 each has radius 1.2.
  ShapeSpec perimeter = measure_spec(MeasureKind::Perimeter, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  perimeter.line_width = 0.5;
  std::string p = build_shape_appearance(perimeter).content;
  // With no label there is no box to fill, so each lone f belongs to a dot.
  EXPECT_EQ(count_of(p, "\nf\n"), 4u);
  // The circle around the first point (0, 0) starts at its rightmost point, hence x = 1.2.
  EXPECT_NE(p.find("1.2 0 m\n"), std::string::npos) << p;

  // An angle of two points has no arc; of four, only the first three are drawn.
  std::string two = build_shape_appearance(measure_spec(MeasureKind::Angle, {{0, 0}, {10, 0}})).content;
  EXPECT_EQ(count_of(two, " c\n"), 0u);
  std::string four =
      build_shape_appearance(measure_spec(MeasureKind::Angle, {{100, 0}, {0, 0}, {0, -40}, {50, -50}})).content;
  // Two l operators are the two arms; a third would mean that the fourth point was drawn as well.
  // The arms, along x and along y, enclose a quarter turn, which fits in a single curve.
  EXPECT_EQ(count_of(four, " l\n"), 2u) << four;
  EXPECT_EQ(count_of(four, " c\n"), 1u);

  // A distance: two arrowheads (filled) and two ticks.
  std::string d = build_shape_appearance(measure_spec(MeasureKind::Distance, {{0, 0}, {100, 0}})).content;
  // The third S is the measured line itself, next to the two ticks.
  EXPECT_EQ(count_of(d, "h\nf\n"), 2u);
  EXPECT_EQ(count_of(d, "\nS\n"), 3u);

  // An area is filled through TVFA with the stroke colour when it has no interior colour, and closed.
  std::string a = build_shape_appearance(measure_spec(MeasureKind::Area, {{0, 0}, {10, 0}, {10, 10}})).content;
  // The q and Q around the fill keep the fainter state and the fill colour away from the outline
  // stroked later. The third point's y of 10 shows up as -10.
  EXPECT_NE(a.find("q /TVFA gs 0.08 0.4 0.75 rg\n0 0 m\n10 0 l\n10 -10 l\nh\nf Q\n"), std::string::npos) << a;
}

TEST(BuildShapeAppearance, MeasurementLabel) {
  // A label needs both a width and a text: width 0 with text and width 40 without text each give
  // no text block, and no font is asked for.
  ShapeAppearance none = build_shape_appearance(measure_spec(MeasureKind::Distance, {{0, 0}, {10, 0}}, "12.5 mm", 0));
  EXPECT_EQ(none.content.find("BT"), std::string::npos);
  EXPECT_FALSE(none.font);
  ShapeAppearance empty = build_shape_appearance(measure_spec(MeasureKind::Distance, {{0, 0}, {10, 0}}, "", 40));
  EXPECT_EQ(empty.content.find("BT"), std::string::npos);
  EXPECT_FALSE(empty.font);

  ShapeAppearance label = build_shape_appearance(measure_spec(MeasureKind::Distance, {{0, 0}, {10, 0}}, "12.5 mm", 40));
  // The white box is 40 x 14 around (100, 200): x from 80 to 120 and y from 193 to 207.
  EXPECT_NE(label.content.find("q 1 1 1 rg\n80 207 m\n120 207 l\n120 193 l\n80 193 l\nh\nf Q\n"), std::string::npos)
      << label.content;
  // The text matrix puts the origin at the label centre, then Td moves back by half the text
  // width: seven characters at 5 each are 35, and half of that is 17.5. The codes are four hex
  // digits per character, 0031 being the digit 1.
  EXPECT_NE(label.content.find("BT /TVJSG 10 Tf 0.08 0.4 0.75 rg 1 0 0 1 100 200 Tm -17.5 -3.6 Td "
                               "<00310032002E00350020006D006D> Tj ET\n"),
            std::string::npos)
      << label.content;
  ASSERT_TRUE(label.font);
  EXPECT_EQ(label.font->family, 6);
  EXPECT_FALSE(label.font->style.serif || label.font->style.bold);

  // A rotated label turns its text matrix the same way as its box.
  ShapeSpec turned = measure_spec(MeasureKind::Distance, {{0, 0}, {10, 0}}, "A", 20);
  std::get<MeasureShape>(turned.kind).rotation = 90;
  // Drawing space has y down, so a positive rotation turns clockwise on the page and the matrix is
  // 0 -1 1 0. The cosine of 90 degrees comes out as a tiny remainder in floating point and must
  // print as 0.
  EXPECT_NE(build_shape_appearance(turned).content.find(" 0 -1 1 0 100 200 Tm "), std::string::npos);
}

// In PDF space the body spans x 100 to 200 and y 240 to 300. The tail at (90, 200) is 40 below its
// bottom edge, far enough out for a cloud to get its dots.
ShapeSpec bubble_spec(BubbleShape shape, std::string text) {
  ShapeSpec spec;
  BubbleSpec b;
  b.shape = shape;
  b.text = std::move(text);
  b.x = 100;
  b.y = -300;
  b.width = 100;
  b.height = 60;
  b.tail = {90, -200};
  b.font_size = 12;
  spec.kind = b;
  spec.line_width = 1;
  return spec;
}

TEST(BuildShapeAppearance, Bubbles) {
  // Text of nothing but spaces and line breaks counts as empty: no text block and no font. Without
  // a fill the body is closed and stroked by s instead of b.
  ShapeAppearance blank = build_shape_appearance(bubble_spec(BubbleShape::RoundRect, " \n \n"));
  EXPECT_EQ(blank.content.find("BT"), std::string::npos);
  EXPECT_FALSE(blank.font);
  EXPECT_NE(blank.content.find("h\ns\nQ\n"), std::string::npos) << blank.content;

  ShapeSpec cloud = bubble_spec(BubbleShape::Cloud, "");
  cloud.fill = Color{1, 1, 0.8f};
  std::string c = build_shape_appearance(cloud).content;
  EXPECT_EQ(count_of(c, "h\nb\n"), 4u) << c;  // the body and three thought dots
  // A cloud sets round joins, which soften the corners where its bumps meet.
  EXPECT_NE(c.find("1 j\n1 1 0.8 rg\n"), std::string::npos);

  ShapeSpec text = bubble_spec(BubbleShape::Rect, "AB");
  text.stroke = {0, 0, 0.6f};
  std::get<BubbleSpec>(text.kind).text_color = {0, 0, 0.6f};
  // The inner box is centred on (150, 270). Half of the 12 wide line to the left gives x = 144.
  // The line's top is at 270 + 7.08 = 277.08 and the baseline 11.64 lower, at 265.44. The clip is
  // the whole body, not the inner box.
  ShapeAppearance ap = build_shape_appearance(text);
  // Centred both ways: pad 2.5, box 95 x 55; the line is 12 wide and 14.16 high.
  EXPECT_NE(ap.content.find("q 100 240 100 60 re W n\nBT /TVJP 12 Tf 0 0 0.6 rg\n"
                            "1 0 0 1 144 265.44 Tm <00410042> Tj\nET Q\n"),
            std::string::npos)
      << ap.content;
  ASSERT_TRUE(ap.font);
  EXPECT_EQ(ap.font->family, freetext_ap::kDefaultFamily);

  // Vertical alignment 5 is centred like 1; 0 at the top; 2 at the bottom.
  auto with_valign = [&](int64_t v) {
    // Works on a copy, so each call differs from the centred spec in its alignment alone.
    ShapeSpec s = text;
    std::get<BubbleSpec>(s.kind).valign = v;
    return build_shape_appearance(s).content;
  };
  EXPECT_EQ(with_valign(5), with_valign(1));
  EXPECT_NE(with_valign(0), with_valign(1));
  // At the bottom the line stands on the inner edge: 242.5 + 14.16 is its top, and 11.64 lower is
  // the baseline at 245.02.
  EXPECT_NE(with_valign(2).find(" 245.02 Tm"), std::string::npos) << with_valign(2);
}

// ---- readers ----

TEST(ShapeReaders, NumbersColoursEndingsShapes) {
  // Elements that are not numbers are skipped, so the positions of the rest can shift. A missing
  // entry and a value that is no array both give an empty list, and a caller cannot tell them
  // apart.
  EXPECT_EQ(read_number_array(QPDFObjectHandle::parse("[1 /X 2.5 (s) 3]")), (std::vector<double>{1, 2.5, 3}));
  EXPECT_TRUE(read_number_array(QPDFObjectHandle::parse("5")).empty());
  EXPECT_TRUE(read_number_array(std::nullopt).empty());
  // One number is a grey level copied to all three channels. The count is taken after other
  // elements are dropped, so [1 /N 0 0] is a valid red, while two or four numbers give no colour.
  EXPECT_EQ(read_color(QPDFObjectHandle::parse("[0.5]")), (Color{0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(read_color(QPDFObjectHandle::parse("[1 /N 0 0]")), (Color{1, 0, 0}));
  EXPECT_FALSE(read_color(QPDFObjectHandle::parse("[1 0]")));
  EXPECT_FALSE(read_color(QPDFObjectHandle::parse("[0 0 0 1]")));
  EXPECT_EQ(parse_line_ending("OpenArrow"), LineEnding::OpenArrow);
  // The leading slash is optional but the case matters. An unknown ending becomes None, whereas an
  // unknown bubble shape gives no value, so the caller can tell it from a real one.
  EXPECT_EQ(parse_line_ending("/Slash"), LineEnding::Slash);
  EXPECT_EQ(parse_line_ending("openarrow"), LineEnding::None);
  EXPECT_EQ(parse_shape_kind("cloud"), BubbleShape::Cloud);
  EXPECT_FALSE(parse_shape_kind("star"));
  EXPECT_FALSE(parse_shape_kind("Rect"));
  auto data = nlohmann::json::parse(R"({"a":1,"b":-2,"c":2.5,"d":"3","e":null})");
  EXPECT_EQ(custom_number(data, "a"), 1.0);
  EXPECT_EQ(custom_number(data, "b"), -2.0);
  EXPECT_EQ(custom_number(data, "c"), 2.5);
  // A number held in a string is not converted, null counts as absent, and asking a value that is
  // not an object gives nothing instead of throwing.
  EXPECT_FALSE(custom_number(data, "d"));
  EXPECT_FALSE(custom_number(data, "e"));
  EXPECT_FALSE(custom_number(nlohmann::json::array(), "a"));
}

TEST(ShapeReaders, PreCheckFindsAsciiAndUtf16Keys) {
  EXPECT_TRUE(mentions_shape_keys("x {\"tvBubble\":1}"));
  // The length is given because the literal holds zero bytes and would otherwise end at the first
  // one: nine characters of two bytes make 18.
  EXPECT_TRUE(mentions_shape_keys(std::string("\0t\0v\0M\0e\0a\0s\0u\0r\0e", 18)));
  // Keys that are not shape keys do not trigger a rebuild, and tvarrow fails on its case.
  EXPECT_FALSE(mentions_shape_keys("tvFont tvTag tvarrow"));
  EXPECT_TRUE(bytes_contain("abc", "bc"));
  EXPECT_FALSE(bytes_contain("abc", "cb"));
}

// ---- the rebuild of documents ----

QPDFObjectHandle annotation_in(QPDF& q, size_t index) {
  // The returned handle belongs to q, so q must stay alive for as long as the handle is used.
  QPDFObjectHandle page = q.getAllPages().at(0);
  return page.getKey("/Annots").getArrayItem(static_cast<int>(index));
}

bool marked(QPDFObjectHandle annot) {
  // A missing AP leads to a null object here, not to an exception, so an annotation without an
  // appearance is simply unmarked. The stream test must come before getDict.
  QPDFObjectHandle n = annot.getKey("/AP").getKey("/N");
  return n.isStream() && n.getDict().hasKey("/TVAP");
}

std::string content_of(QPDFObjectHandle annot) {
  // Reads the bytes undecoded. Searching them for operators works because the rebuilt streams are
  // stored without a filter.
  auto data = annot.getKey("/AP").getKey("/N").getRawStreamData();
  return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
}

using Parsed = testing::ParsedPdf;

// A line is taken up when it has tvArrow, a real ending and something the plain appearance lacks:
// a scale other than 1 or a dash. A null or negative scale falls back to 1 and so counts as plain.
// The marker works by its presence, so even TVAP false keeps an appearance from being rebuilt.
TEST(RebuildShapeAppearances, LineVariantConditions) {
  const std::string arrow = "/Type /Annot /Subtype /Line /Rect [0 0 1 1] /L [10 10 100 10] ";
  struct Case {
    const char* name;
    std::string annotation;
    bool rebuilt;
  } cases[] = {
      {"scale 2", arrow + "/LE [/None /OpenArrow] " + custom_entry(R"({"tvArrow":2})"), true},
      {"scale 1 solid", arrow + "/LE [/None /OpenArrow] " + custom_entry(R"({"tvArrow":1})"), false},
      {"scale 1 dashed without D", arrow + "/LE [/None /OpenArrow] /BS << /S /D >> " + custom_entry(R"({"tvArrow":1})"),
       true},
      {"no tvArrow", arrow + "/LE [/None /OpenArrow] " + custom_entry(R"({"tvFont":null})"), false},
      {"tvArrow null is scale 1", arrow + "/LE [/None /OpenArrow] " + custom_entry(R"({"tvArrow":null})"), false},
      {"tvArrow -2 is scale 1", arrow + "/LE [/None /OpenArrow] " + custom_entry(R"({"tvArrow":-2})"), false},
      {"both None", arrow + "/LE [/None /None] " + custom_entry(R"({"tvArrow":2})"), false},
      {"no LE", arrow + custom_entry(R"({"tvArrow":2})"), false},
      {"a number before the name", arrow + "/LE [5 /OpenArrow] " + custom_entry(R"({"tvArrow":2})"), true},
      {"three numbers in L", "/Type /Annot /Subtype /Line /L [1 2 3] /LE [/OpenArrow] " + custom_entry(R"({"tvArrow":2})"),
       false},
      {"measurement kind Distance", arrow + custom_entry(R"({"tvMeasure":{"kind":"Distance"}})"), false},
      {"measurement without kind", arrow + "/LE [/None /OpenArrow] " + custom_entry(R"({"tvArrow":2,"tvMeasure":{}})"),
       false},
      {"marked false", arrow + "/LE [/None /OpenArrow] /AP << /N 6 0 R >> " + custom_entry(R"({"tvArrow":2})"), false},
      {"a Square", "/Type /Annot /Subtype /Square /Rect [0 0 1 1] " + custom_entry(R"({"tvArrow":2})"), false},
  };
  for (const auto& c : cases) {
    // Object 6 is the marked appearance one case points at.
    auto result = rebuild_shape_appearances(annotated_pdf(
        {c.annotation},
        {tavlendo::testing::stream_object("/Type /XObject /Subtype /Form /TVAP false /BBox [0 0 1 1]", "")}));
    // With nothing to do the result is empty, not a copy of the document with a count of 0.
    EXPECT_EQ(result.has_value(), c.rebuilt) << c.name;
    if (result) {
      EXPECT_EQ(result->updated, 1u) << c.name;
    }
  }
}

TEST(RebuildShapeAppearances, DashedScaleOneLineGetsTheDefaultDash) {
  auto result = rebuild_shape_appearances(annotated_pdf(
      {"/Type /Annot /Subtype /Line /L [10 10 100 10] /LE [/None /OpenArrow] /BS << /S /D >> " +
       custom_entry(R"({"tvArrow":1})")}));
  ASSERT_TRUE(result);
  Parsed out(result->bytes);
  // A dashed border style without its own D array falls back to a dash of 3.
  EXPECT_NE(content_of(annotation_in(out.q, 0)).find("[3] 0 d\n"), std::string::npos);
}

TEST(RebuildShapeAppearances, EveryOwnKindIsMarkedAndBoxed) {
  auto annotations = own_kind_annotations();
  auto result = rebuild_shape_appearances(annotated_pdf(annotations));
  ASSERT_TRUE(result);
  // The dashed polyline with scale 1 counts (dash); the text box is not a shape.
  EXPECT_EQ(result->updated, annotations.size() - 1);
  Parsed out(result->bytes);
  // Stops before the last annotation, the text box, which is checked separately below.
  for (size_t i = 0; i + 1 < annotations.size(); ++i) {
    QPDFObjectHandle annot = annotation_in(out.q, i);
    SCOPED_TRACE(i);
    // Fatal on purpose: the lines below read the stream's dictionary.
    ASSERT_TRUE(marked(annot));
    QPDFObjectHandle n = annot.getKey("/AP").getKey("/N");
    // A viewer fits the form's box, after its matrix, onto the Rect. Equal boxes and an identity
    // matrix mean the drawing is neither moved nor scaled.
    EXPECT_EQ(n.getDict().getKey("/BBox").unparse(), annot.getKey("/Rect").unparse());
    EXPECT_EQ(n.getDict().getKey("/Matrix").unparse(), "[ 1 0 0 1 0 0 ]");
    // A bubble's Rect also covers its tail, so RD is needed to find the body again; lines and
    // measurements have no inner box.
    EXPECT_EQ(annot.hasKey("/RD"), annot.getKey("/Subtype").getName() == "/FreeText");
  }
  EXPECT_FALSE(marked(annotation_in(out.q, annotations.size() - 1)));
  // The area measurement (UTF-16 extra data) is translucent and labelled with its square metres.
  QPDFObjectHandle area = annotation_in(out.q, 5);
  QPDFObjectHandle states = area.getKey("/AP").getKey("/N").getDict().getKey("/Resources").getKey("/ExtGState");
  // CA is the opacity of strokes and ca that of fills. The area's fill is far fainter than its
  // outline, 0.12 against 0.8, so the page below stays readable.
  EXPECT_EQ(states.getKey("/TVGS").getKey("/CA").getNumericValue(), 0.8);
  EXPECT_NEAR(states.getKey("/TVFA").getKey("/ca").getNumericValue(), 0.12, 1e-6);
  // The codes spell "1.23 ㎡"; the square metre sign is the single character 33A1.
  EXPECT_NE(content_of(area).find("<0031002E00320033002033A1>"), std::string::npos) << content_of(area);
  // The four bubbles share one font object.
  std::set<QPDFObjGen> fonts;
  for (size_t i = 6; i < 10; ++i) {
    QPDFObjectHandle font = annotation_in(out.q, i).getKey("/AP").getKey("/N").getDict().getKey("/Resources").getKey("/Font");
    ASSERT_TRUE(font.hasKey("/TVJP")) << font.unparse();
    // Compares object numbers, so four references to one font leave a single entry in the set.
    fonts.insert(font.getKey("/TVJP").getObjGen());
  }
  EXPECT_EQ(fonts.size(), 1u);
  // A second run finds nothing to do.
  EXPECT_FALSE(rebuild_shape_appearances(result->bytes));
}

TEST(RebuildShapeAppearances, BubbleBodyFromRectRdAndCallout) {
  const std::string base = "/Type /Annot /Subtype /FreeText /DA (/Helv 10 Tf 0 g) " +
                           custom_entry(R"({"tvFont":null,"tvBubble":"rect"})");
  // Answers Rect and RD together, or nothing when the bubble was not rebuilt. For the first case
  // below the tail is at y = 80, and the margin of 1.5 moves the box down to 78.5. The second RD
  // number is the gap under the body, 100 - 78.5 = 21.5.
  auto rd_of = [&](const std::string& extra) -> std::optional<std::string> {
    auto result = rebuild_shape_appearances(annotated_pdf({base + " " + extra}));
    if (!result) return std::nullopt;
    Parsed out(result->bytes);
    QPDFObjectHandle annot = annotation_in(out.q, 0);
    return annot.getKey("/Rect").unparse() + " " + annot.getKey("/RD").unparse();
  };
  // No CL: the tail is 20 below the body's left edge; body 100..200 x 100..150.
  EXPECT_EQ(rd_of("/Rect [100 100 200 150]"), "[ 98.5 78.5 201.5 151.5 ] [ 1.5 21.5 1.5 1.5 ]");
  // The corners of a Rect may come in any order and are sorted before use.
  EXPECT_EQ(rd_of("/Rect [200 150 100 100]"), rd_of("/Rect [100 100 200 150]"));
  // RD of three numbers counts as none; a CL tail at (100, 200) in PDF space lies above.
  EXPECT_EQ(rd_of("/Rect [100 100 200 150] /RD [1 2 3]"), rd_of("/Rect [100 100 200 150]"));
  // The tail now sets the top edge, 200 + 1.5 = 201.5, and the fourth RD number becomes the gap
  // above the body, 201.5 - 150 = 51.5. Two numbers in CL are enough to place the tail.
  EXPECT_EQ(rd_of("/Rect [100 100 200 150] /CL [100 200]"), "[ 98.5 98.5 201.5 201.5 ] [ 1.5 1.5 1.5 51.5 ]");
  // A Rect must have exactly four numbers here; with five the bubble is left alone.
  EXPECT_FALSE(rd_of("/Rect [100 100 200 150 5]"));
}

// Annotations written straight into an array have no object number of their own, so they are found
// again by the holder of the array and their index.
TEST(RebuildShapeAppearances, InlineAnnotationsAreUpdatedInPlace) {
  const std::string arrow =
      "<< /Type /Annot /Subtype /Line /L [10 10 100 10] /LE [/None /OpenArrow] " + custom_entry(R"({"tvArrow":2})") + " >>";
  // In the page's own array.
  auto direct = rebuild_shape_appearances(tavlendo::testing::pages_pdf(
      {tavlendo::testing::PageSpec("", "/MediaBox [0 0 612 792] /Annots [" + arrow + " " + arrow + "]")}));
  ASSERT_TRUE(direct);
  // The two dictionaries are identical, so only their index tells them apart; both must be
  // updated.
  EXPECT_EQ(direct->updated, 2u);
  Parsed a(direct->bytes);
  EXPECT_TRUE(marked(annotation_in(a.q, 0)));
  EXPECT_TRUE(marked(annotation_in(a.q, 1)));
  // In an array object the page refers to.
  auto held = rebuild_shape_appearances(tavlendo::testing::pages_pdf(
      {tavlendo::testing::PageSpec("", "/MediaBox [0 0 612 792] /Annots 5 0 R")}, {"[" + arrow + "]"}));
  ASSERT_TRUE(held);
  Parsed b(held->bytes);
  QPDFObjectHandle page = b.q.getAllPages()[0];
  QPDFObjectHandle annots = page.getKey("/Annots");
  // The array must stay a shared object and be changed there, not be copied into the page.
  EXPECT_TRUE(annots.isIndirect());
  EXPECT_TRUE(marked(annots.getArrayItem(0)));
}

TEST(RebuildShapeAppearances, ForeignEncryptedAndUnparsable) {
  // Foreign annotations only: nothing to rebuild.
  EXPECT_FALSE(rebuild_shape_appearances(annotated_pdf(
      {"/Type /Annot /Subtype /Line /L [10 10 100 10] /LE [/None /OpenArrow]", "/Type /Annot /Subtype /Square /Rect [0 0 9 9]"})));
  std::string own = tavlendo::testing::own_kinds_pdf();
  // With an empty user password the document can be opened and is still left alone. With a real
  // one it cannot be opened at all, and that too must give an empty result instead of an error.
  EXPECT_FALSE(rebuild_shape_appearances(testing::encrypted_pdf(own, "", "owner")));
  EXPECT_FALSE(rebuild_shape_appearances(testing::encrypted_pdf(own, "user", "owner")));
  try {
    rebuild_shape_appearances("not a pdf tvArrow");
    // Reached only when nothing was thrown.
    FAIL();
  } catch (const error::AppError& e) {
    // Compares just the start of the message, since the rest is the parser's own wording.
    EXPECT_EQ(e.text().rfind("PDFの解析に失敗しました: ", 0), 0u) << e.text();
  }
}

}  // namespace
}  // namespace tavlendo::pdf::shape_ap

namespace tavlendo::pdf::shape_ap {
namespace {

// ---- the entry ----

TEST(FixAnnotationAppearances, LogsAndKeepsItsInputOnFailures) {
  // Must exist before the calls whose records it collects.
  tavlendo::testing::LogCapture log;
  AppearanceFix plain = fix_annotation_appearances("not a pdf");
  EXPECT_FALSE(plain.bytes);
  EXPECT_EQ(plain.free_text_fixed, 0u);
  AppearanceFix keyed = fix_annotation_appearances("not a pdf, but it says tvArrow");
  EXPECT_FALSE(keyed.bytes);
  auto records = log.records();
  // The first input names no shape key, so just the FreeText step runs and warns. The second names
  // tvArrow and both steps fail: one record plus two.
  ASSERT_EQ(records.size(), 3u);
  for (const auto& r : records) {
    EXPECT_EQ(r.target, "tavlendo::pdf::shape_ap");
    EXPECT_EQ(r.level, spdlog::level::warn);
  }
  EXPECT_EQ(records[0].text.rfind("FreeText appearance fix skipped: PDFを処理できません: PDFの解析に失敗しました: ", 0), 0u) << records[0].text;
  EXPECT_EQ(records[1].text.rfind("FreeText appearance fix skipped: ", 0), 0u);
  EXPECT_EQ(records[2].text.rfind("shape appearance fix skipped: PDFを処理できません: PDFの解析に失敗しました: ", 0), 0u) << records[2].text;
}

TEST(FixAnnotationAppearances, ShapesAloneAreNotCounted) {
  const std::string arrow = "/Type /Annot /Subtype /Line /L [10 10 100 10] /LE [/None /OpenArrow] " +
                            custom_entry(R"({"tvArrow":1.5})");
  AppearanceFix fix = fix_annotation_appearances(annotated_pdf({arrow, arrow, arrow}));
  // The count stays at 0 although the document changed, so a caller must look at bytes to learn
  // whether there is something new to save.
  ASSERT_TRUE(fix.bytes);
  EXPECT_EQ(fix.free_text_fixed, 0u);
  // Nothing of the editor's: nothing rebuilt, nothing parsed twice.
  EXPECT_FALSE(fix_annotation_appearances(annotated_pdf({"/Type /Annot /Subtype /Square /Rect [0 0 9 9]"})).bytes);
}

TEST(FixAnnotationAppearances, Utf16ExtraDataPassesThePreCheck) {
  // The area measurement alone: its extra data (with "㎡") is UTF-16BE, so no ASCII key is in the file.
  std::string pdf = annotated_pdf({own_kind_annotations()[5]});
  // Makes sure the document can pass the check only through the two-byte form of the key; an ASCII
  // key would make the test prove nothing.
  ASSERT_EQ(pdf.find("tvMeasure"), std::string::npos);
  AppearanceFix fix = fix_annotation_appearances(pdf);
  ASSERT_TRUE(fix.bytes);
  Parsed out(*fix.bytes);
  EXPECT_TRUE(marked(annotation_in(out.q, 0)));
}

TEST(FixAnnotationAppearances, EncryptedDocumentsStayAsTheyAre) {
  tavlendo::testing::LogCapture log;
  std::string own = tavlendo::testing::own_kinds_pdf();
  EXPECT_FALSE(fix_annotation_appearances(testing::encrypted_pdf(own, "", "owner")).bytes);
  EXPECT_FALSE(fix_annotation_appearances(testing::encrypted_pdf(own, "user", "owner")).bytes);
  // An encrypted document is an expected case, not a failure, so no warning is logged even when it
  // cannot be opened without its password.
  EXPECT_TRUE(log.records().empty());
}

}  // namespace
}  // namespace tavlendo::pdf::shape_ap
