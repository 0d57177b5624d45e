#pragma once
// The verb "convert": turns a DocuWorks document or binder into a PDF file.

#include <string>

#include <nlohmann/json.hpp>

#include "xdw/api/xdwapi.hpp"
#include "xdw/convert/options.hpp"
#include "xdw/xdw_error.hpp"

namespace tavlendo::xdw::convert {

// Converts `input` into the PDF `output` with `options`, using the binding of `api`; answers the
// conversion report's JSON object (without "ok") or the error that stopped it. First the input must be an
// existing file (Io "ファイルが見つかりません: …", before the library is touched), then the binding must load
// (its error, normally NotInstalled). Conversion is not built yet: past those two checks the verb fails
// with a Pdf error that says so, and writes nothing.
Result<nlohmann::json> convert_document(const std::string& input, const std::string& output,
                                        const ConvertOptions& options, api::ApiSlot& api);

// The text of that failure.
inline constexpr const char* kConvertNotAvailable = "この版ではDocuWorks文書の変換にまだ対応していません";

}  // namespace tavlendo::xdw::convert
