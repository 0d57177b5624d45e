#pragma once
// Page geometry for the measure tool: the straight pieces that a page's vector paths draw, in page
// points from the top-left corner of the page's crop box (y downward), as 32-bit floats, four per
// segment (x1, y1, x2, y2). Curves become eight pieces; pieces shorter than 0.05 pt are dropped; the
// answer stops at 300,000 segments.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "json/reader.hpp"
#include "pdf/engine/engine.hpp"

namespace tavlendo::pdf::geometry {

// The options of page_geometry (header "x-page-geometry").
struct GeometryRequest {
  uint16_t page_index = 0;
  std::optional<std::string> password;
};

// Reads the request in object or array form (pageIndex 0..65535, password string or null); throws
// json::Error.
void from_json_value(const json::Value& v, GeometryRequest& out);
GeometryRequest parse_geometry_request(std::string_view text);

inline constexpr size_t kMaxSegments = 300'000;
inline constexpr size_t kMaxValues = kMaxSegments * 4;

// The list being built and the origin that every point is shifted to.
struct SegmentList {
  std::vector<float> values;
  double origin_x = 0;
  double origin_y = 0;
  bool full() const { return values.size() >= kMaxValues; }
};

// M followed by P: the matrix of an object inside a container with matrix P.
Matrix combine(const Matrix& m, const Matrix& p);

// Walks one path's segments (points in the object's own space, mapped through `m`) and appends the
// pieces they draw: lines as they are, cubic Béziers as eight pieces, closes back to the subpath start.
void walk_segments(const std::function<PathSegment(uint32_t)>& segment_at, uint32_t count, const Matrix& m,
                   SegmentList& out);

// Appends the segments of one page object (descending into form objects) under `container`.
void collect_path_segments(const PageObject& object, const Matrix& container, SegmentList& out);

// Opens `body` and extracts page `page_index`. The caller holds the engine lock. Errors: Pdf
// "PDFiumで開けません: …" and "ページがありません: …".
std::vector<float> page_geometry(PdfEngine& engine, std::span<const uint8_t> body, uint16_t page_index,
                                 const std::optional<std::string>& password);

// The segments as raw little-endian bytes (the command's answer).
std::vector<uint8_t> to_le_bytes(const std::vector<float>& values);

}  // namespace tavlendo::pdf::geometry
