#pragma once
// Helpers for tests of the PDF modules: the hand-written PDFs and temporary folders of the test support,
// and the engine of the build folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "pdf/engine/engine.hpp"
#include "pdf/engine/pdfium_backend.hpp"
#include "qpdf/runner.hpp"
#include "testing/pdf_fixtures.hpp"
#include "testing/testing.hpp"

namespace tavlendo::pdf::testing {

using tavlendo::testing::build_pdf;
using tavlendo::testing::bytes_of;
using tavlendo::testing::labelled_pages_pdf;
using tavlendo::testing::LabelledPage;
using tavlendo::testing::one_page_pdf;
using tavlendo::testing::pages_pdf;
using tavlendo::testing::PageSpec;
using tavlendo::testing::stream_object;
using tavlendo::testing::TempDir;

inline std::filesystem::path library_path() {
  return std::filesystem::path(TAVLENDO_BINARY_DIR) / "resources" / "libpdfium.so";
}

// The qpdf placed beside the build's executable.
inline std::filesystem::path qpdf_path() { return std::filesystem::path(TAVLENDO_BINARY_DIR) / "binaries" / "qpdf"; }

// The text of every page, as ASCII (the labels of labelled_pages_pdf; other characters become '?').
inline std::vector<std::string> page_texts(const Document& doc) {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < doc.page_count(); ++i) {
    std::string text;
    for (char16_t c : doc.page(i).text()) text += c < 0x80 ? static_cast<char>(c) : '?';
    out.push_back(text);
  }
  return out;
}

// A fresh engine over the given font folders (default: the system's).
inline std::unique_ptr<PdfEngine> make_engine(std::vector<std::string> font_roots = {"/usr/share/fonts"}) {
  auto loaded = pdfium_backend::load_pdfium(library_path(), std::move(font_roots));
  if (auto* err = std::get_if<std::string>(&loaded)) {
    ADD_FAILURE() << *err;
    return nullptr;
  }
  return std::move(std::get<std::unique_ptr<PdfEngine>>(loaded));
}

// Bytes parsed by the object model (warnings suppressed), with the annotations of a page at hand.
struct ParsedPdf {
  std::string bytes;
  QPDF q;
  explicit ParsedPdf(std::string b) : bytes(std::move(b)) {
    q.setSuppressWarnings(true);
    q.processMemoryFile("parsed.pdf", bytes.data(), bytes.size());
  }
  QPDFObjectHandle annotation(size_t index, size_t page_index = 0) {
    QPDFObjectHandle page = q.getAllPages().at(page_index);
    return page.getKey("/Annots").getArrayItem(static_cast<int>(index));
  }
  // The data of the annotation's normal appearance stream, as stored.
  std::string appearance_content(size_t index) {
    auto data = annotation(index).getKey("/AP").getKey("/N").getRawStreamData();
    return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
  }
};

// The PDF encrypted with AES-256 under the passwords (an empty user password opens it without one).
inline std::string encrypted_pdf(const std::string& pdf, const std::string& user, const std::string& owner) {
  QPDF doc;
  doc.processMemoryFile("fixture.pdf", pdf.data(), pdf.size());
  QPDFWriter writer(doc);
  writer.setOutputMemory();
  writer.setR6EncryptionParameters(user.c_str(), owner.c_str(), true, true, true, true, true, true, qpdf_r3p_full,
                                   true);
  writer.write();
  auto buffer = writer.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

// encrypted_pdf as bytes.
inline std::vector<uint8_t> encrypted_pdf_bytes(const std::string& pdf, const std::string& user,
                                                const std::string& owner) {
  return bytes_of(encrypted_pdf(pdf, user, owner));
}

// A page rendered at 72 dpi (one pixel per point, as displayed), as RGB.
struct Raster {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgb;
  // Pixels in the rectangle (pixels from the top left) whose darkest channel is below 100.
  size_t dark(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) const { return count(x0, y0, x1, y1, 0, 99); }
  // Pixels that are coloured but light: darkest channel from 100 to 235.
  size_t light(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) const { return count(x0, y0, x1, y1, 100, 235); }
  size_t count(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, int lo, int hi) const {
    size_t n = 0;
    for (uint32_t y = y0; y < std::min(y1, height); ++y) {
      for (uint32_t x = x0; x < std::min(x1, width); ++x) {
        const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
        int m = std::min({p[0], p[1], p[2]});
        if (m >= lo && m <= hi) ++n;
      }
    }
    return n;
  }
};

inline Raster render_with_engine(PdfEngine& engine, const std::vector<uint8_t>& pdf, uint32_t page_index = 0) {
  auto doc = engine.open_bytes(pdf, std::nullopt);
  auto page = doc.page(page_index);
  auto [w, h] = page.size();
  Raster r{static_cast<uint32_t>(w + 0.5f), static_cast<uint32_t>(h + 0.5f), {}};
  Bitmap b = page.render(r.width, r.height);
  r.rgb.resize(size_t(r.width) * r.height * 3);
  for (uint32_t y = 0; y < r.height; ++y) {
    for (uint32_t x = 0; x < r.width; ++x) {
      const uint8_t* p = &b.bgra[size_t(y) * b.stride + x * 4];
      uint8_t* q = &r.rgb[(size_t(y) * r.width + x) * 3];
      q[0] = p[2], q[1] = p[1], q[2] = p[0];
    }
  }
  return r;
}

inline std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The page rendered by poppler's pdftoppm at 72 dpi (PPM).
inline Raster render_with_pdftoppm(const std::vector<uint8_t>& pdf, uint32_t page_number = 1) {
  TempDir dir;
  auto in = dir.write("in.pdf", std::string(pdf.begin(), pdf.end()));
  std::string cmd = "pdftoppm -r 72 -singlefile -f " + std::to_string(page_number) + " -l " +
                    std::to_string(page_number) + " '" + in.string() + "' '" + (dir / "out").string() + "' 2>/dev/null";
  Raster r;
  if (std::system(cmd.c_str()) != 0) return r;
  std::string ppm = read_all(dir / "out.ppm");
  // P6\n<w> <h>\n255\n<data>
  size_t at = 0;
  auto token = [&] {
    while (at < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[at]))) ++at;
    size_t start = at;
    while (at < ppm.size() && !std::isspace(static_cast<unsigned char>(ppm[at]))) ++at;
    return ppm.substr(start, at - start);
  };
  if (token() != "P6") return r;
  r.width = static_cast<uint32_t>(std::stoul(token()));
  r.height = static_cast<uint32_t>(std::stoul(token()));
  token();
  ++at;
  r.rgb.assign(ppm.begin() + static_cast<long>(at), ppm.end());
  if (r.rgb.size() < size_t(r.width) * r.height * 3) r = Raster{};
  return r;
}

// Writes the raster as a PPM file `name` into the folder named by TAVLENDO_RENDER_DIR, when it is set.
inline void write_ppm(const Raster& r, const std::string& name) {
  const char* dir = std::getenv("TAVLENDO_RENDER_DIR");
  if (!dir || r.width == 0) return;
  std::ofstream out(std::string(dir) + "/" + name, std::ios::binary);
  out << "P6\n" << r.width << " " << r.height << "\n255\n";
  out.write(reinterpret_cast<const char*>(r.rgb.data()), static_cast<std::streamsize>(r.rgb.size()));
}

// The text poppler's pdftotext extracts (UTF-8).
inline std::string text_with_pdftotext(const std::vector<uint8_t>& pdf) {
  TempDir dir;
  auto in = dir.write("in.pdf", std::string(pdf.begin(), pdf.end()));
  std::string cmd = "pdftotext -enc UTF-8 '" + in.string() + "' '" + (dir / "out.txt").string() + "' 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return "";
  return read_all(dir / "out.txt");
}

}  // namespace tavlendo::pdf::testing
