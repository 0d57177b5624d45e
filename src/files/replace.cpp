/*
 * Puts a finished temporary file in place of its target in one of two ways. The first replaces an
 * existing or new target and then proves it by hashing what is really there, retrying with growing
 * pauses. The second never overwrites: it moves on to another name while the current one is taken.
 * Both flush the target's folder after the rename, so the new directory entry reaches the disk.
 */
#include "files/replace.hpp"

#include <fcntl.h>

#include <cerrno>
#include <optional>

#include "error/error.hpp"
#include "log/log.hpp"
#include "files/save_jobs.hpp"
#include "files/snapshot.hpp"

namespace tavlendo::files::save {

constexpr std::string_view kLogTarget = "tavlendo::files::save";

using error::AppError;
namespace fs = std::filesystem;

namespace {

// One swap: permission bits of the current target onto the temporary file, fsync of the temporary file,
// then rename(2). Answers 0 or -errno.
int swap_in(platform::FileSystem& fsys, const fs::path& temp, const fs::path& target) {
  int fd = fsys.open(temp, O_RDONLY);
  if (fd < 0) return fd;
  platform::FdGuard guard(fsys, fd);
  platform::FileInfo target_info;
  if (fsys.stat(target, target_info) == 0) {
    // The mask drops the file type and keeps the permission bits: 0100644 becomes 0644. Without a
    // current target the temporary file keeps its own mode.
    if (int r = fsys.fchmod(fd, target_info.mode & 07777); r != 0) return r;
  }
  if (int r = fsys.fsync(fd); r != 0) return r;
  // Closed by hand so that a close error is seen before the rename; the early returns above leave
  // closing to the guard.
  if (int r = guard.reset(); r != 0) return r;
  return fsys.rename(temp, target);
}

}  // namespace

void replace_with_verify(const fs::path& target, const fs::path& temp_path, [[maybe_unused]] bool target_existed,
                         std::string_view expected_hash, const Seams& seams) {
  auto& fsys = *seams.fs;
  const fs::path real_target = resolve_replace_target(target, fsys);
  const std::string target_text = snapshot::display_text(target);
  std::optional<AppError> last_error;

  for (int n = 0; n < kReplaceAttempts; ++n) {
    // The first attempt starts at once, the second waits one step, the third two.
    if (n >= 1) seams.clock->sleep_for(kReplacePauseStep * n);

    platform::FileInfo info;
    // After a successful rename the temporary file is gone, so later attempts only check the
    // target again.
    if (fsys.stat(temp_path, info) == 0) {
      if (int r = swap_in(fsys, temp_path, real_target); r != 0) {
        AppError e = AppError::io(-r, snapshot::display_text(real_target));
        log::warn(kLogTarget, "replace attempt {} failed: {}", n, e.fmt());
        last_error = std::move(e);
      }
    }

    // Also checked after a failed swap, since the hash decides and not the rename's result.
    if (fsys.stat(real_target, info) == 0) {
      std::string hash = snapshot::sha256_file(real_target, fsys);  // a hashing error ends it at once
      if (hash == expected_hash) {
        if (n >= 1) log::warn(kLogTarget, "replace succeeded after {} retries: {}", n, target_text);
        fsys.unlink(temp_path);  // normally gone already
        if (int r = platform::fsync_dir(fsys, real_target.parent_path()); r != 0) {
          throw AppError::io(-r, snapshot::display_text(real_target.parent_path()));
        }
        return;
      }
    }
    log::warn(kLogTarget, "replace attempt {} not reflected yet: {}", n, target_text);
  }

  // A swap error from an earlier attempt takes precedence over the general mismatch message.
  if (last_error) throw std::move(*last_error);
  throw AppError::localized(
      AppError::validation(
          "保存後のファイル内容が一致しません（他のソフトがファイルを使用中の可能性があります）。もう一度保存してください"),
      "native.save.contentMismatch");
}

fs::path rename_onto_free_name(fs::path target, const fs::path& temp_path, const NextName& next_name,
                               const std::function<void(const fs::path&)>& before_trying, const Seams& seams) {
  auto& fsys = *seams.fs;
  for (;;) {
    int rc = fsys.rename_noreplace(temp_path, target);
    if (rc == 0) break;
    if (rc != -EEXIST) throw AppError::io(-rc, snapshot::display_text(target));
    fs::path next = next_name(target);
    // A next_name with nothing new to offer returns the same path, which ends the loop with
    // EEXIST.
    if (next == target) throw AppError::io(EEXIST, snapshot::display_text(target));
    // Called before the rename, so the caller can record the name before a file appears under it.
    before_trying(next);
    target = std::move(next);
  }
  if (int r = platform::fsync_dir(fsys, target.parent_path()); r != 0) {
    throw AppError::io(-r, snapshot::display_text(target.parent_path()));
  }
  return target;
}

}  // namespace tavlendo::files::save
