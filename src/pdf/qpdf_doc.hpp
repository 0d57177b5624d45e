#pragma once
// The PDF object model (libqpdf) for the writers that change whole documents: loading with the
// encryption refusal, writing without recompression, the inherited page attributes, the page box and
// rotation, and the way new resources and content streams are attached to a page.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "error/error.hpp"

namespace tavlendo::pdf {

// A document loaded from bytes, with its pages in page-tree order. The bytes it was loaded from must
// outlive it (the reader reads them in place).
struct LoadedDocument {
  std::unique_ptr<QPDF> qpdf;
  std::vector<QPDFObjectHandle> pages;
};

// Loads the bytes with warnings suppressed. Unreadable bytes, or a page tree that cannot be walked:
// Pdf "PDFの解析に失敗しました: " + the reader's text. An encrypted document (one that needs a user
// password as well as one whose trailer holds an Encrypt dictionary) throws `encrypted`.
LoadedDocument load_document(std::span<const uint8_t> bytes, const error::AppError& encrypted);

// load_document for the rebuilds that pass encrypted documents by: none for one that needs a user
// password or holds an Encrypt dictionary; other failures throw as load_document does.
std::optional<LoadedDocument> load_unless_encrypted(std::span<const uint8_t> bytes);

// True when the reader refuses the bytes without a password: an encrypted document whose user password
// is not empty. Bytes it cannot read for another reason answer false (the readers that follow report
// them). Reads the bytes in place.
bool needs_password(std::span<const uint8_t> bytes);

// True when the trailer's Encrypt entry is, or refers to, a dictionary.
bool is_encrypted(QPDF& doc);

// The whole document written anew: streams neither compressed nor decoded, object streams kept as
// they are and never made. Failure: Pdf "PDFの書き出しに失敗しました: " + the writer's text.
std::vector<uint8_t> write_document(QPDF& doc);
// write_document into a string whose capacity starts at `reserve`.
std::string write_document_string(QPDF& doc, size_t reserve);
error::AppError write_failed(std::string_view what);

// Where new content is placed, in default user space: lower-left corner and size (never negative).
struct PlacementBox {
  float x0 = 0;
  float y0 = 0;
  float width = 595;
  float height = 842;
};

// A copy of the page's effective Resources (its own, else the nearest ancestor's), or none when the
// page is no dictionary or the Parent chain breaks, loops or ends without one.
std::optional<QPDFObjectHandle> page_resources(QPDFObjectHandle page);

// An array of four numbers (a reference followed), non-numbers skipped, as a box; else none.
std::optional<PlacementBox> read_box(QPDFObjectHandle box);

// The nearest valid CropBox of the page or its ancestors, else the nearest MediaBox, else 0 0 595 842.
PlacementBox page_box(QPDFObjectHandle page);

// The nearest integer Rotate of the page or its ancestors, as written; 0 when none.
int64_t page_rotate(QPDFObjectHandle page);

// A copy of the sub-dictionary `key` ("/Font", "/ExtGState") of a resources dictionary, one reference
// followed; an empty dictionary when absent or not a dictionary.
QPDFObjectHandle resource_subdictionary(QPDFObjectHandle resources, const std::string& key);

// The page's Contents as a list: an array's elements (also behind a reference), a single reference,
// or nothing.
std::vector<QPDFObjectHandle> content_list(QPDFObjectHandle page);

// Stores the resources and contents on the page as its own direct entries. A page that is no
// dictionary: Pdf with the object model's text.
void set_page_content(QPDFObjectHandle page, QPDFObjectHandle resources, const std::vector<QPDFObjectHandle>& contents);

// A new uncompressed stream holding `data`.
QPDFObjectHandle new_stream(QPDF& doc, const std::string& data);

// Numbers in content streams: the shortest text that reads back as the same 32-bit float, without
// exponent (12, 0.5, -0); and the float rounded to exactly `decimals` digits (3.50, -0.00).
std::string plain_number(float value);
std::string fixed_number(float value, int decimals);

// The font size the writers draw text with: limited to 2..200 points; a value that is not a number is 2.
float limited_font_size(float size);

}  // namespace tavlendo::pdf
