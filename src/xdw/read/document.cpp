/*
 * Builds the XdwInspection of an open document: general information first, then protection and
 * signatures, the parts of a binder, and each page with its text count and annotation tree. Errors
 * from the document, binder part, page or annotation reads end the whole read. Failures to get the
 * protection, signature count, part name or page text only leave that detail out or replace it.
 * The summary fields are filled last because they depend on what the earlier steps collected.
 */
#include "xdw/read/document.hpp"

#include "util/text.hpp"
#include "xdw/read/annotations.hpp"

namespace tavlendo::xdw::read {

namespace {

using api::Export;

// Lists the Unicode White_Space code points itself, so the result does not depend on the locale as
// isspace would. The range ends at 0x200A, which makes the zero-width space 0x200B count as a
// character.
bool is_white_space(uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

// Called right where a function is needed, so a library without the binder function fails only for
// a binder that has parts.
template <class Fn>
Result<Fn*> entry(const api::XdwApi& api, Export e) {
  return api::require_entry<Fn>(api, e);
}

std::string_view name(Export e) { return api::export_name(e); }

// The record carries its own size, which is set before the library sees it; all other fields start
// at zero.
XdwDocumentInfoRecord fresh_document_info() {
  XdwDocumentInfoRecord info{};
  info.size = sizeof(XdwDocumentInfoRecord);
  return info;
}

}  // namespace

// utf8_sequence answers the sequence length, negated when the bytes are invalid, so its magnitude
// is the step either way. It must not be 0, or the loop would stand still. Invalid sequences count
// as non-white.
uint64_t count_non_white_space(std::string_view text) {
  uint64_t count = 0;
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = 0xFFFD;
    const int n = util::utf8_sequence(text, i, &cp);
    i += static_cast<size_t>(n < 0 ? -n : n);
    if (n < 0 || !is_white_space(cp)) ++count;
  }
  return count;
}

Result<XdwInspection> read_document_info(const api::XdwApi& api, const api::XdwDocument& document,
                                         const std::string& path) {
  XdwInspection out;

  auto get_info = entry<XDW_GetDocumentInformation_t>(api, Export::XDW_GetDocumentInformation);
  if (!get_info.ok()) return std::move(get_info.error());
  XdwDocumentInfoRecord info = fresh_document_info();
  if (auto r = api::check_hresult(get_info.value()(document.handle, &info),
                                  name(Export::XDW_GetDocumentInformation));
      !r.ok()) {
    return std::move(r.error());
  }
  const bool binder = info.document_type == XDW_DOCUMENT_TYPE_BINDER;

  if (auto protection = api::get_protection_info(api, path); protection.ok()) {
    out.protectType = protection.value().protect_type;
  }

  // This entry is optional: when it is null the count is simply not set. The number of signatures
  // is the call's own return value, hence r.value().
  if (auto* signatures = api.entry<XDW_GetDocumentSignatureNumber_t>(Export::XDW_GetDocumentSignatureNumber)) {
    auto r = api::check_hresult(signatures(document.handle, nullptr), name(Export::XDW_GetDocumentSignatureNumber));
    if (r.ok()) out.signatures = r.value();
  }

  if (binder) {
    // Running start page of the next part, counted from 1. Parts of 3, 0 and 2 pages start at 1, 4
    // and 4.
    uint64_t first_page = 1;
    for (int32_t p = 1; p <= info.documents; ++p) {
      auto in_binder = entry<XDW_GetDocumentInformationInBinder_t>(api, Export::XDW_GetDocumentInformationInBinder);
      if (!in_binder.ok()) return std::move(in_binder.error());
      XdwDocumentInfoRecord part = fresh_document_info();
      if (auto r = api::check_hresult(in_binder.value()(document.handle, p, &part, nullptr),
                                      name(Export::XDW_GetDocumentInformationInBinder));
          !r.ok()) {
        return std::move(r.error());
      }
      auto doc_name = api::get_document_name_in_binder(document, p);
      // A negative count becomes 0; cast directly, it would turn into a huge unsigned number and
      // spoil every later first_page.
      const uint64_t pages = part.pages < 0 ? 0 : static_cast<uint64_t>(part.pages);
      out.documents.push_back(
          {doc_name.ok() ? doc_name.value() : "文書" + std::to_string(p), first_page, pages});
      first_page += pages;
    }
  }

  for (int32_t j = 1; j <= info.pages; ++j) {
    auto get_page = entry<XDW_GetPageInformation_t>(api, Export::XDW_GetPageInformation);
    if (!get_page.ok()) return std::move(get_page.error());
    XdwPageInfoRecord page{};
    page.size = sizeof(XdwPageInfoRecord);
    if (auto r = api::check_hresult(get_page.value()(document.handle, j, &page),
                                    name(Export::XDW_GetPageInformation));
        !r.ok()) {
      return std::move(r.error());
    }
    XdwPageInfo info_out;
    if (auto text = api::get_page_text(document, j); text.ok()) info_out.textChars = count_non_white_space(text.value());
    // Starts the tree at page level: no parent, no offset, depth 0. The height is passed in raw
    // 1/100 mm, as read_annotations expects.
    if (auto failed = read_annotations(api, document, j, nullptr, page.annotations, 0, 0, page.height,
                                       info_out.annotations, 0)) {
      return std::move(*failed);
    }
    info_out.number = static_cast<uint64_t>(j);
    info_out.pageType = page.page_type == 1 ? "image" : page.page_type == 2 ? "application" : "unknown";
    info_out.isImagePage = page.page_type == 1;
    info_out.widthMm = static_cast<float>(page.width) / 100.0f;
    info_out.heightMm = static_cast<float>(page.height) / 100.0f;
    // Points are derived from the raw size, not from the millimetres above: 21000 gives 210 mm and
    // about 595.28 points.
    info_out.widthPt = static_cast<float>(page.width) * kPointsPer100thMm;
    info_out.heightPt = static_cast<float>(page.height) * kPointsPer100thMm;
    info_out.rotation = page.rotation;
    info_out.hasText = info_out.textChars != 0;
    out.hasText = out.hasText || info_out.hasText;
    out.pages.push_back(std::move(info_out));
  }

  out.kind = binder ? XdwKind::xbd : XdwKind::xdw;
  // Counts the pages actually read, so a negative info.pages gives 0.
  out.pageCount = out.pages.size();
  out.protected_ = out.protectType != 0;
  out.annotationsShown = info.annotations_shown != 0;
  out.docuworksVersion = api.version;
  return out;
}

}  // namespace tavlendo::xdw::read
