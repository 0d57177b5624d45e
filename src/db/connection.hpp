#pragma once
// Opening the application database: the folder, the pool, the WAL journal and the schema.

#include <chrono>
#include <filesystem>

#include "db/pool.hpp"
#include "db/sqlite.hpp"
#include "platform/fs.hpp"

namespace tavlendo::db::connection {

// Creates the database file's folder (with its ancestors), logs "Database path: {}", builds the pool,
// requires the WAL journal on one connection ("SQLite WAL mode is unavailable: {}" otherwise, no
// fall-back), runs the migrations on that connection and logs "Database initialized successfully".
// Throws AppError: Io (folder), Pool (no connection), Database (migration) or General (journal mode).
DbPool open_database(const std::filesystem::path& db_file, PoolSettings settings = {},
                     platform::FileSystem& fs = platform::real_fs());

// The set-up of every new connection, in order: synchronous NORMAL, foreign keys ON, the busy timeout.
// Throws Database when any of them fails.
void configure_connection(Connection& conn, std::chrono::milliseconds busy_timeout = std::chrono::milliseconds(5'000));

}  // namespace tavlendo::db::connection

namespace tavlendo::db {
using connection::configure_connection;
}
