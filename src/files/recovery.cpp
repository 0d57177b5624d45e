#include "files/recovery.hpp"

#include <cerrno>
#include <vector>

#include "error/error.hpp"
#include "log/log.hpp"
#include "files/save_jobs.hpp"
#include "files/snapshot.hpp"

namespace tavlendo::files::save {

constexpr std::string_view kLogTarget = "tavlendo::files::save";

using error::AppError;
namespace fs = std::filesystem;

size_t recover_interrupted_jobs(const db::DbPool& pool, const Seams& seams) {
  auto& fsys = *seams.fs;
  std::vector<JobRow> rows;
  {
    auto conn = pool.get();
    auto stmt = conn->prepare(
        "SELECT id, status, target_path, work_path, detail, kind FROM jobs WHERE status IN (?1, ?2, ?3)");
    stmt.bind(1, kStatusRunning).bind(2, kStatusValidating).bind(3, kStatusReplacing);
    while (stmt.step()) {
      rows.push_back(JobRow{stmt.text(0), stmt.text(1), stmt.optional_text(2), stmt.optional_text(3),
                            stmt.optional_text(4), stmt.text(5)});
    }
  }

  for (const auto& row : rows) {
    if (row.target_path && row.detail) {
      const fs::path temp = *row.detail;
      // A create-only save makes its new file by the name in the row: never through a link, never over
      // anything that took that name since.
      const bool create_only = row.kind == kKindSaveNew;
      // The row holds the real target already; resolving again keeps a link a link for rows that hold
      // the path as the caller gave it.
      const fs::path target = create_only ? fs::path(*row.target_path) : resolve_replace_target(*row.target_path, fsys);
      platform::FileInfo info;
      const bool target_present = (create_only ? fsys.lstat(target, info) : fsys.stat(target, info)) == 0;
      const bool temp_present = fsys.stat(temp, info) == 0;
      bool remove_temp = temp_present;
      if (row.status == kStatusReplacing && !target_present && temp_present) {
        // "replacing" is set only after the temporary file was written and flushed: it is the whole new
        // content, and the target is missing, so finishing the swap loses nothing.
        int r = create_only ? fsys.rename_noreplace(temp, target) : fsys.rename(temp, target);
        if (r == 0) {
          platform::fsync_dir(fsys, target.parent_path());  // best effort: the rename itself is done
          log::warn(kLogTarget, "Recovered interrupted save: {}", *row.target_path);
          remove_temp = false;
        } else if (create_only && r == -EEXIST) {
          // The name was taken after the look above: like a present target, it is left alone and the
          // temporary file goes.
        } else {
          log::error(kLogTarget, "Could not recover {}: {}", *row.target_path, AppError::io(-r).fmt());
          remove_temp = false;  // it holds the only copy of the new content
        }
      }
      if (remove_temp) {
        if (int r = fsys.unlink(temp); r != 0 && r != -ENOENT) {
          log::error(kLogTarget, "Could not remove {}: {}", *row.detail, AppError::io(-r).fmt());
        }
      }
    }
    if (row.work_path) fsys.remove_all(*row.work_path);  // errors ignored
    fail_job(pool, row.id, "中断されたジョブ（" + row.status + "）を回収しました");
  }
  return rows.size();
}

}  // namespace tavlendo::files::save
