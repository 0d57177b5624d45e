#include "files/user_file.hpp"

#include <sys/stat.h>

#include "error/error.hpp"
#include "files/replace.hpp"
#include "files/save_jobs.hpp"
#include "files/snapshot.hpp"
#include "util/ids.hpp"

namespace tavlendo::files {

using error::AppError;

void write_user_file(const std::filesystem::path& target, std::string_view bytes, const Seams& seams) {
  platform::FileSystem& fs = *seams.fs;
  platform::FileInfo info;
  bool existed = fs.stat(target, info) == 0;
  if (existed && info.is_dir()) throw AppError::io(EISDIR, target.string());
  // Writing a file means truncating it, which a read-only file refuses: the rename must not get round
  // that by putting a new file in its place.
  if (existed && (info.mode & S_IWUSR) == 0) throw AppError::read_only(snapshot::display_text(target));

  auto temp = save::temp_path_for(util::new_uuid_v4(), target, fs);
  if (int rc = platform::write_file_synced(fs, temp, bytes, true); rc != 0) {
    fs.unlink(temp);
    throw AppError::io(-rc, target.string());
  }
  try {
    save::replace_with_verify(target, temp, existed, snapshot::sha256_bytes(bytes), seams);
  } catch (...) {
    fs.unlink(temp);
    throw;
  }
}

}  // namespace tavlendo::files
