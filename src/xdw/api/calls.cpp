/*
 * Calls the DocuWorks entry points held in the binding and turns their integer answers into a
 * Result or an optional. A call looks up its entry point, converts paths to UTF-16, fills records
 * that begin with their own size, and, apart from closing and the attribute reads, hands the
 * answer to check_hresult, which words a failure from the result-code table. The text and
 * attribute reads ask the same entry point twice, first without a buffer to learn the size and
 * then with one. None of the functions locks docuworks_lock itself, so the caller must hold it
 * around the whole sequence from open_document to close_document.
 */
#include "xdw/api/calls.hpp"

#include <algorithm>
#include <array>

#include "util/text.hpp"

namespace tavlendo::xdw::api {

namespace {

// result_code scans these rows in order and copies out the match; the views point at literals, so
// a copied row stays valid. The row count is part of the type: a new row needs a higher count to
// compile, while a count that is too high would leave empty rows with code 0.
constexpr std::array<ResultCode, 23> kResultCodes = {{
    {0x80001156u, "XDW_E_APPLICATION_FAILED", "アプリケーションの処理に失敗しました"},
    {0x8000FFFFu, "XDW_E_UNEXPECTED", "予期しないエラーです"},
    {0x80040001u, "XDW_E_NOT_INSTALLED", "DocuWorksが正しくインストールされていません"},
    {0x80040002u, "XDW_E_INFO_NOT_FOUND", "指定された情報がありません"},
    {0x80040003u, "XDW_E_INVALID_ACCESS", "この操作をする権限がありません"},
    {0x80040004u, "XDW_E_INVALID_OPERATION", "この文書では実行できない操作です"},
    {0x80040005u, "XDW_E_CANCELED", "キャンセルされました"},
    {0x80040006u, "XDW_E_ANNOTATION_NOT_ACCEPTED", "この注釈は受け付けられません"},
    {0x80070002u, "XDW_E_FILE_NOT_FOUND", "ファイルが見つかりません"},
    {0x80070005u, "XDW_E_ACCESSDENIED", "アクセスが拒否されました"},
    {0x8007000Bu, "XDW_E_BAD_FORMAT", "DocuWorks文書として読めません（形式が不正です）"},
    {0x8007000Eu, "XDW_E_OUTOFMEMORY", "メモリが不足しています"},
    {0x8007001Du, "XDW_E_WRITE_FAULT", "書き込みに失敗しました"},
    {0x80070020u, "XDW_E_SHARING_VIOLATION", "他のアプリケーションが使用中です"},
    {0x80070027u, "XDW_E_DISK_FULL", "ディスクの空きが不足しています"},
    {0x80070050u, "XDW_E_FILE_EXISTS", "ファイルが既に存在します"},
    {0x80070057u, "XDW_E_INVALIDARG", "引数が不正です"},
    {0x8007007Au, "XDW_E_INSUFFICIENT_BUFFER", "バッファが不足しています"},
    {0x8007007Bu, "XDW_E_INVALID_NAME", "ファイル名が不正です"},
    {0x800E0004u, "XDW_E_NEWFORMAT", "新しいバージョンのDocuWorksで作成された文書です"},
    {0x800E0005u, "XDW_E_BAD_NETPATH", "ネットワークパスが見つかりません"},
    {0x800E0010u, "XDW_E_SIGNATURE_MODULE", "署名モジュールのエラーです"},
    {0x800E0012u, "XDW_E_PROTECT_MODULE", "セキュリティ（保護）モジュールのエラーです"},
}};

// A zero-terminated copy of an attribute name, or nothing when the name holds a zero byte.
std::optional<std::string> attribute_name(std::string_view name) {
  // The library takes a zero-terminated name, so "%Font\0Size" would be read as "%Font" and answer
  // for a different attribute.
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  return std::string(name);
}

std::string_view name_of(Export e) { return export_name(e); }

}  // namespace

std::mutex& docuworks_lock() {
  // Created on the first call, which C++ makes thread-safe, and shared by all later callers. A
  // std::mutex is not recursive, so a thread that already holds it must not lock it again.
  static std::mutex lock;
  return lock;
}

ResultCode result_code(uint32_t code) {
  for (const auto& row : kResultCodes) {
    if (row.code == code) return row;
  }
  // The unknown code is kept in the row, so the error still carries the number the library gave.
  return {code, "XDW_E_UNKNOWN", "不明なエラーです"};
}

Result<int32_t> check_hresult(int32_t result, std::string_view function) {
  // The value is passed on and not reduced to a success flag, because the two-call reads use it as
  // the size.
  if (result >= 0) return result;
  // The cast keeps the bits, so -2147024894 becomes 0x80070002 and finds its row.
  const ResultCode row = result_code(static_cast<uint32_t>(result));
  return XdwError::api(function, row.code, row.name, row.message);
}

std::u16string to_library_path(std::string_view path) {
  std::u16string out = util::utf8_to_utf16(path);
  // This zero counts towards the string's length: a path of 5 units gives a string of 6.
  out.push_back(u'\0');
  return out;
}

std::string from_library_text(const char16_t* units, size_t count) { return util::utf16_to_utf8(units, count); }

Result<XdwDocument> open_document(const XdwApi& api, const std::string& path, bool update) {
  const Export e = Export::XDW_OpenDocumentHandleW;
  auto fn = require_entry<XDW_OpenDocumentHandleW_t>(api, e);
  if (!fn.ok()) return std::move(fn.error());
  const std::u16string wide = to_library_path(path);
  XdwDocumentHandle handle = nullptr;
  // The fields are filled by position, so their order must match the record's declaration.
  XdwOpenModeRecord mode{sizeof(XdwOpenModeRecord), update ? 1 : 0, 1};
  auto checked = check_hresult(fn.value()(wide.c_str(), &handle, &mode), name_of(e));
  // A failed open returns here and drops the handle, so the caller has nothing to close.
  if (!checked.ok()) return std::move(checked.error());
  // The document keeps the address of the binding, so the binding must outlive it.
  return XdwDocument{&api, handle};
}

// The handle stays in the caller's struct after the call; the document must not be used or closed
// again.
void close_document(const XdwDocument& document) {
  if (auto* fn = document.api->entry<XDW_CloseDocumentHandle_t>(Export::XDW_CloseDocumentHandle)) {
    fn(document.handle, nullptr);
  }
}

// Works from the path alone, so no document has to be opened first.
Result<XdwProtectionInfo> get_protection_info(const XdwApi& api, const std::string& path) {
  const Export e = Export::XDW_GetProtectionInformationW;
  auto fn = require_entry<XDW_GetProtectionInformationW_t>(api, e);
  if (!fn.ok()) return std::move(fn.error());
  const std::u16string wide = to_library_path(path);
  XdwProtectionRecord record{sizeof(XdwProtectionRecord), 0, 0};
  auto checked = check_hresult(fn.value()(wide.c_str(), &record, nullptr), name_of(e));
  if (!checked.ok()) return std::move(checked.error());
  return XdwProtectionInfo{record.protect_type, record.permission};
}

Result<int32_t> show_or_hide_annotations(const XdwDocument& document, bool show) {
  const Export e = Export::XDW_ShowOrHideAnnotations;
  auto fn = require_entry<XDW_ShowOrHideAnnotations_t>(*document.api, e);
  if (!fn.ok()) return std::move(fn.error());
  return check_hresult(fn.value()(document.handle, show ? 1 : 0, nullptr), name_of(e));
}

// The page number goes into the call and, for PDF, into the detail record as well. The option
// record points at one of the local detail records, which is sound because they live until the
// library call has returned.
Result<int32_t> convert_page_to_image(const XdwDocument& document, int32_t page, const std::string& output,
                                      int32_t dpi, bool color, XdwImageFormat format, int32_t compress) {
  const Export e = Export::XDW_ConvertPageToImageFileW;
  auto fn = require_entry<XDW_ConvertPageToImageFileW_t>(*document.api, e);
  if (!fn.ok()) return std::move(fn.error());
  XdwPdfDetailRecord pdf{sizeof(XdwPdfDetailRecord), compress, 0, page};
  XdwJpegDetailRecord jpeg{sizeof(XdwJpegDetailRecord), compress};
  // Starts out as a DIB without details; the branches below change that for PDF and JPEG. For a
  // DIB, `compress` therefore has no effect.
  XdwImageOptionRecord option{sizeof(XdwImageOptionRecord), dpi, color ? 1 : 0, XDW_IMAGE_DIB, nullptr};
  if (format == XdwImageFormat::Pdf) {
    option.image_type = XDW_IMAGE_PDF;
    option.detail = &pdf;
  } else if (format == XdwImageFormat::Jpeg) {
    option.image_type = XDW_IMAGE_JPEG;
    option.detail = &jpeg;
  }
  const std::u16string wide = to_library_path(output);
  return check_hresult(fn.value()(document.handle, page, wide.c_str(), &option), name_of(e));
}

Result<std::string> get_page_text(const XdwDocument& document, int32_t page) {
  const Export e = Export::XDW_GetPageTextToMemoryW;
  auto fn = require_entry<XDW_GetPageTextToMemoryW_t>(*document.api, e);
  if (!fn.ok()) return std::move(fn.error());
  // A null buffer of size 0 asks for the size; a negative answer ends the read here, so n below is
  // 0 or more.
  auto size = check_hresult(fn.value()(document.handle, page, nullptr, 0, nullptr), name_of(e));
  if (!size.ok()) return std::move(size.error());
  const int32_t n = size.value();
  if (n == 0) return std::string();
  // 2n + 2 units whatever n counts (bytes or characters); in 64 bits, since 4n + 4 bytes overflows 32.
  std::vector<char16_t> buffer(2 * static_cast<uint64_t>(n) + 2, u'\0');
  // The library is told n, not the buffer's real length. With n = 3 the buffer has 8 units, and
  // the spare ones stay zero to end the text.
  auto read = check_hresult(fn.value()(document.handle, page, buffer.data(), n, nullptr), name_of(e));
  if (!read.ok()) return std::move(read.error());
  // The whole buffer is passed because decoding stops at the first zero unit.
  return from_library_text(buffer.data(), buffer.size());
}

Result<std::string> get_document_name_in_binder(const XdwDocument& document, int32_t position) {
  const Export e = Export::XDW_GetDocumentNameInBinderW;
  auto fn = require_entry<XDW_GetDocumentNameInBinderW_t>(*document.api, e);
  if (!fn.ok()) return std::move(fn.error());
  int text_type = 0;
  auto size =
      check_hresult(fn.value()(document.handle, position, nullptr, 0, &text_type, 0, nullptr), name_of(e));
  if (!size.ok()) return std::move(size.error());
  const int32_t n = size.value();
  // Unlike get_page_text, a size of 0 does not end the read. It gives m = 1 and a buffer of 4 zero
  // units, while the call below still passes n = 0.
  const uint64_t m = static_cast<uint64_t>(std::max(n, 1));
  std::vector<char16_t> buffer(2 * m + 2, u'\0');
  // The library gets a pointer to this variable in both calls, so it is set back to make the
  // second start from the same value as the first.
  text_type = 0;
  auto read = check_hresult(fn.value()(document.handle, position, buffer.data(), n, &text_type, 0, nullptr),
                            name_of(e));
  if (!read.ok()) return std::move(read.error());
  return from_library_text(buffer.data(), buffer.size());
}

std::optional<std::vector<std::pair<int32_t, int32_t>>> get_attribute_points(const XdwApi& api,
                                                                             XdwAnnotationHandle annotation,
                                                                             std::string_view name) {
  auto* fn = api.entry<XDW_GetAnnotationAttribute_t>(Export::XDW_GetAnnotationAttribute);
  const auto text = attribute_name(name);
  // Both checks come before the first call, so a missing entry point or a refused name never
  // reaches the library.
  if (!fn || !text) return std::nullopt;
  const int n = fn(annotation, text->c_str(), nullptr, 0, nullptr);
  // A point takes 8 bytes: an answer of 16 makes two points, while 12 is refused because it would
  // leave half a point. Zero and negative answers also mean nothing to read.
  if (n <= 0 || n % 8 != 0) return std::nullopt;
  std::vector<XdwPointRecord> points(static_cast<size_t>(n) / 8, XdwPointRecord{0, 0});
  if (fn(annotation, text->c_str(), points.data(), n, nullptr) < 0) return std::nullopt;
  std::vector<std::pair<int32_t, int32_t>> out;
  out.reserve(points.size());
  for (const auto& p : points) out.emplace_back(p.x, p.y);
  return out;
}

std::optional<int32_t> get_attribute_int(const XdwApi& api, XdwAnnotationHandle annotation, std::string_view name) {
  auto* fn = api.entry<XDW_GetAnnotationAttribute_t>(Export::XDW_GetAnnotationAttribute);
  const auto text = attribute_name(name);
  if (!fn || !text) return std::nullopt;
  // The size must be exactly 4, since the second call writes straight into a 32-bit variable.
  if (fn(annotation, text->c_str(), nullptr, 0, nullptr) != 4) return std::nullopt;
  int32_t value = 0;
  if (fn(annotation, text->c_str(), &value, 4, nullptr) < 0) return std::nullopt;
  return value;
}

std::optional<std::string> get_attribute_string(const XdwApi& api, XdwAnnotationHandle annotation,
                                                std::string_view name) {
  auto* fn = api.entry<XDW_GetAnnotationAttributeW_t>(Export::XDW_GetAnnotationAttributeW);
  const auto text = attribute_name(name);
  if (!fn || !text) return std::nullopt;
  int text_type = 0;
  const int n = fn(annotation, text->c_str(), nullptr, 0, &text_type, 0, nullptr);
  if (n <= 0) return std::nullopt;
  // Two units more than n, so n = 3 gives 5 units. The library is told 3, which leaves zero units
  // at the end if it keeps to that size.
  std::vector<char16_t> buffer(static_cast<uint64_t>(n) + 2, u'\0');
  text_type = 0;
  if (fn(annotation, text->c_str(), buffer.data(), n, &text_type, 0, nullptr) < 0) return std::nullopt;
  std::string value = from_library_text(buffer.data(), buffer.size());
  // A text that is empty after decoding gives the same answer as a missing attribute, so callers
  // cannot tell the two apart.
  if (value.empty()) return std::nullopt;
  return value;
}

}  // namespace tavlendo::xdw::api
