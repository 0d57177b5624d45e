/*
 * Checks the extraction at three levels. GeometryTest builds small PDFs in memory and runs them
 * through a real engine, GeometryMath and GeometryRequestReader test the matrix, byte and request
 * code alone, and GeometryPen feeds hand-made segment lists straight to walk_segments. Results are
 * regrouped into Seg values so that expectations read as line ends. Expected y values are flipped:
 * the origin's y minus the y in the PDF content.
 */
#include "pdf/engine/geometry.hpp"

#include <gtest/gtest.h>

#include "error/error.hpp"
#include "pdf/engine/test_support.hpp"

namespace tavlendo::pdf::geometry {
namespace {

using error::AppError;
using namespace pdf::testing;

struct Seg {
  float x1, y1, x2, y2;
};

// Regroups the flat list by fours. The bound i + 3 < size avoids subtracting from an unsigned
// size, so an empty list gives an empty result.
std::vector<Seg> segments_of(const std::vector<float>& v) {
  std::vector<Seg> out;
  for (size_t i = 0; i + 3 < v.size(); i += 4) out.push_back({v[i], v[i + 1], v[i + 2], v[i + 3]});
  return out;
}

class GeometryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = make_engine();
    // A fatal failure here keeps the test body from running, so run can dereference the engine
    // without a check.
    ASSERT_NE(engine_, nullptr);
  }
  std::vector<Seg> run(const std::string& pdf, uint16_t page = 0, std::optional<std::string> password = {}) {
    return segments_of(page_geometry(*engine_, bytes_of(pdf), page, password));
  }
  std::unique_ptr<PdfEngine> engine_;
};

// The do/while wrapper makes the four checks act as one statement. The first argument is evaluated
// four times, so it should have no side effects.
#define EXPECT_SEG(s, a, b, c, d)     \
  do {                                \
    EXPECT_NEAR((s).x1, (a), 1e-3);   \
    EXPECT_NEAR((s).y1, (b), 1e-3);   \
    EXPECT_NEAR((s).x2, (c), 1e-3);   \
    EXPECT_NEAR((s).y2, (d), 1e-3);   \
  } while (0)

TEST_F(GeometryTest, RectangleGivesFourSegmentsEndingAtTheStart) {
  // The same rectangle, once as lines with a close and once with the re operator. On a page 792
  // high, y 20 becomes 772 and y 70 becomes 722; the fourth segment must come back to (10, 772).
  for (const char* content : {"10 20 m 110 20 l 110 70 l 10 70 l h S", "10 20 100 50 re S"}) {
    auto segs = run(one_page_pdf(content));
    ASSERT_EQ(segs.size(), 4u) << content;
    EXPECT_SEG(segs[0], 10, 772, 110, 772);
    EXPECT_SEG(segs[3], 10, 722, 10, 772);
  }
}

TEST_F(GeometryTest, CurveBecomesEightPieces) {
  auto segs = run(one_page_pdf("0 0 m 0 50 50 100 100 100 c S", "/MediaBox [0 0 200 200]"));
  ASSERT_EQ(segs.size(), 8u);
  // Passing the segment's own far end as the expected value leaves only its start point tested;
  // the next line does the reverse for the last piece.
  EXPECT_SEG(segs[0], 0, 200, segs[0].x2, segs[0].y2);
  EXPECT_SEG(segs[7], segs[7].x1, segs[7].y1, 100, 100);
  // Each piece must start where the one before it ended, so the curve has no gaps.
  for (size_t i = 1; i < segs.size(); ++i) {
    EXPECT_FLOAT_EQ(segs[i].x1, segs[i - 1].x2);
    EXPECT_FLOAT_EQ(segs[i].y1, segs[i - 1].y2);
  }
}

TEST_F(GeometryTest, PiecesShorterThanTheMinimumAreDropped) {
  std::string chain = "0 0 m";
  // Forty steps of 0.04 cover 1.6 points in total, yet each is below 0.05. The pen moves on even
  // when a piece is dropped, so short steps do not add up to a longer one.
  for (int i = 1; i <= 40; ++i) chain += " " + std::to_string(i * 0.04) + " 0 l";
  chain += " S";
  EXPECT_TRUE(run(one_page_pdf(chain)).empty());
}

TEST_F(GeometryTest, NestedFormsCarryBothMatrices) {
  // The inner form shifts by 10, the outer doubles, and the page shifts by 100. The start x goes
  // 0, 10, 20, 120 and the end x goes 10, 20, 40, 140, while y becomes 100, stored as 792 - 100 =
  // 692.
  std::string fm2 = stream_object("/Type /XObject /Subtype /Form /BBox [0 0 50 50] /Matrix [1 0 0 1 10 0]",
                                  "0 0 m 10 0 l S");
  std::string fm1 = stream_object(
      "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Matrix [2 0 0 2 0 0] /Resources << /XObject << /Fm2 6 0 R >> >>",
      "/Fm2 Do");
  auto pdf = one_page_pdf("q 1 0 0 1 100 100 cm /Fm1 Do Q", "/MediaBox [0 0 612 792]", "/XObject << /Fm1 5 0 R >>",
                          {fm1, fm2});
  auto segs = run(pdf);
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_SEG(segs[0], 120, 692, 140, 692);
}

TEST_F(GeometryTest, OriginIsTheTopLeftOfTheCropBox) {
  auto segs = run(one_page_pdf("0 792 m 612 0 l S", "/MediaBox [0 0 612 792] /CropBox [0 0 612 792]"));
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_SEG(segs[0], 0, 0, 612, 792);

  // The box corners are given in reverse. The origin must still be (50, 400), so the line's end
  // (300, 60) becomes (300 - 50, 400 - 60) = (250, 340).
  segs = run(one_page_pdf("50 400 m 300 60 l S", "/MediaBox [0 0 612 792] /CropBox [300 400 50 60] /Rotate 90"));
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_SEG(segs[0], 0, 0, 250, 340);  // the page's rotation is not applied
}

TEST_F(GeometryTest, TextAndImagesGiveNothing) {
  auto pdf = one_page_pdf("BT /F1 12 Tf 72 700 Td (Hi) Tj ET q 10 0 0 10 0 0 cm BI /W 1 /H 1 /CS /G /BPC 8 ID \x80 EI Q",
                          "/MediaBox [0 0 612 792]",
                          "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>");
  EXPECT_TRUE(run(pdf).empty());
  EXPECT_TRUE(to_le_bytes({}).empty());
}

TEST_F(GeometryTest, ErrorsAreWordedForTheCaller) {
  // Two pages have indexes 0 and 1, so index 2 is the first one out of range.
  auto pdf = pages_pdf({{""}, {""}});
  try {
    (void)run(pdf, 2);
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), error::Kind::Pdf);
    // Only the prefix is compared, since the rest is the engine's own wording.
    EXPECT_EQ(e.text().rfind("ページがありません: ", 0), 0u) << e.text();
  }
  try {
    (void)run("%PDF-1.7 broken");
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e.text().rfind("PDFiumで開けません: ", 0), 0u) << e.text();
  }
}

TEST_F(GeometryTest, AnswerStopsAtTheCap) {
  std::string content = "0 0 m";
  // Each round adds two lines of length 1, giving 300,020 in all, which is 20 over the cap. The
  // second path comes after the cap is reached and must add nothing.
  for (size_t i = 0; i < kMaxSegments / 2 + 10; ++i) content += " 1 0 l 0 0 l";
  content += " S 5 5 m 9 9 l S";
  auto values = page_geometry(*engine_, bytes_of(one_page_pdf(content)), 0, std::nullopt);
  EXPECT_EQ(values.size(), kMaxValues);
}

TEST(GeometryMath, CombineAppliesTheObjectThenTheContainer) {
  Matrix scale{2, 0, 0, 2, 0, 0};
  Matrix shift{1, 0, 0, 1, 10, 5};
  // The shift (10, 5) is doubled to (20, 10). In the other order the translation would stay (10,
  // 5).
  Matrix m = combine(shift, scale);  // shift first, then scale
  EXPECT_DOUBLE_EQ(m.e, 20);
  EXPECT_DOUBLE_EQ(m.f, 10);
  EXPECT_DOUBLE_EQ(m.a, 2);
  Matrix rot{0, 1, -1, 0, 0, 0};
  Matrix r = combine(rot, shift);
  EXPECT_DOUBLE_EQ(r.b, 1);
  EXPECT_DOUBLE_EQ(r.c, -1);
  EXPECT_DOUBLE_EQ(r.e, 10);
}

TEST(GeometryMath, LittleEndianBytes) {
  // 1.0f is 0x3F800000 and -2.5f is 0xC0200000, so the highest byte of each sits at index 3 and
  // index 7.
  auto bytes = to_le_bytes({1.0f, -2.5f});
  ASSERT_EQ(bytes.size(), 8u);
  EXPECT_EQ(bytes[3], 0x3F);
  EXPECT_EQ(bytes[2], 0x80);
  EXPECT_EQ(bytes[7], 0xC0);
  EXPECT_EQ(bytes[6], 0x20);
}

}  // namespace
}  // namespace tavlendo::pdf::geometry

namespace tavlendo::pdf::geometry {
namespace {

// Gives a fixed text when nothing is thrown, so a request that is wrongly accepted shows up as a
// mismatch in the comparison.
std::string request_error(const char* text) {
  try {
    (void)parse_geometry_request(text);
  } catch (const json::Error& e) {
    return e.what();
  }
  return "no error";
}

TEST(GeometryRequestReader, ObjectAndArrayForms) {
  // The unknown key "other" holds nested values to show that it is skipped whole. In the array
  // form the values are taken by position, page index first.
  auto a = parse_geometry_request(R"({"pageIndex":3,"password":"pw","other":[1,{}]})");
  EXPECT_EQ(a.page_index, 3);
  EXPECT_EQ(a.password, "pw");
  auto b = parse_geometry_request(R"({"pageIndex":65535})");
  EXPECT_EQ(b.page_index, 65535);
  EXPECT_FALSE(b.password);
  auto c = parse_geometry_request(R"([7,null])");
  EXPECT_EQ(c.page_index, 7);
  EXPECT_FALSE(c.password);
  EXPECT_EQ(parse_geometry_request(R"([0,"x"])").password, "x");
}

TEST(GeometryRequestReader, Refusals) {
  // The columns are part of the expected text: in the first case the number's last digit is the
  // 18th character, and for the missing field it is the closing brace, the 17th.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"pageIndex":65536})", "invalid value: integer `65536`, expected u16 at line 1 column 18"},
      {R"({"pageIndex":-1})", "invalid value: integer `-1`, expected u16 at line 1 column 15"},
      {R"({"pageIndex":1.5})", "invalid type: floating point `1.5`, expected u16 at line 1 column 16"},
      {R"({"password":null})", "missing field `pageIndex` at line 1 column 17"},
      {R"({"pageIndex":1,"pageIndex":2})", "duplicate field `pageIndex` at line 1 column 28"},
      {R"([1])", "invalid length 1, expected struct GeometryRequest with 2 elements at line 1 column 3"},
      {R"([1,null,2])", "trailing characters at line 1 column 9"},
  };
  for (const auto& c : cases) EXPECT_EQ(request_error(c.text), c.message) << c.text;
}

}  // namespace
}  // namespace tavlendo::pdf::geometry


namespace tavlendo::pdf::geometry {
namespace {

// The pen rules on segment lists the engine never produces itself (its parser drops a path without a
// move, and always gives a curve its three points).
PathSegment seg(SegmentType type, float x, float y, bool close = false) {
  PathSegment s;
  s.type = type;
  s.point = std::make_pair(x, y);
  s.close = close;
  return s;
}

std::vector<Seg> walk(const std::vector<PathSegment>& segments) {
  SegmentList out;
  // With an identity matrix and this origin, x is kept and y becomes 100 - y, so an input y of 10
  // is expected as 90.
  out.origin_y = 100;
  walk_segments([&](uint32_t i) { return segments.at(i); }, static_cast<uint32_t>(segments.size()), Matrix{}, out);
  return segments_of(out.values);
}

TEST(GeometryPen, PathBeginningWithALineSkipsThatSegment) {
  // The first line has no position to start from, so it draws nothing but still sets the pen to
  // (10, 10), from where the second is drawn.
  auto segs = walk({seg(SegmentType::Line, 10, 10), seg(SegmentType::Line, 50, 10)});
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_SEG(segs[0], 10, 90, 50, 90);
}

TEST(GeometryPen, CurveWithoutItsFollowingSegmentsIsUnknown) {
  // The curve at index 2 would need index 4 of a list of 4. The entry at index 3 is then looked at
  // by itself and fails the same test.
  auto segs = walk({seg(SegmentType::Move, 0, 0), seg(SegmentType::Line, 10, 0), seg(SegmentType::Bezier, 20, 0),
                    seg(SegmentType::Bezier, 30, 0)});
  ASSERT_EQ(segs.size(), 1u);  // only the line; the cut-off curve draws nothing
  EXPECT_TRUE(walk({seg(SegmentType::Bezier, 1, 1), seg(SegmentType::Bezier, 2, 2), seg(SegmentType::Bezier, 3, 3)})
                  .empty());  // a curve without a current point draws nothing
}

TEST(GeometryPen, DegenerateCurveGivesAtMostEightPieces) {
  // The curve starts and ends at (0, 0), but length is tested piece by piece, so the loop does not
  // vanish; at its middle it passes through (15, 30).
  auto segs = walk({seg(SegmentType::Move, 0, 0), seg(SegmentType::Bezier, 0, 40), seg(SegmentType::Bezier, 40, 40),
                    seg(SegmentType::Bezier, 0, 0)});
  EXPECT_LE(segs.size(), 8u);
  EXPECT_GE(segs.size(), 6u);
}

TEST(GeometryPen, CloseAndUnreadablePoints) {
  PathSegment unreadable;
  unreadable.type = SegmentType::Line;
  // The unreadable line leaves the pen at (10, 0), so the next line starts there. The four pieces
  // are that one, the line before it, the close and the line after the close.
  auto segs = walk({seg(SegmentType::Move, 0, 0), seg(SegmentType::Line, 10, 0), unreadable,
                    seg(SegmentType::Line, 10, 10, true), seg(SegmentType::Line, 0, 10)});
  ASSERT_EQ(segs.size(), 4u);
  EXPECT_SEG(segs[2], 10, 90, 0, 100);  // the close returns to the start
  EXPECT_SEG(segs[3], 0, 100, 0, 90);   // and the pen goes on from there
  // A close without a current point takes the start (none here): nothing is drawn.
  EXPECT_TRUE(walk({seg(SegmentType::Unknown, 5, 5, true), seg(SegmentType::Line, 9, 9)}).empty());
}

}  // namespace
}  // namespace tavlendo::pdf::geometry
