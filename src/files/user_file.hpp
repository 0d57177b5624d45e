#pragma once
// Writing a file the user chose (settings transfer, problem report) so that a failed write never
// truncates it: the bytes go to a temporary file beside the target (its name begins with "~$"), are
// flushed, and are swapped in with the verified replace. An existing target keeps its permission bits; a
// target reached through a symbolic link is replaced at its real path, so the link stays a link.

#include <filesystem>
#include <string_view>

#include "files/seams.hpp"

namespace tavlendo::files {

// Throws AppError (ReadOnly for an existing file without its owner's write permission, Io, or the
// replace's errors) when the file cannot be written; the target is then untouched and no temporary file
// stays.
void write_user_file(const std::filesystem::path& target, std::string_view bytes, const Seams& seams = {});

}  // namespace tavlendo::files
