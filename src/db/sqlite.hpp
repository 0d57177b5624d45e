#pragma once
// A thin owner of SQLite connections and prepared statements. Every SQLite failure is thrown as an
// AppError of the Database kind carrying SQLite's own description ("database is locked" ...).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tavlendo::db {

class Statement;

class Connection {
 public:
  // Opens `path` for reading and writing, creating the file when missing. Throws Database on failure.
  static Connection open(const std::filesystem::path& path);

  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Runs one or more statements that answer no rows of interest.
  void execute_batch(const std::string& sql);
  // Prepares one statement (fixed text; values go through numbered parameters).
  Statement prepare(std::string_view sql);
  // Sets how long a statement that meets a lock waits before failing.
  void set_busy_timeout(int milliseconds);
  // Rows changed by the last statement.
  int64_t changes() const;
  sqlite3* handle() const { return db_; }

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
};

class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, int64_t value);
  Statement& bind_null(int index);
  template <typename T>
  Statement& bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bind_null(index);
  }

  // Advances: true when a row is ready, false when the statement is done. Throws Database.
  bool step();
  // Steps until done (for statements that answer no rows).
  void run();

  bool is_null(int column) const;
  std::string text(int column) const;
  std::optional<std::string> optional_text(int column) const;
  int64_t integer(int column) const;
  std::optional<int64_t> optional_integer(int column) const;

 private:
  friend class Connection;
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  sqlite3* db_;
  sqlite3_stmt* stmt_;
};

}  // namespace tavlendo::db
