/*
 * Wraps the SQLite C interface in two move-only owners, one for a connection and one for a
 * prepared statement, and turns error codes into exceptions. A connection runs whole batches
 * directly or prepares a statement, which is then bound, stepped and read column by column. Column
 * values belong to the current row, so they are read after step has returned true and before the
 * next step.
 */
#include "db/sqlite.hpp"

#include <sqlite3.h>

#include <utility>

#include "error/error.hpp"

namespace tavlendo::db {

using error::AppError;

namespace {
// Marked noreturn, which lets step end with this call without returning a value.
[[noreturn]] void throw_db(sqlite3* db, int rc) {
  const char* message = db ? sqlite3_errmsg(db) : nullptr;
  // sqlite3_errmsg describes the last failure of this connection; a bare code falls back to its name.
  throw AppError::database(message && *message ? message : sqlite3_errstr(rc));
}
}  // namespace

Connection Connection::open(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  // NOMUTEX turns off SQLite's own locking for this connection, so two threads must not use it at
  // the same time. The pool keeps to this by lending it to one holder.
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually supplies a handle even when opening fails. The message belongs to that handle
    // and is copied before the close, which accepts null.
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    throw AppError::database(std::move(message));
  }
  sqlite3_extended_result_codes(db, 0);
  return Connection(db);
}

Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    if (db_) sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

Connection::~Connection() {
  // With close_v2, a statement that is still alive delays the actual closing until it is
  // finalized.
  if (db_) sqlite3_close_v2(db_);
}

void Connection::execute_batch(const std::string& sql) {
  char* message = nullptr;
  // Stops at the first failing statement, and what ran before it stays in effect unless the caller
  // opened a transaction, as run_migrations does.
  int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    std::string text = message ? message : sqlite3_errstr(rc);
    // The message was allocated by SQLite and must be released with its own function, after the
    // copy.
    sqlite3_free(message);
    throw AppError::database(std::move(text));
  }
}

Statement Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  // The length is passed along, so the view need not end in a zero byte. Only the first statement
  // in the text is compiled.
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) throw_db(db_, rc);
  return Statement(db_, stmt);
}

void Connection::set_busy_timeout(int milliseconds) {
  int rc = sqlite3_busy_timeout(db_, milliseconds);
  if (rc != SQLITE_OK) throw_db(db_, rc);
}

int64_t Connection::changes() const { return sqlite3_changes64(db_); }

Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement::~Statement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

Statement& Statement::bind(int index, std::string_view text) {
  // TRANSIENT makes SQLite copy the text, so the caller's string may be gone by the time the
  // statement is stepped. Parameter numbers start at 1.
  int rc = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (rc != SQLITE_OK) throw_db(db_, rc);
  return *this;
}

Statement& Statement::bind(int index, int64_t value) {
  int rc = sqlite3_bind_int64(stmt_, index, value);
  if (rc != SQLITE_OK) throw_db(db_, rc);
  return *this;
}

Statement& Statement::bind_null(int index) {
  int rc = sqlite3_bind_null(stmt_, index);
  if (rc != SQLITE_OK) throw_db(db_, rc);
  return *this;
}

bool Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw_db(db_, rc);
}

void Statement::run() {
  while (step()) {
  }
}

bool Statement::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::string Statement::text(int column) const {
  const unsigned char* p = sqlite3_column_text(stmt_, column);
  // Asked after the text, because fetching the text may convert the value and change its length.
  // Using the length also keeps embedded zero bytes.
  int n = sqlite3_column_bytes(stmt_, column);
  return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

std::optional<std::string> Statement::optional_text(int column) const {
  // The type is checked before reading, since a conversion could make it unreliable afterwards.
  if (is_null(column)) return std::nullopt;
  return text(column);
}

// A NULL reads as 0 here; optional_integer tells the two apart.
int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

std::optional<int64_t> Statement::optional_integer(int column) const {
  if (is_null(column)) return std::nullopt;
  return integer(column);
}

}  // namespace tavlendo::db
