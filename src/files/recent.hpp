#pragma once
// Recent files: the newest 50 PDF files opened or saved, keyed by the path text.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/pool.hpp"
#include "files/seams.hpp"

namespace tavlendo::files::recent {

inline constexpr int64_t kKeep = 50;

// One entry. JSON {filePath, name, pageCount, openedAt, exists}.
struct RecentFile {
  std::string file_path;
  std::string name;
  std::optional<int64_t> page_count;
  std::string opened_at;
  bool exists = false;  // the file's metadata could be read when the list was made
};
nlohmann::ordered_json to_json(const RecentFile& file);

// Inserts or refreshes the entry of `path` (new name and time; the stored page count is kept when
// `page_count` is none), then trims the list to the newest 50. Throws Pool or Database.
void record_opened(const db::DbPool& pool, const std::filesystem::path& path, std::optional<uint32_t> page_count);

// All entries, newest first, each with `exists` checked now. Throws Pool or Database.
std::vector<RecentFile> list_recent(const db::DbPool& pool, const Seams& seams = {});

// Deletes the entry whose path text is exactly `path`; a missing entry is not an error.
void remove_recent(const db::DbPool& pool, std::string_view path);

}  // namespace tavlendo::files::recent
