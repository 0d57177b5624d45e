#pragma once
// The account the process runs as, read from the system's user database.

#include <optional>
#include <string>

namespace tavlendo::platform {

// The login name of the process's real user id in the password database (getpwuid_r), or nothing
// when the database has no entry for it or the entry's name is empty.
std::optional<std::string> account_name();

}  // namespace tavlendo::platform
