#pragma once
// The result of a conversion: the report record with its skipped annotations and keyed warnings, and
// their JSON forms. Every warning is kept twice, as a Japanese text and as a key with parameters that the
// user interface translates; the two lists always have the same length.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "error/error.hpp"
#include "xdw/read/records.hpp"
#include "xdw/xdw_error.hpp"

namespace tavlendo::xdw::convert {

inline constexpr std::string_view kWarningPrefix = "native.docuworks.warning.";

struct WarningMessage {
  std::string messageKey;
  std::map<std::string, std::variant<std::string, uint64_t, int64_t, double>> messageParams;
};

struct SkippedAnnotation {
  uint64_t page = 0;
  read::AnnotationKind kind = read::AnnotationKind::other;
  int32_t xdwType = 0;
  std::string reason;
};

struct ConversionReport {
  std::string source;
  std::string output;
  std::string sourceSha256;
  std::optional<read::XdwKind> kind;
  uint64_t pages = 0;
  std::vector<uint32_t> pageDpi;
  std::vector<std::string> pageImageFormat;
  uint64_t annotationsTotal = 0;
  std::map<std::string, uint64_t> converted;
  std::map<std::string, uint64_t> pdfAnnotations;
  uint64_t rasterized = 0;
  std::vector<SkippedAnnotation> skipped;
  bool hasText = false;
  std::vector<uint64_t> pagesWithText;
  uint64_t bookmarks = 0;
  bool protected_ = false;
  int32_t signatures = 0;
  bool annotationsFlattened = false;
  std::vector<std::string> warnings;
  std::vector<WarningMessage> warningMessages;
  uint64_t outputBytes = 0;
  std::string docuworksVersion;
  // Whole milliseconds; 64 bits hold far more than any run.
  uint64_t elapsedMs = 0;
};

// A warning with the full key "native.docuworks.warning." + `name` and no parameters.
WarningMessage new_warning_message(std::string_view name);
// The message with the parameter set (a text is cleaned first); a second value for a name replaces it.
WarningMessage warning_with_param(WarningMessage message, const std::string& name, std::string_view value);
WarningMessage warning_with_param(WarningMessage message, const std::string& name, uint64_t value);
WarningMessage warning_with_param(WarningMessage message, const std::string& name, uint32_t value);
WarningMessage warning_with_param(WarningMessage message, const std::string& name, int32_t value);
// "detail": the error's display text.
WarningMessage warning_with_detail(WarningMessage message, const XdwError& error);
WarningMessage warning_with_app_detail(WarningMessage message, const error::AppError& error);

// Control characters (U+0000..U+001F, U+007F..U+009F) dropped, at most 512 characters kept.
std::string clean_param_text(std::string_view text);

// Appends the text and the message together.
void push_warning(std::vector<std::string>& texts, std::vector<WarningMessage>& messages, std::string text,
                  WarningMessage message);
inline void push_warning(ConversionReport& report, std::string text, WarningMessage message) {
  push_warning(report.warnings, report.warningMessages, std::move(text), std::move(message));
}

nlohmann::json serialize_warning_message(const WarningMessage& message);
nlohmann::json serialize_skipped_annotation(const SkippedAnnotation& skipped);
// The report without "ok".
nlohmann::json serialize_conversion_report(const ConversionReport& report);

}  // namespace tavlendo::xdw::convert
