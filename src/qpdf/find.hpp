#pragma once
// Where the bundled programs are: beside the running executable.

#include <filesystem>
#include <optional>

namespace tavlendo::qpdf {

// The folder of the running executable (from /proc/self/exe); none when it cannot be read.
std::optional<std::filesystem::path> running_executable_dir();

// binaries/qpdf in `exe_dir` when its metadata can be read, else none.
std::optional<std::filesystem::path> find_qpdf_in(const std::filesystem::path& exe_dir);

// binaries/qpdf beside the running executable, or none. Never fails.
std::optional<std::filesystem::path> find_qpdf_executable();

}  // namespace tavlendo::qpdf
