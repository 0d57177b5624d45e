#pragma once
// The PDF that a DocuWorks conversion produces, built in memory: the writer state with its Japanese font,
// the binder outline, and the finished file (page tree, catalogue, outline, information dictionary,
// classic cross-reference table). Object 1 is the page tree, object 2 the font; every later object takes
// the next free number when it is added. Also the number, colour and text forms that every stream of the
// conversion uses.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/write/writer.hpp"
#include "xdw/xdw_error.hpp"

namespace tavlendo::xdw::pdfgen {

namespace model = pdf::writer;

struct OutlineEntry {
  std::string title;
  model::Ref page;
};

struct XdwPdfWriter {
  model::Document document{"1.7", "\xBB\xAD\xC0\xDE"};
  std::vector<model::Ref> pages;
  std::vector<OutlineEntry> outline;
  std::string author;
  // The conversion time as a PDF date ("D:20250105123000+09'00'").
  std::string created;
  // 8 lower-case hexadecimal digits, the same for every annotation of one output.
  std::string run_id;
  model::Ref pages_id;
  model::Ref font_id;
};

// A writer with the page tree root reserved as object 1 and the font added as object 2.
XdwPdfWriter new_pdf_writer(const std::string& author);
// Appends an outline entry that jumps to `page`.
void add_outline_item(XdwPdfWriter& writer, const std::string& title, model::Ref page);
// Builds page tree, catalogue, outline and information dictionary and answers the whole file, or Pdf
// "PDFの書き出しに失敗しました: {error}". Consumes the writer.
Result<std::string> finish_document(XdwPdfWriter writer, const std::optional<std::string>& title);

// "D:" + local date and time "%Y%m%d%H%M%S" + the zone offset as "+HH'MM'" (or "-"), e.g. +09'00'.
std::string format_pdf_date(const std::tm& local, long offset_seconds);

// Three decimals of the float's exact value, ties to even, trailing zeros and point removed; "-0" and any
// value that is not finite as "0".
std::string format_number(float value);
// "r g b", each through format_number.
std::string format_rgb(float red, float green, float blue);
// FE FF and the text in UTF-16BE, as a hexadecimal string.
model::String pdf_text_string(std::string_view text);

// The Type0 font dictionary of the writer (family "sans regular" of the shared font table), nested
// CIDFont and descriptor as direct dictionaries.
model::Dict japanese_font_dict();

}  // namespace tavlendo::xdw::pdfgen
