#pragma once
// The document reader: turns an opened DocuWorks document or binder into one XdwInspection. It only
// reads: it changes nothing, keeps nothing between calls and neither opens nor closes the document.

#include <string>
#include <string_view>

#include "xdw/api/calls.hpp"
#include "xdw/read/records.hpp"

namespace tavlendo::xdw::read {

// Reads the whole file opened as `document`; `path` is the file that was opened (used only for the
// protection query). Answers the inspection or the error of a step it cannot do without; nothing partial.
Result<XdwInspection> read_document_info(const api::XdwApi& api, const api::XdwDocument& document,
                                         const std::string& path);

// The number of characters of UTF-8 `text` that are not Unicode White_Space.
uint64_t count_non_white_space(std::string_view text);

}  // namespace tavlendo::xdw::read
