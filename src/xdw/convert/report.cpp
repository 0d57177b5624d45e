/*
 * Builds keyed warnings and turns a finished conversion report into JSON. A warning starts from
 * its prefixed key, passes by value through the parameter functions, each of which returns it with
 * one more entry, and is then appended next to its plain text. Texts, error details included, go
 * through one cleaning step before they are stored. The serializers read the report without
 * changing it and write every member, so empty lists and maps still appear in the result.
 */
#include "xdw/convert/report.hpp"

#include "util/text.hpp"
#include "xdw/convert/serialize.hpp"

namespace tavlendo::xdw::convert {

using nlohmann::json;

namespace {

// A default json value is null; starting from an object makes an empty map come out as {} and not
// as null.
json count_object(const std::map<std::string, uint64_t>& counts) {
  json out = json::object();
  for (const auto& [k, v] : counts) out[k] = v;
  return out;
}

// The same holds for lists: no items give [], so a reader can iterate without a null check.
template <class T, class Fn>
json array_of(const std::vector<T>& items, Fn serialize) {
  json out = json::array();
  for (const auto& item : items) out.push_back(serialize(item));
  return out;
}

}  // namespace

WarningMessage new_warning_message(std::string_view name) {
  return WarningMessage{std::string(kWarningPrefix) + std::string(name), {}};
}

// The text is copied while being cleaned, so the view needs to stay valid only during the call.
WarningMessage warning_with_param(WarningMessage message, const std::string& name, std::string_view value) {
  message.messageParams[name] = clean_param_text(value);
  return message;
}

WarningMessage warning_with_param(WarningMessage message, const std::string& name, uint64_t value) {
  message.messageParams[name] = value;
  return message;
}

// The explicit uint64_t picks the overload above; unsigned values of both widths are thus stored
// as the same variant alternative.
WarningMessage warning_with_param(WarningMessage message, const std::string& name, uint32_t value) {
  return warning_with_param(std::move(message), name, uint64_t{value});
}

// Signed values keep their own alternative, so -1 is written as -1 and not as a large unsigned
// number.
WarningMessage warning_with_param(WarningMessage message, const std::string& name, int32_t value) {
  message.messageParams[name] = int64_t{value};
  return message;
}

WarningMessage warning_with_detail(WarningMessage message, const XdwError& error) {
  return warning_with_param(std::move(message), "detail", std::string_view(error.display()));
}

WarningMessage warning_with_app_detail(WarningMessage message, const error::AppError& error) {
  return warning_with_param(std::move(message), "detail", std::string_view(error.fmt()));
}

std::string clean_param_text(std::string_view text) {
  std::string out;
  size_t kept = 0;
  const std::u32string chars = util::code_points(text);
  for (char32_t c : chars) {
    // Control characters are skipped before the limit is tested, so they do not use up any of the
    // 512 places.
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) continue;
    // The limit counts code points, not bytes: 512 characters of three bytes each give 1,536
    // bytes, and no character is cut in the middle.
    if (kept == 512) break;
    util::append_utf8(out, static_cast<uint32_t>(c));
    ++kept;
  }
  return out;
}

// The entry at an index in one list belongs to the same index in the other, so warnings should be
// added only through here.
void push_warning(std::vector<std::string>& texts, std::vector<WarningMessage>& messages, std::string text,
                  WarningMessage message) {
  texts.push_back(std::move(text));
  messages.push_back(std::move(message));
}

json serialize_warning_message(const WarningMessage& message) {
  json params = json::object();
  for (const auto& [name, value] : message.messageParams) {
    // The stored alternative decides the JSON type: a text becomes a string, a number stays a
    // number.
    std::visit([&](const auto& v) { params[name] = v; }, value);
  }
  return json{{"messageKey", message.messageKey}, {"messageParams", std::move(params)}};
}

json serialize_skipped_annotation(const SkippedAnnotation& skipped) {
  json out = json::object();
  out["page"] = skipped.page;
  out["kind"] = std::string(serialize_annotation_kind(skipped.kind));
  out["xdwType"] = skipped.xdwType;
  out["reason"] = skipped.reason;
  return out;
}

json serialize_conversion_report(const ConversionReport& r) {
  json out = json::object();
  out["source"] = r.source;
  out["output"] = r.output;
  out["sourceSha256"] = r.sourceSha256;
  // An unset kind is written as null, which keeps it distinct from both file kinds.
  out["kind"] = r.kind ? json(*r.kind == read::XdwKind::xbd ? "xbd" : "xdw") : json(nullptr);
  out["pages"] = r.pages;
  out["pageDpi"] = r.pageDpi;
  out["pageImageFormat"] = r.pageImageFormat;
  out["annotationsTotal"] = r.annotationsTotal;
  out["converted"] = count_object(r.converted);
  out["pdfAnnotations"] = count_object(r.pdfAnnotations);
  out["rasterized"] = r.rasterized;
  out["skipped"] = array_of(r.skipped, serialize_skipped_annotation);
  out["hasText"] = r.hasText;
  out["pagesWithText"] = r.pagesWithText;
  out["bookmarks"] = r.bookmarks;
  out["protected"] = r.protected_;
  out["signatures"] = r.signatures;
  out["annotationsFlattened"] = r.annotationsFlattened;
  out["warnings"] = r.warnings;
  out["warningMessages"] = array_of(r.warningMessages, serialize_warning_message);
  out["outputBytes"] = r.outputBytes;
  out["docuworksVersion"] = r.docuworksVersion;
  out["elapsedMs"] = r.elapsedMs;
  return out;
}

}  // namespace tavlendo::xdw::convert
