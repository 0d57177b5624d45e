#pragma once
// The calls the bridge makes into the DocuWorks API. Each takes its entry point from the binding (an absent
// one fails with NotInstalled "xdwapi.dllに{export}がありません" before anything is called), passes exactly
// the records and arguments the library expects, and turns a negative result into the Api error of the
// result-code table. The attribute reads never fail: they answer nothing instead.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xdw/api/xdwapi.hpp"
#include "xdw/xdw_error.hpp"

namespace tavlendo::xdw::api {

// An open document: the binding and the handle XDW_OpenDocumentHandleW wrote. Does not close itself: the
// verb that opened it calls close_document when it has finished.
struct XdwDocument {
  const XdwApi* api = nullptr;
  XdwDocumentHandle handle = nullptr;
};

enum class XdwImageFormat { Pdf, Jpeg, Dib };

struct XdwProtectionInfo {
  int32_t protect_type = 0;
  int32_t permission = 0;
};

// The process-wide lock that every verb holds while it uses DocuWorks.
std::mutex& docuworks_lock();

// One row of the result-code table.
struct ResultCode {
  uint32_t code;
  std::string_view name;
  std::string_view message;
};

// The table's row for `code`; codes outside it answer {code, "XDW_E_UNKNOWN", "不明なエラーです"}.
ResultCode result_code(uint32_t code);

// A result of 0 or more answers that value; a negative one the Api error naming `function` (a text of
// static storage duration) with the code's name and message.
Result<int32_t> check_hresult(int32_t result, std::string_view function);

// The entry point `e` as its typed function, or the NotInstalled error naming it.
template <class Fn>
Result<Fn*> require_entry(const XdwApi& api, Export e) {
  if (auto* fn = api.entry<Fn>(e)) return fn;
  return XdwError::not_installed("xdwapi.dllに" + std::string(export_name(e)) + "がありません");
}

// UTF-8 path as the library takes it: UTF-16 with one terminating zero unit (invalid sequences become
// U+FFFD).
std::u16string to_library_path(std::string_view path);
// UTF-16 units up to the first zero unit (all of them when there is none) as UTF-8; each unpaired
// surrogate becomes U+FFFD.
std::string from_library_text(const char16_t* units, size_t count);

// Opens `path`; option 1 (update) when `update`, else 0 (read-only); authentication mode 1.
Result<XdwDocument> open_document(const XdwApi& api, const std::string& path, bool update);
// Closes the handle (reserved argument null); an absent entry point and the result are ignored.
void close_document(const XdwDocument& document);
// The protection of the file at `path`.
Result<XdwProtectionInfo> get_protection_info(const XdwApi& api, const std::string& path);
// Shows (true) or hides the document's annotations.
Result<int32_t> show_or_hide_annotations(const XdwDocument& document, bool show);
// Has the library write page `page` (from 1) as an image file at `output`.
Result<int32_t> convert_page_to_image(const XdwDocument& document, int32_t page, const std::string& output,
                                      int32_t dpi, bool color, XdwImageFormat format, int32_t compress);
// The text of page `page` (two calls; a size answer of 0 is the empty text without a second call).
Result<std::string> get_page_text(const XdwDocument& document, int32_t page);
// The name of the document at binder position `position` (from 1).
Result<std::string> get_document_name_in_binder(const XdwDocument& document, int32_t position);

// Attribute reads of one annotation. Nothing when the entry point is absent, the name holds a zero byte,
// the size answer is unusable or a call fails.
std::optional<std::vector<std::pair<int32_t, int32_t>>> get_attribute_points(const XdwApi& api,
                                                                             XdwAnnotationHandle annotation,
                                                                             std::string_view name);
std::optional<int32_t> get_attribute_int(const XdwApi& api, XdwAnnotationHandle annotation, std::string_view name);
std::optional<std::string> get_attribute_string(const XdwApi& api, XdwAnnotationHandle annotation,
                                                std::string_view name);

}  // namespace tavlendo::xdw::api
