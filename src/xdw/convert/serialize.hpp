#pragma once
// The JSON forms of what the readers produce: the inspection with its binder documents and pages, and the
// annotation records (shared with the conversion report). Objects are built unordered: the bridge's writer
// lists keys sorted. 32-bit floats are widened to 64 bits; a value that is not finite becomes null.

#include <string_view>

#include <nlohmann/json.hpp>

#include "xdw/read/records.hpp"

namespace tavlendo::xdw::convert {

// "sticky", "text", "marker", ... "other".
std::string_view serialize_annotation_kind(read::AnnotationKind kind);
// The kind's position (0..13).
int annotation_kind_value(read::AnnotationKind kind);

nlohmann::json serialize_pdf_rect(const read::PdfRect& rect);
nlohmann::json serialize_date_stamp(const read::DateStampFields& stamp);
// Absent optional members and empty "points" / "children" are left out; children recursively.
nlohmann::json serialize_annotation(const read::XdwAnnotation& annotation);

nlohmann::json serialize_binder_document(const read::XdwBinderDocument& document);
nlohmann::json serialize_page_info(const read::XdwPageInfo& page);
nlohmann::json serialize_inspection(const read::XdwInspection& inspection);

}  // namespace tavlendo::xdw::convert
