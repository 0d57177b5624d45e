/*
 * Converts a document by running a bridge process and reading back the two files it leaves: the
 * PDF and a JSON report. docuworks_convert_future checks the path and its extension, takes a copy
 * of the process-wide child settings and runs docuworks_convert_blocking on the blocking pool.
 * That function spawns the child, waits under the time limit, and judges the outcome by the exit
 * code, with the report supplying counts or an error text. The token ties everything together: it
 * names both files and goes back to the front end in the ticket.
 */
#include "commands_tools/docuworks.hpp"

#include <sys/wait.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

#include "commands/wire.hpp"
#include "error/error.hpp"
#include "paths/paths.hpp"
#include "paths/validate.hpp"
#include "platform/child.hpp"
#include "util/ids.hpp"
#include "util/text.hpp"
#include "wire/runtime.hpp"

namespace tavlendo::commands_tools {

using error::AppError;
using nlohmann::ordered_json;

namespace {

// Guards g_child. The getter and the setter both hold it and pass whole copies, so a reader cannot
// see half-replaced settings.
std::mutex g_child_mutex;
DocuworksChild g_child;

// Turns a JSON value into a count without throwing: 12 gives 12, while -3, 2.5 and "7" give 0. The
// unsigned case comes first, so values above the int64_t range are kept.
uint64_t non_negative(const ordered_json& value) {
  if (value.is_number_unsigned()) return value.get<uint64_t>();
  if (value.is_number_integer() && value.get<int64_t>() >= 0) return static_cast<uint64_t>(value.get<int64_t>());
  return 0;
}

std::filesystem::path own_executable() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) throw AppError::io(ec.value(), "/proc/self/exe");
  return path;
}

// A missing file, a read error and an empty file all give an empty string, which the caller treats
// as no report.
std::string read_whole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return in.bad() ? std::string() : text.str();
}

}  // namespace

DocuworksChild docuworks_child() {
  std::lock_guard lock(g_child_mutex);
  return g_child;
}

void set_docuworks_child(DocuworksChild child) {
  std::lock_guard lock(g_child_mutex);
  g_child = std::move(child);
}

// Takes any JSON value: null, as passed when the child left no readable report, gives a report of
// defaults.
XdwReport read_xdw_report(const ordered_json& report) {
  XdwReport out;
  if (!report.is_object()) return out;
  if (auto it = report.find("pages"); it != report.end()) out.pages = non_negative(*it);
  if (auto it = report.find("pdfAnnotations"); it != report.end() && it->is_object()) {
    // The converted count is the sum over all kinds: {"a": 2, "b": 3} gives 5. Skipped annotations
    // are counted by the length of their array instead.
    for (const auto& [key, value] : it->items()) out.annotations_converted += non_negative(value);
  }
  if (auto it = report.find("skipped"); it != report.end() && it->is_array()) out.annotations_skipped = it->size();
  if (auto it = report.find("warnings"); it != report.end() && it->is_array()) {
    for (const auto& w : *it) {
      // Entries that are not strings are dropped here, whereas warningMessages entries are kept
      // whatever their type.
      if (w.is_string()) out.warnings.push_back(w.get<std::string>());
    }
  }
  if (auto it = report.find("warningMessages"); it != report.end() && it->is_array()) {
    for (const auto& w : *it) out.warning_messages.push_back(w);
  }
  if (auto it = report.find("hasText"); it != report.end() && it->is_boolean()) out.had_text = it->get<bool>();
  return out;
}

ordered_json serialize_xdw_report(const XdwReport& report) {
  ordered_json out;
  out["pages"] = report.pages;
  out["annotationsConverted"] = report.annotations_converted;
  out["annotationsSkipped"] = report.annotations_skipped;
  out["warnings"] = report.warnings;
  // Set before the loop so that a report without messages still answers [] and not null.
  out["warningMessages"] = ordered_json::array();
  for (const auto& w : report.warning_messages) out["warningMessages"].push_back(w);
  out["hadText"] = report.had_text;
  return out;
}

DocuworksConversion docuworks_convert_blocking(const std::filesystem::path& input, const std::filesystem::path& jobs_dir,
                                               const DocuworksChild& child) {
  // One new token names both files, so conversions running at the same time do not touch each
  // other's output.
  const std::string token = util::new_uuid_v4();
  const std::filesystem::path pdf_path = jobs_dir / (token + ".pdf");
  const std::filesystem::path report_path = jobs_dir / (token + ".report.json");

  const std::filesystem::path program = child.program ? *child.program : own_executable();
  pid_t pid = -1;
  try {
    // No shell: the paths reach the child as they are, spaces and all.
    pid = platform::spawn_child(program.string(),
                                {program.string(), "--xdw-bridge", "convert", input.string(), pdf_path.string(),
                                 report_path.string()},
                                platform::ChildStreams{});
  } catch (const std::system_error& e) {
    throw AppError::io(e.code().value(), program.string());
  }

  platform::ChildEnd end;
  try {
    end = platform::wait_child(pid, child.time_limit, child.poll_interval);
  } catch (const std::system_error& e) {
    throw AppError::io(e.code().value());
  }
  if (end.timed_out) {
    // Killed and reaped; whatever it wrote stays for the start-up clean-up of the jobs folder.
    throw AppError::localized(AppError::general("DocuWorks文書の変換が10分以内に終わりませんでした"),
                              "native.docuworks.timeout");
  }

  std::error_code ignored;
  // Read before the exit code is judged, because a failed child may explain itself in "message".
  // The file is then removed on success and failure alike, and an error in removing it is ignored.
  const std::string content = read_whole(report_path);
  std::filesystem::remove(report_path, ignored);
  // Parsing with exceptions off marks broken JSON, such as a report cut short, as discarded. The
  // next line turns that into null, so the code below handles it like a missing report.
  const ordered_json report = content.empty() ? ordered_json() : ordered_json::parse(content, nullptr, false);
  const ordered_json parsed = report.is_discarded() ? ordered_json() : report;

  // A child ended by a signal has no exit code: it counts as a failure of its own.
  const bool exited = WIFEXITED(end.status);
  // Exit codes run from 0 to 255, so -1 cannot be mistaken for success or for the codes tested
  // below.
  const int code = exited ? WEXITSTATUS(end.status) : -1;
  if (code != 0) {
    // No ticket will name this PDF once the conversion has failed, so a partial one is removed.
    std::filesystem::remove(pdf_path, ignored);
    if (code == 3)
      throw AppError::localized(
          AppError::general("このPCにはDocuWorksがインストールされていません。DocuWorksがあるPCで変換するか、"
                            "DocuWorks Viewer Lightで表示してください。"),
          "native.docuworks.notInstalled");
    if (code == 4)
      throw AppError::localized(AppError::general("保護された文書です。DocuWorksで保護を解除してから変換してください。"),
                                "native.docuworks.protected");
    // The child's own text is used only for codes without a fixed message above; without a string
    // there, the general error follows.
    if (parsed.is_object()) {
      if (auto it = parsed.find("message"); it != parsed.end() && it->is_string())
        throw AppError::general(it->get<std::string>());
    }
    throw AppError::general("原因不明のエラー");
  }
  return DocuworksConversion{token, read_xdw_report(parsed)};
}

void docuworks_convert_future(wire::Shell& shell, wire::Call call) {
  commands::spawn_command(shell, std::move(call), [](wire::Shell& shell, wire::Call& call) -> wire::Reply {
    auto state = commands::require_state(shell, call);
    commands::Args args(call);
    const std::string text = args.string("path");
    std::filesystem::path input = paths::validate_path(text);
    const auto extension = paths::path_extension(text);
    // A path with no extension is refused as well; "XDW" and "xbd" both pass.
    if (!extension || !(util::ascii_iequals(*extension, "xdw") || util::ascii_iequals(*extension, "xbd")))
      throw AppError::localized(AppError::general("DocuWorks文書（.xdw／.xbd）ではありません"),
                                "native.docuworks.invalidFile");
    // The child settings are copied when the task is created, so replacing them later does not
    // affect a conversion already under way.
    auto conversion = wire::run_blocking([task_state = commands::clone_state_for_task(*state),
                                          input = std::move(input), child = docuworks_child()] {
      return docuworks_convert_blocking(input, task_state.paths->jobs_dir, child);
    });
    ordered_json ticket;
    ticket["token"] = conversion.token;
    ticket["report"] = serialize_xdw_report(conversion.report);
    return commands::json_reply(ticket);
  });
}

}  // namespace tavlendo::commands_tools
