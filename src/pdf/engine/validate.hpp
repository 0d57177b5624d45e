#pragma once
// Page-count validation: before a save replaces a user's file, the written file is opened by both PDF
// engines (PDFium and qpdf) and their page counts must agree. qpdf's two runs and PDFium's count go
// on at the same time; failures are reported as if they had run one after the other.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "qpdf/runner.hpp"

namespace tavlendo::pdf {

struct PdfTools;

struct PageCheck {
  uint32_t pages = 0;         // PDFium's count when it is loaded, else qpdf's
  bool qpdf_warnings = false; // qpdf's structure check ended with exit code 3
};

// The one operation the save pipeline needs; PdfTools is its implementation.
class PageCountValidator {
 public:
  virtual ~PageCountValidator() = default;
  virtual PageCheck check_page_count(const std::filesystem::path& path,
                                     const std::optional<std::string>& password) const = 0;
};

namespace validate {

// The two engines as the check sees them; an empty function stands for an engine that is not there.
struct CountSources {
  // PDFium's count of the file (holding the engine lock while it opens and counts).
  std::function<uint32_t(const std::filesystem::path&, const std::optional<std::string>&)> engine_count;
  // One qpdf run with an argument list; the check makes two runs at once, from two threads.
  std::function<qpdf::QpdfOutput(const std::vector<std::string>&)> run_qpdf;
};

PageCheck check_page_count(const CountSources& sources, const std::filesystem::path& path,
                           const std::optional<std::string>& password);

PageCheck check_page_count(const PdfTools& tools, const std::filesystem::path& path,
                           const std::optional<std::string>& password);

// Whether `password` opens the file at `path` for the page-count check, as its user or its owner
// password, asked through qpdf's password test (the password travels in qpdf's argument file). A
// file that is not encrypted fails as a qpdf run that failed. Without qpdf: true, and PDFium's count
// decides.
bool password_opens(const CountSources& sources, const std::filesystem::path& path, const std::string& password);
bool password_opens(const PdfTools& tools, const std::filesystem::path& path, const std::string& password);

// qpdf's --show-npages output: trimmed, an unsigned 32-bit decimal with an optional leading "+".
std::optional<uint32_t> parse_page_count(std::string_view text);

}  // namespace validate
}  // namespace tavlendo::pdf
