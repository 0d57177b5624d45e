#pragma once
// Scanned pages made on the spot (tests and benchmarks only): lines of Japanese text in a non-embedded
// CID font, which the PDF engine draws with the system's Japanese fonts, rendered at 300 dpi and
// wrapped as an image-only page. Header only.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pdf/engine/engine.hpp"
#include "testing/pdf_fixtures.hpp"
#include "util/text.hpp"

namespace tavlendo::ocr::testing {

// A non-embedded Japanese CID font (resource /F1) that takes UTF-16 codes.
inline std::string gothic_font_resources() {
  return "/Font << /F1 << /Type /Font /Subtype /Type0 /BaseFont /MS-Gothic /Encoding /UniJIS-UCS2-H "
         "/DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /MS-Gothic "
         "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 6 >> /DW 1000 "
         "/FontDescriptor << /Type /FontDescriptor /FontName /MS-Gothic /Flags 4 /FontBBox [0 -141 1000 859] "
         "/ItalicAngle 0 /Ascent 859 /Descent -141 /CapHeight 700 /StemV 80 >> >>] >> >>";
}

inline std::string hex_utf16(const std::string& utf8) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (char16_t u : util::utf8_to_utf16(utf8)) {
    for (int shift = 12; shift >= 0; shift -= 4) out += digits[(u >> shift) & 15];
  }
  return out;
}

// An A4 page with the lines of text, `size` points high, from the top.
inline std::string text_page_pdf(const std::vector<std::string>& lines, int size = 12) {
  std::string content = "BT /F1 " + std::to_string(size) + " Tf\n";
  int y = 770;
  for (const auto& line : lines) {
    content += "1 0 0 1 60 " + std::to_string(y) + " Tm <" + hex_utf16(line) + "> Tj\n";
    y -= size * 2;
  }
  content += "ET";
  return tavlendo::testing::one_page_pdf(content, "/MediaBox [0 0 595 842]", gothic_font_resources());
}

// An image-only document: one page per grey image, each filling an unrotated page of the given
// size in points. `rotate` is written as the pages' /Rotate.
struct ScanPage {
  pdf::Bitmap image;  // BGRA
  float width = 595;
  float height = 842;
  int rotate = 0;
};

inline std::string deflate(const std::string& data) {
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size(), 6);
  out.resize(size);
  return out;
}

inline std::string image_pdf(const std::vector<ScanPage>& pages) {
  std::vector<tavlendo::testing::PageSpec> specs;
  std::vector<std::string> images;
  const size_t first_image = 3 + 2 * pages.size();
  for (size_t i = 0; i < pages.size(); ++i) {
    const auto& p = pages[i];
    std::string grey(size_t{p.image.width} * p.image.height, '\0');
    for (uint32_t y = 0; y < p.image.height; ++y) {
      for (uint32_t x = 0; x < p.image.width; ++x) {
        const uint8_t* px = &p.image.bgra[size_t{y} * p.image.stride + size_t{x} * 4];
        grey[size_t{y} * p.image.width + x] = static_cast<char>((px[0] + px[1] + px[2]) / 3);
      }
    }
    images.push_back(tavlendo::testing::stream_object(
        "/Type /XObject /Subtype /Image /Width " + std::to_string(p.image.width) + " /Height " +
            std::to_string(p.image.height) + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode",
        deflate(grey)));
    std::string w = std::to_string(p.width), h = std::to_string(p.height);
    specs.emplace_back("q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q",
                       "/MediaBox [0 0 " + w + " " + h + "] /Rotate " + std::to_string(p.rotate),
                       "/XObject << /Im0 " + std::to_string(first_image + i) + " 0 R >>");
  }
  return tavlendo::testing::pages_pdf(specs, images);
}

// The text page scanned at 300 dpi as an A4 image-only page; with `rotate` 90 the image is stored
// turned a quarter to the left on a landscape page that /Rotate 90 shows upright again.
inline ScanPage scan_of(pdf::PdfEngine& engine, const std::vector<std::string>& lines, int rotate = 0, int size = 12) {
  auto doc = engine.open_bytes(tavlendo::testing::bytes_of(text_page_pdf(lines, size)), std::nullopt);
  auto page = doc.page(0);
  if (rotate == 90) return {page.render(3508, 2479, 3), 842, 595, 90};
  return {page.render(2479, 3508), 595, 842, 0};
}

}  // namespace tavlendo::ocr::testing
