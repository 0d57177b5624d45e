/*
 * Keeps earlier contents of files as copies in one folder per file key, each described by a row in
 * file_versions. Storing makes the copy first and inserts the row last; deleting unlinks the file
 * first and then removes the row. Listing and pruning look versions up by file key and must use
 * the same order, created_at and then rowid descending, or pruning would drop versions that the
 * list shows as newest. The pruning functions all end in prune_versions, and files, time and
 * environment are reached through Seams.
 */
#include "files/history.hpp"

#include <fcntl.h>

#include <cerrno>
#include <ctime>

#include "error/error.hpp"
#include "files/snapshot.hpp"
#include "util/ids.hpp"
#include "util/text.hpp"

namespace tavlendo::files::history {

using error::AppError;
namespace fs = std::filesystem;

nlohmann::ordered_json to_json(const FileVersion& v) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["id"] = v.id;
  j["filePath"] = v.file_path;
  j["versionPath"] = v.version_path;
  j["sha256"] = v.sha256;
  j["size"] = v.size;
  j["reason"] = v.reason;
  j["createdAt"] = v.created_at;
  return j;
}

namespace {

using util::is_white_space;

// Formats the time as 20250309T074105128Z (UTC, milliseconds).
std::string version_time(std::chrono::system_clock::time_point t) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  int64_t secs = ms / 1000;
  int64_t milli = ms % 1000;
  // Integer division truncates toward zero, so a time before 1970 leaves a negative remainder. For
  // -1 ms, secs is 0 and milli -1; the correction makes them -1 and 999, which prints as
  // 19691231T235959999Z.
  if (milli < 0) {
    milli += 1000;
    secs -= 1;
  }
  std::time_t tt = static_cast<std::time_t>(secs);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buf[64];
  // The zero-padded fields run from year to millisecond, so for four-digit years the file names
  // sort by time.
  std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d%02d%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(milli));
  return buf;
}

// version_from reads these columns by position, so the order here and the indexes there must
// change together.
constexpr const char* kSelectVersion =
    "SELECT id, file_path, version_path, sha256, size, reason, created_at\n"
    "         FROM file_versions";

// Needs a statement built from kSelectVersion whose last step() returned a row.
FileVersion version_from(const db::Statement& row) {
  FileVersion v;
  v.id = row.text(0);
  v.file_path = row.text(1);
  v.version_path = row.text(2);
  v.sha256 = row.text(3);
  v.size = row.integer(4);
  v.reason = row.text(5);
  v.created_at = row.text(6);
  return v;
}

}  // namespace

uint32_t parse_keep_count(const std::optional<std::string>& value) {
  if (!value) return kDefaultKeep;
  std::string_view s = *value;
  // Valid UTF-8 only; then trim White_Space at both ends.
  size_t first = s.size(), last = 0;
  // One pass both checks the encoding and finds the trimmed range: first is the start of the first
  // character that is not white space, last the end of the latest one. For " 7\t" they become 1
  // and 2, leaving "7".
  for (size_t i = 0; i < s.size();) {
    uint32_t cp = 0;
    int length = util::utf8_sequence(s, i, &cp);
    if (length <= 0) return kDefaultKeep;
    size_t n = static_cast<size_t>(length);
    if (!is_white_space(cp)) {
      if (first == s.size()) first = i;
      last = i + n;
    }
    i += n;
  }
  // first never moved, so the value is empty or all white space.
  if (first == s.size()) return kDefaultKeep;
  s = s.substr(first, last - first);
  // Only one sign is taken off: "++5" leaves "+5", which the digit loop rejects, and a lone "+"
  // leaves nothing.
  if (s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return kDefaultKeep;
  uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return kDefaultKeep;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, as unsigned overflow would wrap silently. With n at
    // 1844674407370955161, a next digit 5 still fits and gives UINT64_MAX, while 6 lowers the
    // limit to 1844674407370955160 and is refused.
    if (n > (UINT64_MAX - digit) / 10) return kDefaultKeep;  // does not fit 64 bits
    n = n * 10 + digit;
  }
  // A large number that fits 64 bits is capped at 100, but one too large for 64 bits has already
  // returned the default 10.
  return n > kMaxKeep ? kMaxKeep : static_cast<uint32_t>(n);
}

uint32_t history_keep_count(const platform::Env& env) { return parse_keep_count(env.get("TAVLENDO_HISTORY_KEEP")); }

std::string store_version(const db::DbPool& pool, const fs::path& history_dir, const fs::path& file_path,
                          std::string_view reason, const Seams& seams) {
  auto& fsys = *seams.fs;
  const std::string key = snapshot::file_key(file_path, fsys);
  const std::string hash = snapshot::sha256_file(file_path, fsys);

  const fs::path folder = history_dir / key;
  if (int r = platform::create_directories(fsys, folder, 0700); r != 0) {
    // File system calls answer a negative errno, while AppError::io wants the positive value.
    throw AppError::io(-r, snapshot::display_text(folder));
  }

  // The copy is created exclusively: a second version of the same content in the same millisecond gets
  // a numbered name instead of sharing (and later deleting) the first one's file.
  const std::string stem = version_time(seams.clock->now()) + "_" + hash.substr(0, 8);
  fs::path version_path;
  // Tries stem.pdf, then stem-2.pdf and so on up to stem-1000.pdf. If that name is taken too, the
  // loop ends in an Io error with EEXIST.
  for (int n = 1;; ++n) {
    version_path = folder / (n == 1 ? stem + ".pdf" : stem + "-" + std::to_string(n) + ".pdf");
    int r = platform::copy_file_synced(fsys, file_path, version_path, /*exclusive=*/true, nullptr, 0600);
    if (r == 0) break;
    if (r == -EEXIST && n < 1000) continue;
    // This result has its own translation through fs_error and blames the source file, not the
    // copy.
    if (r == platform::kNotRegularFile) throw platform::fs_error(r, snapshot::display_text(file_path));
    // On EEXIST the file belongs to another version and must not be unlinked.
    if (r != -EEXIST) fsys.unlink(version_path);  // a partial copy of our own; nothing refers to it
    throw AppError::io(-r, snapshot::display_text(version_path));
  }
  platform::FileInfo info;
  if (int r = fsys.stat(version_path, info); r != 0) throw AppError::io(-r, snapshot::display_text(version_path));

  const std::string id = util::new_uuid_v4();
  {
    auto conn = pool.get();
    // Runs only once the copy exists and its size is known, so a failed copy leaves no row.
    // created_at is not among the columns, so seams.clock shapes the file name but not the order
    // of versions.
    conn->prepare(
            "INSERT INTO file_versions (id, file_key, file_path, version_path, sha256, size, reason)\n"
            "         VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .bind(1, id)
        .bind(2, key)
        .bind(3, snapshot::display_text(file_path))
        .bind(4, snapshot::display_text(version_path))
        .bind(5, hash)
        .bind(6, static_cast<int64_t>(info.size))
        .bind(7, reason)
        .run();
  }
  return id;
}

std::string record_version(const db::DbPool& pool, const fs::path& history_dir, const fs::path& file_path,
                           std::string_view reason, const Seams& seams) {
  std::string id = store_version(pool, history_dir, file_path, reason, seams);
  // The new version counts toward the limit. With a keep count of 0 it is removed again at once,
  // and the returned id then names no row.
  prune_file_versions(pool, file_path, history_keep_count(*seams.env), seams);
  return id;
}

std::vector<FileVersion> list_versions(const db::DbPool& pool, const fs::path& file_path, const Seams& seams) {
  const std::string key = snapshot::file_key(file_path, *seams.fs);
  auto conn = pool.get();
  // rowid breaks ties between versions taken in the same millisecond: the later insert is newer.
  auto stmt = conn->prepare(std::string(kSelectVersion) + " WHERE file_key = ?1 ORDER BY created_at DESC, rowid DESC");
  stmt.bind(1, key);
  std::vector<FileVersion> out;
  while (stmt.step()) out.push_back(version_from(stmt));
  return out;
}

FileVersion read_version(const db::DbPool& pool, std::string_view id) {
  auto conn = pool.get();
  auto stmt = conn->prepare(std::string(kSelectVersion) + " WHERE id = ?1");
  stmt.bind(1, id);
  // A failing query is a database error; only a missing row is "not found".
  if (!stmt.step()) throw AppError::not_found("履歴 " + std::string(id));
  return version_from(stmt);
}

void delete_version(const db::DbPool& pool, std::string_view id, const Seams& seams) {
  // Supplies the path to unlink, and makes an unknown id throw before anything is deleted.
  FileVersion version = read_version(pool, id);
  seams.fs->unlink(version.version_path);  // a file already gone is fine: the row goes regardless
  auto conn = pool.get();
  conn->prepare("DELETE FROM file_versions WHERE id = ?1").bind(1, id).run();
}

void prune_versions(const db::DbPool& pool, std::string_view file_key, uint32_t keep, const Seams& seams) {
  auto conn = pool.get();
  // Rows are collected first and the inner block ends the SELECT, so no query is still walking the
  // table while its rows are deleted.
  std::vector<std::pair<std::string, std::string>> doomed;
  {
    // SQLite accepts OFFSET only after a LIMIT, and -1 means no limit. With four versions and keep
    // 2, the two newest are skipped and the two older ones returned.
    auto stmt = conn->prepare(
        "SELECT id, version_path FROM file_versions WHERE file_key = ?1\n"
        "         ORDER BY created_at DESC, rowid DESC LIMIT -1 OFFSET ?2");
    stmt.bind(1, file_key).bind(2, static_cast<int64_t>(keep));
    while (stmt.step()) doomed.emplace_back(stmt.text(0), stmt.text(1));
  }
  for (const auto& [id, version_path] : doomed) {
    seams.fs->unlink(version_path);  // errors ignored: the row is what the history lists
    // Going last, a failed delete leaves a row that a later pruning finds again.
    conn->prepare("DELETE FROM file_versions WHERE id = ?1").bind(1, id).run();
  }
}

void prune_file_versions(const db::DbPool& pool, const fs::path& file_path, uint32_t keep, const Seams& seams) {
  prune_versions(pool, snapshot::file_key(file_path, *seams.fs), keep, seams);
}

void delete_all_versions(const db::DbPool& pool, const fs::path& file_path, const Seams& seams) {
  // An offset of 0 skips nothing, so each version of the file is selected.
  prune_file_versions(pool, file_path, 0, seams);
}

void prune_all_histories(const db::DbPool& pool, const Seams& seams) {
  std::vector<std::string> keys;
  {
    // The block gives the connection back before prune_versions takes its own, so this function
    // does not hold two at a time.
    auto conn = pool.get();
    auto stmt = conn->prepare("SELECT DISTINCT file_key FROM file_versions");
    while (stmt.step()) keys.push_back(stmt.text(0));
  }
  const uint32_t keep = history_keep_count(*seams.env);
  for (const auto& key : keys) prune_versions(pool, key, keep, seams);
}

}  // namespace tavlendo::files::history
