#pragma once
// Save job rows and the file helpers around them that the save pipeline and the start-up recovery share.
// A save job row lives in the jobs table: running -> validating -> replacing -> committed, or failed.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool.hpp"
#include "files/seams.hpp"

namespace tavlendo::files::save {

inline constexpr std::string_view kStatusRunning = "running";
inline constexpr std::string_view kStatusValidating = "validating";
inline constexpr std::string_view kStatusReplacing = "replacing";
inline constexpr std::string_view kStatusCommitted = "committed";
inline constexpr std::string_view kStatusFailed = "failed";

// The kind of a save job row: a save onto its target ("save"), or a create-only save ("save_new") that
// makes a new file by its name and never replaces anything, not even at the recovery.
inline constexpr std::string_view kKindSave = "save";
inline constexpr std::string_view kKindSaveNew = "save_new";

// One row of the jobs table as the recovery reads it.
struct JobRow {
  std::string id;
  std::string status;
  std::optional<std::string> target_path;
  std::optional<std::string> work_path;
  std::optional<std::string> detail;  // the temporary file beside the target
  std::string kind = std::string(kKindSave);
};

// The file a save really replaces: when `target` is a symbolic link (or a chain of them, up to 40), the
// path it points to, so that the link itself stays a link; otherwise `target` unchanged. A dangling link
// answers the path it names (the save creates the file there).
std::filesystem::path resolve_replace_target(const std::filesystem::path& target,
                                             platform::FileSystem& fs = platform::real_fs());

// The longest file name (in bytes) the file systems we write to accept.
inline constexpr size_t kMaxFileNameBytes = 255;

// The temporary file of job `job_id` beside the real target: "~$tv-" + the first 8 characters of the id
// + "-" + the target's file name, in the real target's folder (so the final rename stays in one folder).
// A target's name too long to fit is cut at a character boundary so that the whole name keeps within
// kMaxFileNameBytes.
std::filesystem::path temp_path_for(std::string_view job_id, const std::filesystem::path& target,
                                    platform::FileSystem& fs = platform::real_fs());
// The same name beside `target` itself, links not resolved: for a create-only save, which creates the
// name it was given and never writes through a link.
std::filesystem::path temp_path_beside(std::string_view job_id, const std::filesystem::path& target);

// Inserts the row of a new save job (status "running", kind `kind`) with the placeholder work path.
// A "save" row's target_path is the real target (resolve_replace_target), the path the recovery renames
// onto; a "save_new" row holds `target` as given. Throws Pool or Database.
void insert_job(const db::DbPool& pool, std::string_view id, const std::filesystem::path& target,
                const std::filesystem::path& placeholder_work_path, platform::FileSystem& fs = platform::real_fs(),
                std::string_view kind = kKindSave);

// Points a create-only job at the next name it tries, before it tries it. Throws Pool or Database.
void set_job_target(const db::DbPool& pool, std::string_view id, const std::filesystem::path& target);

// Records the job's work folder and temporary file. Throws Pool or Database.
void set_job_paths(const db::DbPool& pool, std::string_view id, const std::filesystem::path& work_path,
                   const std::filesystem::path& temp_path);

// Sets the status and renews updated_at. Throws Pool or Database.
void set_job_status(const db::DbPool& pool, std::string_view id, std::string_view status);

// Marks the job "failed" with the display text of the failure. Throws Pool or Database.
void fail_job(const db::DbPool& pool, std::string_view id, std::string_view error_text);

// One job row by id, or none.
std::optional<JobRow> read_job(const db::DbPool& pool, std::string_view id);

// Flushes an existing file to the disk: opens it for writing (never creating or truncating), fsyncs and
// closes it. Throws Io.
void sync_file(const std::filesystem::path& path, platform::FileSystem& fs = platform::real_fs());

}  // namespace tavlendo::files::save
