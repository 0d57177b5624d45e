#pragma once
// The appearance streams of the editor's own annotations: arrows with scaled heads, dashed lines,
// measurements with their labels and callout bubbles in four shapes. The front end draws these from
// the extra data it stores in each annotation (EPDFCustom); other viewers draw the normal appearance
// stream, so every save and print rebuilds that stream from the same data.
//
// Three layers, each usable alone:
// - geometry: pure functions answering paths in drawing space (x right, y down: the PDF y negated);
// - the builder: one ShapeSpec into the content stream, its box and its font;
// - the rebuild: the walk over a document's annotations and the writing of the new Form XObjects.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/fonts/freetext_ap.hpp"

namespace tavlendo::pdf::shape_ap {

// ---- geometry --------------------------------------------------------------------------------------

struct Point {
  double x = 0;
  double y = 0;
};

struct PathSegment {
  enum class Op : uint8_t { MoveTo, LineTo, CurveTo, Close };
  Op op = Op::MoveTo;
  Point c1;  // CurveTo: first control point
  Point c2;  // CurveTo: second control point
  Point p;   // MoveTo, LineTo: the point; CurveTo: the end point

  static PathSegment move_to(Point p) { return {Op::MoveTo, {}, {}, p}; }
  static PathSegment line_to(Point p) { return {Op::LineTo, {}, {}, p}; }
  static PathSegment curve_to(Point c1, Point c2, Point p) { return {Op::CurveTo, c1, c2, p}; }
  static PathSegment close() { return {Op::Close, {}, {}, {}}; }
};
using Path = std::vector<PathSegment>;

enum class LineEnding : uint8_t {
  None = 0, Square = 1, Circle = 2, Diamond = 3, OpenArrow = 4, ClosedArrow = 5, Butt = 6, ROpenArrow = 7,
  RClosedArrow = 8, Slash = 9,
};

enum class BubbleShape : uint8_t { RoundRect = 0, Rect = 1, Oval = 2, Cloud = 3 };

enum class MeasureKind : uint8_t { Distance = 0, Perimeter = 1, Area = 2, Angle = 3 };

// The handle factor of a quarter arc (4/3 tan(π/8)) and the shorter one of the bubbles' corners.
inline constexpr double kQuarterHandle = 0.5522847498307933;
inline constexpr double kCornerHandle = 0.5522847498;

// The largest number of bumps a cloud gets: a body as large as the largest page needs about 1,130, so
// a crafted Rect cannot make the content grow without bound.
inline constexpr size_t kMaxCloudBumps = 2000;

// One CurveTo per index i in [i0, i1): the arc from a0 + i d to a0 + (i + 1) d of the ellipse around
// `centre` with radii rx, ry and handle factor k.
Path collect_segment_geometry(double a0, double d, Point centre, double rx, double ry, double k, int i0, int i1);

// An arc of total sweep σ in equal steps of at most a quarter turn: the step count, the step and the
// handle factor.
struct ArcSteps {
  int n = 1;
  double d = 0;
  double k = 0;
};
ArcSteps arc_steps(double sweep);

Path circle_path(double cx, double cy, double r);
Path polyline_path(const std::vector<Point>& points, bool close);

struct Glyph {
  Path path;
  bool filled = false;
};
std::optional<Glyph> line_ending_path(LineEnding ending, double lw, double angle, Point end, double scale);

struct CloudOutline {
  std::vector<double> angles;  // the bump angles
  Point centre;
  double rx = 0;
  double ry = 0;
  double g = 0;  // how far the bumps reach beyond the ellipse
};
CloudOutline cloud_outline(double x, double y, double w, double h);

// True when the tail point lies inside the ellipse of the body (with a little slack).
bool inside_ellipse(double x, double y, double w, double h, Point tail);

Path round_rect_body(double x, double y, double w, double h, double r, Point tail);
Path oval_body(double x, double y, double w, double h, Point tail);
Path cloud_body(const CloudOutline& cloud);

// The box a bubble's text sits in (x, y, width, height in drawing space): the body less the shape's
// inset and half the line width plus 2; never below 1 × 1.
struct TextArea {
  double x = 0;
  double y = 0;
  double width = 1;
  double height = 1;
};
TextArea bubble_text_area(BubbleShape shape, double x, double y, double w, double h, double lw);

struct Dot {
  Point centre;
  double r = 0;
};
// Up to three dots from the cloud's edge towards the tail; none when the tail is inside the body or
// close to its edge.
std::vector<Dot> thought_dots(const CloudOutline& cloud, double x, double y, double w, double h, Point tail);

Path distance_arrowhead(Point p, Point q, double lw);
Path distance_tick(Point p, Point q, double fs);
struct AngleArc {
  Path path;
  Point vertex;
  double radius = 0;
};
AngleArc angle_arc(Point p0, Point vertex, Point p2);
Path label_box(Point centre, double w, double h, double rotation_degrees);

// ---- the builder -----------------------------------------------------------------------------------

using Color = std::array<float, 3>;

struct LineShape {
  std::vector<Point> points;
  double scale = 1;
  LineEnding start = LineEnding::None;
  LineEnding end = LineEnding::None;
};

struct MeasureShape {
  std::vector<Point> points;
  std::string text;
  double font_size = 10;
  Point label_centre;
  double rotation = 0;
  double label_width = 0;
  double label_height = 0;
  MeasureKind kind = MeasureKind::Distance;
};

struct BubbleSpec {
  std::string text;
  double x = 0;  // body left
  double y = 0;  // body top, drawing space
  double width = 1;
  double height = 1;
  Point tail;
  double font_size = 12;
  int64_t align = 1;
  int64_t valign = 1;
  Color text_color{0, 0, 0};
  freetext_ap::FontStyle style;
  uint8_t family = freetext_ap::kDefaultFamily;
  BubbleShape shape = BubbleShape::RoundRect;
};

// Where an annotation dictionary lives: its own object, or a position in an Annots array held by a
// page (direct array) or by an array object.
struct IndirectPlace {
  QPDFObjGen object;
};
struct InlinePlace {
  QPDFObjGen holder;
  size_t index = 0;
};
using AnnotationPlace = std::variant<IndirectPlace, InlinePlace>;

struct ShapeSpec {
  std::optional<std::vector<double>> dash;
  std::variant<LineShape, MeasureShape, BubbleSpec> kind;
  AnnotationPlace place;
  std::optional<Color> fill;
  double line_width = 1;
  Color stroke{0, 0, 0};
  float opacity = 1;
};

struct FontChoice {
  uint8_t family = freetext_ap::kDefaultFamily;
  freetext_ap::FontStyle style;
};

struct ShapeAppearance {
  std::string content;
  std::array<double, 4> box{};  // X0, Y0, X1, Y1 in PDF space
  std::optional<FontChoice> font;
};

ShapeAppearance build_shape_appearance(const ShapeSpec& spec);

// Three decimals of the exact value, ties to even, trailing zeros and point removed, "-0" as "0".
std::string format_pdf_number(double value);
std::string format_pdf_color(const Color& color);
std::vector<std::string> format_dash_numbers(const std::vector<double>& dash);
// One line per segment, y negated back into PDF space.
std::string write_path_operators(const Path& path);
std::vector<Point> path_points(const Path& path);

// ---- the rebuild -----------------------------------------------------------------------------------

struct AppearanceFix {
  std::optional<std::string> bytes;  // the rebuilt document, or none when nothing changed
  uint64_t free_text_fixed = 0;      // FreeText appearances rebuilt (shape rebuilds are only logged)
};

// The FreeText fix, then the shape rebuild when the bytes name one of the shape keys. Never fails:
// a failing step is logged as a warning and its input kept.
AppearanceFix fix_annotation_appearances(std::string_view pdf);

struct ShapeRebuild {
  std::string bytes;
  uint64_t updated = 0;
};
// None when the document is encrypted or holds nothing to rebuild. Throws AppError (Pdf) when the
// bytes do not parse, an annotation's place cannot be looked up or the document cannot be written.
std::optional<ShapeRebuild> rebuild_shape_appearances(std::string_view pdf);

// True when the bytes name one of the shape keys, in ASCII or in UTF-16BE (extra data holding
// characters outside PDFDocEncoding is stored that way).
bool mentions_shape_keys(std::string_view bytes);

bool bytes_contain(std::string_view bytes, std::string_view needle);
std::optional<double> custom_number(const nlohmann::json& value, const std::string& key);
std::vector<double> read_number_array(std::optional<QPDFObjectHandle> obj);
std::optional<Color> read_color(std::optional<QPDFObjectHandle> obj);
LineEnding parse_line_ending(std::string_view name);
std::optional<BubbleShape> parse_shape_kind(std::string_view text);
void set_appearance_entries(QPDFObjectHandle annotation, QPDFObjectHandle appearance, QPDFObjectHandle rect,
                            std::optional<QPDFObjectHandle> rd);

}  // namespace tavlendo::pdf::shape_ap
