/*
 * Replaces a file in one step by writing a temporary file in the same folder and renaming it over
 * the target. The order matters: data and mode are flushed before the rename, and the folder after
 * it.
 */
#include "util/atomic_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "error/error.hpp"
#include "util/ids.hpp"

namespace tavlendo::util {

using error::AppError;

namespace {

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// A write may take fewer bytes than asked or be interrupted, so this loops until nothing is left.
void write_all(int fd, std::string_view bytes, const std::filesystem::path& path) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw AppError::io(errno, path.string());
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace

void write_file_replacing(const std::filesystem::path& target_in, std::string_view bytes) {
  std::filesystem::path target = target_in;
  std::error_code ec;
  if (std::filesystem::is_symlink(target, ec)) {
    auto real = std::filesystem::weakly_canonical(target, ec);
    if (!ec) target = real;
  }
  // umask can only be read by setting it, so it is put back at once. A mask of 022 gives a new
  // file 0644.
  mode_t mode = 0666 & ~[] {
    mode_t m = ::umask(0);
    ::umask(m);
    return m;
  }();
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) throw AppError::io(EISDIR, target.string());
    mode = st.st_mode & 07777;
  }

  auto temp = target.parent_path() / ("~$tv-" + new_uuid_v4().substr(0, 8) + "-" + target.filename().string());
  // The file stays private (0600) until fchmod, which ignores the umask, sets the final mode.
  Fd out;
  out.fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out.fd < 0) throw AppError::io(errno, target.string());
  try {
    write_all(out.fd, bytes, temp);
    if (::fchmod(out.fd, mode) != 0 || ::fsync(out.fd) != 0) throw AppError::io(errno, temp.string());
    ::close(out.fd);
    // Keeps the destructor from closing the descriptor a second time.
    out.fd = -1;
    if (::rename(temp.c_str(), target.c_str()) != 0) throw AppError::io(errno, target.string());
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
  // The target is already replaced here, so a failed folder flush is not reported.
  Fd dir;
  dir.fd = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir.fd >= 0) ::fsync(dir.fd);
}

}  // namespace tavlendo::util
