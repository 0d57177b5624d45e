// The content streams of the shape appearances: operators in a fixed order, numbers with at most
// three decimals, text as UTF-16 hexadecimal strings of the non-embedded Japanese CID fonts.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "pdf/appearance/shape_ap.hpp"
#include "util/text.hpp"

namespace tavlendo::pdf::shape_ap {

// Three decimals are printed first and then trimmed: 1.500 becomes 1.5 and 2.000 becomes 2. Path
// coordinates, colours, widths and text positions in this file go through here, so the stream
// holds no exponent notation.
std::string format_pdf_number(double value) {
  // The content must stay valid PDF whatever the input: a value that is not finite writes as 0.
  if (!std::isfinite(value)) return "0";
  // printf rounds the exact binary value, ties to even (0.0625 gives 0.062).
  char buf[400];
  // The largest double has 309 digits before the point; with sign, point, three decimals and
  // terminator it still fits in 400 bytes.
  int n = std::snprintf(buf, sizeof buf, "%.3f", value);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return "0";
  std::string s(buf, static_cast<size_t>(n));
  while (!s.empty() && s.back() == '0') s.pop_back();
  // The three decimals put a point in the string, which stops the zero loop above, so 100.000 ends
  // as 100 and not as 1.
  if (!s.empty() && s.back() == '.') s.pop_back();
  // Small negatives such as -0.0004 print as -0.000 and trim to -0, as does the negative zero that
  // append_point makes from y = 0.
  if (s == "-0") s = "0";
  return s;
}

std::string format_pdf_color(const Color& c) {
  return format_pdf_number(c[0]) + " " + format_pdf_number(c[1]) + " " + format_pdf_number(c[2]);
}

std::vector<std::string> format_dash_numbers(const std::vector<double>& dash) {
  std::vector<std::string> out;
  out.reserve(dash.size());
  for (double d : dash) out.push_back(format_pdf_number(d));
  return out;
}

namespace {

// Drawing space has y growing down and the page has it growing up, so y is negated here: (10, 20)
// writes as "10 -20". Text positions, the clip rectangle and the box don't pass through here and
// negate y themselves.
void append_point(std::string& out, Point p) {
  out += format_pdf_number(p.x);
  out += ' ';
  out += format_pdf_number(-p.y);
}

}  // namespace

// Writes construction operators only. A paint operator must follow directly, which Builder::path
// sees to; a curve lists both handles before its end point, as the c operator expects.
std::string write_path_operators(const Path& path) {
  std::string out;
  for (const auto& s : path) {
    switch (s.op) {
      case PathSegment::Op::MoveTo:
        append_point(out, s.p);
        out += " m\n";
        break;
      case PathSegment::Op::LineTo:
        append_point(out, s.p);
        out += " l\n";
        break;
      case PathSegment::Op::CurveTo:
        append_point(out, s.c1);
        out += ' ';
        append_point(out, s.c2);
        out += ' ';
        append_point(out, s.p);
        out += " c\n";
        break;
      case PathSegment::Op::Close:
        out += "h\n";
        break;
    }
  }
  return out;
}

// Curve handles are included because a Bézier curve stays within the hull of its four points. The
// resulting box can be larger than the curve but can't cut it.
std::vector<Point> path_points(const Path& path) {
  std::vector<Point> out;
  for (const auto& s : path) {
    switch (s.op) {
      case PathSegment::Op::MoveTo:
      case PathSegment::Op::LineTo:
        out.push_back(s.p);
        break;
      case PathSegment::Op::CurveTo:
        out.push_back(s.c1);
        out.push_back(s.c2);
        out.push_back(s.p);
        break;
      case PathSegment::Op::Close:
        break;
    }
  }
  return out;
}

namespace {

// The content under construction and the points its box must hold.
struct Builder {
  std::string out;
  // Kept in drawing space, y down; build_shape_appearance flips the sign when it works out the
  // box.
  std::vector<Point> bounds;

  void line(std::string_view text) {
    out += text;
    out += '\n';
  }
  // Pass false for `bound` when the caller adds the extent itself, as with circles, whose square
  // is tighter than their curve handles.
  void path(const Path& p, std::string_view paint, bool bound) {
    out += write_path_operators(p);
    line(paint);
    if (bound) add_bounds(path_points(p));
  }
  void add_bounds(const std::vector<Point>& pts) { bounds.insert(bounds.end(), pts.begin(), pts.end()); }
};

std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += ' ';
    out += parts[i];
  }
  return out;
}

void build_line(Builder& b, const ShapeSpec& spec, const LineShape& shape) {
  const auto& pts = shape.points;
  b.line(format_pdf_color(spec.fill.value_or(spec.stroke)) + " rg");
  b.line("0 J 0 j");
  // The dash is meant for the line alone. It is reset after the stroke, otherwise the outlines of
  // the line endings would be dashed too.
  if (spec.dash) b.line("[" + join(format_dash_numbers(*spec.dash)) + "] 0 d");
  b.path(polyline_path(pts, false), "S", false);
  b.add_bounds(pts);
  if (spec.dash) b.line("[] 0 d");
  // Without this return, pts.size() - 1 would wrap around for an empty list and the indexing below
  // would run out of bounds.
  if (pts.empty()) return;
  // The angle runs from the neighbouring point to the end, so both glyphs face outwards, away from
  // the line.
  auto ending = [&](LineEnding e, Point at, Point from) {
    auto glyph = line_ending_path(e, spec.line_width, std::atan2(at.y - from.y, at.x - from.x), at, shape.scale);
    if (glyph) b.path(glyph->path, glyph->filled ? "b" : "S", true);
  };
  size_t last = pts.size() - 1;
  // With a single point both arguments are the same point; atan2(0, 0) is 0, so the glyph lies
  // along +x.
  ending(shape.start, pts[0], pts[std::min<size_t>(1, last)]);
  ending(shape.end, pts[last], pts[last == 0 ? 0 : last - 1]);
}

// Returns a font only when a label was written, so the caller can tell whether the content uses
// one.
std::optional<FontChoice> build_measure(Builder& b, const ShapeSpec& spec, const MeasureShape& m) {
  const double lw = spec.line_width;
  b.line("0 J 0 j");
  std::vector<Point> drawn = m.points;
  // An angle is drawn from its first three points, but the bounds below still take all the points
  // given.
  if (m.kind == MeasureKind::Angle && drawn.size() > 2) drawn.resize(3);
  Path path = polyline_path(drawn, m.kind == MeasureKind::Area);
  if (m.kind == MeasureKind::Area) {
    // The q comes before the path because no state operator may stand between path construction
    // and painting. The Q after the fill drops /TVFA and the fill colour again, so the outline is
    // stroked without them.
    b.line("q /TVFA gs " + format_pdf_color(spec.fill.value_or(spec.stroke)) + " rg");
    b.path(path, "f Q", false);
  }
  // Painting consumes the current path, so an area has to write it a second time for its outline.
  b.path(path, "S", false);
  b.add_bounds(m.points);
  b.line(format_pdf_color(spec.stroke) + " rg");
  switch (m.kind) {
    case MeasureKind::Distance:
      if (m.points.size() >= 2) {
        // The pair is taken in both orders, so each end gets an arrowhead pointing away from the
        // other end.
        for (auto [p, q] : {std::pair{m.points[0], m.points[1]}, std::pair{m.points[1], m.points[0]}}) {
          b.path(distance_arrowhead(p, q, lw), "f", true);
          b.path(distance_tick(p, q, m.font_size), "S", true);
        }
      }
      break;
    case MeasureKind::Perimeter:
      for (Point p : m.points) b.path(circle_path(p.x, p.y, std::max(1.5 * lw, 1.2)), "f", false);
      break;
    case MeasureKind::Angle:
      if (m.points.size() >= 3) {
        AngleArc arc = angle_arc(m.points[0], m.points[1], m.points[2]);
        b.path(arc.path, "S", false);
        // Two opposite corners are enough, since only minima and maxima count. They enclose the
        // full circle around the vertex, whatever part the arc covers.
        b.add_bounds({{arc.vertex.x - arc.radius, arc.vertex.y - arc.radius},
                      {arc.vertex.x + arc.radius, arc.vertex.y + arc.radius}});
      }
      break;
    case MeasureKind::Area:
      break;
  }
  // The comparisons are negated so that a size that is not a number skips the label as well.
  if (!(m.label_width > 0) || !(m.label_height > 0) || m.text.empty()) return std::nullopt;
  b.line("q 1 1 1 rg");
  b.path(label_box(m.label_centre, m.label_width, m.label_height, m.rotation), "f Q", true);
  double tw = freetext_ap::text_width(m.text, static_cast<float>(m.font_size));
  // label_box turns in y-down space while the text matrix works with y up, hence the minus. A
  // rotation of 90 gives the matrix 0 -1 1 0, text running down the page, in step with its box.
  double phi = m.rotation * -0.017453292519943295;
  double c = std::cos(phi), s = std::sin(phi);
  FontChoice font{6, {}};
  // Tm puts the origin at the label centre, and Td then moves back along the rotated axes: a width
  // of 40 at size 10 gives "-20 -3.6 Td", which centres the text.
  b.line("BT /" + freetext_ap::font_resource_name(font.family, font.style) + " " + format_pdf_number(m.font_size) +
         " Tf " + format_pdf_color(spec.stroke) + " rg " + format_pdf_number(c) + " " + format_pdf_number(s) + " " +
         format_pdf_number(-s) + " " + format_pdf_number(c) + " " + format_pdf_number(m.label_centre.x) + " " +
         format_pdf_number(-m.label_centre.y) + " Tm " + format_pdf_number(-0.5 * tw) + " " +
         format_pdf_number(-0.36 * m.font_size) + " Td <" + utf16_hex(m.text) + "> Tj ET");
  return font;
}

std::optional<FontChoice> build_bubble(Builder& b, const ShapeSpec& spec, const BubbleSpec& bubble) {
  const double x = bubble.x, y = bubble.y, w = bubble.width, h = bubble.height;
  const double lw = spec.line_width;
  std::optional<CloudOutline> cloud;
  Path body;
  switch (bubble.shape) {
    case BubbleShape::RoundRect:
      body = round_rect_body(x, y, w, h, 0.2 * std::min(w, h), bubble.tail);
      break;
    case BubbleShape::Rect:
      body = round_rect_body(x, y, w, h, 0, bubble.tail);
      break;
    case BubbleShape::Oval:
      body = oval_body(x, y, w, h, bubble.tail);
      break;
    case BubbleShape::Cloud:
      // The outline is kept because the thought dots further down start from the same ellipse.
      cloud = cloud_outline(x, y, w, h);
      body = cloud_body(*cloud);
      break;
  }
  b.line("1 j");
  if (spec.fill) b.line(format_pdf_color(*spec.fill) + " rg");
  // Both operators close the path before stroking; b also fills it.
  const char* paint = spec.fill ? "b" : "s";
  b.path(body, paint, false);
  b.add_bounds({{x, y}, {x + w, y + h}, bubble.tail});
  b.add_bounds(path_points(body));
  if (cloud) {
    for (const Dot& dot : thought_dots(*cloud, x, y, w, h, bubble.tail)) {
      b.path(circle_path(dot.centre.x, dot.centre.y, dot.r), paint, false);
      b.add_bounds({{dot.centre.x - dot.r, dot.centre.y - dot.r}, {dot.centre.x + dot.r, dot.centre.y + dot.r}});
    }
  }
  // Blank text leaves the body alone, and no font is reported.
  if (util::is_blank(bubble.text)) return std::nullopt;

  const double fs = bubble.font_size;
  const TextArea area = bubble_text_area(bubble.shape, x, y, w, h, lw);
  const double bw = area.width;
  auto lines = freetext_ap::wrap_text_lines(bubble.text, static_cast<float>(bw), static_cast<float>(fs));
  const double n = static_cast<double>(lines.size());
  const double lh = 1.18 * fs;
  double top = area.y;
  const double bh = area.height;
  // 2 aligns to the bottom, 0 to the top, anything else to the middle. Two lines of size 10 take
  // 23.6, so in a height of 100 they start 76.4 down for the bottom and 38.2 for the middle.
  if (bubble.valign == 2) {
    top += bh - n * lh;
  } else if (bubble.valign != 0) {
    top += (bh - n * lh) / 2;
  }
  FontChoice font{bubble.family, bubble.style};
  // The clip is the bubble's rectangle without its tail; re takes the lower left corner, which is
  // -(y + h) on the page. It lasts until the Q after the text.
  b.line("q " + format_pdf_number(x) + " " + format_pdf_number(-(y + h)) + " " + format_pdf_number(w) + " " +
         format_pdf_number(h) + " re W n");
  b.line("BT /" + freetext_ap::font_resource_name(font.family, font.style) + " " + format_pdf_number(fs) + " Tf " +
         format_pdf_color(bubble.text_color) + " rg");
  for (size_t i = 0; i < lines.size(); ++i) {
    double line_w = freetext_ap::text_width(lines[i], static_cast<float>(fs));
    double lx = area.x;
    if (bubble.align == 2) {
      lx += bw - line_w;
    } else if (bubble.align != 0) {
      lx += (bw - line_w) / 2;
    }
    // The baseline lies 0.97 of the font size below the top of its line. With top 20 and size 10
    // the second line gets -(11.8 + 20 + 9.7) = -41.5.
    double ly = -(static_cast<double>(i) * lh + top + 0.97 * fs);
    // Tm replaces the whole text matrix, so each line is placed on its own and not relative to the
    // one before.
    b.line("1 0 0 1 " + format_pdf_number(lx) + " " + format_pdf_number(ly) + " Tm <" + utf16_hex(lines[i]) + "> Tj");
  }
  b.line("ET Q");
  return font;
}

}  // namespace

// Wraps one shape in q and Q and derives the box from the collected points. Graphics states and
// fonts appear by name only, so the resources used with this content must define them.
ShapeAppearance build_shape_appearance(const ShapeSpec& spec) {
  Builder b;
  b.line("q");
  if (spec.opacity < 1) b.line("/TVGS gs");
  b.line(format_pdf_color(spec.stroke) + " RG");
  b.line(format_pdf_number(spec.line_width) + " w");
  ShapeAppearance out;
  if (const auto* line = std::get_if<LineShape>(&spec.kind)) {
    build_line(b, spec, *line);
  } else if (const auto* measure = std::get_if<MeasureShape>(&spec.kind)) {
    out.font = build_measure(b, spec, *measure);
  } else {
    out.font = build_bubble(b, spec, std::get<BubbleSpec>(spec.kind));
  }
  b.line("Q");

  const double m = 0.5 * spec.line_width + 1;
  // The ranges start inverted, so the first usable point sets both ends. A coordinate that is not
  // a number is skipped without losing the other one.
  double x0 = std::numeric_limits<double>::infinity(), x1 = -x0, y0 = x0, y1 = -x0;
  for (Point p : b.bounds) {
    if (!std::isnan(p.x)) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    if (!std::isnan(p.y)) y0 = std::min(y0, -p.y), y1 = std::max(y1, -p.y);
  }
  // A range still inverted means no usable point; it collapses to the origin, and a line width of
  // 2 then gives the box -2 -2 2 2.
  if (x0 > x1) x0 = x1 = 0;
  if (y0 > y1) y0 = y1 = 0;
  out.box = {x0 - m, y0 - m, x1 + m, y1 + m};
  out.content = std::move(b.out);
  return out;
}

}  // namespace tavlendo::pdf::shape_ap
