#pragma once
// Version history: before a save replaces an existing file, a copy of its current content is stored as
// history/<file key>/<time>_<hash8>.pdf with a row in file_versions. The number kept per file comes from
// TAVLENDO_HISTORY_KEEP (default 10, at most 100, 0 keeps none).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/pool.hpp"
#include "files/seams.hpp"

namespace tavlendo::files::history {

inline constexpr uint32_t kDefaultKeep = 10;
inline constexpr uint32_t kMaxKeep = 100;

// One stored version. JSON {id, filePath, versionPath, sha256, size, reason, createdAt}.
struct FileVersion {
  std::string id;
  std::string file_path;
  std::string version_path;
  std::string sha256;
  int64_t size = 0;
  std::string reason;
  std::string created_at;
};
nlohmann::ordered_json to_json(const FileVersion& version);

// The keep count for a value of TAVLENDO_HISTORY_KEEP: unset, invalid UTF-8, blank or not an unsigned
// decimal fitting 64 bits ("+" allowed, "-" not) gives 10; otherwise the number capped at 100.
uint32_t parse_keep_count(const std::optional<std::string>& value);
// The keep count read from the environment now.
uint32_t history_keep_count(const platform::Env& env = platform::process_env());

// Stores a copy of `file_path`'s current content under `history_dir` and answers the new version's id,
// pruning nothing: a save prunes only once it has committed. Two versions never share one stored file,
// even when they are taken in the same millisecond of the same content. Throws Io, Pool or Database.
std::string store_version(const db::DbPool& pool, const std::filesystem::path& history_dir,
                          const std::filesystem::path& file_path, std::string_view reason, const Seams& seams = {});

// store_version, then the file's versions pruned to the keep count read now.
std::string record_version(const db::DbPool& pool, const std::filesystem::path& history_dir,
                           const std::filesystem::path& file_path, std::string_view reason, const Seams& seams = {});

// The versions of the file at `file_path` (by its file key), newest first. Throws Pool or Database.
std::vector<FileVersion> list_versions(const db::DbPool& pool, const std::filesystem::path& file_path,
                                       const Seams& seams = {});

// One version by id. Throws NotFound "履歴 {id}" when there is no such row, Pool when no connection can
// be had, Database when the query itself fails.
FileVersion read_version(const db::DbPool& pool, std::string_view id);

// Removes a version: its stored file (errors ignored) and its row. Throws NotFound, Pool or Database.
void delete_version(const db::DbPool& pool, std::string_view id, const Seams& seams = {});

// Deletes every version of `file_key` beyond the newest `keep` (stored file first, errors ignored, then
// the row). The first failing row delete ends it. The key's folder itself stays.
void prune_versions(const db::DbPool& pool, std::string_view file_key, uint32_t keep, const Seams& seams = {});

// Deletes every version of the file at `file_path` (by its file key) beyond the newest `keep`.
void prune_file_versions(const db::DbPool& pool, const std::filesystem::path& file_path, uint32_t keep,
                         const Seams& seams = {});

// Deletes all stored versions of the file at `file_path`.
void delete_all_versions(const db::DbPool& pool, const std::filesystem::path& file_path, const Seams& seams = {});

// The start-up pruning: every file key with versions is pruned to the keep count read once.
void prune_all_histories(const db::DbPool& pool, const Seams& seams = {});

}  // namespace tavlendo::files::history
