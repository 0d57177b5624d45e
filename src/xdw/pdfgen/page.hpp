#pragma once
// Page content of a conversion: a page PDF rendered by DocuWorks copied in as the next page, a JPEG
// picture placed over a whole page, the annotation-layer bitmap decoded into RGB pixels, and the check
// that a finished file reads back.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "xdw/pdfgen/writer.hpp"

namespace tavlendo::xdw::pdfgen {

struct ImportedPage {
  model::Ref page;
  // x0, y0, x1, y1 as read, before the rounding of the written box.
  std::array<float, 4> media_box{};
};

struct ObjGenHash {
  size_t operator()(const QPDFObjGen& og) const {
    return std::hash<uint64_t>()((static_cast<uint64_t>(og.getObj()) << 16) ^ static_cast<uint64_t>(og.getGen()));
  }
};
// Source object (number, generation) to the output object it was copied to; one per import.
using IdMap = std::unordered_map<QPDFObjGen, model::Ref, ObjGenHash>;

// Copies the first page of the page PDF at `path` with everything it references (without /Parent,
// /Annots and /StructParents; /Resources, /MediaBox, /CropBox and /Rotate inherited when absent) and
// appends it to the writer's pages. Pdf errors: "ページPDFを読めません: {error}", "ページPDFにページがありません",
// "ページPDFにMediaBoxがありません". On an error the page list is unchanged.
Result<ImportedPage> import_pdf_page(XdwPdfWriter& writer, const std::string& path);
// import_pdf_page of bytes already read.
Result<ImportedPage> import_pdf_page_bytes(XdwPdfWriter& writer, std::string_view bytes);

// The copy of `value` in `target`: containers element by element, a reference as the reference to its
// copy (made once per id map; the mapping is recorded before the copy, so cycles end), streams with their
// raw bytes and filters, everything else unchanged.
model::Object deep_copy_object(QPDF& source, model::Document& target, QPDFObjectHandle value, IdMap& ids);
// A dictionary with every value deep-copied, keys in the order the object model hands them.
model::Dict copy_objects(QPDF& source, model::Document& target, QPDFObjectHandle dict, IdMap& ids);

struct JpegSize {
  uint32_t width = 0, height = 0, components = 0;
};
// The frame header's size and component count, found by walking the marker segments; none without one.
std::optional<JpegSize> read_jpeg_size(std::string_view jpeg);

// Appends a page of `width` × `height` points that shows the JPEG over the whole page. Pdf
// "JPEGの寸法を読めません" when the frame header cannot be found.
Result<model::Ref> add_jpeg_page(XdwPdfWriter& writer, std::string jpeg, float width, float height);

struct BmpImage {
  uint32_t width = 0, height = 0;
  // RGB, rows from the top, no padding.
  std::string pixels;
};
// Uncompressed (or bit-field) BMP of 1, 4, 8, 24 or 32 bits per pixel; none for anything else.
std::optional<BmpImage> decode_bmp(std::string_view data);

// Parses `bytes` without recovery and resolves every object of the cross-reference table and the page
// tree. None when it reads; else the reader's error text.
std::optional<std::string> read_back_error(std::string_view bytes);

// A PDF box value rounded to three decimals in single precision, halves away from zero.
float round_box_value(float value);

}  // namespace tavlendo::xdw::pdfgen
