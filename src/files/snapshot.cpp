/*
 * Turns a path into the facts the storage code keeps about a file: its metadata, its content hash
 * and a short key. Metadata, reads and link resolution go through the FileSystem passed in, so a
 * test can make them fail. Path text passes through display_text first, so error messages, JSON
 * and keys agree on one UTF-8 spelling.
 */
#include "files/snapshot.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <vector>

#include "error/error.hpp"
#include "util/ids.hpp"
#include "util/text.hpp"

namespace tavlendo::files::snapshot {

using error::AppError;

nlohmann::ordered_json to_json(const FileStamp& stamp) {
  // ordered_json keeps insertion order, so the order of these assignments is the order in the
  // output text.
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["size"] = stamp.size;
  j["modifiedMs"] = stamp.modified_ms;
  return j;
}

nlohmann::ordered_json to_json(const OpenFile& file) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["path"] = file.path;
  j["name"] = file.name;
  j["stamp"] = to_json(file.stamp);
  j["readOnly"] = file.read_only;
  j["cloudOnly"] = file.cloud_only;
  return j;
}

namespace {

}  // namespace

std::string display_text(const std::filesystem::path& path) { return util::lossy_utf8(path.native()); }

std::string display_name(const std::filesystem::path& path) {
  auto name = path.filename();
  // "/a/b/" has an empty last component, and ".." names a parent folder rather than a file.
  if (name.empty() || name == "..") return {};
  return display_text(name);
}

OpenFile read_open_file(const std::filesystem::path& path, platform::FileSystem& fs) {
  platform::FileInfo info;
  if (fs.stat(path, info) != 0) throw AppError::not_found(display_text(path));
  OpenFile out;
  out.path = display_text(path);
  out.name = display_name(path);
  out.stamp.size = info.size;
  // Integer division drops the rest: 128,999,999 ns adds 128 ms, not 129.
  out.stamp.modified_ms = info.mtime_sec < 0 ? 0 : info.mtime_sec * 1000 + info.mtime_nsec / 1'000'000;
  out.read_only = (info.mode & S_IWUSR) == 0;
  out.cloud_only = false;
  return out;
}

std::string sha256_file(const std::filesystem::path& path, platform::FileSystem& fs) {
  int fd = platform::open_regular(fs, path);
  if (fd < 0) throw platform::fs_error(fd, display_text(path));
  platform::FdGuard guard(fs, fd);
  std::vector<char> buffer(1 << 20);
  util::Sha256 hash;
  for (;;) {
    ssize_t n = fs.read(fd, buffer.data(), buffer.size());
    // A signal interrupted the read before any data came, so the same read is tried again.
    if (n == -EINTR) continue;
    // The file system returns errors as negated errno values; the sign is turned back here.
    if (n < 0) throw AppError::io(static_cast<int>(-n), display_text(path));
    if (n == 0) break;
    hash.update(buffer.data(), static_cast<size_t>(n));
  }
  return hash.hex_digest();
}

std::string sha256_bytes(std::span<const uint8_t> bytes) { return util::sha256_hex(bytes); }
std::string sha256_bytes(std::string_view bytes) { return util::sha256_hex(bytes); }

std::string to_hex(std::span<const uint8_t> bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    // High half first: 0xa0 gives "a", then "0".
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

std::string file_key(const std::filesystem::path& path, platform::FileSystem& fs) {
  std::filesystem::path canonical;
  if (fs.realpath(path, canonical) != 0) canonical = path;
  return util::sha256_hex(display_text(canonical)).substr(0, 16);
}

}  // namespace tavlendo::files::snapshot
