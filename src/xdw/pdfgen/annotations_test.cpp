/*
 * Feeds hand-built annotation records to the annotation writers and checks both the tally and the
 * finished PDF. A test fills records, hands them to Output::write, which runs
 * write_page_annotations on one page, and then reads annotations, appearance streams and keys back
 * through libqpdf. The first read finishes the document and moves the writer away, so writing and
 * any look at object numbers must come before it. The tally stays readable throughout. Expected
 * coordinates are worked by hand, so a changed margin, inset or rounding rule shows up as a
 * changed number.
 */
#include "xdw/pdfgen/annotations.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <qpdf/QPDF.hh>
#include <qpdf/QUtil.hh>

#include "pdf/fonts/freetext_ap.hpp"
#include "pdf/engine/test_support.hpp"
#include "xdw/pdfgen/appearance.hpp"

namespace tavlendo::xdw::pdfgen {
namespace {

using model::Array;
using model::Dict;
using model::Name;
using model::Ref;
using read::AnnotationKind;
using read::XdwAnnotation;

// Stands in for a broken coordinate or size; the tests expect a usable default or a skipped
// record, never a NaN in the PDF.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Sets only kind and rect. Tests rely on the defaults of the other fields, for example black and a
// width of 1 when no colour or border width is given.
XdwAnnotation record(AnnotationKind kind, read::PdfRect rect) {
  XdwAnnotation a;
  a.kind = kind;
  a.rect = rect;
  return a;
}

// Keeps long or Japanese expected text readable. Tests that spell the codes out, such as
// <004100420043> for ABC, pin the encoding independently of this helper.
std::string hex(std::string_view text) { return pdf::utf16_hex(text); }

// One page of 600 × 800 points, its objects read back through libqpdf after the writers ran.
struct Output {
  XdwPdfWriter writer = new_pdf_writer("作者");
  Ref page;
  AnnotationTally tally;
  std::string bytes;
  std::unique_ptr<pdf::testing::ParsedPdf> parsed;

  // The fixed run id makes the /NM names predictable. The page starts without /Annots, so a test
  // can tell that the writer left the key out.
  Output() {
    writer.run_id = "0badcafe";
    page = Ref{writer.document.add(
        Dict{{"Type", Name{"Page"}}, {"MediaBox", Array{{0, 0, 600, 800}}}, {"Resources", Dict{}}})};
    writer.pages.push_back(page);
  }
  // Passes page number 3 although the document has one page, so names, skip entries and warnings
  // must take the number from the argument and not from the page's position.
  void write(const std::vector<XdwAnnotation>& records, const AnnotationRaster* raster = nullptr) {
    write_page_annotations(writer, page, 3, records, raster, tally);
  }
  // Finishes the document on the first call and reuses the parsed result afterwards. The writer
  // has been moved from by then, so later writes would not reach the PDF. A failed finish is
  // reported with EXPECT because ASSERT cannot be used in a function that returns a value. The
  // bytes are a member declared before the parser, so they outlive it.
  pdf::testing::ParsedPdf& pdf() {
    if (!parsed) {
      auto out = finish_document(std::move(writer), std::nullopt);
      EXPECT_TRUE(out.ok());
      bytes = out.ok() ? out.value() : std::string();
      parsed = std::make_unique<pdf::testing::ParsedPdf>(bytes);
    }
    return *parsed;
  }
  QPDFObjectHandle object(int number) { return pdf().q.getObjectByID(number, 0); }
  QPDFObjectHandle page_object() { return pdf().q.getAllPages().at(0); }
  QPDFObjectHandle annots() { return page_object().getKey("/Annots"); }
  // The index counts annotations that were written, not input records: a skipped record shifts the
  // ones after it down, and a group takes no index of its own.
  QPDFObjectHandle annot(int i) { return annots().getArrayItem(i); }
  // Undoes the stream filters, so callers compare plain content whether or not the stream was
  // compressed. The explicit size keeps zero bytes in image data.
  static std::string decoded(QPDFObjectHandle stream) {
    auto data = stream.getStreamData(qpdf_dl_all);
    return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
  }
  std::string content(int i) { return decoded(annot(i).getKey("/AP").getKey("/N")); }
  std::string text(int i, const char* key) { return annot(i).getKey(key).getUTF8Value(); }
  // Gives libqpdf's own notation, which sorts dictionary keys. That is why /BS reads "<< /S /S /W
  // 1.0 >>" here but "<< /W 1.0 /S /S >>" when write_object prints it directly.
  std::string unparsed(int i, const char* key) { return annot(i).getKey(key).unparse(); }
};

// ---- helpers ----

TEST(XdwAppearance, ColourRule) {
  // Upper and lower case digits mix freely. 7F is 127, and 127 / 255 rounds to the 0.498 expected
  // below.
  auto c = parse_hex_color(std::string("#00ff7F"));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->r, 0.0f);
  EXPECT_EQ(c->g, 1.0f);
  std::string arr;
  model::write_object(color_array(*c), arr);
  EXPECT_EQ(arr, "[0.0 1.0 0.498]");
  // "00FF7F0" has the right length of seven but no leading #, so a length check alone would let it
  // through; "#00GG7F" passes both of those checks and fails on its digits.
  for (const char* bad : {"#00FF7", "00FF7F0", "#00GG7F", "red", "#1234567", ""}) {
    EXPECT_FALSE(parse_hex_color(std::string(bad))) << bad;
  }
  EXPECT_FALSE(parse_hex_color(std::nullopt));
}

TEST(XdwAppearance, DashesBorderOpacityAndText) {
  EXPECT_EQ(dash_pattern(0.5f, 1), (std::vector<float>{1, 2}));
  EXPECT_EQ(dash_pattern(2, 3), (std::vector<float>{8, 3, 2, 3}));
  // A NaN width yields the same 4 2 pattern that type 2 has at width 1.
  EXPECT_EQ(dash_pattern(kNaN, 2), (std::vector<float>{4, 2}));
  // Types 0 and 4 lie just outside the dashed types 1 to 3. They have no pattern, so
  // border_style_dict below falls back to the solid style for type 4.
  EXPECT_FALSE(dash_pattern(1, 0));
  EXPECT_FALSE(dash_pattern(1, 4));
  std::string bs;
  model::write_object(border_style_dict(1, 4), bs);
  EXPECT_EQ(bs, "<< /W 1.0 /S /S >>");
  bs.clear();
  model::write_object(border_style_dict(1, 2), bs);
  EXPECT_EQ(bs, "<< /W 1.0 /S /D /D [4.0 2.0] >>");

  EXPECT_TRUE(opacity_ext_gstate(false, false).entries().empty());
  std::string gs;
  // A transparent fill alone still defines /GS1 at full opacity. Shapes switch from /GSf to /GS1
  // between fill and stroke, so without it the border would stay half transparent.
  model::write_object(opacity_ext_gstate(false, true), gs);
  EXPECT_EQ(gs, "<< /ExtGState << /GS1 << /Type /ExtGState /CA 1.0 /ca 1.0 >> /GSf << /Type /ExtGState /ca 0.5 >> >> >>");

  // Two points 0.005 apart give no usable direction, so no head is drawn.
  EXPECT_EQ(arrow_head_path(0, 0, 0.005f, 0, 26, 2), "");
  EXPECT_EQ(text_line(1, 2, 10, "", 90), "");
  // A scale this close to 100 counts as unscaled and omits Tz, while 90 below writes it.
  EXPECT_EQ(text_line(1, 2, 10, "A", 100.05f), "BT /TVJP 10 Tf 1 2 Td <0041> Tj ET\n");
  EXPECT_EQ(text_line(1, 2, 10, "A", 90), "BT /TVJP 10 Tf 90 Tz 1 2 Td <0041> Tj ET\n");
  // A character beyond the 16-bit range must come out as its surrogate pair, here D83D DE00.
  EXPECT_EQ(text_line(0, 0, 10, "\xF0\x9F\x98\x80", 100), "BT /TVJP 10 Tf 0 0 Td <D83DDE00> Tj ET\n");
  // The colour is set for filling (rg) as well as stroking (RG) because closed arrow heads are
  // painted with B, which does both.
  EXPECT_EQ(stroke_prefix(Rgb{1, 0, 0}, 1, 2, true), "q\n/GS1 gs\n1 0 0 RG 1 0 0 rg 1 w 1 J 1 j\n[4 2] 0 d\n");
}

TEST(XdwAppearance, FormBoxAndCompressionRule) {
  // A zero and a NaN side both become 0.01, which keeps the /BBox from collapsing.
  Output out;
  const Ref small = form_xobject(out.writer, 0, kNaN, "q Q\n", Dict{});
  std::string long_content;
  // Fifty lines of 16 bytes make 800 bytes, enough to be compressed, while the 4-byte form above
  // stays plain.
  for (int i = 0; i < 50; ++i) long_content += "0 0 m 10 10 l S\n";
  const Ref big = form_xobject(out.writer, 10, 10, long_content, Dict{});
  // Each form takes exactly one object number; the object order checked in the page writer tests
  // depends on this.
  EXPECT_EQ(big.number, small.number + 1);
  auto s = out.object(static_cast<int>(small.number));
  EXPECT_EQ(s.getDict().getKey("/BBox").unparse(), "[ 0.0 0.0 0.01 0.01 ]");
  EXPECT_FALSE(s.getDict().hasKey("/Filter"));
  EXPECT_FALSE(s.getDict().hasKey("/Matrix"));
  EXPECT_EQ(s.getDict().getKey("/Resources").unparse(), "<< >>");
  auto b = out.object(static_cast<int>(big.number));
  EXPECT_EQ(b.getDict().getKey("/Filter").unparse(), "/FlateDecode");
  EXPECT_EQ(Output::decoded(b), long_content);
}

// ---- the page writer ----

TEST(XdwAnnotationWriter, SkipsNamesCountsAndOrders) {
  Output out;
  // Both sides are zero, which is what the size check rejects. The line after it has zero height
  // only and must be written.
  XdwAnnotation empty = record(AnnotationKind::rect, {10, 10, 10, 10});
  empty.xdwType = 65541;
  XdwAnnotation line = record(AnnotationKind::line, {100, 100, 120, 100});
  line.points = {{100, 100}, {120, 100}};
  // A group produces no annotation itself. It is counted as converted, and its children are
  // written under the paths 3.1 and 3.2.
  XdwAnnotation group = record(AnnotationKind::group, {0, 0, 300, 300});
  group.children = {record(AnnotationKind::rect, {10, 10, 50, 50}), record(AnnotationKind::ellipse, {60, 60, 90, 90})};
  XdwAnnotation sticky = record(AnnotationKind::sticky, {200, 200, 300, 300});
  XdwAnnotation marker = record(AnnotationKind::marker, {210, 210, 230, 230});
  marker.points = {{210, 210}, {230, 230}};
  // The text child is drawn into the sticky note's own appearance, so it gets no annotation and no
  // count, but it still uses up path 4.1. The marker therefore becomes 4.2.
  sticky.children = {record(AnnotationKind::text, {200, 200, 250, 250}), marker};
  // Without a raster there is nothing to cut the image from, so bitmap and other records are
  // skipped, each with its own reason.
  XdwAnnotation bitmap = record(AnnotationKind::bitmap, {0, 0, 10, 10});
  bitmap.xdwType = 65545;
  XdwAnnotation other = record(AnnotationKind::other, {0, 0, 10, 10});
  other.xdwType = 40000;
  XdwAnnotation one_point = record(AnnotationKind::line, {0, 0, 10, 10});
  one_point.points = {{1, 1}};
  XdwAnnotation square = record(AnnotationKind::rect, {400, 400, 450, 450});
  // Read before writing, because the object numbers checked at the end are counted from here.
  const uint32_t first = out.writer.document.next_number();
  out.write({empty, line, group, sticky, bitmap, other, one_point, square});

  ASSERT_EQ(out.tally.skipped.size(), 4u);
  EXPECT_EQ(out.tally.skipped[0].reason, "大きさがありません");
  EXPECT_EQ(out.tally.skipped[0].xdwType, 65541);
  EXPECT_EQ(out.tally.skipped[0].page, 3u);
  EXPECT_EQ(out.tally.skipped[1].reason, "イメージ注釈の画像は公開APIで取得できません（画像切り出しが無効）");
  EXPECT_EQ(out.tally.skipped[2].reason, "未対応の注釈（XDW_AID 40000）");
  EXPECT_EQ(out.tally.skipped[3].reason, "直線の点がありません");
  EXPECT_EQ(out.tally.skipped[3].kind, AnnotationKind::line);
  // These counts add up to 7 while the PDF counts below add up to 6; the difference is the group.
  const std::map<std::string, uint64_t> converted{{"ellipse", 1}, {"group", 1}, {"line", 1},
                                                  {"marker", 1},  {"rect", 2},  {"sticky", 1}};
  EXPECT_EQ(out.tally.converted, converted);
  const std::map<std::string, uint64_t> pdf{{"Circle", 1}, {"FreeText", 1}, {"Ink", 1}, {"Line", 1}, {"Square", 2}};
  EXPECT_EQ(out.tally.pdfAnnotations, pdf);
  EXPECT_EQ(out.tally.rasterized, 0u);

  // Annots in the order written; every appearance just before its annotation.
  auto annots = out.annots();
  ASSERT_EQ(annots.getArrayNItems(), 6);
  // Skipped records keep their place in the numbering: records 1, 5, 6 and 7 are missing from the
  // names, and the last square is still 8.
  const std::vector<std::string> names = {"xdw-0badcafe-p3-2",   "xdw-0badcafe-p3-3.1", "xdw-0badcafe-p3-3.2",
                                          "xdw-0badcafe-p3-4",   "xdw-0badcafe-p3-4.2", "xdw-0badcafe-p3-8"};
  const std::vector<std::string> subtypes = {"/Line", "/Square", "/Circle", "/FreeText", "/Ink", "/Square"};
  for (int i = 0; i < 6; ++i) {
    auto a = out.annot(i);
    EXPECT_EQ(a.getKey("/NM").getStringValue(), names[i]);
    EXPECT_EQ(a.getKey("/Subtype").unparse(), subtypes[i]);
    // Annotation i sits at first + 2i + 1 and its appearance just before it. The run has no gaps,
    // so skipped records and the font of the FreeText must not take a number in between.
    EXPECT_EQ(a.getObjectID(), static_cast<int>(first) + 2 * i + 1);
    EXPECT_EQ(a.getKey("/AP").getKey("/N").getObjectID(), static_cast<int>(first) + 2 * i);
    EXPECT_EQ(a.getKey("/P").getObjectID(), static_cast<int>(out.page.number));
    EXPECT_EQ(a.getKey("/T").getUTF8Value(), "作者");
    // 4 is the Print flag, without which viewers leave the annotation off paper.
    EXPECT_EQ(a.getKey("/F").getIntValue(), 4);
  }
}

// The key must be absent altogether, not present as an empty array.
TEST(XdwAnnotationWriter, NoAnnotsWhenNothingWritten) {
  Output out;
  out.write({record(AnnotationKind::rect, {5, 5, 5, 5})});
  EXPECT_FALSE(out.page_object().hasKey("/Annots"));
}

TEST(XdwAnnotationWriter, ZeroHeightLineIsWritten) {
  Output out;
  XdwAnnotation line = record(AnnotationKind::line, {100, 100, 120, 100});
  line.points = {{100, 100}, {120, 100}};
  out.write({line});
  EXPECT_TRUE(out.tally.skipped.empty());
  // operator[] adds a missing key with 0, so an unwritten line fails this comparison instead of
  // throwing.
  EXPECT_EQ(out.tally.pdfAnnotations["Line"], 1u);
}

// ---- line and ink ----

TEST(XdwLineInk, WorkedLine) {
  Output out;
  XdwAnnotation line = record(AnnotationKind::line, {100, 99, 200, 101});
  line.points = {{100, 100}, {200, 100}};
  out.write({line});
  EXPECT_EQ(out.content(0), "q\n0 0 0 RG 0 0 0 rg 1 w 1 J 1 j\n27.5 27.5 m 127.5 27.5 l S\nQ\n");
  // The points are padded by 27.5, which equals a 26-point arrow head plus half the line width
  // plus 1, even though this line has no heads. So 100 - 72.5 = 27.5 is where the line starts
  // inside the form, and the box is 100 + 55 by 55.
  EXPECT_EQ(out.unparsed(0, "/Rect"), "[ 72.5 72.5 227.5 127.5 ]");
  EXPECT_EQ(out.annot(0).getKey("/AP").getKey("/N").getDict().getKey("/BBox").unparse(), "[ 0.0 0.0 155.0 55.0 ]");
  EXPECT_EQ(out.unparsed(0, "/L"), "[ 100.0 100.0 200.0 100.0 ]");
  EXPECT_EQ(out.unparsed(0, "/LE"), "[ /None /None ]");
  EXPECT_EQ(out.unparsed(0, "/C"), "[ 0.0 0.0 0.0 ]");
  EXPECT_EQ(out.unparsed(0, "/BS"), "<< /S /S /W 1.0 >>");
  EXPECT_FALSE(out.annot(0).hasKey("/CA"));
  EXPECT_FALSE(out.annot(0).hasKey("/Contents"));
}

TEST(XdwLineInk, ArrowsDashAndRecordRect) {
  Output out;
  // This rect already holds the padded box of 72.5 to 227.5, so it becomes /Rect as it is. With
  // its corner at 0 0 the content keeps the page coordinates.
  XdwAnnotation line = record(AnnotationKind::line, {0, 0, 400, 400});
  line.points = {{100, 100}, {200, 100}};
  line.arrowStart = true;
  line.arrowStyle = 2;
  line.borderType = 2;
  line.strokeTransparent = true;
  line.color = "#0000FF";
  out.write({line});
  const std::string c = out.content(0);
  EXPECT_EQ(out.unparsed(0, "/Rect"), "[ 0.0 0.0 400.0 400.0 ]");
  EXPECT_EQ(out.unparsed(0, "/LE"), "[ /ClosedArrow /None ]");
  EXPECT_EQ(out.unparsed(0, "/BS"), "<< /D [ 4.0 2.0 ] /S /D /W 1.0 >>");
  EXPECT_EQ(out.unparsed(0, "/CA"), "0.5");
  // rfind with position 0 tests only the beginning; the arrow head that follows is checked
  // separately.
  EXPECT_EQ(c.rfind("q\n/GS1 gs\n0 0 1 RG 0 0 1 rg 1 w 1 J 1 j\n[4 2] 0 d\n100 100 m 200 100 l S\n", 0), 0u) << c;
  // Closed head with its tip on the first point.
  EXPECT_NE(c.find(" 100 100 l "), std::string::npos);
  EXPECT_NE(c.find(" h B\n"), std::string::npos);
}

TEST(XdwLineInk, InkDotAndMarker) {
  Output out;
  // The record's rect is unrelated to its points on purpose: the box must come from the points,
  // here 50 - 1.5 = 48.5.
  XdwAnnotation dot = record(AnnotationKind::freehand, {0, 0, 1, 1});
  dot.points = {{50, 60}};
  XdwAnnotation marker = record(AnnotationKind::marker, {0, 0, 1, 1});
  marker.points = {{10, 10}, {20, 15}};
  marker.strokeTransparent = true;
  // Not in #RRGGBB form, so the marker is drawn black.
  marker.color = "blue";
  // Below the minimum; the width is raised to 0.25, as /BS shows.
  marker.borderWidth = 0.1f;
  XdwAnnotation none = record(AnnotationKind::freehand, {0, 0, 10, 10});
  out.write({dot, marker, none});
  // A single point becomes a segment 0.01 long, so the round line cap paints a dot. /InkList keeps
  // just the stored point.
  EXPECT_EQ(out.content(0), "q\n0 0 0 RG 0 0 0 rg 1 w 1 J 1 j\n1.5 1.5 m\n1.51 1.5 l\nS\nQ\n");
  EXPECT_EQ(out.unparsed(0, "/Rect"), "[ 48.5 58.5 51.5 61.5 ]");
  EXPECT_EQ(out.unparsed(0, "/InkList"), "[ [ 50.0 60.0 ] ]");
  EXPECT_FALSE(out.annot(0).hasKey("/Subj"));
  // Both kinds become Ink, so the subject is what tells a marker from a freehand line.
  EXPECT_EQ(out.text(1, "/Subj"), "マーカー");
  EXPECT_EQ(out.unparsed(1, "/CA"), "0.5");
  EXPECT_EQ(out.unparsed(1, "/BS"), "<< /S /S /W 0.25 >>");
  EXPECT_NE(out.content(1).find("/GS1 gs\n0 0 0 RG"), std::string::npos);
  ASSERT_EQ(out.tally.skipped.size(), 1u);
  EXPECT_EQ(out.tally.skipped[0].reason, "マーカーの点がありません");
}

// ---- square, circle, polygon ----

TEST(XdwShapes, WorkedSquareAndCircle) {
  Output out;
  XdwAnnotation sq = record(AnnotationKind::rect, {50, 50, 150, 100});
  sq.border = true;
  sq.color = "#FF0000";
  sq.fillColor = "#00FF00";
  sq.fillTransparent = true;
  XdwAnnotation circle = sq;
  circle.kind = AnnotationKind::ellipse;
  out.write({sq, circle});
  // The rect is 100 by 50 and the 1-point border is inset by half its width, giving 0.5 0.5 99 49.
  // The fill comes first under /GSf, then /GS1 restores full opacity for the border.
  EXPECT_EQ(out.content(0),
            "q\n/GSf gs\n0 1 0 rg\n0.5 0.5 99 49 re\nf\n/GS1 gs\n1 0 0 RG 1 w\n0.5 0.5 99 49 re\nS\nQ\n");
  EXPECT_EQ(out.unparsed(0, "/C"), "[ 1.0 0.0 0.0 ]");
  EXPECT_EQ(out.unparsed(0, "/IC"), "[ 0.0 1.0 0.0 ]");
  EXPECT_EQ(out.unparsed(0, "/BS"), "<< /S /S /W 1.0 >>");
  auto res = out.annot(0).getKey("/AP").getKey("/N").getDict().getKey("/Resources");
  EXPECT_EQ(res.unparse(),
            "<< /ExtGState << /GS1 << /CA 1.0 /Type /ExtGState /ca 1.0 >> /GSf << /Type /ExtGState /ca 0.5 >> >> >>");
  EXPECT_NE(out.content(1).find(ellipse_path(50, 25, 49.5f, 24.5f)), std::string::npos);
  // The search above uses the same helper as its expected value, so the path is also pinned here:
  // 25 + 0.5523 × 24.5 = 38.531 is the first control point.
  EXPECT_EQ(ellipse_path(50, 25, 49.5f, 24.5f).substr(0, 24), "99.5 25 m\n99.5 38.531 77");
}

TEST(XdwShapes, WorkedPolygonAndPolyline) {
  Output out;
  XdwAnnotation poly = record(AnnotationKind::polygon, {0, 0, 1, 1});
  poly.points = {{100, 100}, {200, 100}, {150, 180}};
  poly.border = true;
  poly.borderWidth = 2;
  poly.color = "#0000FF";
  poly.fillColor = "#FFFF00";
  XdwAnnotation open = record(AnnotationKind::polygon, {0, 0, 1, 1});
  open.points = {{0, 0}, {100, 0}};
  // An open shape becomes a PolyLine; its fill colour is ignored and it may carry arrow heads,
  // unlike the closed polygon.
  open.closed = false;
  open.border = true;
  open.borderWidth = 1;
  open.arrowEnd = true;
  open.arrowStyle = 2;
  open.fillColor = "#FFFF00";
  XdwAnnotation lonely = record(AnnotationKind::polygon, {0, 0, 1, 1});
  lonely.points = {{1, 1}};
  out.write({poly, open, lonely});
  // Padding is half the width plus 1, so 2 here. The form's corner is 98 98, and the third point
  // 150 180 becomes 52 82.
  const std::string path = "2 2 m\n102 2 l\n52 82 l\nh\n";
  EXPECT_EQ(out.content(0), "q\n0 0 1 RG 0 0 1 rg 2 w 1 J 1 j\n1 1 0 rg\n" + path + "f\n" + path + "S\nQ\n");
  EXPECT_EQ(out.unparsed(0, "/Rect"), "[ 98.0 98.0 202.0 182.0 ]");
  EXPECT_EQ(out.unparsed(0, "/Vertices"), "[ 100.0 100.0 200.0 100.0 150.0 180.0 ]");
  EXPECT_EQ(out.unparsed(0, "/IC"), "[ 1.0 1.0 0.0 ]");
  EXPECT_FALSE(out.annot(0).hasKey("/LE"));
  EXPECT_EQ(out.unparsed(1, "/Subtype"), "/PolyLine");
  EXPECT_EQ(out.unparsed(1, "/Rect"), "[ -27.5 -27.5 127.5 27.5 ]");
  EXPECT_EQ(out.unparsed(1, "/LE"), "[ /None /ClosedArrow ]");
  EXPECT_FALSE(out.annot(1).hasKey("/IC"));
  // The head's sides are 26 long at 45 degrees to the line, and 26 × 0.7071 = 18.385. From the tip
  // at 127.5 27.5 that gives x 109.115 and y 27.5 ± 18.385.
  EXPECT_EQ(out.content(1), "q\n0 0 0 RG 0 0 0 rg 1 w 1 J 1 j\n27.5 27.5 m\n127.5 27.5 l\nS\n"
                            "109.115 9.115 m 127.5 27.5 l 109.115 45.885 l h B\nQ\n");
  ASSERT_EQ(out.tally.skipped.size(), 1u);
  EXPECT_EQ(out.tally.skipped[0].reason, "多角形の点がありません");
}

// ---- FreeText ----

TEST(XdwFreeText, WorkedTextBox) {
  Output out;
  XdwAnnotation t = record(AnnotationKind::text, {100, 500, 300, 560});
  t.fontSize = 10;
  t.color = "#FF0000";
  t.text = "ABC";
  out.write({t});
  // The baseline lies 0.88 of the font size below the top margin: 60 - 4.8 - 8.8 = 46.4. The left
  // margin is 4.8 as well.
  EXPECT_EQ(out.content(0), "q 0 0 200 60 re W n\n1 0 0 rg\nBT /TVJP 10 Tf 4.8 46.4 Td <004100420043> Tj ET\nQ\n");
  // /DA names Helv for viewers that edit the text, while the appearance uses the Type0 font, whose
  // codes here are UTF-16.
  EXPECT_EQ(out.text(0, "/DA"), "/Helv 10 Tf 1 0 0 rg");
  EXPECT_EQ(out.unparsed(0, "/C"), "[ ]");
  EXPECT_EQ(out.unparsed(0, "/BS"), "<< /S /S /W 0.0 >>");
  EXPECT_EQ(out.unparsed(0, "/Q"), "0");
  EXPECT_EQ(out.text(0, "/Contents"), "ABC");
  auto font = out.annot(0).getKey("/AP").getKey("/N").getDict().getKey("/Resources").getKey("/Font").getKey("/TVJP");
  EXPECT_EQ(font.getKey("/Subtype").unparse(), "/Type0");
}

TEST(XdwFreeText, WrapSqueezeAndSticky) {
  Output out;
  // With 5-point letters the eight characters need 40 points, more than the margins leave, so the
  // line breaks after the space, which stays on the first line. The next baseline is 1.1 font
  // sizes lower: 91.2 - 11 = 80.2.
  XdwAnnotation wrap = record(AnnotationKind::text, {0, 0, 40, 100});
  wrap.fontSize = 10;
  wrap.margins = std::array<float, 4>{5, 0, 5, 0};
  wrap.wordWrap = true;
  wrap.text = "abc defg";
  // Without word wrap the line is squeezed instead. Ten half-width letters need 50 points and 50 -
  // 2 × 4.8 = 40.4 are free, hence 80.8 Tz.
  XdwAnnotation squeeze = record(AnnotationKind::text, {0, 0, 50, 20});
  squeeze.fontSize = 10;
  squeeze.text = "ABCDEFGHIJ";
  // The same text in a sticky note wraps even though wordWrap is not set: eight letters take 40 of
  // the 40.4 points, and no Tz appears.
  XdwAnnotation sticky = record(AnnotationKind::sticky, {0, 0, 50, 40});
  sticky.fontSize = 10;
  sticky.text = "ABCDEFGHIJ";
  sticky.fillColor = "#FFFFC0";
  XdwAnnotation child = record(AnnotationKind::text, {10, 10, 20, 20});
  child.fillColor = "#FFFF00";
  sticky.children = {child};
  out.write({wrap, squeeze, sticky});
  EXPECT_EQ(out.content(0), "q 0 0 40 100 re W n\n0 0 0 rg\nBT /TVJP 10 Tf 5 91.2 Td <" + hex("abc ") +
                                "> Tj ET\nBT /TVJP 10 Tf 5 80.2 Td <" + hex("defg") + "> Tj ET\nQ\n");
  EXPECT_EQ(out.content(1),
            "q 0 0 50 20 re W n\n0 0 0 rg\nBT /TVJP 10 Tf 80.8 Tz 4.8 6.4 Td <" + hex("ABCDEFGHIJ") + "> Tj ET\nQ\n");
  const std::string s = out.content(2);
  EXPECT_EQ(s.rfind("1 1 0.753 rg 0 0 50 40 re f\n0.45 0.45 0.45 RG 0.5 w 0.25 0.25 49.5 39.5 re S\n"
                    "q 0 0 50 40 re W n\n1 1 0 rg 10 10 10 10 re f\n0 0 0 rg\nBT /TVJP 10 Tf 4.8 26.4 Td <" +
                        hex("ABCDEFGH") + "> Tj ET\n",
                    0),
            0u)
      << s;
  EXPECT_EQ(s.find(" Tz "), std::string::npos);
  EXPECT_EQ(out.text(2, "/Subj"), "付箋");
  EXPECT_EQ(out.unparsed(2, "/BS"), "<< /S /S /W 0.5 >>");
}

TEST(XdwFreeText, VerticalColumns) {
  Output out;
  // Columns run from right to left, 11 apart. A full-width character starts at 40 - 4.8 - 10 =
  // 25.2, and a half-width one is centred in that cell at 27.7. The height left between the
  // margins is 25.4, so two 10-point characters fit in each column.
  XdwAnnotation v = record(AnnotationKind::text, {0, 0, 40, 35});
  v.fontSize = 10;
  v.vertical = true;
  v.text = "ABCDE";
  XdwAnnotation full = v;
  full.text = "あ";
  out.write({v, full});
  auto tl = [](float x, float y, const char* ch) { return text_line(x, y, 10, ch, 100); };
  EXPECT_EQ(out.content(0), "q 0 0 40 35 re W n\n0 0 0 rg\n" + tl(27.7f, 21.4f, "A") + tl(27.7f, 11.4f, "B") +
                                tl(16.7f, 21.4f, "C") + tl(16.7f, 11.4f, "D") + tl(5.7f, 21.4f, "E") + "Q\n");
  EXPECT_NE(out.content(1).find("BT /TVJP 10 Tf 25.2 21.4 Td <3042> Tj ET\n"), std::string::npos);
}

// ---- links ----

TEST(XdwLink, SchemeRuleAndWarnings) {
  Output out;
  auto link = [](std::optional<std::string> url, std::optional<int32_t> type) {
    XdwAnnotation a = record(AnnotationKind::link, {10, 10, 110, 30});
    a.text = "abc";
    a.url = std::move(url);
    a.linkType = type;
    return a;
  };
  // The scheme is matched in any case but the target is kept as stored; the parentheses check that
  // the string survives escaping.
  XdwAnnotation invisible = link(std::string("HTTPS://example.com/a(b)"), 2);
  invisible.invisible = true;
  const std::string caption600(600, 'x');
  XdwAnnotation long_caption = link(std::nullopt, 0);
  long_caption.text = caption600 + "\n";
  // The first two and the last are allowed targets. The four between them are refused for their
  // scheme, their type or a missing target, and each adds one warning.
  out.write({link(std::string("https://example.com/"), 2), link(std::string("mailto:a@example.com"), 4),
             link(std::string("javascript:alert(1)"), 2), link(std::string("file:///etc/passwd"), 2),
             link(std::string("C:\\doc.xdw"), 1), long_caption, invisible});
  EXPECT_EQ(out.unparsed(0, "/A"), "<< /S /URI /URI (https://example.com/) >>");
  EXPECT_EQ(out.unparsed(1, "/A"), "<< /S /URI /URI (mailto:a@example.com) >>");
  for (int i : {2, 3, 4, 5}) EXPECT_FALSE(out.annot(i).hasKey("/A")) << i;
  EXPECT_EQ(out.annot(6).getKey("/A").getKey("/URI").getStringValue(), "HTTPS://example.com/a(b)");
  // An invisible link keeps its action but gets no appearance.
  EXPECT_FALSE(out.annot(6).hasKey("/AP"));
  EXPECT_EQ(out.unparsed(6, "/Border"), "[ 0 0 0 ]");
  EXPECT_EQ(out.unparsed(0, "/H"), "/I");
  // The 12-point caption is 3 × 6 = 18 wide and centred: (100 - 18) / 2 = 41. Vertically it is 4 +
  // 0.12 × 12 = 5.44.
  EXPECT_EQ(out.content(0), "0.86 0.86 0.86 rg 0 0 100 20 re f\n0.5 0.5 0.5 RG 0.75 w 0.375 0.375 99.25 19.25 re S\n"
                            "q 0 0 100 20 re W n 0 0 0 rg\nBT /TVJP 12 Tf 41 5.44 Td <006100620063> Tj ET\nQ\n");

  ASSERT_EQ(out.tally.warnings.size(), 4u);
  EXPECT_EQ(out.tally.warnings[0], "3ページ：リンク「abc」の移動先（javascript:alert(1)）はPDFのリンクにできないため、見た目だけ残しました");
  EXPECT_EQ(out.tally.warningMessages[0].messageKey, "native.docuworks.warning.unsupportedLink");
  EXPECT_EQ(std::get<std::string>(out.tally.warningMessages[0].messageParams.at("target")), "javascript:alert(1)");
  EXPECT_EQ(std::get<uint64_t>(out.tally.warningMessages[0].messageParams.at("page")), 3u);
  EXPECT_EQ(out.tally.warnings[3], "3ページ：リンク「" + caption600 +
                                       "\n」の移動先（文書内・不明）はPDFのリンクにできないため、見た目だけ残しました");
  // A link without a target has its own message key, since there is no target to report.
  const auto& internal = out.tally.warningMessages[3];
  EXPECT_EQ(internal.messageKey, "native.docuworks.warning.unsupportedLinkInternal");
  EXPECT_EQ(internal.messageParams.size(), 2u);
  // Only the message parameter is cut to 512; the warning text and /Contents keep the whole
  // caption.
  EXPECT_EQ(std::get<std::string>(internal.messageParams.at("caption")), std::string(512, 'x'));
  EXPECT_EQ(out.text(5, "/Contents"), caption600 + "\n");
}

TEST(XdwLink, SqueezedCaption) {
  Output out;
  XdwAnnotation a = record(AnnotationKind::link, {0, 0, 30, 20});
  a.text = "あいうえおかきくけこ";
  a.url = "https://example.com/";
  a.linkType = 2;
  out.write({a});
  // Ten full-width characters need 120 points. One point is kept free on each side of the 30, and
  // 28 / 120 gives 23.333.
  EXPECT_NE(out.content(0).find("BT /TVJP 12 Tf 23.333 Tz 1 5.44 Td <"), std::string::npos) << out.content(0);
}

// ---- stamps and cut-outs ----

TEST(XdwStamp, DateSeal) {
  Output out;
  XdwAnnotation s = record(AnnotationKind::dateStamp, {100, 100, 140, 140});
  s.stamp = read::DateStampFields{"受付", "24.05.07", "総務部"};
  out.write({s});
  const std::string c = out.content(0);
  const std::string circle = ellipse_path(20, 20, 19.5f, 19.5f);
  // The two rules lie 5.265 above and below the centre, and their ends follow the circle:
  // sqrt(19.5² - 5.265²) = 18.776, so they run from 1.224 to 38.776. Each row of text is centred
  // by its own width, such as (40 - 33.696) / 2 = 3.152 for the date.
  EXPECT_EQ(c, "q\n1 1 1 rg\n" + circle + "f\n1 0 0 RG 1 w\n" + circle +
                   "S\n1.224 25.265 m 38.776 25.265 l S\n1.224 14.735 m 38.776 14.735 l S\n1 0 0 rg\n"
                   "BT /TVJP 8.826 Tf 11.174 28.317 Td <" + hex("受付") + "> Tj ET\n"
                   "BT /TVJP 8.424 Tf 3.152 16.799 Td <" + hex("24.05.07") + "> Tj ET\n"
                   "BT /TVJP 8.332 Tf 7.502 5.163 Td <" + hex("総務部") + "> Tj ET\nQ\n");
  EXPECT_EQ(out.text(0, "/Contents"), "受付\n24.05.07\n総務部");
  EXPECT_EQ(out.unparsed(0, "/Name"), "/DocuWorksDateStamp");
  EXPECT_EQ(out.text(0, "/Subj"), "日付印");
  // No colour was given, so the seal is red; a line in the same case would be black.
  EXPECT_EQ(out.unparsed(0, "/C"), "[ 1.0 0.0 0.0 ]");
}

TEST(XdwStamp, ReceivedBox) {
  Output out;
  XdwAnnotation s = record(AnnotationKind::receivedStamp, {0, 0, 60, 30});
  s.stamp = read::DateStampFields{"受付", "2024.05.07", ""};
  s.color = "#0000FF";
  XdwAnnotation blank = record(AnnotationKind::receivedStamp, {0, 0, 60, 30});
  // A stamp without stored fields still gets its box, but no text and no /Contents.
  out.write({s, blank});
  // Each of the two rows is centred in its half of the box: 22.5 - 4.5 + 0.12 × 9 = 19.08 for the
  // upper one.
  EXPECT_EQ(out.content(0), "q\n1 1 1 rg 0 0 60 30 re f\n0 0 1 RG 0.9 w 0.45 0.45 59.1 29.1 re S\n0 0 1 rg\n"
                            "BT /TVJP 9 Tf 21 19.08 Td <" + hex("受付") + "> Tj ET\n"
                            "BT /TVJP 9 Tf 7.5 4.08 Td <" + hex("2024.05.07") + "> Tj ET\nQ\n");
  EXPECT_EQ(out.unparsed(0, "/C"), "[ 0.0 0.0 1.0 ]");
  EXPECT_EQ(out.text(0, "/Subj"), "受信印");
  EXPECT_FALSE(out.annot(1).hasKey("/Contents"));
  EXPECT_EQ(out.content(1).find("BT"), std::string::npos);
}

// Two pixels per point, three bytes per pixel. The bytes depend on both x and y, so a cut-out
// taken from a shifted row or column does not match.
AnnotationRaster test_raster() {
  AnnotationRaster r;
  r.page_width = 600;
  r.page_height = 800;
  r.image.width = 1200;
  r.image.height = 1600;
  r.image.pixels.resize(1200u * 1600u * 3u);
  for (size_t y = 0; y < 1600; ++y) {
    for (size_t x = 0; x < 1200; ++x) {
      const size_t o = (y * 1200 + x) * 3;
      r.image.pixels[o] = static_cast<char>(x & 0xFF);
      r.image.pixels[o + 1] = static_cast<char>(y & 0xFF);
      r.image.pixels[o + 2] = static_cast<char>((x + y) & 0xFF);
    }
  }
  return r;
}

TEST(XdwImage, CutOutClampsAndFailures) {
  Output out;
  const AnnotationRaster raster = test_raster();
  // The cut is widened to whole pixels: x runs from 200.4 down to 200 and from 401.4 up to 402,
  // which is 202 pixels and 100 to 201 in points.
  XdwAnnotation bitmap = record(AnnotationKind::bitmap, {100.2f, 500.1f, 200.7f, 600.6f});
  XdwAnnotation outside = record(AnnotationKind::other, {610, 500, 650, 600});
  XdwAnnotation corner = record(AnnotationKind::other, {-20, -30, 10, 20});
  // No width, and 100 falls exactly on a pixel boundary, so no column remains. The column record
  // below has no width either, but 100.3 lies inside pixel 200 and yields an image one pixel wide.
  XdwAnnotation edge = record(AnnotationKind::bitmap, {100, 10, 100, 20});
  XdwAnnotation nan = record(AnnotationKind::bitmap, {kNaN, 10, kNaN, 20});
  // Far outside on both sides, so it is clamped to the full 1200 pixels; the coordinates must be
  // limited before they become integers.
  XdwAnnotation huge = record(AnnotationKind::bitmap, {-1e30f, 10, 1e30f, 20});
  XdwAnnotation column = record(AnnotationKind::bitmap, {100.3f, 10, 100.3f, 20});
  const uint32_t first = out.writer.document.next_number();
  out.write({bitmap, outside, corner, edge, nan, huge, column}, &raster);

  ASSERT_EQ(out.tally.skipped.size(), 3u);
  for (const auto& s : out.tally.skipped) EXPECT_EQ(s.reason, "切り出し範囲がページ外です");
  EXPECT_EQ(out.tally.rasterized, 4u);
  EXPECT_EQ(out.tally.pdfAnnotations["Stamp"], 4u);

  auto a = out.annot(0);
  // An image annotation takes three numbers in a row: image, form, annotation.
  EXPECT_EQ(a.getObjectID(), static_cast<int>(first) + 2);
  auto form = a.getKey("/AP").getKey("/N");
  EXPECT_EQ(form.getObjectID(), static_cast<int>(first) + 1);
  auto image = form.getDict().getKey("/Resources").getKey("/XObject").getKey("/Im0");
  EXPECT_EQ(image.getObjectID(), static_cast<int>(first));
  EXPECT_EQ(out.unparsed(0, "/Rect"), "[ 100.0 500.0 201.0 601.0 ]");
  EXPECT_EQ(out.content(0), "q 101 0 0 101 0 0 cm /Im0 Do Q\n");
  EXPECT_EQ(image.getDict().getKey("/Width").getIntValue(), 202);
  EXPECT_EQ(image.getDict().getKey("/Height").getIntValue(), 202);
  EXPECT_EQ(out.text(0, "/Contents"), "DocuWorksイメージ注釈");
  EXPECT_EQ(out.unparsed(0, "/Name"), "/DocuWorksImage");
  EXPECT_FALSE(a.hasKey("/C"));
  const std::string pixels = Output::decoded(image);
  ASSERT_EQ(pixels.size(), 202u * 202u * 3u);
  for (size_t row : {size_t{0}, size_t{201}}) {
    // Image rows run from the top while page coordinates start at the bottom. The upper edge 600.6
    // widens to pixel 1202, so the first row is 1600 - 1202 = 398. Checking the last row too
    // catches a wrong row step.
    EXPECT_EQ(pixels.substr(row * 202 * 3, 202 * 3), raster.image.pixels.substr(((398 + row) * 1200 + 200) * 3, 202 * 3));
  }
  EXPECT_EQ(out.unparsed(1, "/Rect"), "[ 0.0 0.0 10.0 20.0 ]");
  EXPECT_EQ(out.text(1, "/Contents"), "DocuWorks注釈（画像）");
  EXPECT_EQ(out.annot(1).getKey("/AP").getKey("/N").getDict().getKey("/Resources").getKey("/XObject").getKey("/Im0")
                .getDict().getKey("/Height").getIntValue(),
            40);
  auto width_of = [&](int i) {
    return out.annot(i).getKey("/AP").getKey("/N").getDict().getKey("/Resources").getKey("/XObject").getKey("/Im0")
        .getDict().getKey("/Width").getIntValue();
  };
  EXPECT_EQ(width_of(2), 1200);
  EXPECT_EQ(out.unparsed(2, "/Rect"), "[ 0.0 10.0 600.0 20.0 ]");
  EXPECT_EQ(width_of(3), 1);
}

// Calls the image writer directly because it must refuse before storing anything. A page width of
// 0 gives no scale, and 10 bytes cannot hold the declared image. An unchanged next number proves
// that no orphaned image or form was left behind.
TEST(XdwImage, NoScaleOrShortPixelsStoreNothing) {
  Output out;
  AnnotationRaster zero_page = test_raster();
  zero_page.page_width = 0;
  AnnotationRaster short_pixels = test_raster();
  short_pixels.image.pixels.resize(10);
  const uint32_t next = out.writer.document.next_number();
  const XdwAnnotation bitmap = record(AnnotationKind::bitmap, {10, 10, 20, 20});
  for (const AnnotationRaster* raster : {&zero_page, &short_pixels}) {
    const KindResult r = write_image_annotation(out.writer, bitmap, out.page, "x", *raster);
    ASSERT_TRUE(std::holds_alternative<std::string>(r));
    EXPECT_EQ(std::get<std::string>(r), "切り出し範囲がページ外です");
  }
  EXPECT_EQ(out.writer.document.next_number(), next);
}

}  // namespace
}  // namespace tavlendo::xdw::pdfgen
