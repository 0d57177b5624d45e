/*
 * Exercises opening, migrating and pooling against real SQLite databases, with one folder failure
 * injected through a fake file system. The helpers read the schema back through prepared
 * statements, and make_version_1 builds an older database by hand so that an upgrade starts from a
 * known point. The opening tests compare the captured log with the stored version, because the log
 * shows which migrations actually ran. The pool tests pick sizes and timeouts that force a wait, a
 * refusal or an expiry, and hold connections in local variables to keep them checked out until the
 * scope ends.
 */
#include "db/connection.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "db/migrations.hpp"
#include "error/error.hpp"
#include "testing/testing.hpp"

namespace tavlendo::db {
namespace {

using error::AppError;
using error::Kind;
using testing::LogCapture;
using testing::TempDir;
using namespace std::chrono_literals;

// Short waits let the tests that expect a timeout finish in a fraction of a second. The remaining
// fields keep their defaults, so a pool built from these settings still opens 8 connections unless
// a test lowers max_size.
PoolSettings fast_settings() {
  PoolSettings s;
  s.connection_timeout = 200ms;
  s.busy_timeout = 50ms;
  return s;
}

std::vector<std::string> tables(Connection& conn) {
  std::vector<std::string> out;
  // Sorting by name makes the result independent of creation order, so callers can compare it with
  // a fixed list.
  auto stmt = conn.prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  while (stmt.step()) out.push_back(stmt.text(0));
  return out;
}

std::vector<std::string> columns(Connection& conn, const std::string& table) {
  std::vector<std::string> out;
  auto stmt = conn.prepare("SELECT name FROM pragma_table_info(?1)");
  stmt.bind(1, table);
  while (stmt.step()) out.push_back(stmt.text(0));
  return out;
}

int64_t single_int(Connection& conn, const std::string& sql) {
  auto stmt = conn.prepare(sql);
  // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void. Only the
  // first column of the first row is read.
  EXPECT_TRUE(stmt.step());
  return stmt.integer(0);
}

// A database file at schema version 1, as an earlier release left it.
void make_version_1(const std::filesystem::path& file) {
  auto conn = Connection::open(file);
  // The version table has to be made here, since the batch of migration 1 does not create it;
  // run_migrations normally does that before its loop.
  conn.execute_batch("CREATE TABLE schema_version (version INTEGER NOT NULL); INSERT INTO schema_version VALUES (1);");
  conn.execute_batch(std::string(migrations::migration_sql(1)));
}

TEST(OpenDatabase, CreatesFolderAndFileAndAppliesBothMigrations) {
  TempDir dir;
  LogCapture log;
  auto file = dir / "data/deeper/tavlendo.db";
  auto pool = connection::open_database(file, fast_settings());
  EXPECT_TRUE(std::filesystem::exists(file));
  // The exact list also proves the order: the path is logged before any migration, and the success
  // line comes after both.
  EXPECT_EQ(log.texts(spdlog::level::info),
            (std::vector<std::string>{"Database path: " + file.string(), "Applied database migration 1",
                                      "Applied database migration 2", "Database initialized successfully"}));
  auto records = log.records();
  // Fatal, so that a wrong count stops the test before the records are indexed.
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].target, "tavlendo::db::connection");
  EXPECT_EQ(records[1].target, "tavlendo::db::migrations");
  EXPECT_EQ(records[3].target, "tavlendo::db::connection");
  auto conn = pool.get();
  // One row after two migrations: each one deletes the stored version before inserting its own
  // number.
  EXPECT_EQ(single_int(*conn, "SELECT COUNT(*) FROM schema_version"), 1);
  EXPECT_EQ(single_int(*conn, "SELECT version FROM schema_version"), 2);
  EXPECT_EQ(tables(*conn), (std::vector<std::string>{"document_tags", "documents", "file_versions", "jobs",
                                                      "recent_files", "revisions", "schema_version", "tags",
                                                      "workspaces"}));
  EXPECT_EQ(columns(*conn, "jobs"), (std::vector<std::string>{"id", "kind", "status", "target_path", "work_path",
                                                              "detail", "error", "created_at", "updated_at"}));
  EXPECT_EQ(columns(*conn, "file_versions"),
            (std::vector<std::string>{"id", "file_key", "file_path", "version_path", "sha256", "size", "page_count",
                                      "reason", "created_at"}));
  EXPECT_EQ(columns(*conn, "recent_files"), (std::vector<std::string>{"file_path", "name", "page_count", "opened_at"}));
  // ALTER TABLE ADD COLUMN appends, so the column from migration 2 comes after all those of
  // migration 1.
  EXPECT_EQ(columns(*conn, "documents").back(), "updated_at");
  // WAL mode is stored in the database file, so whichever connection the pool hands out reports
  // it.
  auto mode = conn->prepare("PRAGMA journal_mode");
  ASSERT_TRUE(mode.step());
  EXPECT_EQ(mode.text(0), "wal");
  // Every connection is configured: synchronous NORMAL (1) and foreign keys on.
  EXPECT_EQ(single_int(*conn, "PRAGMA synchronous"), 1);
  // Unlike the journal mode, this switch belongs to the connection and is not saved in the file,
  // so it has to be set again on each new one.
  EXPECT_EQ(single_int(*conn, "PRAGMA foreign_keys"), 1);
  // Timestamps are SQLite's UTC text with milliseconds.
  conn->execute_batch("INSERT INTO jobs (id, kind, status) VALUES ('j', 'save', 'running')");
  auto created = conn->prepare("SELECT created_at FROM jobs");
  ASSERT_TRUE(created.step());
  // The sample only supplies the expected length, 24: ten characters of date, the T, twelve of
  // time with milliseconds, and the Z.
  EXPECT_EQ(created.text(0).size(), std::string("2025-03-09T07:41:05.128Z").size());
  EXPECT_EQ(created.text(0).back(), 'Z');
}

TEST(OpenDatabase, FromVersion1RunsOnlyMigration2) {
  TempDir dir;
  auto file = dir / "tavlendo.db";
  make_version_1(file);
  LogCapture log;
  auto pool = connection::open_database(file, fast_settings());
  // No line for migration 1: its number is not above the stored version, so the loop skips it.
  EXPECT_EQ(log.texts(spdlog::level::info),
            (std::vector<std::string>{"Database path: " + file.string(), "Applied database migration 2",
                                      "Database initialized successfully"}));
  auto conn = pool.get();
  EXPECT_EQ(migrations::current_version(*conn), 2);
}

TEST(OpenDatabase, CurrentOrNewerSchemaIsLeftAlone) {
  for (int64_t version : {2, 7}) {
    TempDir dir;
    auto file = dir / "tavlendo.db";
    // The returned pool is a temporary, destroyed at the end of this statement, so its connections
    // are closed before the file is changed or opened again.
    connection::open_database(file, fast_settings());
    if (version != 2) {
      auto conn = Connection::open(file);
      // Pretends that a newer release has already upgraded the file. Version 7 is above both known
      // migrations, so neither may run and the number must not be lowered to 2.
      conn.execute_batch("UPDATE schema_version SET version = " + std::to_string(version));
    }
    // Started after the first opening, whose four messages would otherwise be counted as well.
    LogCapture log;
    auto pool = connection::open_database(file, fast_settings());
    EXPECT_EQ(log.texts(spdlog::level::info).size(), 2u) << version;  // path and initialized only
    auto conn = pool.get();
    EXPECT_EQ(migrations::current_version(*conn), version);
  }
}

TEST(OpenDatabase, FailingMigrationRollsBackAndKeepsVersion1) {
  TempDir dir;
  auto file = dir / "tavlendo.db";
  make_version_1(file);
  {
    auto conn = Connection::open(file);
    // Sets up a failure in the middle of migration 2: its first statement, which adds
    // documents.updated_at, succeeds, and the later CREATE TABLE jobs then collides with this
    // table.
    conn.execute_batch("CREATE TABLE jobs (id TEXT)");  // migration 2 creates it without IF NOT EXISTS
  }
  try {
    connection::open_database(file, fast_settings());
    // FAIL() returns from the test instead of throwing, so the catch below cannot mistake it for
    // the expected error.
    FAIL() << "expected a failure";
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), Kind::Database);
    EXPECT_EQ(e.text(), "table jobs already exists");
  }
  auto conn = Connection::open(file);
  EXPECT_EQ(migrations::current_version(conn), 1);
  // The column added earlier in the same migration was rolled back with it.
  auto cols = columns(conn, "documents");
  // SQLite runs schema changes inside transactions, so ROLLBACK removes the new column too. Were
  // it left behind, the next attempt would stop at the ALTER TABLE with a duplicate column.
  EXPECT_EQ(std::find(cols.begin(), cols.end(), "updated_at"), cols.end());
}

TEST(OpenDatabase, RefusesAnotherJournalMode) {
  try {
    connection::open_database(":memory:", fast_settings());  // an in-memory database answers "memory"
    FAIL() << "expected a failure";
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), Kind::General);
    EXPECT_EQ(e.fmt(), "SQLite WAL mode is unavailable: memory");
  }
}

TEST(OpenDatabase, FolderThatCannotBeCreatedIsAnIoError) {
  TempDir dir;
  platform::FaultyFs fs;
  // The error is injected for paths matching "locked", so the outcome does not depend on the
  // rights of the user running the tests.
  fs.fail(platform::FsOp::Mkdir, "locked", EACCES);
  try {
    connection::open_database(dir / "locked/tavlendo.db", fast_settings(), fs);
    FAIL() << "expected a failure";
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), Kind::Io);
    EXPECT_EQ(e.code(), "permission");
  }
}

TEST(Pool, UnopenableDatabaseTimesOutWithTheLastConnectionError) {
  TempDir dir;  // a folder is not a database file
  try {
    // Opening fails at every attempt, so build keeps retrying until the 200 ms are used up and
    // then reports the last SQLite message.
    DbPool::build(dir.path(), fast_settings());
    FAIL() << "expected a failure";
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), Kind::Pool);
    EXPECT_EQ(e.text(), "timed out waiting for connection: unable to open database file");
    // The kind says that the pool gave up, while the code still points to the underlying database
    // failure.
    EXPECT_EQ(e.code(), "database");
  }
}

TEST(Pool, ExhaustedCheckOutWaitsThenFails) {
  TempDir dir;
  auto settings = fast_settings();
  settings.max_size = 2;
  auto pool = connection::open_database(dir / "tavlendo.db", settings);
  auto a = pool.get();
  auto b = pool.get();
  // Both slots are taken, so the next check-out may not open a third connection and can only wait.
  EXPECT_EQ(pool.open_connections(), 2u);
  try {
    pool.get();
    FAIL() << "expected a failure";
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), Kind::Pool);
    // No suffix here, in contrast to the unopenable database: no connection attempt failed, so
    // there is no last error to append.
    EXPECT_EQ(e.text(), "timed out waiting for connection");
  }
}

TEST(Pool, WaitingCheckOutGetsAConnectionThatComesBack) {
  TempDir dir;
  auto settings = fast_settings();
  settings.max_size = 1;
  settings.connection_timeout = 10s;
  auto pool = connection::open_database(dir / "tavlendo.db", settings);
  // Held in an optional so that the other thread can end the check-out early with reset(), which
  // runs the destructor that returns the connection.
  std::optional<PooledConnection> held(pool.get());
  std::thread releaser([&] {
    std::this_thread::sleep_for(20ms);
    held.reset();
  });
  auto conn = pool.get();  // would fail only after 10 s
  releaser.join();
  EXPECT_EQ(single_int(*conn, "SELECT 1"), 1);
  // Still one: the waiter received the returned connection and no second one was opened.
  EXPECT_EQ(pool.open_connections(), 1u);
}

TEST(Pool, WriterMeetingALockFailsAfterTheBusyTimeout) {
  TempDir dir;
  auto pool = connection::open_database(dir / "tavlendo.db", fast_settings());
  auto holder = pool.get();
  // BEGIN IMMEDIATE takes the write lock at once, and it stays held because the transaction is
  // left open until the COMMIT further down.
  holder->execute_batch("BEGIN IMMEDIATE; INSERT INTO recent_files (file_path, name) VALUES ('/a.pdf', 'a.pdf');");
  auto other = pool.get();
  try {
    other->execute_batch("INSERT INTO recent_files (file_path, name) VALUES ('/b.pdf', 'b.pdf')");
    FAIL() << "expected a failure";
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), Kind::Database);
    EXPECT_EQ(e.text(), "database is locked");
  }
  // Readers are not blocked by the writer in WAL mode.
  EXPECT_EQ(single_int(*other, "SELECT COUNT(*) FROM recent_files"), 0);
  holder->execute_batch("COMMIT");
  // The same insert succeeds once the lock is released, so the earlier failure has left the
  // connection usable.
  other->execute_batch("INSERT INTO recent_files (file_path, name) VALUES ('/b.pdf', 'b.pdf')");
}

}  // namespace
}  // namespace tavlendo::db

namespace tavlendo::db {
namespace {

TEST(Pool, IdleConnectionsPastTheirTimeAreClosedAndReplaced) {
  testing::TempDir dir;
  PoolSettings settings;
  // With a limit of zero, the age of an idle connection is already at the limit the moment it is
  // returned.
  settings.idle_timeout = std::chrono::milliseconds(0);
  auto pool = connection::open_database(dir / "tavlendo.db", settings);
  auto conn = pool.get();  // every idle connection has expired: all are closed, one fresh one is opened
  EXPECT_EQ(pool.open_connections(), 1u);
  auto stmt = conn->prepare("PRAGMA foreign_keys");  // the fresh one is configured too
  ASSERT_TRUE(stmt.step());
  EXPECT_EQ(stmt.integer(0), 1);
}

}  // namespace
}  // namespace tavlendo::db
