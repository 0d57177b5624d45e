#pragma once
// Helpers for tests of the PDF modules: the hand-written PDFs and temporary folders of the test support,
// and the engine of the build folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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

}  // namespace tavlendo::pdf::testing
