#include "db/connection.hpp"

#include <fcntl.h>

#include "db/migrations.hpp"
#include "error/error.hpp"
#include "log/log.hpp"

namespace tavlendo::db::connection {

constexpr std::string_view kLogTarget = "tavlendo::db::connection";

using error::AppError;

void configure_connection(Connection& conn, std::chrono::milliseconds busy_timeout) {
  conn.execute_batch("PRAGMA synchronous = NORMAL;");
  conn.execute_batch("PRAGMA foreign_keys = ON;");
  conn.set_busy_timeout(static_cast<int>(busy_timeout.count()));
}

namespace {
// The database holds the user's recent files, version paths and job errors: it is the user's alone.
// Created here 0600 before SQLite opens it, its "-wal" and "-shm" files get the same mode from SQLite;
// files an earlier run left open to others are narrowed.
void keep_database_private(platform::FileSystem& fs, const std::filesystem::path& db_file) {
  int created = fs.open(db_file, O_RDWR | O_CREAT, 0600);
  if (created >= 0) fs.close(created);  // a failure here is SQLite's to report
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::filesystem::path file = db_file;
    file += suffix;
    platform::FileInfo info;
    if (fs.stat(file, info) != 0 || !info.is_regular() || (info.mode & 077) == 0) continue;
    int fd = fs.open(file, O_RDONLY);
    if (fd < 0) continue;
    platform::FdGuard guard(fs, fd);
    if (int r = fs.fchmod(fd, 0600); r != 0) log::warn(kLogTarget, "{}", AppError::io(-r, file.string()).fmt());
  }
}

bool equals_ascii_ignore_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}
}  // namespace

DbPool open_database(const std::filesystem::path& db_file, PoolSettings settings, platform::FileSystem& fs) {
  auto parent = db_file.parent_path();
  if (!parent.empty()) {
    if (int r = platform::create_directories(fs, parent, 0700); r != 0) throw AppError::io(-r, parent.string());
  }
  keep_database_private(fs, db_file);
  log::info(kLogTarget, "Database path: {}", db_file.string());

  DbPool pool = DbPool::build(db_file, settings);
  {
    auto conn = pool.get();
    std::string mode;
    {
      auto stmt = conn->prepare("PRAGMA journal_mode = WAL");
      if (stmt.step()) mode = stmt.text(0);
    }
    if (!equals_ascii_ignore_case(mode, "wal")) {
      throw AppError::general("SQLite WAL mode is unavailable: " + mode);
    }
    migrations::run_migrations(*conn);
    log::info(kLogTarget, "Database initialized successfully");
  }
  return pool;
}

}  // namespace tavlendo::db::connection
