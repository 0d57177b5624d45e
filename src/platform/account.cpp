#include "platform/account.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace tavlendo::platform {

std::optional<std::string> account_name() {
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 1024);
  passwd entry{};
  passwd* found = nullptr;
  // An entry with long fields (a large gecos, a network directory) needs more room than the hint.
  int rc;
  while ((rc = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (rc != 0 || !found || !found->pw_name || !*found->pw_name) return std::nullopt;
  return std::string(found->pw_name);
}

}  // namespace tavlendo::platform
