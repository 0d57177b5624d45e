#pragma once
// The verb "convert": turns a DocuWorks document or binder into a PDF file and its conversion report.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "xdw/api/xdwapi.hpp"
#include "xdw/convert/options.hpp"
#include "xdw/convert/report.hpp"
#include "xdw/xdw_error.hpp"

namespace tavlendo::xdw::convert {

// The FreeText appearance pass run on the finished file: new bytes, none for no change, or a thrown
// AppError. The pipeline uses the shared pass; tests put a failing one in its place.
using FreeTextPass = std::function<std::optional<std::string>(std::string_view pdf)>;
FreeTextPass default_freetext_pass();

// Converts `input` into the PDF `output` with `options`, using the binding of `api`. The input must be an
// existing file (Io "ファイルが見つかりません: …", before the library is touched); then the binding must load.
// DocuWorks only ever sees a work copy; the work folder is gone when the call returns, whatever happened.
Result<ConversionReport> convert_document_report(const std::string& input, const std::string& output,
                                                 const ConvertOptions& options, api::ApiSlot& api,
                                                 const FreeTextPass& freetext = default_freetext_pass());

// convert_document_report as the report's JSON object (without "ok").
Result<nlohmann::json> convert_document(const std::string& input, const std::string& output,
                                        const ConvertOptions& options, api::ApiSlot& api);

// "DocuWorks": the author label when the options give none.
std::string default_author_label();

}  // namespace tavlendo::xdw::convert
