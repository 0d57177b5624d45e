/*
 * Pins the arithmetic a page placement rests on, without opening any document. The resolution
 * table sets the pixel budget against the requested dpi, the floor of 72 and the fallback, and a
 * second test covers the float conversion at its limits. The size checks then feed small
 * annotation trees to the scaling and to the search for kinds that need a picture. Children matter
 * in both, so each tree has at least one nested record.
 */
#include "xdw/convert/place.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavlendo::xdw::convert {
namespace {

TEST(Resolution, RuleTable) {
  struct Case {
    float w, h;
    uint32_t dpi, budget, expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Case& c : std::vector<Case>{
           {210, 297, 300, 14000, 300},     // A4
           {841, 1189, 300, 14000, 299},    // A0
           {0, 0, 300, 14000, 300},         // unknown size: the fallback
           {0, 0, 60, 14000, 60},           // the fallback as passed (the pipeline makes it at least 50)
           {210, 297, 60, 14000, 72},       // never below 72 for a known size
           {210, 297, 1200, 14000, 1197},   // floor(14000 / (297 / 25.4))
           {5000, 100, 300, 14000, 72},     // very long page
           {nan, 297, 300, 14000, 300},     // NaN takes the other side
           {210, nan, 1200, 14000, 1200},
           {nan, nan, 300, 14000, 72},      // no usable size: cap 0, floor 72
           {std::numeric_limits<float>::infinity(), 10, 300, 14000, 72},
       }) {
    // The requested dpi doubles as the fallback, so the row with size 0 and dpi 60 expects 60: the
    // floor of 72 applies only once a size is known. For A0 the cap is 14000 / (1189 / 25.4) =
    // 299.07, cut to 299.
    EXPECT_EQ(choose_resolution(c.w, c.h, c.dpi, c.budget, c.dpi), c.expected) << c.w << " x " << c.h;
  }
}

TEST(Resolution, SaturatingConversion) {
  EXPECT_EQ(saturate_u32(-1.0f), 0u);
  EXPECT_EQ(saturate_u32(std::numeric_limits<float>::quiet_NaN()), 0u);
  // 4294967040 is 2^32 - 256, the largest float below 2^32, so it must convert exactly instead of
  // saturating.
  EXPECT_EQ(saturate_u32(4294967040.0f), 4294967040u);
  EXPECT_EQ(saturate_u32(5e9f), 4294967295u);
  EXPECT_EQ(saturate_u32(std::numeric_limits<float>::infinity()), 4294967295u);
  EXPECT_EQ(saturate_u32(299.9f), 299u);
}

TEST(SizeCheck, ScalesRectsPointsAndChildren) {
  read::XdwAnnotation a;
  a.rect = {10, 20, 30, 40};
  a.points = {{100, 200}};
  // The child carries the same rect and points as its parent, so one expected ratio serves for
  // both levels.
  a.children.push_back(a);
  struct Case {
    float w;
    bool scaled, warned;
  };
  // The widths are off by 0.1 %, 0.5 % and 3 %: below both limits, above the scaling limit only,
  // and above both.
  for (const Case& c : std::vector<Case>{{595.3f * 1.001f, false, false},
                                         {595.3f * 1.005f, true, false},
                                         {595.3f * 1.03f, true, true},
                                         {0, false, false}}) {
    std::vector<read::XdwAnnotation> list{a};
    // A width of 0 against 0: a NaN ratio, no scaling.
    const float source = c.w == 0 ? 0 : 595.3f;
    EXPECT_EQ(scale_to_placed_page(list, c.w, 841.9f, source, 841.9f), c.warned) << c.w;
    // The heights are equal, so only x may move: at 0.5 % x1 goes from 30 to 30.15 while y1 stays
    // 40.
    const float rx = c.scaled ? c.w / 595.3f : 1.0f;
    EXPECT_FLOAT_EQ(list[0].rect.x1, 30 * rx);
    EXPECT_FLOAT_EQ(list[0].rect.y1, 40);
    EXPECT_FLOAT_EQ(list[0].children[0].points[0].first, 100 * rx);
    for (const auto& x : {list[0].rect.x0, list[0].rect.x1}) EXPECT_TRUE(std::isfinite(x));
  }
  EXPECT_EQ(one_decimal(595.2756f), "595.3");
  EXPECT_EQ(one_decimal(613.1338f), "613.1");
}

TEST(SizeCheck, NeedsRasterAtAnyDepth) {
  read::XdwAnnotation group;
  group.kind = read::AnnotationKind::group;
  read::XdwAnnotation inner = group;
  read::XdwAnnotation image;
  image.kind = read::AnnotationKind::bitmap;
  EXPECT_FALSE(needs_raster(group));
  // push_back copies, so the image has to be inside inner before inner goes into group.
  inner.children.push_back(image);
  group.children.push_back(inner);
  EXPECT_TRUE(needs_raster(group));
  read::XdwAnnotation other;
  other.kind = read::AnnotationKind::other;
  EXPECT_TRUE(needs_raster(other));
}

}  // namespace
}  // namespace tavlendo::xdw::convert
