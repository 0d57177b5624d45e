/*
 * Turns the vector paths of one PDF page into a flat list of floats for measuring. page_geometry
 * opens the document, picks the origin from the page's boxes, then hands each top-level object to
 * collect_path_segments, which multiplies matrices down through nested forms. walk_segments acts
 * as a pen over each path's segments, and emit writes the pieces. They share one SegmentList,
 * whose origin must be set before the first piece is written, because emit shifts points as it
 * stores them.
 */
#include "pdf/engine/geometry.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>


#include "error/error.hpp"
#include "log/log.hpp"

namespace tavlendo::pdf::geometry {

using error::AppError;

namespace {

constexpr double kMinLength = 0.05;

struct Point {
  double x = 0, y = 0;
};

// Treats the point as a row vector (x, y, 1) times the matrix, the same convention combine uses,
// so the two must change together.
Point apply(const Matrix& m, double x, double y) { return {m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f}; }

// Writes one piece as four values, so the list length stays a multiple of four and the cap is met
// exactly. Length is measured before the shift and flip: with origin (0, 792), a point (10, 20) is
// stored as (10, 772).
void emit(SegmentList& out, Point p, Point q) {
  if (out.values.size() > kMaxValues - 1) return;
  if (std::hypot(q.x - p.x, q.y - p.y) < kMinLength) return;
  out.values.push_back(static_cast<float>(p.x - out.origin_x));
  out.values.push_back(static_cast<float>(out.origin_y - p.y));
  out.values.push_back(static_cast<float>(q.x - out.origin_x));
  out.values.push_back(static_cast<float>(out.origin_y - q.y));
}

std::optional<Point> mapped(const PathSegment& s, const Matrix& m) {
  if (!s.point) return std::nullopt;
  return apply(m, s.point->first, s.point->second);
}

}  // namespace

void walk_segments(const std::function<PathSegment(uint32_t)>& segment_at, uint32_t count, const Matrix& m,
                   SegmentList& out) {
  std::optional<Point> current;
  std::optional<Point> start;
  for (uint32_t i = 0; i < count && !out.full(); ++i) {
    PathSegment seg = segment_at(i);
    auto p = mapped(seg, m);
    bool close = seg.close;
    SegmentType type = seg.type;
    // A curve needs its own entry and the next two. The sum is done in 64 bits so it cannot wrap;
    // with count 4, a curve at index 2 gives 4 >= 4 and is treated as unknown.
    if (type == SegmentType::Bezier && uint64_t{i} + 2 >= count) type = SegmentType::Unknown;
    if (!p && type != SegmentType::Unknown) type = SegmentType::Unknown;  // an unreadable point is skipped
    switch (type) {
      case SegmentType::Move:
        start = current = *p;
        break;
      case SegmentType::Line:
        if (current) emit(out, *current, *p);
        current = *p;
        break;
      case SegmentType::Bezier: {
        PathSegment s2 = segment_at(i + 1);
        PathSegment s3 = segment_at(i + 2);
        auto c2 = mapped(s2, m);
        auto e = mapped(s3, m);
        // Steps past the two extra entries before the points are checked, so that a skipped curve
        // does not have its leftovers read as new curves.
        i += 2;
        close = s3.close;
        if (!c2 || !e) break;  // unreadable control points: the curve is skipped
        if (current) {
          Point s = *current;
          Point c1 = *p;
          Point previous = s;
          for (int k = 1; k <= 8; ++k) {
            // Steps of 1/8 are exact in binary, so at k = 8 t is exactly 1 and u is 0, and the
            // last piece ends on the curve's end point.
            double t = k * 0.125;
            double u = 1 - t;
            Point b{u * u * u * s.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2->x + t * t * t * e->x,
                    u * u * u * s.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2->y + t * t * t * e->y};
            emit(out, previous, b);
            previous = b;
          }
        }
        current = *e;
        break;
      }
      case SegmentType::Unknown:
        break;
    }
    // Also reached for skipped segments, so a close flag still counts when its point could not be
    // read.
    if (close) {
      if (current && start) {
        emit(out, *current, *start);
        current = start;
      } else {
        // One of the two is empty here: the pen takes the start if there is one, otherwise it is
        // left without a position.
        current = start;
      }
    }
  }
}

namespace {

uint16_t read_u16(const json::Value& v) {
  if (v.type != json::Value::Type::Integer) json::invalid_type(v, "u16");
  if (v.negative || v.magnitude > 0xFFFF)
    throw json::Error("invalid value: " + v.describe() + ", expected u16", v.end);
  return static_cast<uint16_t>(v.magnitude);
}

}  // namespace

void from_json_value(const json::Value& v, GeometryRequest& out) {
  json::read_struct(v, "GeometryRequest",
                    {
                        {"pageIndex", [&](const json::Value& x) { out.page_index = read_u16(x); }},
                        {"password", [&](const json::Value& x) { out.password = json::read_string(x); }, json::Presence::OptionalOrNull},
                    });
}

GeometryRequest parse_geometry_request(std::string_view text) {
  GeometryRequest request;
  from_json_value(json::parse(text), request);
  return request;
}

// Multiplies in row-vector order, so m acts first and p second; swapping the arguments gives a
// different translation.
Matrix combine(const Matrix& m, const Matrix& p) {
  return {m.a * p.a + m.b * p.c, m.a * p.b + m.b * p.d, m.c * p.a + m.d * p.c,
          m.c * p.b + m.d * p.d, m.e * p.a + m.f * p.c + p.e, m.e * p.b + m.f * p.d + p.f};
}

void collect_path_segments(const PageObject& object, const Matrix& container, SegmentList& out) {
  if (out.values.size() > kMaxValues - 1) return;
  ObjectType type = object.type();
  if (type != ObjectType::Form && type != ObjectType::Path) return;
  auto own = object.matrix();
  // Without its matrix an object cannot be placed, so it is left out, and for a form so is
  // everything inside it.
  if (!own) return;
  Matrix m = combine(*own, container);
  if (type == ObjectType::Path) {
    walk_segments([&](uint32_t i) { return object.segment(i); }, object.segment_count(), m, out);
    return;
  }
  uint32_t count = object.child_count();
  for (uint32_t i = 0; i < count && !out.full(); ++i) collect_path_segments(object.child(i), m, out);
}

std::vector<float> page_geometry(PdfEngine& engine, std::span<const uint8_t> body, uint16_t page_index,
                                 const std::optional<std::string>& password) {
  // Declared before the page so that it is destroyed after it.
  std::optional<Document> doc;
  try {
    doc.emplace(engine.open_bytes(body, password));
  } catch (const AppError& e) {
    throw AppError::pdf("PDFiumで開けません: " + e.text());
  }
  std::optional<Page> page;
  try {
    page.emplace(doc->page(page_index));
  } catch (const AppError& e) {
    throw AppError::pdf("ページがありません: " + e.text());
  }
  SegmentList out;
  if (auto crop = page->crop_box()) {
    // The corners may come in either order, so min and max find the top-left one: [300 400 50 60]
    // gives the origin (50, 400).
    out.origin_x = std::min(crop->left, crop->right);
    out.origin_y = std::max(crop->bottom, crop->top);
  } else if (auto media = page->media_box()) {
    out.origin_x = std::min(media->left, media->right);
    out.origin_y = std::max(media->bottom, media->top);
  } else {
    out.origin_y = page->size().second;
  }
  uint32_t count = page->object_count();
  const Matrix identity;
  for (uint32_t i = 0; i < count; ++i) {
    collect_path_segments(page->object(i), identity, out);
    if (out.values.size() > kMaxValues - 1) {
      log::info("tavlendo::pdf::geometry", "page geometry capped at {} segments", kMaxSegments);
      break;
    }
  }
  return std::move(out.values);
}

std::vector<uint8_t> to_le_bytes(const std::vector<float>& values) {
  std::vector<uint8_t> bytes(values.size() * 4);
  for (size_t i = 0; i < values.size(); ++i) {
    uint32_t bits;
    // Copies the float's bits unchanged; the shifts then fix the byte order whatever the host
    // uses. 1.0f is 0x3F800000 and becomes 00 00 80 3F.
    std::memcpy(&bits, &values[i], 4);
    bytes[i * 4 + 0] = static_cast<uint8_t>(bits);
    bytes[i * 4 + 1] = static_cast<uint8_t>(bits >> 8);
    bytes[i * 4 + 2] = static_cast<uint8_t>(bits >> 16);
    bytes[i * 4 + 3] = static_cast<uint8_t>(bits >> 24);
  }
  return bytes;
}

}  // namespace tavlendo::pdf::geometry
