/*
 * Both functions build the path the same way, as the token plus ".pdf" inside the jobs folder, so
 * the token alone is enough to find an output again. The writer hands the token out; the taker
 * checks it, reads the whole file into memory and then deletes it.
 */
#include "files/jobs.hpp"

#include "error/error.hpp"
#include "util/ids.hpp"

namespace tavlendo::files::jobs {

using error::AppError;

std::string write_job_output(const std::filesystem::path& jobs_dir, std::string_view bytes, const Seams& seams) {
  std::string token = util::new_uuid_v4();
  auto path = jobs_dir / (token + ".pdf");
  if (int rc = platform::write_file(*seams.fs, path, bytes, /*exclusive=*/true, 0600); rc != 0) {
    // -EEXIST means the name belongs to a file this call did not create, so it must stay.
    if (rc != -EEXIST) seams.fs->unlink(path);
    throw AppError::io(-rc, path.string());
  }
  return token;
}

std::string take_job_output(const std::filesystem::path& jobs_dir, std::string_view token, const Seams& seams) {
  // Checked before the path is built: without "/" or "." a token cannot point outside jobs_dir.
  for (char c : token) {
    bool ok = c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!ok) throw AppError::localized(AppError::general("不正なIDです"), "native.command.invalidId");
  }
  auto path = jobs_dir / (std::string(token) + ".pdf");
  std::string bytes;
  if (platform::read_file(*seams.fs, path, bytes) != 0) throw AppError::not_found(std::string(token));
  seams.fs->unlink(path);  // a failed delete leaves the file for the start-up clean-up
  return bytes;
}

}  // namespace tavlendo::files::jobs
