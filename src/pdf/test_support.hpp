#pragma once
// Helpers for tests of the PDF modules: the hand-written PDFs and temporary folders of the test support,
// and the engine of the build folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "pdf/engine.hpp"
#include "pdf/pdfium_backend.hpp"
#include "testing/pdf_fixtures.hpp"
#include "testing/testing.hpp"

namespace tavlendo::pdf::testing {

using tavlendo::testing::build_pdf;
using tavlendo::testing::bytes_of;
using tavlendo::testing::one_page_pdf;
using tavlendo::testing::pages_pdf;
using tavlendo::testing::PageSpec;
using tavlendo::testing::stream_object;
using tavlendo::testing::TempDir;

inline std::filesystem::path library_path() {
  return std::filesystem::path(TAVLENDO_BINARY_DIR) / "resources" / "libpdfium.so";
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

// The PDF encrypted with AES-256 under the passwords (an empty user password opens it without one).
inline std::vector<uint8_t> encrypted_pdf(const std::string& pdf, const char* user, const char* owner) {
  QPDF doc;
  doc.processMemoryFile("fixture.pdf", pdf.data(), pdf.size());
  QPDFWriter writer(doc);
  writer.setOutputMemory();
  writer.setR6EncryptionParameters(user, owner, true, true, true, true, true, true, qpdf_r3p_full, true);
  writer.write();
  auto buffer = writer.getBufferSharedPointer();
  return std::vector<uint8_t>(buffer->getBuffer(), buffer->getBuffer() + buffer->getSize());
}

}  // namespace tavlendo::pdf::testing
