#pragma once
// File identity: the snapshot of a file (OpenFile with its FileStamp), SHA-256 of files and bytes as
// lower-case hexadecimal text, and the file key that names a file's folder in the version history.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/fs.hpp"

namespace tavlendo::files::snapshot {

// The identity of a file's content on disk. JSON {size, modifiedMs}.
struct FileStamp {
  uint64_t size = 0;
  int64_t modified_ms = 0;  // whole milliseconds since the epoch, truncated; 0 before 1970
  bool operator==(const FileStamp&) const = default;
};

// The snapshot of one file. JSON {path, name, stamp, readOnly, cloudOnly}.
struct OpenFile {
  std::string path;
  std::string name;
  FileStamp stamp;
  bool read_only = false;   // the owner has no write permission
  bool cloud_only = false;  // never on Linux
};

nlohmann::ordered_json to_json(const FileStamp& stamp);
nlohmann::ordered_json to_json(const OpenFile& file);

// The path as UTF-8 text, invalid sequences replaced by U+FFFD.
std::string display_text(const std::filesystem::path& path);
// The last component of the path as display text; "" for a bare root, a trailing separator or "..".
std::string display_name(const std::filesystem::path& path);

// Snapshot of `path` (links followed). Throws NotFound with the path text when its metadata cannot be read.
OpenFile read_open_file(const std::filesystem::path& path, platform::FileSystem& fs = platform::real_fs());

// SHA-256 of a file read in 1 MiB chunks through one buffer. Throws Io.
std::string sha256_file(const std::filesystem::path& path, platform::FileSystem& fs = platform::real_fs());
std::string sha256_bytes(std::span<const uint8_t> bytes);
std::string sha256_bytes(std::string_view bytes);
// Lower-case hexadecimal, two characters per byte; "" for no bytes.
std::string to_hex(std::span<const uint8_t> bytes);

// The first 16 hexadecimal characters of the SHA-256 of the canonical path text (links resolved; the
// given path when it cannot be resolved). Letter case is kept: on Linux a.pdf and A.pdf are two files.
std::string file_key(const std::filesystem::path& path, platform::FileSystem& fs = platform::real_fs());

}  // namespace tavlendo::files::snapshot
