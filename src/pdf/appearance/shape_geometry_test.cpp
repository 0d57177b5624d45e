// The shape geometry against the shared table of cases (test-data/shape-geometry.json), which the
// front end's screen geometry is checked against as well.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "pdf/appearance/shape_ap.hpp"

namespace tavlendo::pdf::shape_ap {
namespace {

using nlohmann::json;

// The allowed difference applies to each coordinate on its own, not to a distance: a value off by
// 0.001 passes and one off by 0.002 fails.
constexpr double kTolerance = 0.0015;

// The directory is fixed at build time, so the test can run from any working directory. If the
// file cannot be opened, json::parse meets an empty stream and throws, which fails the test
// instead of passing it with no cases.
json load_cases() {
  std::ifstream in(std::filesystem::path(TAVLENDO_SOURCE_DIR) / "test-data" / "shape-geometry.json");
  return json::parse(in);
}

// Puts a segment in the table's form: a letter, then the coordinates, with a curve's two control
// points before its end point. The length follows from the letter (M and L give 3 elements, C
// gives 7, Z gives 1), and same_segment relies on that.
json segment_json(const PathSegment& s) {
  switch (s.op) {
    case PathSegment::Op::MoveTo:
      return {"M", s.p.x, s.p.y};
    case PathSegment::Op::LineTo:
      return {"L", s.p.x, s.p.y};
    case PathSegment::Op::CurveTo:
      return {"C", s.c1.x, s.c1.y, s.c2.x, s.c2.y, s.p.x, s.p.y};
    case PathSegment::Op::Close:
      break;
  }
  // The explicit array call matters here: bare braces around a single value may be taken as that
  // value, and the result would be the string "Z" instead of a one-element array.
  return json::array({"Z"});
}

json path_json(const Path& path) {
  json out = json::array();
  for (const auto& s : path) out.push_back(segment_json(s));
  return out;
}

// Letters must match exactly, numbers within kTolerance. Comparing the sizes first keeps every
// index of the loop valid in both arrays.
bool same_segment(const json& got, const json& want) {
  if (got.size() != want.size() || got[0] != want[0]) return false;
  for (size_t i = 1; i < got.size(); ++i) {
    if (std::abs(got[i].get<double>() - want[i].get<double>()) > kTolerance) return false;
  }
  return true;
}

// Segments are compared position by position, so the same outline begun at another point or drawn
// the other way round does not match.
bool same_path(const json& got, const json& want) {
  if (got.size() != want.size()) return false;
  for (size_t i = 0; i < got.size(); ++i) {
    if (!same_segment(got[i], want[i])) return false;
  }
  return true;
}

// Slides a window of run's length over the path: with 5 segments and a run of 2 it tries starts 0
// to 3. The bound is written as a sum because the sizes are unsigned; a run longer than the path
// then simply gives false, where a subtraction would wrap round.
bool contains_run(const json& got, const json& run) {
  for (size_t at = 0; at + run.size() <= got.size(); ++at) {
    bool all = true;
    for (size_t i = 0; i < run.size() && all; ++i) all = same_segment(got[at + i], run[i]);
    if (all) return true;
  }
  return false;
}

void expect_near(double got, const json& want, const std::string& what) {
  EXPECT_NEAR(got, want.get<double>(), kTolerance) << what;
}

// Checks the path expectations of a case: path, contains, segmentCount, first, last.
void check_path(const Path& path, const json& expect) {
  // The keys are independent and each is checked only when the case has it. EXPECT is used
  // throughout, so one mismatch does not hide the next.
  json got = path_json(path);
  if (expect.contains("path")) {
    EXPECT_TRUE(same_path(got, expect["path"])) << got.dump();
  }
  if (expect.contains("contains")) {
    EXPECT_TRUE(contains_run(got, expect["contains"])) << got.dump();
  }
  if (expect.contains("segmentCount")) {
    EXPECT_EQ(got.size(), expect["segmentCount"].get<size_t>()) << got.dump();
  }
  if (expect.contains("first")) {
    EXPECT_TRUE(same_segment(got.front(), expect["first"])) << got.dump();
  }
  if (expect.contains("last")) {
    EXPECT_TRUE(same_segment(got.back(), expect["last"])) << got.dump();
  }
}

LineEnding ending_named(const std::string& name) { return parse_line_ending(name); }

TEST(ShapeGeometry, SharedCases) {
  json cases = load_cases()["cases"];
  // Stops a truncated or emptied table from passing: with no cases the loop below would have
  // nothing to fail on. At least 31 cases are needed.
  ASSERT_GT(cases.size(), 30u);
  for (const json& c : cases) {
    SCOPED_TRACE(c["name"].get<std::string>());
    const json& a = c["args"];
    const json& e = c["expect"];
    const std::string fn = c["fn"];
    // Reads a numeric argument. Since `a` is const, the lookup cannot add a missing key, so every
    // key a branch asks for must be in the case.
    auto n = [&](const char* key) { return a[key].get<double>(); };
    if (fn == "circle") {
      check_path(circle_path(n("cx"), n("cy"), n("r")), e);
    } else if (fn == "arcSteps") {
      ArcSteps s = arc_steps(n("sweep"));
      EXPECT_EQ(s.n, e["n"].get<int>());
      if (e.contains("k")) {
        // Held to 0.0001, fifteen times tighter than the coordinates.
        EXPECT_NEAR(s.k, e["k"].get<double>(), 0.0001);
      }
    } else if (fn == "cloudOutline") {
      CloudOutline cloud = cloud_outline(n("x"), n("y"), n("w"), n("h"));
      EXPECT_EQ(cloud.angles.size(), e["bumps"].get<size_t>());
      if (e.contains("g")) expect_near(cloud.g, e["g"], "g");
      if (e.contains("rx")) expect_near(cloud.rx, e["rx"], "rx");
      if (e.contains("ry")) expect_near(cloud.ry, e["ry"], "ry");
      if (e.contains("cx")) expect_near(cloud.centre.x, e["cx"], "cx");
      if (e.contains("cy")) expect_near(cloud.centre.y, e["cy"], "cy");
      if (e.contains("firstAngle")) expect_near(cloud.angles.front(), e["firstAngle"], "first angle");
      // The angles must rise strictly; two equal neighbours fail as well.
      for (size_t i = 1; i < cloud.angles.size(); ++i) EXPECT_GT(cloud.angles[i], cloud.angles[i - 1]);
    } else if (fn == "thoughtDots") {
      CloudOutline cloud = cloud_outline(n("x"), n("y"), n("w"), n("h"));
      auto dots = thought_dots(cloud, n("x"), n("y"), n("w"), n("h"), {n("tx"), n("ty")});
      // An ASSERT, because the loop below indexes the expected dots with the same i. It leaves the
      // whole test, so the cases after this one are not run.
      ASSERT_EQ(dots.size(), e["dots"].size());
      for (size_t i = 0; i < dots.size(); ++i) {
        expect_near(dots[i].centre.x, e["dots"][i][0], "dot x");
        expect_near(dots[i].centre.y, e["dots"][i][1], "dot y");
        expect_near(dots[i].r, e["dots"][i][2], "dot r");
      }
    } else if (fn == "roundRect") {
      check_path(round_rect_body(n("x"), n("y"), n("w"), n("h"), n("r"), {n("tx"), n("ty")}), e);
    } else if (fn == "oval") {
      Path path = oval_body(n("x"), n("y"), n("w"), n("h"), {n("tx"), n("ty")});
      check_path(path, e);
      if (e.contains("endOfCurve4")) {
        // Index 4 is the fourth segment after the opening one, so the path needs at least five.
        ASSERT_GE(path.size(), 5u);
        expect_near(path[4].p.x, e["endOfCurve4"][0], "end x");
        expect_near(path[4].p.y, e["endOfCurve4"][1], "end y");
      }
    } else if (fn == "lineEnding") {
      auto glyph = line_ending_path(ending_named(a["ending"]), n("lw"), n("angle"), {n("x"), n("y")}, n("scale"));
      // A case marked "none" expects no glyph at all, so it must leave before the lines that read
      // through `glyph`.
      if (e.contains("none")) {
        EXPECT_FALSE(glyph);
        continue;
      }
      ASSERT_TRUE(glyph);
      EXPECT_EQ(glyph->filled, e["filled"].get<bool>());
      check_path(glyph->path, e);
    } else if (fn == "textArea") {
      auto shape = parse_shape_kind(a["shape"].get<std::string>());
      ASSERT_TRUE(shape);
      TextArea area = bubble_text_area(*shape, n("x"), n("y"), n("w"), n("h"), n("lw"));
      expect_near(area.x, e["area"][0], "x");
      expect_near(area.y, e["area"][1], "y");
      expect_near(area.width, e["area"][2], "width");
      expect_near(area.height, e["area"][3], "height");
    } else if (fn == "arrowhead") {
      check_path(distance_arrowhead({n("px"), n("py")}, {n("qx"), n("qy")}, n("lw")), e);
    } else if (fn == "tick") {
      check_path(distance_tick({n("px"), n("py")}, {n("qx"), n("qy")}, n("fs")), e);
    } else if (fn == "angleArc") {
      AngleArc arc = angle_arc({n("x0"), n("y0")}, {n("vx"), n("vy")}, {n("x2"), n("y2")});
      expect_near(arc.radius, e["radius"], "radius");
      check_path(arc.path, e);
    } else if (fn == "labelBox") {
      check_path(label_box({n("cx"), n("cy")}, n("w"), n("h"), n("rot")), e);
    } else if (fn == "polyline") {
      std::vector<Point> pts;
      for (const auto& p : a["points"]) pts.push_back({p[0].get<double>(), p[1].get<double>()});
      check_path(polyline_path(pts, a["close"].get<bool>()), e);
    } else {
      // A name without a branch is a failure, so a function added to the table cannot go unchecked
      // here.
      ADD_FAILURE() << "unknown function " << fn;
    }
  }
}

TEST(ShapeGeometry, CloudBumpsEndOnTheEllipse) {
  CloudOutline cloud = cloud_outline(0, 0, 100, 60);
  Path body = cloud_body(cloud);
  // MoveTo, one curve per bump, Close; every curve ends on the ellipse.
  ASSERT_EQ(body.size(), cloud.angles.size() + 2);
  // Runs from 1 to the last index but one, leaving out the MoveTo and the Close.
  for (size_t i = 1; i + 1 < body.size(); ++i) {
    Point p = body[i].p;
    // The box 0, 0, 100, 60 has its centre at (50, 30). The sum is 1 exactly on the ellipse: the
    // point (50 + rx, 30), for example, gives 1 + 0.
    double q = std::pow((p.x - 50) / cloud.rx, 2) + std::pow((p.y - 30) / cloud.ry, 2);
    EXPECT_NEAR(q, 1, 1e-9);
  }
}

}  // namespace
}  // namespace tavlendo::pdf::shape_ap
