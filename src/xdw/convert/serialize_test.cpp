/*
 * Checks the JSON forms of annotations and pages, mostly as rendered text, so that key order,
 * indentation and number format are covered too. The records start from their defaults and get
 * only the members under test, which means the expected text also pins those defaults. Values that
 * are not finite are placed among ordinary ones to show that each turns into null on its own.
 */
#include "xdw/convert/serialize.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "xdw/bridge/json.hpp"

namespace tavlendo::xdw::convert {
namespace {

using nlohmann::json;
using read::AnnotationKind;

TEST(XdwSerialize, KindNamesInValueOrder) {
  const std::vector<std::string> names = {"sticky", "text",   "marker",        "freehand", "line",
                                          "rect",   "ellipse", "polygon",      "dateStamp", "receivedStamp",
                                          "link",   "bitmap", "group",         "other"};
  // The numbers are cast to the enum, so inserting or reordering a kind fails here even if the
  // name table was changed to match.
  for (int v = 0; v < 14; ++v) {
    const auto kind = static_cast<AnnotationKind>(v);
    EXPECT_EQ(annotation_kind_value(kind), v);
    EXPECT_EQ(serialize_annotation_kind(kind), names[static_cast<size_t>(v)]);
  }
}

TEST(XdwSerialize, AnnotationMembersAbsentWhenEmptyAndFloatsWidened) {
  read::XdwAnnotation a;
  a.kind = AnnotationKind::link;
  a.xdwType = 0xC02F;
  // One NaN and one infinity: y0 and y1 must both be null while x0 and x1 keep their numbers.
  a.rect = {0.1f, std::numeric_limits<float>::quiet_NaN(), 1.0f, std::numeric_limits<float>::infinity()};
  a.xdwRect = {1, -2, 3, 4};
  // No optional member is set, so none of their keys may appear; "closed" is true because that is
  // the record's default.
  EXPECT_EQ(bridge::render_json(serialize_annotation(a)),
            "{\n  \"arrowEnd\": false,\n  \"arrowStart\": false,\n  \"arrowStyle\": 0,\n  \"border\": false,\n"
            "  \"borderType\": 0,\n  \"closed\": true,\n  \"fillTransparent\": false,\n  \"invisible\": false,\n"
            "  \"kind\": \"link\",\n  \"rect\": {\n    \"x0\": 0.10000000149011612,\n    \"x1\": 1.0,\n"
            "    \"y0\": null,\n    \"y1\": null\n  },\n  \"strokeTransparent\": false,\n  \"vertical\": false,\n"
            "  \"wordWrap\": false,\n  \"xdwRect\": [\n    1,\n    -2,\n    3,\n    4\n  ],\n  \"xdwType\": 49199\n}");

  a.points = {{std::nanf(""), 2.5f}};
  a.stamp = read::DateStampFields{"上", "24.05.07", "下"};
  a.children = {read::XdwAnnotation{}};
  a.author = "someone";
  // 0 and the empty text are set values and must be kept, unlike members that were never assigned.
  a.linkType = 0;
  a.text = "";
  const json out = serialize_annotation(a);
  EXPECT_EQ(bridge::render_json(out["points"]), "[\n  [\n    null,\n    2.5\n  ]\n]");
  EXPECT_EQ(out["stamp"], (json{{"top", "上"}, {"date", "24.05.07"}, {"bottom", "下"}}));
  EXPECT_EQ(out["children"].size(), 1u);
  // The child was default-constructed, and the default kind is "other".
  EXPECT_EQ(out["children"][0]["kind"], "other");
  EXPECT_EQ(out["author"], "someone");
  EXPECT_EQ(out["linkType"], 0);
  EXPECT_EQ(out["text"], "");
}

TEST(XdwSerialize, PageSizesAreTheWidenedFloats) {
  read::XdwPageInfo page;
  page.widthMm = 210.0f;
  // 21000 hundredths of a millimetre are 210 mm, or 210 / 25.4 * 72 = 595.2756 points; the longer
  // number expected below is the nearest float, widened.
  page.widthPt = 21000.0f * read::kPointsPer100thMm;
  page.heightMm = std::numeric_limits<float>::quiet_NaN();
  const std::string text = bridge::render_json(serialize_page_info(page));
  // A page keeps its empty list, where an annotation would drop an empty "children".
  EXPECT_NE(text.find("\"annotations\": [],"), std::string::npos);
  EXPECT_NE(text.find("\"widthMm\": 210.0,"), std::string::npos);
  EXPECT_NE(text.find("\"widthPt\": 595.2755737304688"), std::string::npos);
  EXPECT_NE(text.find("\"heightMm\": null,"), std::string::npos);
}

}  // namespace
}  // namespace tavlendo::xdw::convert
