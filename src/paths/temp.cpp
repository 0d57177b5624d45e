/*
 * Creates or adopts the user's private temporary folder, then checks what actually stands at that
 * name: type first, then owner, then mode. The effective uid in the name keeps users who share the
 * base folder apart.
 */
#include "paths/temp.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "error/error.hpp"

namespace tavlendo::paths {

using error::AppError;

std::filesystem::path private_temp_dir(const platform::Env& env) {
  std::filesystem::path base = "/tmp";
  if (auto tmp = env.get("TMPDIR"); tmp && !tmp->empty() && (*tmp)[0] == '/') base = *tmp;
  std::filesystem::path dir = base / ("tavlendo-" + std::to_string(::geteuid()));

  // EEXIST is expected when the folder is already there; the checks below decide whether it can be
  // used.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) throw AppError::io(errno, dir.string());
  struct stat st {};
  // lstat: a link planted at our name is refused, never followed.
  if (::lstat(dir.c_str(), &st) != 0) throw AppError::io(errno, dir.string());
  if (!S_ISDIR(st.st_mode)) throw AppError::io_other(dir.string() + ": not a private folder (not a directory)");
  if (st.st_uid != ::geteuid()) throw AppError::io_other(dir.string() + ": not a private folder (owned by another user)");
  // Comes after the type and owner checks because chmod follows links and would otherwise act on
  // another item.
  if ((st.st_mode & 0777) != 0700 && ::chmod(dir.c_str(), 0700) != 0) throw AppError::io(errno, dir.string());
  return dir;
}

}  // namespace tavlendo::paths
