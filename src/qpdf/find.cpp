/*
 * Looks for qpdf in the binaries folder beside the running program, with the error_code forms of
 * the filesystem calls so that an unreadable link or path gives nullopt instead of an exception.
 */
#include "qpdf/find.hpp"

#include <system_error>

namespace tavlendo::qpdf {

std::optional<std::filesystem::path> running_executable_dir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty() || !exe.has_parent_path()) return std::nullopt;
  return exe.parent_path();
}

std::optional<std::filesystem::path> find_qpdf_in(const std::filesystem::path& exe_dir) {
  auto candidate = exe_dir / "binaries" / "qpdf";
  std::error_code ec;
  auto status = std::filesystem::status(candidate, ec);
  // Existence alone decides: an empty or non-executable file is returned too.
  if (ec || !std::filesystem::exists(status)) return std::nullopt;
  return candidate;
}

std::optional<std::filesystem::path> find_qpdf_executable() {
  auto dir = running_executable_dir();
  if (!dir) return std::nullopt;
  return find_qpdf_in(*dir);
}

}  // namespace tavlendo::qpdf
