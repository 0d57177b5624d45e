#pragma once
// The application's PDF tools: the PDFium engine (loaded or not, behind the process-wide lock) and the
// location of the bundled qpdf. Shared by every command and window; it is also the page-count validator
// handed to the save pipeline.

#include <filesystem>
#include <memory>
#include <optional>

#include "pdf/engine/engine.hpp"
#include "pdf/engine/validate.hpp"
#include "qpdf/runner.hpp"

namespace tavlendo::pdf {

struct PdfTools : PageCountValidator {
  // The engine behind its lock; null when it could not be loaded at start-up.
  std::shared_ptr<LockedEngine> pdfium;
  // binaries/qpdf beside the executable; none when it was not found at start-up.
  std::optional<std::filesystem::path> qpdf;
  // How qpdf runs (the time limit; tests shorten it).
  qpdf::RunOptions qpdf_options;

  bool pdfium_loaded() const { return pdfium != nullptr; }

  PageCheck check_page_count(const std::filesystem::path& path,
                             const std::optional<std::string>& password) const override {
    return validate::check_page_count(*this, path, password);
  }

  // Loads the engine from resources/libpdfium.so and finds qpdf beside the running executable, logging
  // what is missing at ERROR ("Failed to load PDFium: …", "Bundled qpdf was not found").
  static std::shared_ptr<PdfTools> load_bundled();
};

}  // namespace tavlendo::pdf
