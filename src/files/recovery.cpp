#include "files/recovery.hpp"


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
    auto stmt = conn->prepare("SELECT id, status, target_path, work_path, detail FROM jobs WHERE status IN (?1, ?2, ?3)");
    stmt.bind(1, kStatusRunning).bind(2, kStatusValidating).bind(3, kStatusReplacing);
    while (stmt.step()) {
      rows.push_back(JobRow{stmt.text(0), stmt.text(1), stmt.optional_text(2), stmt.optional_text(3),
                            stmt.optional_text(4)});
    }
  }

  for (const auto& row : rows) {
    if (row.target_path && row.detail) {
      const fs::path temp = *row.detail;
      // The row holds the real target already; resolving again keeps a link a link for rows that hold
      // the path as the caller gave it.
      const fs::path target = resolve_replace_target(*row.target_path, fsys);
      platform::FileInfo info;
      const bool target_present = fsys.stat(target, info) == 0;
      const bool temp_present = fsys.stat(temp, info) == 0;
      if (row.status == kStatusReplacing && !target_present && temp_present) {
        // "replacing" is set only after the temporary file was written and flushed: it is the whole new
        // content, and the target is missing, so finishing the swap loses nothing.
        if (int r = fsys.rename(temp, target); r != 0) {
          log::error(kLogTarget, "Could not recover {}: {}", *row.target_path, AppError::io(-r).fmt());
        } else {
          platform::fsync_dir(fsys, target.parent_path());  // best effort: the rename itself is done
          log::warn(kLogTarget, "Recovered interrupted save: {}", *row.target_path);
        }
      } else if (temp_present) {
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
