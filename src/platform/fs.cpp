/*
 * Carries file-system calls to POSIX and builds larger file operations on top of them. RealFs
 * turns errno into negative results; FaultyFs counts each call, asks its rules and then its hook,
 * and goes to the real file system when neither answers. The free functions work through the
 * FileSystem they are given, apart from the fcntl calls in open_regular, so a test can make one
 * step fail. An FdGuard closes their descriptors on early returns. FaultyFs guards its state with
 * one non-recursive mutex, which is not held while a hook or a real call runs.
 */
#include "platform/fs.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <system_error>

namespace tavlendo::platform {
namespace fs = std::filesystem;

bool FileInfo::is_dir() const { return S_ISDIR(mode); }
bool FileInfo::is_regular() const { return S_ISREG(mode); }
// stat follows links, so info filled by it does not answer true here; use lstat to detect a link.
bool FileInfo::is_symlink() const { return S_ISLNK(mode); }

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new FsOp without a name. "?" is left for values outside the enum.
std::string_view op_name(FsOp op) {
  switch (op) {
    case FsOp::Stat: return "stat";
    case FsOp::Lstat: return "lstat";
    case FsOp::Open: return "open";
    case FsOp::Read: return "read";
    case FsOp::Write: return "write";
    case FsOp::Fsync: return "fsync";
    case FsOp::Close: return "close";
    case FsOp::Fchmod: return "fchmod";
    case FsOp::Rename: return "rename";
    case FsOp::Unlink: return "unlink";
    case FsOp::Mkdir: return "mkdir";
    case FsOp::RemoveAll: return "remove_all";
    case FsOp::Readlink: return "readlink";
    case FsOp::Realpath: return "realpath";
    case FsOp::Fstat: return "fstat";
    case FsOp::RenameNoReplace: return "rename_noreplace";
    case FsOp::Rmdir: return "rmdir";
    case FsOp::Renameat2: return "renameat2";
    case FsOp::Link: return "link";
  }
  return "?";
}

namespace {

// Called after a stat call has succeeded, so a failed call leaves the caller's `out` as it was.
void fill(const struct stat& st, FileInfo& out) {
  out.size = static_cast<uint64_t>(st.st_size);
  out.mtime_sec = st.st_mtim.tv_sec;
  out.mtime_nsec = st.st_mtim.tv_nsec;
  out.dev = static_cast<uint64_t>(st.st_dev);
  out.ino = static_cast<uint64_t>(st.st_ino);
  out.mode = st.st_mode;
}

class RealFs final : public FileSystem {
 public:
  int stat(const fs::path& path, FileInfo& out) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -errno;
    fill(st, out);
    return 0;
  }
  int lstat(const fs::path& path, FileInfo& out) override {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return -errno;
    fill(st, out);
    return 0;
  }
  int fstat(int fd, FileInfo& out) override {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return -errno;
    fill(st, out);
    return 0;
  }
  int open(const fs::path& path, int flags, unsigned mode) override {
    int fd;
    // A signal may interrupt the call before it has done anything, so it is repeated. The same
    // loop in read and write keeps -EINTR from callers of the real file system.
    do {
      fd = ::open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? -errno : fd;
  }
  ssize_t read(int fd, void* buffer, size_t size) override {
    ssize_t n;
    do {
      n = ::read(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -errno : n;
  }
  ssize_t write(int fd, const void* buffer, size_t size) override {
    ssize_t n;
    do {
      n = ::write(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -errno : n;
  }
  int fsync(int fd) override { return ::fsync(fd) != 0 ? -errno : 0; }
  // Not repeated on EINTR, unlike open: Linux has already freed the descriptor by then, and a
  // second close could hit the same number newly opened by another thread.
  int close(int fd) override { return ::close(fd) != 0 ? -errno : 0; }
  int fchmod(int fd, unsigned mode) override { return ::fchmod(fd, static_cast<mode_t>(mode)) != 0 ? -errno : 0; }
  int rename(const fs::path& from, const fs::path& to) override {
    return ::rename(from.c_str(), to.c_str()) != 0 ? -errno : 0;
  }
  int rename_noreplace(const fs::path& from, const fs::path& to) override { return no_replace_rename(*this, from, to); }
  int renameat2_noreplace(const fs::path& from, const fs::path& to) override {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0 ? -errno : 0;
  }
  int link(const fs::path& from, const fs::path& to) override {
    return ::link(from.c_str(), to.c_str()) != 0 ? -errno : 0;
  }
  int rmdir(const fs::path& path) override { return ::rmdir(path.c_str()) != 0 ? -errno : 0; }
  int unlink(const fs::path& path) override { return ::unlink(path.c_str()) != 0 ? -errno : 0; }
  int mkdir(const fs::path& path, unsigned mode) override {
    return ::mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0 ? -errno : 0;
  }
  int remove_all(const fs::path& path) override {
    // std::filesystem::remove_all removes links themselves and never descends through them.
    std::error_code ec;
    fs::remove_all(path, ec);
    // An entry that is already gone, or vanishes during the removal, counts as success. Other
    // errors carry an errno value, negated like the rest.
    if (ec && ec != std::errc::no_such_file_or_directory) return -ec.value();
    return 0;
  }
  int readlink(const fs::path& path, std::string& out) override {
    std::string buffer(PATH_MAX, '\0');
    ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return -errno;
    // readlink(2) writes no terminating zero, so its byte count sets the length of the string.
    buffer.resize(static_cast<size_t>(n));
    out = std::move(buffer);
    return 0;
  }
  int realpath(const fs::path& path, fs::path& out) override {
    // With a null buffer realpath allocates the result, which must be copied into `out` before it
    // is freed.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return -errno;
    out = resolved;
    std::free(resolved);
    return 0;
  }
};

}  // namespace

FileSystem& real_fs() {
  static RealFs instance;
  return instance;
}

// ---- FaultyFs ----

void FaultyFs::fail(FsOp op, std::string path_part, int err, int times, int skip) {
  std::lock_guard lock(mutex_);
  rules_.push_back(Rule{op, std::move(path_part), err, times, skip});
}

void FaultyFs::set_hook(Hook hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

// Call counts and the paths of open descriptors are kept, so calls() goes on counting and open
// files still match new rules by path.
void FaultyFs::clear() {
  std::lock_guard lock(mutex_);
  rules_.clear();
  hook_ = nullptr;
}

int FaultyFs::calls(FsOp op) const {
  std::lock_guard lock(mutex_);
  auto it = calls_.find(op);
  return it == calls_.end() ? 0 : it->second;
}

// Gives the answer that replaces the real call, or nothing to let it run. For example,
// fail(FsOp::Write, "", ENOSPC, 2, 1) lets the first write through (skip 1 to 0), fails the second
// and third (times 2 to 1 to 0), and then ignores the spent rule. A negative `times` is not
// counted down, so that rule does not run out.
std::optional<long> FaultyFs::intercept(FsOp op, const fs::path& path, const fs::path& other) {
  Hook hook;
  {
    std::lock_guard lock(mutex_);
    ++calls_[op];
    for (auto& rule : rules_) {
      if (rule.op != op || rule.times == 0) continue;
      if (!rule.path_part.empty() && path.string().find(rule.path_part) == std::string::npos &&
          other.string().find(rule.path_part) == std::string::npos) {
        continue;
      }
      if (rule.skip > 0) {
        --rule.skip;
        continue;
      }
      if (rule.times > 0) --rule.times;
      return -static_cast<long>(rule.err);
    }
    // Copied under the lock, so set_hook or clear, even from inside the hook, cannot destroy the
    // function while it runs.
    hook = hook_;
  }
  // The hook runs unlocked: it may call back into this file system or end the process.
  if (hook) return hook(op, path, other);
  return std::nullopt;
}

// A descriptor not opened through this object has an empty path, which matches just the rules with
// an empty path_part. It takes the mutex itself, so it must not be called with the lock held.
fs::path FaultyFs::path_of(int fd) {
  std::lock_guard lock(mutex_);
  auto it = fds_.find(fd);
  return it == fds_.end() ? fs::path{} : it->second;
}

int FaultyFs::stat(const fs::path& path, FileInfo& out) {
  // This tests whether there is an answer, not its value, so a pretended success of 0 also skips
  // the real call. `out` then stays as the caller passed it.
  if (auto r = intercept(FsOp::Stat, path)) return static_cast<int>(*r);
  return real_fs().stat(path, out);
}
int FaultyFs::lstat(const fs::path& path, FileInfo& out) {
  if (auto r = intercept(FsOp::Lstat, path)) return static_cast<int>(*r);
  return real_fs().lstat(path, out);
}
int FaultyFs::fstat(int fd, FileInfo& out) {
  if (auto r = intercept(FsOp::Fstat, path_of(fd))) return static_cast<int>(*r);
  return real_fs().fstat(fd, out);
}
int FaultyFs::open(const fs::path& path, int flags, unsigned mode) {
  if (auto r = intercept(FsOp::Open, path)) return static_cast<int>(*r);
  int fd = real_fs().open(path, flags, mode);
  if (fd >= 0) {
    std::lock_guard lock(mutex_);
    fds_[fd] = path;
  }
  return fd;
}
ssize_t FaultyFs::read(int fd, void* buffer, size_t size) {
  if (auto r = intercept(FsOp::Read, path_of(fd))) return static_cast<ssize_t>(*r);
  return real_fs().read(fd, buffer, size);
}
// A hook can imitate a short write: answering 3 for 10 bytes makes write_all come back with the
// remaining 7, although nothing reached the file.
ssize_t FaultyFs::write(int fd, const void* buffer, size_t size) {
  if (auto r = intercept(FsOp::Write, path_of(fd))) return static_cast<ssize_t>(*r);
  return real_fs().write(fd, buffer, size);
}
int FaultyFs::fsync(int fd) {
  if (auto r = intercept(FsOp::Fsync, path_of(fd))) return static_cast<int>(*r);
  return real_fs().fsync(fd);
}
int FaultyFs::close(int fd) {
  // Looked up before the entry is erased, because the rules need it below. The entry goes before
  // the real close, since another thread's open may get the same number at once and its new entry
  // would be lost.
  fs::path path = path_of(fd);
  {
    std::lock_guard lock(mutex_);
    fds_.erase(fd);
  }
  // The descriptor is released whatever the rule answers, as close(2) does.
  int real = real_fs().close(fd);
  if (auto r = intercept(FsOp::Close, path)) return static_cast<int>(*r);
  return real;
}
int FaultyFs::fchmod(int fd, unsigned mode) {
  if (auto r = intercept(FsOp::Fchmod, path_of(fd))) return static_cast<int>(*r);
  return real_fs().fchmod(fd, mode);
}
int FaultyFs::rename(const fs::path& from, const fs::path& to) {
  if (auto r = intercept(FsOp::Rename, from, to)) return static_cast<int>(*r);
  return real_fs().rename(from, to);
}

// One move can be counted under several operations: RenameNoReplace, then Renameat2, and in the
// fallback Link and Unlink, or Link, Lstat and Rename.
int FaultyFs::rename_noreplace(const fs::path& from, const fs::path& to) {
  if (auto r = intercept(FsOp::RenameNoReplace, from, to)) return static_cast<int>(*r);
  // Over this file system's own primitives, so that a rule on renameat2 or link reaches the fallback.
  return no_replace_rename(*this, from, to);
}
int FaultyFs::renameat2_noreplace(const fs::path& from, const fs::path& to) {
  if (auto r = intercept(FsOp::Renameat2, from, to)) return static_cast<int>(*r);
  return real_fs().renameat2_noreplace(from, to);
}
int FaultyFs::link(const fs::path& from, const fs::path& to) {
  if (auto r = intercept(FsOp::Link, from, to)) return static_cast<int>(*r);
  return real_fs().link(from, to);
}

int FaultyFs::rmdir(const fs::path& path) {
  if (auto r = intercept(FsOp::Rmdir, path)) return static_cast<int>(*r);
  return real_fs().rmdir(path);
}
int FaultyFs::unlink(const fs::path& path) {
  if (auto r = intercept(FsOp::Unlink, path)) return static_cast<int>(*r);
  return real_fs().unlink(path);
}
int FaultyFs::mkdir(const fs::path& path, unsigned mode) {
  if (auto r = intercept(FsOp::Mkdir, path)) return static_cast<int>(*r);
  return real_fs().mkdir(path, mode);
}
int FaultyFs::remove_all(const fs::path& path) {
  if (auto r = intercept(FsOp::RemoveAll, path)) return static_cast<int>(*r);
  return real_fs().remove_all(path);
}
int FaultyFs::readlink(const fs::path& path, std::string& out) {
  if (auto r = intercept(FsOp::Readlink, path)) return static_cast<int>(*r);
  return real_fs().readlink(path, out);
}
int FaultyFs::realpath(const fs::path& path, fs::path& out) {
  if (auto r = intercept(FsOp::Realpath, path)) return static_cast<int>(*r);
  return real_fs().realpath(path, out);
}

// ---- helpers ----

int FdGuard::reset() {
  if (fd_ < 0) return 0;
  int r = fs_->close(fd_);
  // Cleared even when close fails, so that the destructor does not close a number that may belong
  // to another file by then.
  fd_ = -1;
  return r;
}

int no_replace_rename(FileSystem& fs, const fs::path& from, const fs::path& to) {
  int rc = fs.renameat2_noreplace(from, to);
  // Success, -EEXIST and other errors are final; -EINVAL alone is taken to mean that the flag is
  // not supported.
  if (rc != -EINVAL) return rc;
  return rename_noreplace_fallback(fs, from, to);
}

int rename_noreplace_fallback(FileSystem& fs, const fs::path& from, const fs::path& to) {
  int rc = fs.link(from, to);
  if (rc == 0) {
    rc = fs.unlink(from);
    if (rc == 0) return 0;
    // Not moved after all: take the new name back, so that the file keeps the one name it had (should
    // that fail too, the file is left under both names and the error stands).
    fs.unlink(to);
    return rc;
  }
  // Only errors that mean no link can be made go on to the check below. Others, such as -EEXIST
  // for a taken `to` or -ENOENT for a missing `from`, are the answer.
  if (rc != -EPERM && rc != -EXDEV && rc != -EOPNOTSUPP && rc != -ENOSYS && rc != -EMLINK) return rc;
  // No links here (folders, or a file system without them). Race: a file created at `to` between
  // this check and the rename is replaced by it; no call on such a file system closes that window.
  FileInfo info;
  // lstat rather than stat, so that a dangling link at `to` counts as taken instead of being
  // replaced.
  rc = fs.lstat(to, info);
  if (rc == 0) return -EEXIST;
  // Only -ENOENT shows that the name is free; after an error such as -EACCES that is unknown, so
  // nothing is renamed.
  if (rc != -ENOENT) return rc;
  return fs.rename(from, to);
}

// Works up to the nearest existing ancestor, then creates folders on the way back. With only "a"
// present, "a/b/c" recurses to "a", then makes "a/b" and "a/b/c". An existing entry that is not a
// folder gives -EEXIST.
int create_directories(FileSystem& fs, const fs::path& dir, unsigned mode) {
  if (dir.empty()) return 0;
  FileInfo info;
  if (fs.stat(dir, info) == 0) return info.is_dir() ? 0 : -EEXIST;
  fs::path parent = dir.parent_path();
  // An empty parent ends a relative path, and a parent equal to `dir` ends at the root, where the
  // recursion would otherwise not stop.
  if (!parent.empty() && parent != dir) {
    if (int r = create_directories(fs, parent, mode); r != 0) return r;
  }
  int r = fs.mkdir(dir, mode);
  if (r == -EEXIST && fs.stat(dir, info) == 0 && info.is_dir()) return 0;  // made by someone else meanwhile
  return r;
}

int open_regular(FileSystem& fs, const fs::path& path) {
  FileInfo info;
  if (int r = fs.stat(path, info); r != 0) return r;
  // Checked before opening, because merely opening a device can have effects of its own.
  if (!info.is_regular()) return kNotRegularFile;
  // O_NONBLOCK: should the entry be swapped for a FIFO between the two looks, the open still returns.
  int fd = fs.open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return fd;
  FdGuard guard(fs, fd);
  // Looks at what was really opened, since the path may have changed after the first stat. The
  // guard closes the descriptor if this check fails.
  if (int r = fs.fstat(fd, info); r != 0) return r;
  if (!info.is_regular()) return kNotRegularFile;
  // Non-blocking mode was wanted for the open alone, so the caller gets a descriptor in ordinary
  // mode. These calls go past `fs`, so FaultyFs neither counts nor fails them.
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  int owned = guard.get();
  guard.release();
  return owned;
}

error::AppError fs_error(int rc, std::string_view context) {
  // Must come before the general case, which would negate this marker and pass it on as an errno
  // value.
  if (rc == kNotRegularFile) {
    std::string prefix = context.empty() ? std::string() : std::string(context) + ": ";
    return error::AppError::io_other(prefix + "通常のファイルではありません");
  }
  return error::AppError::io(-rc, context);
}

// Advances by what each write accepted: 10 bytes with a first answer of 4 leave 6 to write from
// offset 4. With size 0 no write is made and the answer is 0.
int write_all(FileSystem& fs, int fd, const void* bytes, size_t size) {
  const char* p = static_cast<const char*>(bytes);
  while (size > 0) {
    ssize_t n = fs.write(fd, p, size);
    if (n == -EINTR) continue;
    if (n < 0) return static_cast<int>(n);
    // No progress and no error would otherwise repeat forever.
    if (n == 0) return -EIO;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

namespace {

// With `exclusive` an existing file gives -EEXIST and keeps its content; otherwise it is emptied
// at the open. When a later step fails, the partly written file stays in place.
int write_whole_file(FileSystem& fs, const fs::path& path, std::string_view bytes, bool exclusive, bool sync,
                     unsigned mode) {
  int flags = O_WRONLY | O_CREAT | (exclusive ? O_EXCL : O_TRUNC);
  int fd = fs.open(path, flags, mode);
  if (fd < 0) return fd;
  FdGuard guard(fs, fd);
  if (int r = write_all(fs, fd, bytes.data(), bytes.size()); r != 0) return r;
  if (sync) {
    if (int r = fs.fsync(fd); r != 0) return r;
  }
  // Closed explicitly because some file systems report a failed write only at close, and the
  // guard's destructor would drop that result.
  return guard.reset();
}

}  // namespace

int write_file(FileSystem& fs, const fs::path& path, std::string_view bytes, bool exclusive, unsigned mode) {
  return write_whole_file(fs, path, bytes, exclusive, false, mode);
}

int write_file_synced(FileSystem& fs, const fs::path& path, std::string_view bytes, bool exclusive, unsigned mode) {
  return write_whole_file(fs, path, bytes, exclusive, true, mode);
}

int copy_file_synced(FileSystem& fs, const fs::path& from, const fs::path& to, bool exclusive, uint64_t* copied,
                     unsigned mode) {
  // The source is opened first, so that a missing or non-regular one fails before `to` is created
  // or emptied.
  int in = open_regular(fs, from);
  if (in < 0) return in;
  FdGuard in_guard(fs, in);
  int out = fs.open(to, O_WRONLY | O_CREAT | (exclusive ? O_EXCL : O_TRUNC), mode);
  if (out < 0) return out;
  FdGuard out_guard(fs, out);
  std::vector<char> buffer(1 << 20);
  uint64_t total = 0;
  for (;;) {
    ssize_t n = fs.read(in, buffer.data(), buffer.size());
    if (n == -EINTR) continue;
    if (n < 0) return static_cast<int>(n);
    if (n == 0) break;
    if (int r = write_all(fs, out, buffer.data(), static_cast<size_t>(n)); r != 0) return r;
    total += static_cast<uint64_t>(n);
  }
  // This flushes the content, not the entry for a new name in its folder; fsync_dir does that.
  if (int r = fs.fsync(out); r != 0) return r;
  if (int r = out_guard.reset(); r != 0) return r;
  // Set on full success only; after a failure the caller's value is unchanged, even if part of the
  // data was copied.
  if (copied) *copied = total;
  return 0;
}

int read_file(FileSystem& fs, const fs::path& path, std::string& out) {
  int fd = open_regular(fs, path);
  if (fd < 0) return fd;
  FdGuard guard(fs, fd);
  std::string data;
  char buffer[65536];
  for (;;) {
    ssize_t n = fs.read(fd, buffer, sizeof buffer);
    if (n == -EINTR) continue;
    if (n < 0) return static_cast<int>(n);
    if (n == 0) break;
    data.append(buffer, static_cast<size_t>(n));
  }
  // Handed over after the end of the file was reached, so a failed read leaves `out` untouched
  // rather than half filled.
  out = std::move(data);
  return 0;
}

int fsync_dir(FileSystem& fs, const fs::path& dir) {
  // parent_path() of a bare file name is empty and stands for the current folder. O_DIRECTORY
  // makes the open fail when the path is not a folder.
  int fd = fs.open(dir.empty() ? fs::path(".") : dir, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return fd;
  FdGuard guard(fs, fd);
  if (int r = fs.fsync(fd); r != 0) return r;
  return guard.reset();
}

}  // namespace tavlendo::platform
