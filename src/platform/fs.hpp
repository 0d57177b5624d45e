#pragma once
// The file-system seam of the storage layer. Every file-system call that the database folder set-up,
// snapshots, version history, the verified replace and the recovery make goes through a FileSystem, the
// way SQLite sends all of its I/O through its VFS: the real one calls POSIX directly, and FaultyFs lets a
// test make any single call fail (EACCES, ENOSPC, EIO ...), pretend to succeed, or stop the process.
//
// Calls answer like the system calls they wrap, without errno: 0 (or a descriptor, or a byte count) on
// success and the negated errno value on failure.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.hpp"

namespace tavlendo::platform {

struct FileInfo {
  uint64_t size = 0;
  int64_t mtime_sec = 0;   // seconds since the epoch (negative before 1970)
  int64_t mtime_nsec = 0;  // 0 .. 999,999,999
  uint32_t mode = 0;       // st_mode: type and permission bits
  uint64_t dev = 0;        // device and inode: the file's identity
  uint64_t ino = 0;
  bool is_dir() const;
  bool is_regular() const;
  bool is_symlink() const;
};

enum class FsOp {
  Stat, Lstat, Open, Read, Write, Fsync, Close, Fchmod, Rename, Unlink, Mkdir, RemoveAll, Readlink, Realpath, Fstat,
  RenameNoReplace, Rmdir, Renameat2, Link
};
std::string_view op_name(FsOp op);

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Metadata following links / of the link itself.
  virtual int stat(const std::filesystem::path& path, FileInfo& out) = 0;
  virtual int lstat(const std::filesystem::path& path, FileInfo& out) = 0;
  // Metadata of an open descriptor.
  virtual int fstat(int fd, FileInfo& out) = 0;
  // open(2): a descriptor or -errno. O_CLOEXEC is always added.
  virtual int open(const std::filesystem::path& path, int flags, unsigned mode = 0) = 0;
  virtual ssize_t read(int fd, void* buffer, size_t size) = 0;
  virtual ssize_t write(int fd, const void* buffer, size_t size) = 0;
  virtual int fsync(int fd) = 0;
  virtual int close(int fd) = 0;
  virtual int fchmod(int fd, unsigned mode) = 0;
  // rename(2): replaces an existing `to` atomically.
  virtual int rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // Moves `from` to `to` without ever replacing an existing `to` (-EEXIST then): renameat2 with
  // RENAME_NOREPLACE, and where the file system does not support that flag (-EINVAL), the fallback of
  // rename_noreplace_fallback. Both implementations run no_replace_rename over their own primitives.
  virtual int rename_noreplace(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // The primitives of rename_noreplace. renameat2(RENAME_NOREPLACE) itself, which some file systems
  // (FUSE mounts without rename2 support, some network file systems) answer with -EINVAL.
  virtual int renameat2_noreplace(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // link(2): a second name `to` for `from` (a link itself, not its target); -EEXIST when `to` exists.
  virtual int link(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  virtual int unlink(const std::filesystem::path& path) = 0;
  // rmdir(2): removes an empty folder.
  virtual int rmdir(const std::filesystem::path& path) = 0;
  virtual int mkdir(const std::filesystem::path& path, unsigned mode) = 0;
  // Removes a folder with everything in it, never following links (a link is removed, not its target).
  // A missing path is success.
  virtual int remove_all(const std::filesystem::path& path) = 0;
  virtual int readlink(const std::filesystem::path& path, std::string& out) = 0;
  // realpath(3): the absolute path with every link resolved; the file must exist.
  virtual int realpath(const std::filesystem::path& path, std::filesystem::path& out) = 0;
};

// The real file system. Never null, shared by every caller.
FileSystem& real_fs();

// A FileSystem that runs the real calls unless a rule or the hook answers first. Thread-safe.
class FaultyFs : public FileSystem {
 public:
  // Called before every operation with the operation and its path(s) (for descriptor calls, the path the
  // descriptor was opened with). Answering a value skips the real call and answers that value instead
  // (a negative errno for a failure, 0 to pretend success); nothing runs the real call.
  using Hook = std::function<std::optional<long>(FsOp op, const std::filesystem::path& path,
                                                 const std::filesystem::path& other)>;

  // Makes `op` on paths containing `path_part` ("" matches all) fail with `err` (a positive errno),
  // after letting `skip` matching calls through, for `times` calls (-1: always).
  void fail(FsOp op, std::string path_part, int err, int times = -1, int skip = 0);
  void set_hook(Hook hook);
  void clear();
  // Number of calls of `op` seen so far (failed ones included).
  int calls(FsOp op) const;

  int stat(const std::filesystem::path& path, FileInfo& out) override;
  int lstat(const std::filesystem::path& path, FileInfo& out) override;
  int fstat(int fd, FileInfo& out) override;
  int open(const std::filesystem::path& path, int flags, unsigned mode = 0) override;
  ssize_t read(int fd, void* buffer, size_t size) override;
  ssize_t write(int fd, const void* buffer, size_t size) override;
  int fsync(int fd) override;
  int close(int fd) override;
  int fchmod(int fd, unsigned mode) override;
  int rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  int rename_noreplace(const std::filesystem::path& from, const std::filesystem::path& to) override;
  int renameat2_noreplace(const std::filesystem::path& from, const std::filesystem::path& to) override;
  int link(const std::filesystem::path& from, const std::filesystem::path& to) override;
  int unlink(const std::filesystem::path& path) override;
  int rmdir(const std::filesystem::path& path) override;
  int mkdir(const std::filesystem::path& path, unsigned mode) override;
  int remove_all(const std::filesystem::path& path) override;
  int readlink(const std::filesystem::path& path, std::string& out) override;
  int realpath(const std::filesystem::path& path, std::filesystem::path& out) override;

 private:
  struct Rule {
    FsOp op;
    std::string path_part;
    int err;
    int times;
    int skip;
  };
  std::optional<long> intercept(FsOp op, const std::filesystem::path& path, const std::filesystem::path& other = {});
  std::filesystem::path path_of(int fd);

  mutable std::mutex mutex_;
  std::vector<Rule> rules_;
  Hook hook_;
  std::map<FsOp, int> calls_;
  std::map<int, std::filesystem::path> fds_;
};

// ---- Helpers over a FileSystem. They answer -errno like the calls above. ----

// The no-replace move over `fs`'s primitives: renameat2_noreplace, and when that answers -EINVAL,
// rename_noreplace_fallback. Never replaces an existing `to`.
int no_replace_rename(FileSystem& fs, const std::filesystem::path& from, const std::filesystem::path& to);
// The move for file systems without RENAME_NOREPLACE: a hard link `to` (which fails with -EEXIST
// rather than replace anything), then the removal of `from`; where the file system refuses links
// (-EPERM, -EXDEV, -EOPNOTSUPP, -ENOSYS, -EMLINK), an lstat of `to` and a plain rename when it is free.
int rename_noreplace_fallback(FileSystem& fs, const std::filesystem::path& from, const std::filesystem::path& to);

// Owns a descriptor opened through `fs` and closes it through `fs`.
class FdGuard {
 public:
  FdGuard(FileSystem& fs, int fd) : fs_(&fs), fd_(fd) {}
  FdGuard(const FdGuard&) = delete;
  FdGuard& operator=(const FdGuard&) = delete;
  ~FdGuard() { reset(); }
  int get() const { return fd_; }
  // Closes now and answers close's result (0 when nothing was open).
  int reset();
  // Gives the descriptor up without closing it.
  void release() { fd_ = -1; }

 private:
  FileSystem* fs_;
  int fd_;
};

// Creates `dir` and every missing ancestor (mode 0777 before the umask, like create_dir_all).
int create_directories(FileSystem& fs, const std::filesystem::path& dir, unsigned mode = 0777);
// Answered instead of a descriptor by open_regular when the entry is not a regular file (FIFO, socket,
// device, folder). Not an errno value: turn it into an error with fs_error.
inline constexpr int kNotRegularFile = -0x10000;
// Opens `path` for reading (links followed) when it is a regular file; anything else answers
// kNotRegularFile without being read, and without blocking on it: a FIFO without a writer or a device
// is never waited for. Otherwise a descriptor or -errno.
int open_regular(FileSystem& fs, const std::filesystem::path& path);
// The Io error for a failed call's result `rc` (-errno or kNotRegularFile), with `context` (a path) in
// front.
error::AppError fs_error(int rc, std::string_view context);
// Writes all of `bytes` to the descriptor, retrying short writes and EINTR.
int write_all(FileSystem& fs, int fd, const void* bytes, size_t size);
// Creates (or truncates, unless `exclusive`) `path`, writes `bytes` and closes it (no flush: for work files
// that a crash may lose). A file it creates gets `mode` (before the umask).
int write_file(FileSystem& fs, const std::filesystem::path& path, std::string_view bytes, bool exclusive = false,
               unsigned mode = 0666);
// Creates (or truncates, unless `exclusive`) `path`, writes `bytes`, flushes it to the disk and closes it.
// A file it creates gets `mode` (before the umask).
int write_file_synced(FileSystem& fs, const std::filesystem::path& path, std::string_view bytes, bool exclusive = false,
                      unsigned mode = 0666);
// Copies the content of the regular file `from` (open_regular) into a new file `to` (created with `mode`
// before the umask; truncated unless `exclusive`), flushes the copy to the disk. Answers the number of
// bytes copied in `copied`.
int copy_file_synced(FileSystem& fs, const std::filesystem::path& from, const std::filesystem::path& to, bool exclusive,
                     uint64_t* copied = nullptr, unsigned mode = 0666);
// Reads a whole regular file (open_regular).
int read_file(FileSystem& fs, const std::filesystem::path& path, std::string& out);
// Flushes a folder's entries (after a rename or create inside it) to the disk.
int fsync_dir(FileSystem& fs, const std::filesystem::path& dir);

}  // namespace tavlendo::platform
