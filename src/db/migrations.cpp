/*
 * Upgrades the database schema step by step from SQL batches compiled into the program.
 * run_migrations makes sure the version table exists, reads the stored version once, and applies
 * each batch with a higher number in its own transaction. The new version is written inside that
 * same transaction, so schema and number change together or not at all. migration_sql gives access
 * to a single batch, which allows a database to be built at an older version.
 */
#include "db/migrations.hpp"


#include <string>

#include "error/error.hpp"
#include "log/log.hpp"

namespace tavlendo::db::migrations {

constexpr std::string_view kLogTarget = "tavlendo::db::migrations";

namespace {

// The first schema. Its tables other than schema_version are kept for compatibility of the file; no
// operation reads or writes them.
constexpr const char* kMigration1 = R"SQL(
CREATE TABLE IF NOT EXISTS workspaces (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    root_path TEXT NOT NULL,
    created_at TEXT DEFAULT (datetime('now')),
    updated_at TEXT DEFAULT (datetime('now'))
);
CREATE TABLE IF NOT EXISTS documents (
    id TEXT PRIMARY KEY,
    workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    file_path TEXT NOT NULL UNIQUE,
    file_hash TEXT,
    file_size INTEGER NOT NULL DEFAULT 0,
    page_count INTEGER NOT NULL DEFAULT 0,
    mime_type TEXT DEFAULT 'application/pdf',
    desk_x REAL DEFAULT 0,
    desk_y REAL DEFAULT 0,
    status TEXT DEFAULT 'active',
    created_at TEXT DEFAULT (datetime('now')),
    last_opened TEXT,
    ocr_status TEXT DEFAULT 'none'
);
CREATE TABLE IF NOT EXISTS tags (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL UNIQUE,
    color TEXT DEFAULT '#3B82F6'
);
CREATE TABLE IF NOT EXISTS document_tags (
    document_id TEXT REFERENCES documents(id) ON DELETE CASCADE,
    tag_id TEXT REFERENCES tags(id) ON DELETE CASCADE,
    PRIMARY KEY (document_id, tag_id)
);
CREATE TABLE IF NOT EXISTS revisions (
    id TEXT PRIMARY KEY,
    document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    parent_revision TEXT REFERENCES revisions(id),
    revision_number INTEGER NOT NULL,
    file_path TEXT NOT NULL,
    file_hash TEXT NOT NULL,
    comment TEXT,
    created_by TEXT,
    created_at TEXT DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_documents_workspace ON documents(workspace_id);
CREATE INDEX IF NOT EXISTS idx_revisions_document ON revisions(document_id);
)SQL";

// Save jobs, stored versions and recent files.
constexpr const char* kMigration2 = R"SQL(
ALTER TABLE documents ADD COLUMN updated_at TEXT;
DROP TABLE IF EXISTS annotations;
DROP TABLE IF EXISTS document_fts;
DROP TABLE IF EXISTS workflows;
CREATE TABLE jobs (
    id TEXT PRIMARY KEY,
    kind TEXT NOT NULL,
    status TEXT NOT NULL,
    target_path TEXT,
    work_path TEXT,
    detail TEXT,
    error TEXT,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
    updated_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now'))
);
CREATE TABLE file_versions (
    id TEXT PRIMARY KEY,
    file_key TEXT NOT NULL,
    file_path TEXT NOT NULL,
    version_path TEXT NOT NULL,
    sha256 TEXT NOT NULL,
    size INTEGER NOT NULL,
    page_count INTEGER,
    reason TEXT NOT NULL,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now'))
);
CREATE TABLE recent_files (
    file_path TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    page_count INTEGER,
    opened_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now'))
);
CREATE INDEX idx_jobs_status ON jobs(status);
CREATE INDEX idx_file_versions_key ON file_versions(file_key, created_at);
)SQL";

// One upgrade step; its number becomes the stored schema version once its batch has been applied.
struct Migration {
  int64_t number;
  const char* sql;
};
// Must stay in ascending order, as the loop runs the entries as listed and each overwrites the
// stored version. With 2 before 1, an empty database would fail at once, because migration 2
// alters the documents table that migration 1 creates.
constexpr Migration kMigrations[] = {{1, kMigration1}, {2, kMigration2}};

}  // namespace

// The returned view points into a string literal, so it stays valid for the whole run of the
// program.
std::string_view migration_sql(int64_t number) {
  for (const auto& migration : kMigrations) {
    if (migration.number == number) return migration.sql;
  }
  return {};
}

int64_t current_version(Connection& conn) {
  // MAX over an empty table still answers one row, holding NULL, which becomes 0 below. The table
  // itself must exist, or prepare throws.
  auto stmt = conn.prepare("SELECT MAX(version) FROM schema_version");
  if (!stmt.step()) return 0;
  return stmt.optional_integer(0).value_or(0);
}

void run_migrations(Connection& conn) {
  // Comes before the version is read, since that query fails without the table. It is harmless on
  // later runs.
  conn.execute_batch("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);");
  const int64_t version = current_version(conn);
  for (const auto& migration : kMigrations) {
    // With version 1 stored, 1 is skipped and 2 runs; with 7 stored, both are skipped.
    if (migration.number <= version) continue;
    try {
      // The batches contain no transaction statements of their own, so this one spans the schema
      // change and the version update.
      conn.execute_batch("BEGIN DEFERRED");
      conn.execute_batch(migration.sql);
      // Clearing first keeps the table at a single row.
      conn.execute_batch("DELETE FROM schema_version");
      // The temporary statement is finalized at the end of this line, before COMMIT runs.
      conn.prepare("INSERT INTO schema_version (version) VALUES (?1)").bind(1, migration.number).run();
      conn.execute_batch("COMMIT");
    } catch (const error::AppError&) {
      try {
        conn.execute_batch("ROLLBACK");
      } catch (const error::AppError&) {
        // No transaction was open (BEGIN itself failed): the migration's own error is what matters.
      }
      // The inner handler has finished by now, so this rethrows the migration's error and not one
      // raised by ROLLBACK.
      throw;
    }
    // Reached only after COMMIT succeeded, so a logged migration is really in the file.
    log::info(kLogTarget, "Applied database migration {}", migration.number);
  }
}

}  // namespace tavlendo::db::migrations
