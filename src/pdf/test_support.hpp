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

// `pdf` encrypted by qpdf (AES-256) with a user and an owner password.
inline std::string encrypted_pdf(const std::string& pdf, const std::string& user, const std::string& owner) {
  TempDir dir;
  auto in = dir.write("plain.pdf", pdf);
  auto out = dir.path() / "encrypted.pdf";
  platform::FakeEnv env{{"TMPDIR", dir.str()}};
  qpdf::RunOptions options;
  options.env = &env;
  qpdf::run_qpdf(qpdf_path(), {"--encrypt", user, owner, "256", "--", in.string(), out.string()}, options);
  return tavlendo::testing::read_text(out);
}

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

}  // namespace tavlendo::pdf::testing
