#pragma once
// The invisible text layer: recognised words drawn in text rendering mode 3 over the scanned page, each
// stretched to the width of its box, in a non-embedded Arial Type0 font whose ToUnicode map gives every
// code back as itself, so that text extraction answers exactly the text written. Pages that already
// carry text are refused.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "error/error.hpp"
#include "ocr/types.hpp"
#include "pdf/engine/engine.hpp"
#include "pdf/write/qpdf_doc.hpp"

namespace tavlendo::ocr {

// Checks a length-prefixed body (4 bytes little-endian N, N bytes of JSON: an array of PageText, then
// the PDF) against the limits, then writes the layer. Every failed check answers
// invalid_text_layer_error and nothing else; the writer's errors pass through.
std::vector<uint8_t> append_text_layer_request(pdf::LockedEngine& engine, std::span<const uint8_t> body);

// Adds the words of each entry to page pageIndex + 1 (entries for missing pages are skipped) and
// answers the whole document written anew. The document must not be encrypted and none of the listed
// pages may carry text (checked with the PDF engine under its lock). Errors: unreadable PDF (Pdf),
// encryptedTextLayer, a poisoned lock, the engine's open and page failures (Pdf), existingText, a page
// that cannot be changed (Pdf), text_layer_write_error.
std::vector<uint8_t> append_text_layer(pdf::LockedEngine& engine, std::span<const uint8_t> pdf,
                                       const std::vector<PageText>& pages);

// General "Invalid OCR text layer" (the reason of a failed check is never passed on).
error::AppError invalid_text_layer_error();
// Pdf "PDFの書き出しに失敗しました: " + the writer's text.
error::AppError text_layer_write_error(std::string_view what);
// Localized "native.pdf.encryptedTextLayer" around Pdf.
error::AppError encrypted_text_layer_error();
// Localized "native.ocr.existingText" around Pdf.
error::AppError existing_text_error();

// True when the object model reads the bytes as an encrypted document (false when it cannot read them).
bool is_encrypted_document(std::span<const uint8_t> pdf);

// The parts of the layer, exposed for tests.
// The ToUnicode CMap that maps every code from 0000 to FFFF to itself.
std::string identity_to_unicode_cmap();
// "TVOCR", or "TVOCR" + the smallest number from 1 that the font resources do not hold yet.
std::string layer_font_name(QPDFObjectHandle fonts);
// One word's line of the layer's content ("/<name> <size> Tf <tz> Tz a b c d X Y Tm <hex> Tj\n"), or
// none when the word has no width to stretch (empty text). `rotation` in degrees.
std::optional<std::string> word_line(const OcrWord& word, int32_t rotation, const pdf::PlacementBox& box,
                                     const std::string& name);

}  // namespace tavlendo::ocr
