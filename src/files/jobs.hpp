#pragma once
// Job outputs: PDFs that job commands leave in the jobs folder as <token>.pdf, handed out once.

#include <filesystem>
#include <string>
#include <string_view>

#include "files/seams.hpp"

namespace tavlendo::files::jobs {

// Reads and deletes <jobs_dir>/<token>.pdf. The token may hold only "-" and hexadecimal digits
// (Localized "native.command.invalidId" otherwise); a missing or unreadable file is NotFound with the token.
std::string take_job_output(const std::filesystem::path& jobs_dir, std::string_view token, const Seams& seams = {});

}  // namespace tavlendo::files::jobs
