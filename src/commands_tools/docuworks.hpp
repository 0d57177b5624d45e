#pragma once
// docuworks_convert: a DocuWorks document or binder converted to PDF by this program's own executable
// running in bridge mode as a child process, under a time limit.
//   arguments: path (string, absolute, extension xdw or xbd in any case);
//   answer: {token, report: {pages, annotationsConverted, annotationsSkipped, warnings, warningMessages,
//   hadText}}; the PDF waits in the jobs folder as the job output <token>.pdf.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "wire/call.hpp"
#include "wire/shell.hpp"

namespace tavlendo::commands_tools {

// What the application keeps of the bridge's conversion report.
struct XdwReport {
  uint64_t pages = 0;
  uint64_t annotations_converted = 0;
  uint64_t annotations_skipped = 0;
  std::vector<std::string> warnings;
  std::vector<nlohmann::ordered_json> warning_messages;
  bool had_text = false;
};

// Reads the bridge's report; every field that is missing or of the wrong type gets its default.
XdwReport read_xdw_report(const nlohmann::ordered_json& report);
nlohmann::ordered_json serialize_xdw_report(const XdwReport& report);

// The child: by default the running executable, 600 s, polled every 100 ms. Tests replace them.
struct DocuworksChild {
  std::optional<std::filesystem::path> program;  // nothing: the running executable
  std::chrono::milliseconds time_limit{600'000};
  std::chrono::milliseconds poll_interval{100};
};
// The settings every conversion uses (process-wide, for tests).
DocuworksChild docuworks_child();
void set_docuworks_child(DocuworksChild child);

struct DocuworksConversion {
  std::string token;
  XdwReport report;
};

void docuworks_convert_future(wire::Shell& shell, wire::Call call);

// Runs the bridge on the checked `input` and leaves <token>.pdf in `jobs_dir`.
DocuworksConversion docuworks_convert_blocking(const std::filesystem::path& input,
                                               const std::filesystem::path& jobs_dir,
                                               const DocuworksChild& child = docuworks_child());

}  // namespace tavlendo::commands_tools
