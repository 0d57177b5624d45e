#pragma once
// The verb "inspect": describes a DocuWorks document or binder without converting it.

#include <string>

#include <nlohmann/json.hpp>

#include "xdw/api/xdwapi.hpp"
#include "xdw/read/records.hpp"
#include "xdw/xdw_error.hpp"

namespace tavlendo::xdw::convert {

// Inspects the document at `input` using the binding of `api`. The input must be an existing file (Io
// "ファイルが見つかりません: …", before the library is touched), then the binding must load (its error,
// normally NotInstalled). Under the DocuWorks lock it copies the input into a fresh work folder, asks the
// copy's protection (a failure counts as unprotected), opens the copy read-only (a failure goes through
// map_open_error), reads it, closes it and removes the work folder, on every path. The input is never
// opened by DocuWorks.
Result<read::XdwInspection> inspect_document(const std::string& input, api::ApiSlot& api);

// inspect_document answered as its JSON value.
Result<nlohmann::json> inspect_document_json(const std::string& input, api::ApiSlot& api);

}  // namespace tavlendo::xdw::convert
