/*
 * Keeps the recent files in one table whose key is the path text. Recording a file upserts its row
 * and then trims the table, while listing reads the rows first and asks the file system about each
 * path afterwards. Whether a file exists is never stored, so it can differ between two listings.
 */
#include "files/recent.hpp"

#include "files/snapshot.hpp"

namespace tavlendo::files::recent {

nlohmann::ordered_json to_json(const RecentFile& f) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["filePath"] = f.file_path;
  j["name"] = f.name;
  // An unknown count becomes an explicit JSON null, so the key is present in either case.
  j["pageCount"] = f.page_count ? nlohmann::ordered_json(*f.page_count) : nlohmann::ordered_json(nullptr);
  j["openedAt"] = f.opened_at;
  j["exists"] = f.exists;
  return j;
}

void record_opened(const db::DbPool& pool, const std::filesystem::path& path, std::optional<uint32_t> page_count) {
  std::optional<int64_t> count;
  if (page_count) count = static_cast<int64_t>(*page_count);
  auto conn = pool.get();
  // COALESCE keeps a known count when the new one is NULL: a row with 12 pages reopened without a
  // count stays at 12. The time is UTC text of fixed width, so sorting it as text sorts it by
  // time.
  conn->prepare(
          "INSERT INTO recent_files (file_path, name, page_count, opened_at)\n"
          "         VALUES (?1, ?2, ?3, strftime('%Y-%m-%dT%H:%M:%fZ','now'))\n"
          "         ON CONFLICT(file_path) DO UPDATE SET\n"
          "           name = excluded.name,\n"
          "           page_count = COALESCE(excluded.page_count, recent_files.page_count),\n"
          "           opened_at = excluded.opened_at")
      .bind(1, snapshot::display_text(path))
      .bind(2, snapshot::display_name(path))
      .bind(3, count)
      .run();
  // Runs after the upsert so the new row takes part in the ranking: with 50 rows stored, a 51st
  // path pushes out the one with the oldest opened_at.
  conn->prepare(
          "DELETE FROM recent_files WHERE file_path NOT IN\n"
          "         (SELECT file_path FROM recent_files ORDER BY opened_at DESC LIMIT ?1)")
      .bind(1, kKeep)
      .run();
}

std::vector<RecentFile> list_recent(const db::DbPool& pool, const Seams& seams) {
  std::vector<RecentFile> out;
  {
    auto conn = pool.get();
    auto stmt = conn->prepare("SELECT file_path, name, page_count, opened_at FROM recent_files ORDER BY opened_at DESC");
    while (stmt.step()) {
      RecentFile f;
      f.file_path = stmt.text(0);
      f.name = stmt.text(1);
      f.page_count = stmt.optional_integer(2);
      f.opened_at = stmt.text(3);
      out.push_back(std::move(f));
    }
  }
  // The metadata reads happen after the connection went back to the pool: a slow path holds no connection.
  for (auto& f : out) {
    platform::FileInfo info;
    f.exists = seams.fs->stat(f.file_path, info) == 0;
  }
  return out;
}

void remove_recent(const db::DbPool& pool, std::string_view path) {
  auto conn = pool.get();
  conn->prepare("DELETE FROM recent_files WHERE file_path = ?1").bind(1, path).run();
}

}  // namespace tavlendo::files::recent
