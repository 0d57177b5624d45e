#pragma once
// Runs the qpdf program as a child process. Every argument travels in an argument file (mode 0600,
// created exclusively in the private temporary folder, removed on every path), so passwords never
// appear on a command line or in the log. The child is polled every 20 ms and killed after the time
// limit; exit code 0 is success, 3 success with warnings, anything else a failure.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/env.hpp"

namespace tavlendo::qpdf {

struct QpdfOutput {
  std::string stdout_text;  // UTF-8, invalid sequences replaced by U+FFFD
  std::string stderr_text;
  bool warnings = false;    // exit code 3
};

struct RunOptions {
  std::chrono::milliseconds time_limit{300'000};
  std::chrono::milliseconds poll_interval{20};
  // Supplies TMPDIR for the private temporary folder.
  const platform::Env* env = nullptr;
};

// "com.tavlendo.desktop-qpdf-" + UUID v4 + ".args".
std::string argument_file_name();

// Runs qpdf with `arguments` (each valid UTF-8 without CR or LF). Errors: Localized Sidecar
// "native.pdf.invalidArgument" / "native.pdf.argumentNewline" before anything is written; Io when the
// argument file cannot be written; Sidecar "qpdfを起動できません (…): …" when the child cannot start;
// Sidecar "qpdfが失敗しました (code N): <stderr>" for another exit code; Localized Sidecar
// "native.pdf.qpdfTimeout" {minutes} when it runs past the time limit.
QpdfOutput run_qpdf(const std::filesystem::path& qpdf, const std::vector<std::string>& arguments,
                    const RunOptions& options = {});

// qpdf --check [--password=…] <file>.
QpdfOutput check_pdf(const std::filesystem::path& qpdf, const std::filesystem::path& file,
                     const std::optional<std::string>& password, const RunOptions& options = {});

}  // namespace tavlendo::qpdf
