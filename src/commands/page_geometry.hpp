#pragma once
// page_geometry: the line segments of one page for the measure tool, answered as raw little-endian
// 32-bit floats (x1, y1, x2, y2 per segment). Body: the document's PDF bytes (raw); header
// "x-page-geometry": GeometryRequest.
//
// file_page_geometry: the same answer for a page of a document file the window opened and has not
// changed, read by the back end from the file itself. Arguments {path, size, modifiedMs, pageIndex,
// password}: size and modifiedMs are the stamp the window holds; a file whose stamp differs (before or
// after the read) is another document, refused as Conflict, so the answer is always that of the bytes
// the window has.

#include "wire/call.hpp"
#include "wire/shell.hpp"

namespace tavlendo::commands {

void page_geometry_invoke(wire::Shell& shell, wire::Call call);
void file_page_geometry_invoke(wire::Shell& shell, wire::Call call);

}  // namespace tavlendo::commands
