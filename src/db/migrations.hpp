#pragma once
// The numbered schema migrations of the application database.

#include <cstdint>
#include <string_view>

#include "db/sqlite.hpp"

namespace tavlendo::db::migrations {

// Brings the connection's database to the newest schema: every numbered migration above the stored
// version runs in its own transaction together with the version update, and logs
// "Applied database migration {}". A failure rolls its migration back and is thrown (Database); later
// migrations are not tried. A version at or above the newest is left unchanged.
void run_migrations(Connection& conn);

// The stored schema version (0 when none).
int64_t current_version(Connection& conn);

// The SQL batch of migration `number` (1 or 2); "" for any other number.
std::string_view migration_sql(int64_t number);

// The newest migration number.
inline constexpr int64_t kLatestVersion = 2;

}  // namespace tavlendo::db::migrations
