#pragma once
// Writing a user's file so that a failed write never truncates it: the bytes go to a temporary file
// beside the target (its name begins with "~$"), are flushed, and the temporary file is renamed over the
// target. An existing target keeps its permission bits; a target reached through a symbolic link is
// replaced at its real path, so the link stays a link.

#include <filesystem>
#include <string_view>

namespace tavlendo::util {

// Throws AppError (Io) when the file cannot be written; the target is then untouched.
void write_file_replacing(const std::filesystem::path& target, std::string_view bytes);

}  // namespace tavlendo::util
