#pragma once
// page_geometry: the line segments of one page for the measure tool, answered as raw little-endian
// 32-bit floats (x1, y1, x2, y2 per segment). Body: the document's PDF bytes (raw); header
// "x-page-geometry": GeometryRequest.

#include "wire/call.hpp"
#include "wire/shell.hpp"

namespace tavlendo::commands {

void page_geometry_invoke(wire::Shell& shell, wire::Call call);

}  // namespace tavlendo::commands
