#pragma once
// Job outputs: PDFs that job commands leave in the jobs folder as <token>.pdf, handed out once.

#include <filesystem>
#include <string>
#include <string_view>

#include "files/seams.hpp"

namespace tavlendo::files::jobs {

// Reads and deletes <jobs_dir>/<token>.pdf. The token may hold only "-" and hexadecimal digits
// (Localized "native.command.invalidId" otherwise); a missing or unreadable file is NotFound with the token.
// Writes `bytes` as a new job output <jobs_dir>/<token>.pdf, created exclusively (0600, never through a
// link), and answers the token: a fresh version-4 UUID, hyphenated lower-case. A failed write removes
// the partial file and throws the Io error with the file's path.
std::string write_job_output(const std::filesystem::path& jobs_dir, std::string_view bytes, const Seams& seams = {});

std::string take_job_output(const std::filesystem::path& jobs_dir, std::string_view token, const Seams& seams = {});

}  // namespace tavlendo::files::jobs
