#include "xdw/convert/workdir.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "config/config.hpp"
#include "error/error.hpp"
#include "paths/paths.hpp"
#include "paths/temp.hpp"
#include "util/ids.hpp"
#include "xdw/convert/errors.hpp"

namespace tavlendo::xdw::convert {

namespace {

// Closes a descriptor when it goes.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

void WorkFolder::remove() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  path_.clear();
}

Result<WorkFolder> create_work_dir(const platform::Env& env) {
  std::filesystem::path base;
  try {
    base = paths::private_temp_dir(env);
  } catch (const error::AppError& e) {
    return io_error(e.text());
  }
  const std::filesystem::path folder =
      base / (std::string(config::kIdentifier) + "-xdw-" + util::new_uuid_v4());
  if (::mkdir(folder.c_str(), 0700) != 0) return io_error(errno);
  return WorkFolder(folder);
}

std::string work_copy_name(const std::string& input) {
  const auto ext = paths::path_extension(input);
  if (ext && ext->size() == 3) {
    std::string lower(*ext);
    for (char& c : lower) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (lower == "xbd") return "source.xbd";
  }
  return "source.xdw";
}

Result<std::string> copy_source_to_workdir(const std::string& input, const std::filesystem::path& folder) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; the regular-file test below refuses it.
  Fd in{::open(input.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  if (in.fd < 0) return io_error(errno);
  struct stat st {};
  if (::fstat(in.fd, &st) != 0) return io_error(errno);
  if (!S_ISREG(st.st_mode)) return XdwError::io("ファイルが見つかりません: " + input);
  const int flags = ::fcntl(in.fd, F_GETFL);
  if (flags >= 0) ::fcntl(in.fd, F_SETFL, flags & ~O_NONBLOCK);

  const std::string target = (folder / work_copy_name(input)).string();
  // The copy is the owner's to read and write (a read-only input gives a writable copy).
  Fd out{::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
  if (out.fd < 0) return io_error(errno);
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(in.fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return io_error(errno);
    }
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out.fd, buffer + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return io_error(errno);
      }
      done += w;
    }
  }
  if (::close(out.fd) != 0) {
    out.fd = -1;
    return io_error(errno);
  }
  out.fd = -1;
  return target;
}

}  // namespace tavlendo::xdw::convert
