#include "files/snapshot.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <vector>

#include "error/error.hpp"
#include "util/ids.hpp"

namespace tavlendo::files::snapshot {

using error::AppError;

nlohmann::ordered_json to_json(const FileStamp& stamp) {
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

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not one.
size_t utf8_sequence(std::string_view s, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i);
  if (c < 0x80) return 1;
  size_t n;
  uint32_t cp;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

std::string display_text(const std::filesystem::path& path) {
  const std::string& s = path.native();
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t n = utf8_sequence(s, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s, i, n);
      i += n;
    }
  }
  return out;
}

std::string display_name(const std::filesystem::path& path) {
  auto name = path.filename();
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
  out.stamp.modified_ms = info.mtime_sec < 0 ? 0 : info.mtime_sec * 1000 + info.mtime_nsec / 1'000'000;
  out.read_only = (info.mode & S_IWUSR) == 0;
  out.cloud_only = false;
  return out;
}

std::string sha256_file(const std::filesystem::path& path, platform::FileSystem& fs) {
  int fd = fs.open(path, O_RDONLY);
  if (fd < 0) throw AppError::io(-fd, display_text(path));
  platform::FdGuard guard(fs, fd);
  std::vector<char> buffer(1 << 20);
  util::Sha256 hash;
  for (;;) {
    ssize_t n = fs.read(fd, buffer.data(), buffer.size());
    if (n == -EINTR) continue;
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
