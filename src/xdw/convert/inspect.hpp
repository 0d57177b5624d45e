#pragma once
// The verb "inspect": describes a DocuWorks document or binder without converting it.

#include <string>

#include <nlohmann/json.hpp>

#include "xdw/api/xdwapi.hpp"
#include "xdw/xdw_error.hpp"

namespace tavlendo::xdw::convert {

// Inspects the document at `input` using the binding of `api`; answers the inspection's JSON value or
// the error that stopped it. First the input must be an existing file (Io "ファイルが見つかりません: …",
// before the library is touched), then the binding must load (its error, normally NotInstalled).
// Reading documents is not built yet: past those two checks the verb fails with an Io error that says so.
Result<nlohmann::json> inspect_document(const std::string& input, api::ApiSlot& api);

// The text of that failure.
inline constexpr const char* kInspectNotAvailable = "この版ではDocuWorks文書の読み取りにまだ対応していません";

}  // namespace tavlendo::xdw::convert
