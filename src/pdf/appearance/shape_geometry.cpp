// The paths of the shape appearances, in drawing space (x right, y down). Angles grow from +x towards
// +y, so a growing angle turns clockwise on the page.

#include <algorithm>
#include <cmath>
#include <limits>

#include "pdf/appearance/shape_ap.hpp"

namespace tavlendo::pdf::shape_ap {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kCos30 = 0.8660254037844387;
constexpr double kSin30 = 0.5;
// Lower limit for a divisor: two coinciding points then give a zero direction instead of a
// division by zero.
constexpr double kTinyLength = 0.000000001;

Point add(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point sub(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point mul(Point a, double s) { return {a.x * s, a.y * s}; }
double length(Point a) { return std::hypot(a.x, a.y); }

// min/max where a second value that is not a number leaves the first.
double min_of(double a, double b) { return std::isnan(b) ? a : std::min(a, b); }
double max_of(double a, double b) { return std::isnan(b) ? a : std::max(a, b); }

// A count from a double, saturating: not a number gives `lo`, anything beyond the bounds the bound.
size_t saturate_count(double v, size_t lo, size_t hi) {
  // Both bounds are tested before the cast, because converting a double that is out of range for
  // the integer type is undefined.
  if (std::isnan(v) || v <= static_cast<double>(lo)) return lo;
  if (v >= static_cast<double>(hi)) return hi;
  return static_cast<size_t>(v);
}

void append(Path& to, const Path& from) { to.insert(to.end(), from.begin(), from.end()); }

}  // namespace

// Returns curves only, so the caller must first move to the point at angle a0 + i0 * d. Handles
// follow the tangents, scaled by k: a quarter from angle 0 with radius 10 and k 0.5523 has handles
// (10, 5.523) and (5.523, 10) and ends at (0, 10).
Path collect_segment_geometry(double a0, double d, Point c, double rx, double ry, double k, int i0, int i1) {
  Path out;
  for (int i = i0; i < i1; ++i) {
    // Each angle is computed from the index, not summed up, so rounding errors don't build up
    // along the arc.
    double a = a0 + i * d;
    double b = a + d;
    Point c1{c.x + rx * std::cos(a) - k * rx * std::sin(a), c.y + ry * std::sin(a) + k * ry * std::cos(a)};
    Point c2{c.x + rx * std::cos(b) + k * rx * std::sin(b), c.y + ry * std::sin(b) - k * ry * std::cos(b)};
    Point e{c.x + rx * std::cos(b), c.y + ry * std::sin(b)};
    out.push_back(PathSegment::curve_to(c1, c2, e));
  }
  return out;
}

// Splits a sweep into equal steps of at most a quarter turn. The tiny subtraction keeps an exact
// quarter from rounding up to two steps. For a sweep of 5.883, the quotient 3.745 gives 4 steps of
// about 1.471.
ArcSteps arc_steps(double sweep) {
  // The sweep is at most a full turn for every caller; a value that is not a number gives one step.
  double steps = std::ceil(sweep / (kPi / 2) - 0.000000001);
  ArcSteps s;
  s.n = static_cast<int>(saturate_count(steps, 1, 8));
  s.d = sweep / s.n;
  // This handle length makes the cubic meet the circle at the middle of the step as well; a
  // quarter turn gives 0.5523.
  s.k = 4.0 / 3.0 * std::tan(s.d / 4);
  return s;
}

Path circle_path(double cx, double cy, double r) {
  Path out{PathSegment::move_to({cx + r, cy})};
  append(out, collect_segment_geometry(0, kPi / 2, {cx, cy}, r, r, kQuarterHandle, 0, 4));
  out.push_back(PathSegment::close());
  return out;
}

// A single point yields just a move, and an empty list an empty path without a close.
Path polyline_path(const std::vector<Point>& points, bool close) {
  Path out;
  for (size_t i = 0; i < points.size(); ++i) {
    out.push_back(i == 0 ? PathSegment::move_to(points[i]) : PathSegment::line_to(points[i]));
  }
  if (close && !points.empty()) out.push_back(PathSegment::close());
  return out;
}

// `angle` points outwards along the line and `end` is its end point. Sizes are multiples of line
// width times scale, so endings grow with the stroke.
std::optional<Glyph> line_ending_path(LineEnding ending, double lw, double angle, Point end, double scale) {
  double a = lw * scale;
  auto arrow = [&](double phi, bool closed) {
    Point u{std::cos(phi), std::sin(phi)};
    Point p{-std::sin(phi), std::cos(phi)};
    // The barbs are 9a long at 30 degrees to the shaft: for a = 1 the base lies 7.794 behind the
    // tip and reaches 4.5 to each side.
    Point base = sub(end, mul(u, 9 * a * kCos30));
    double half = 9 * a * kSin30;
    Point left = add(base, mul(p, half));
    Point right = sub(base, mul(p, half));
    if (closed) return Glyph{polyline_path({end, left, right}, true), true};
    return Glyph{polyline_path({left, end, right}, false), false};
  };
  Point u{std::cos(angle), std::sin(angle)};
  Point p{-std::sin(angle), std::cos(angle)};
  switch (ending) {
    case LineEnding::None:
      return std::nullopt;
    case LineEnding::Square: {
      Point a3u = mul(u, 3 * a), a3p = mul(p, 3 * a);
      return Glyph{polyline_path({sub(sub(end, a3u), a3p), sub(add(end, a3u), a3p), add(add(end, a3u), a3p),
                                  add(sub(end, a3u), a3p)},
                                 true),
                   true};
    }
    case LineEnding::Circle:
      return Glyph{circle_path(end.x, end.y, 2.5 * a), true};
    case LineEnding::Diamond:
      return Glyph{polyline_path({sub(end, mul(p, 3 * a)), add(end, mul(u, 3 * a)), add(end, mul(p, 3 * a)),
                                  sub(end, mul(u, 3 * a))},
                                 true),
                   true};
    case LineEnding::OpenArrow:
      return arrow(angle, false);
    case LineEnding::ClosedArrow:
      return arrow(angle, true);
    case LineEnding::Butt:
      return Glyph{polyline_path({sub(end, mul(p, 3 * a)), add(end, mul(p, 3 * a))}, false), false};
    case LineEnding::ROpenArrow:
      // Half a turn keeps the tip on the end point but puts the barbs beyond it, so the arrow
      // points back into the line.
      return arrow(angle + kPi, false);
    case LineEnding::RClosedArrow:
      return arrow(angle + kPi, true);
    case LineEnding::Slash: {
      // The slash is turned 120 degrees from the line's direction and reaches 9a to both sides of
      // the end.
      Point w{std::cos(angle + 2 * kPi / 3), std::sin(angle + 2 * kPi / 3)};
      return Glyph{polyline_path({sub(end, mul(w, 9 * a)), add(end, mul(w, 9 * a))}, false), false};
    }
  }
  return std::nullopt;
}

CloudOutline cloud_outline(double x, double y, double w, double h) {
  CloudOutline out;
  // s is the wanted length of a bump along the outline. A 200 by 100 bubble gives s = 32 and g =
  // 13.44, hence radii of 86.56 and 36.56.
  double s = std::clamp(0.32 * min_of(w, h), 8.0, 40.0);
  // std::clamp passes a value that is not a number straight through, so it is caught here.
  if (std::isnan(s)) s = 8;
  out.g = 0.42 * s;
  // The ellipse is drawn in by g to leave room for the bumps. The floor of a quarter of the width
  // keeps the radius from turning negative in small boxes: width 10 gives 2.5.
  out.rx = std::max(w / 2 - out.g, w / 4);
  out.ry = max_of(h / 2 - out.g, h / 4);
  out.centre = {x + w / 2, y + h / 2};
  auto at = [&](double theta) {
    return Point{out.centre.x + out.rx * std::cos(theta), out.centre.y + out.ry * std::sin(theta)};
  };
  // table[i] holds the outline's length from angle 0 up to i degrees, summed from short chords.
  std::array<double, 361> table{};
  Point prev{out.centre.x + out.rx, out.centre.y};
  for (int i = 1; i <= 360; ++i) {
    Point next = at((i / 360.0 * kPi) * 2);
    table[i] = table[i - 1] + length(sub(next, prev));
    prev = next;
  }
  double total = table[360];
  size_t n = saturate_count(std::round(total / s), 8, kMaxCloudBumps);
  out.angles.reserve(n);
  // m is not reset inside the loop: t only grows, so a single pass through the table serves all
  // the bumps.
  size_t m = 0;
  for (size_t j = 0; j < n; ++j) {
    // Bumps are spaced by length, not by angle; equal angle steps would crowd them at the narrow
    // ends of a long ellipse.
    double t = static_cast<double>(j) * total / static_cast<double>(n);
    while (m < 360 && t > table[m + 1]) ++m;
    // The span is 0 when the ellipse has no extent; f then stays 0 instead of dividing by it.
    double span = m < 360 ? table[m + 1] - table[m] : 0;
    double f = span == 0 ? 0 : (t - table[m]) / span;
    out.angles.push_back((static_cast<double>(m) + f) / 360 * kPi * 2);
  }
  return out;
}

bool inside_ellipse(double x, double y, double w, double h, Point tail) {
  Point c{x + w / 2, y + h / 2};
  Point q{(tail.x - c.x) / (w / 2), (tail.y - c.y) / (h / 2)};
  // The limit above 1 lets a tail up to about one percent beyond the outline still count as
  // inside, so no sliver of a tail is drawn.
  return q.x * q.x + q.y * q.y <= 1.02;
}

// Runs clockwise on the page from the end of the top left corner and inserts the tail into the
// side it leaves through. A tail inside the rectangle, or within 1 unit of it, adds nothing.
Path round_rect_body(double x, double y, double w, double h, double r, Point t) {
  const double X = x, Y = y, R = x + w, B = y + h;
  const Point c{x + w / 2, y + h / 2};
  const double k = kCornerHandle * r;
  enum class Side { None, Top, Right, Bottom, Left } side = Side::None;
  double cut = 0, g = 0;
  bool inside = X - 1 <= t.x && t.x <= R + 1 && Y - 1 <= t.y && t.y <= B + 1;
  if (!inside) {
    Point q{(t.x - c.x) / (w / 2), (t.y - c.y) / (h / 2)};
    // Dividing by the half sizes makes the rectangle's diagonals the borders between sides. For
    // 200 by 100, a tail offset of (120, 80) becomes (1.2, 1.6) and leaves through the bottom.
    if (std::abs(q.x) < std::abs(q.y)) {
      side = q.y <= 0 ? Side::Top : Side::Bottom;
    } else {
      side = q.x > 0 ? Side::Right : Side::Left;
    }
    bool vertical = side == Side::Left || side == Side::Right;
    double S = vertical ? h : w;
    // g is half the width of the tail's base: a tenth of the side within 4 to 30, at most 0.9 of
    // the straight half, but at least 1. Side 200 with r = 20 gives 20.
    g = std::max(std::min(0.9 * (S / 2 - r - 1), std::clamp(0.1 * S, 4.0, 30.0)), 1.0);
    double dx = t.x - c.x, dy = t.y - c.y;
    // This is where the ray from the centre to the tail crosses the side: offset (120, 80) with
    // half height 50 gives 75, which the limits of ±60 for that same side cut to 60.
    double o = vertical ? (dx == 0 ? 0 : dy * (w / 2) / std::abs(dx)) : (dy == 0 ? 0 : dx * (h / 2) / std::abs(dy));
    double lo = -(S / 2 - r - g), hi = S / 2 - r - g;
    // On a side too short for the base, lo exceeds hi, which std::clamp doesn't allow; the tail is
    // then centred.
    cut = lo <= hi ? std::clamp(o, lo, hi) : 0;
  }
  Path out{PathSegment::move_to({X + r, Y})};
  auto line = [&](double px, double py) { out.push_back(PathSegment::line_to({px, py})); };
  if (side == Side::Top) line(c.x + cut - g, Y), line(t.x, t.y), line(c.x + cut + g, Y);
  line(R - r, Y);
  if (r > 0) out.push_back(PathSegment::curve_to({R - r + k, Y}, {R, Y + r - k}, {R, Y + r}));
  if (side == Side::Right) line(R, c.y + cut - g), line(t.x, t.y), line(R, c.y + cut + g);
  line(R, B - r);
  if (r > 0) out.push_back(PathSegment::curve_to({R, B - r + k}, {R - r + k, B}, {R - r, B}));
  // The bottom is walked from right to left, so the base points come in the opposite order to the
  // top; otherwise the outline would cross itself.
  if (side == Side::Bottom) line(c.x + cut + g, B), line(t.x, t.y), line(c.x + cut - g, B);
  line(X + r, B);
  if (r > 0) out.push_back(PathSegment::curve_to({X + r - k, B}, {X, B - r + k}, {X, B - r}));
  if (side == Side::Left) line(X, c.y + cut + g), line(t.x, t.y), line(X, c.y + cut - g);
  line(X, Y + r);
  if (r > 0) out.push_back(PathSegment::curve_to({X, Y + r - k}, {X + r - k, Y}, {X + r, Y}));
  out.push_back(PathSegment::close());
  return out;
}

Path oval_body(double x, double y, double w, double h, Point t) {
  const double a = w / 2, b = h / 2;
  const Point c{x + a, y + b};
  Path out;
  if (inside_ellipse(x, y, w, h, t)) {
    out.push_back(PathSegment::move_to({c.x + a, c.y}));
    append(out, collect_segment_geometry(0, kPi / 2, c, a, b, kQuarterHandle, 0, 4));
    out.push_back(PathSegment::close());
    return out;
  }
  // Dividing by the half axes gives the ellipse's own parameter, which the cosine and sine below
  // expect, not the plain angle to the tail.
  double theta = std::atan2((t.y - c.y) / b, (t.x - c.x) / a);
  double a0 = theta + 0.2;
  // The arc leaves a gap of 0.4 centred on the tail's direction. The line to the tail and the
  // closing line then form its two sides.
  ArcSteps steps = arc_steps(2 * kPi - 0.4);
  out.push_back(PathSegment::move_to({c.x + a * std::cos(a0), c.y + b * std::sin(a0)}));
  append(out, collect_segment_geometry(a0, steps.d, c, a, b, steps.k, 0, steps.n));
  out.push_back(PathSegment::line_to(t));
  out.push_back(PathSegment::close());
  return out;
}

Path cloud_body(const CloudOutline& cloud) {
  std::vector<Point> pts;
  pts.reserve(cloud.angles.size());
  for (double a : cloud.angles) {
    pts.push_back({cloud.centre.x + cloud.rx * std::cos(a), cloud.centre.y + cloud.ry * std::sin(a)});
  }
  Path out;
  if (pts.empty()) return out;
  out.reserve(pts.size() + 2);
  out.push_back(PathSegment::move_to(pts[0]));
  for (size_t j = 0; j < pts.size(); ++j) {
    Point a = pts[j];
    // The index wraps, so the last bump ends at the first point.
    Point b = pts[(j + 1) % pts.size()];
    Point e = sub(b, a);
    // 0.55 times the chord along its outward normal: (e.y, −e.x) already has the chord's length.
    Point o = mul(Point{e.y, -e.x}, 0.55);
    // Shifting both handles by 0.55 of the chord makes the bump rise 0.75 * 0.55 = 0.4125 of it,
    // just under the 0.42 that cloud_outline leaves free.
    out.push_back(PathSegment::curve_to(add(a, o), add(b, o), b));
  }
  out.push_back(PathSegment::close());
  return out;
}

std::vector<Dot> thought_dots(const CloudOutline& cloud, double x, double y, double w, double h, Point tail) {
  if (inside_ellipse(x, y, w, h, tail)) return {};
  const Point c = cloud.centre;
  double phi = std::atan2((tail.y - c.y) / cloud.ry, (tail.x - c.x) / cloud.rx);
  // Adding g to both radii starts the trail at about the tops of the bumps instead of on the inner
  // ellipse.
  Point edge{c.x + (cloud.rx + cloud.g) * std::cos(phi), c.y + (cloud.ry + cloud.g) * std::sin(phi)};
  Point t = sub(tail, edge);
  double len = length(t);
  // Too short a trail gets no dots; the negated test also covers a length that is not a number.
  if (!(len > 4)) return {};
  double r1 = std::clamp(0.08 * min_of(w, h), 3.0, 14.0);
  // The dots shrink towards the tail, and the last one sits back by its own radius so that its rim
  // touches the tip. With length 40 and r1 = 8 the centres lie at 10, 24.8 and 36.8.
  return {{add(edge, mul(t, 0.25)), r1},
          {add(edge, mul(t, 0.62)), 0.65 * r1},
          {sub(tail, mul(t, 0.4 * r1 / len)), 0.4 * r1}};
}

TextArea bubble_text_area(BubbleShape shape, double x, double y, double w, double h, double lw) {
  double ix = 0, iy = 0;
  switch (shape) {
    case BubbleShape::Rect:
      break;
    case BubbleShape::Oval:
      // The factor is 1 - cos 45°, so the corners of the area touch the ellipse: width 100 gives
      // an inset of 14.6 on each side. The cloud case does the same with its inner ellipse.
      ix = 0.2928932188134524 * w / 2;
      iy = 0.2928932188134524 * h / 2;
      break;
    case BubbleShape::Cloud: {
      CloudOutline cloud = cloud_outline(x, y, w, h);
      ix = w / 2 - 0.7071067811865476 * cloud.rx;
      iy = h / 2 - 0.7071067811865476 * cloud.ry;
      break;
    }
    case BubbleShape::RoundRect:
      // 0.2 * min(w, h) is the corner radius build_bubble uses for this shape; the two must change
      // together.
      ix = iy = 0.3 * (0.2 * std::min(w, h));
      break;
  }
  const double pad = 0.5 * lw + 2;
  // The floor of 1 keeps the wrapping width positive when the insets use up the whole bubble.
  return {x + ix + pad, y + iy + pad, std::max(w - 2 * (ix + pad), 1.0), std::max(h - 2 * (iy + pad), 1.0)};
}

// The tip is at p and the body lies towards q, inside the measured distance. Line width 2 gives a
// head 8 long and 5.6 wide; below 1.25 the length stays at 5.
Path distance_arrowhead(Point p, Point q, double lw) {
  Point d = sub(p, q);
  Point u = mul(d, 1 / std::max(length(d), kTinyLength));
  double len = std::max(4 * lw, 5.0);
  double h = 0.35 * len;
  Point m = sub(p, mul(u, len));
  return {PathSegment::move_to(p), PathSegment::line_to({m.x - h * u.y, m.y + h * u.x}),
          PathSegment::line_to({m.x + h * u.y, m.y - h * u.x}), PathSegment::close()};
}

Path distance_tick(Point p, Point q, double fs) {
  Point v = sub(q, p);
  // The tick reaches 0.6 of the font size to both sides of p, at right angles to the measured
  // line.
  Point n = mul(Point{-v.y, v.x}, 1 / std::max(length(v), kTinyLength) * 0.6 * fs);
  return {PathSegment::move_to(add(p, n)), PathSegment::line_to(sub(p, n))};
}

AngleArc angle_arc(Point p0, Point v, Point p2) {
  Point e1 = sub(p0, v), e2 = sub(p2, v);
  double l1 = length(e1), l2 = length(e2);
  double alpha = std::atan2(e1.y, e1.x);
  // The loops below bring the difference into -π to π, so the arc spans the smaller angle: legs at
  // 170° and -170° give -340°, which becomes 20°.
  double delta = std::atan2(e2.y, e2.x) - alpha;
  while (delta > kPi) delta -= 2 * kPi;
  while (delta < -kPi) delta += 2 * kPi;
  AngleArc out;
  out.vertex = v;
  out.radius = std::clamp(0.3 * min_of(l1, l2), 6.0, 36.0);
  if (std::isnan(out.radius)) out.radius = 6;
  // A negative difference starts the arc from the second leg, so the sweep passed to arc_steps is
  // never negative.
  double a0 = delta >= 0 ? alpha : alpha + delta;
  ArcSteps steps = arc_steps(std::abs(delta));
  double rho = out.radius;
  out.path.push_back(PathSegment::move_to({v.x + rho * std::cos(a0), v.y + rho * std::sin(a0)}));
  append(out.path, collect_segment_geometry(a0, steps.d, v, rho, rho, steps.k, 0, steps.n));
  return out;
}

Path label_box(Point c, double w, double h, double rotation_degrees) {
  // Positive degrees turn clockwise on the page. At 90 degrees the corner (-20, -5) of a 40 by 10
  // box moves to (5, -20) relative to the centre.
  double th = rotation_degrees * 0.017453292519943295;
  auto rot = [&](double x, double y) {
    return Point{c.x + x * std::cos(th) - y * std::sin(th), c.y + x * std::sin(th) + y * std::cos(th)};
  };
  return {PathSegment::move_to(rot(-w / 2, -h / 2)), PathSegment::line_to(rot(w / 2, -h / 2)),
          PathSegment::line_to(rot(w / 2, h / 2)), PathSegment::line_to(rot(-w / 2, h / 2)), PathSegment::close()};
}

}  // namespace tavlendo::pdf::shape_ap
