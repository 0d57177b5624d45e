/*
 * The row functions each borrow a connection from the pool and run one statement, so the jobs
 * table is all they share. insert_job has to run first: the updates find their row by id, and an
 * UPDATE that matches no row changes nothing and reports nothing here. The path helpers follow
 * links before a name is built or recorded, so the temporary file and the stored target of a plain
 * save lie in the same folder.
 */
#include "files/save_jobs.hpp"

#include <fcntl.h>

#include <cerrno>

#include "error/error.hpp"
#include "files/snapshot.hpp"
#include "util/text.hpp"

namespace tavlendo::files::save {

using error::AppError;
namespace fs = std::filesystem;

fs::path resolve_replace_target(const fs::path& target, platform::FileSystem& fsys) {
  fs::path current = target;
  // The bound ends a loop of links: after 40 hops the path reached so far is answered, even if it
  // is still a link. A failing lstat ends the walk too, which is how a dangling link yields the
  // name it points to.
  for (int hops = 0; hops < 40; ++hops) {
    platform::FileInfo info;
    if (fsys.lstat(current, info) != 0 || !info.is_symlink()) return current;
    std::string link;
    if (fsys.readlink(current, link) != 0) return current;
    fs::path next(link);
    // A relative link counts from the folder that holds the link, not from the working directory:
    // "/a/l.pdf" pointing to "../b/x.pdf" becomes "/a/../b/x.pdf".
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  return current;
}

fs::path temp_path_for(std::string_view job_id, const fs::path& target, platform::FileSystem& fsys) {
  return temp_path_beside(job_id, resolve_replace_target(target, fsys));
}

fs::path temp_path_beside(std::string_view job_id, const fs::path& real) {
  std::string name = "~$tv-" + std::string(job_id.substr(0, 8)) + "-";
  // A name near the file system's limit would not fit behind the prefix: the target's name is cut at a
  // character boundary so that the whole stays a valid file name.
  const std::string whole = snapshot::display_name(real);
  std::string_view rest = whole;
  // With an id of eight characters or more the prefix takes 5 + 8 + 1 = 14 bytes, which leaves 241
  // for the target's name.
  size_t room = kMaxFileNameBytes > name.size() ? kMaxFileNameBytes - name.size() : 0;
  size_t keep = 0;
  for (size_t at = 0; at < rest.size();) {
    int length = util::utf8_sequence(rest, at, nullptr);
    size_t n = static_cast<size_t>(length > 0 ? length : -length);
    // With 241 bytes of room, a three-byte character starting at byte 240 would end at 243, so the
    // name is cut at 240. The cut takes the end of the name, the extension included.
    if (at + n > room) break;
    at += n;
    keep = at;
  }
  name.append(rest.substr(0, keep));
  return real.parent_path() / name;
}

void insert_job(const db::DbPool& pool, std::string_view id, const fs::path& target, const fs::path& placeholder,
                platform::FileSystem& fsys, std::string_view kind) {
  const fs::path recorded = kind == kKindSaveNew ? target : resolve_replace_target(target, fsys);
  auto conn = pool.get();
  conn->prepare("INSERT INTO jobs (id, kind, status, target_path, work_path) VALUES (?1, ?2, ?3, ?4, ?5)")
      .bind(1, id)
      .bind(2, kind)
      .bind(3, kStatusRunning)
      .bind(4, snapshot::display_text(recorded))
      .bind(5, snapshot::display_text(placeholder))
      .run();
}

void set_job_target(const db::DbPool& pool, std::string_view id, const fs::path& target) {
  auto conn = pool.get();
  conn->prepare("UPDATE jobs SET target_path = ?2 WHERE id = ?1").bind(1, id).bind(2, snapshot::display_text(target)).run();
}

void set_job_paths(const db::DbPool& pool, std::string_view id, const fs::path& work_path, const fs::path& temp_path) {
  auto conn = pool.get();
  conn->prepare("UPDATE jobs SET work_path = ?2, detail = ?3 WHERE id = ?1")
      .bind(1, id)
      .bind(2, snapshot::display_text(work_path))
      .bind(3, snapshot::display_text(temp_path))
      .run();
}

void set_job_status(const db::DbPool& pool, std::string_view id, std::string_view status) {
  auto conn = pool.get();
  conn->prepare("UPDATE jobs SET status = ?2, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id = ?1")
      .bind(1, id)
      .bind(2, status)
      .run();
}

void fail_job(const db::DbPool& pool, std::string_view id, std::string_view error_text) {
  auto conn = pool.get();
  conn->prepare(
          "UPDATE jobs SET status = ?2, error = ?3, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id = ?1")
      .bind(1, id)
      .bind(2, kStatusFailed)
      .bind(3, error_text)
      .run();
}

std::optional<JobRow> read_job(const db::DbPool& pool, std::string_view id) {
  // The connection is declared before the statement, so it is released only after the statement is
  // gone.
  auto conn = pool.get();
  auto stmt = conn->prepare("SELECT id, status, target_path, work_path, detail, kind FROM jobs WHERE id = ?1");
  stmt.bind(1, id);
  if (!stmt.step()) return std::nullopt;
  // The values are taken by position, so the order of columns in the SELECT must stay in step with
  // this list.
  return JobRow{stmt.text(0), stmt.text(1), stmt.optional_text(2), stmt.optional_text(3), stmt.optional_text(4),
                stmt.text(5)};
}

void sync_file(const fs::path& path, platform::FileSystem& fsys) {
  // The file system calls here answer a negative errno on failure, hence the sign change when the
  // error is thrown.
  int fd = fsys.open(path, O_WRONLY);
  if (fd < 0) throw AppError::io(-fd, snapshot::display_text(path));
  platform::FdGuard guard(fsys, fd);
  if (int r = fsys.fsync(fd); r != 0) throw AppError::io(-r, snapshot::display_text(path));
  // The guard is closed by hand because a failing close must reach the caller as an error.
  if (int r = guard.reset(); r != 0) throw AppError::io(-r, snapshot::display_text(path));
}

}  // namespace tavlendo::files::save
