#pragma once
// The crash-safe save pipeline: new document contents reach a user's file only through save_pdf, which
// leaves the target holding either its old content or exactly the new bytes, records every run in the
// jobs table, validates the page count with both PDF engines and keeps a version of the old file.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "db/pool.hpp"
#include "files/replace.hpp"
#include "files/seams.hpp"
#include "files/snapshot.hpp"
#include "json/reader.hpp"
#include "paths/paths.hpp"

namespace tavlendo::pdf {
class PageCountValidator;
}

namespace tavlendo::files::save {

struct SaveOptions {
  std::string targetPath;
  std::optional<snapshot::FileStamp> expectedStamp;
  bool force = false;
  std::optional<uint32_t> expectedPageCount;
  std::optional<std::string> password;
  std::optional<std::string> reason;
};

// Readers for the "x-save-options" header (object or array form). Throw json::Error.
void from_json_value(const json::Value& v, snapshot::FileStamp& out);
void from_json_value(const json::Value& v, SaveOptions& out);

struct SaveResult {
  snapshot::OpenFile snapshot;
  uint32_t pageCount = 0;
  std::string sha256;
  std::optional<std::string> backupVersionId;
  bool warnings = false;
  uint64_t annotationsFixed = 0;
};
nlohmann::ordered_json to_json(const SaveResult& result);

struct SaveContext {
  db::DbPool db;
  std::shared_ptr<const paths::AppPaths> paths;
  const pdf::PageCountValidator* validator = nullptr;
};

// Runs the pipeline: target checks (extension, folder, read-only, stamp conflict), a job row, the
// appearance rebuild, out.pdf in the job's work folder, page-count validation, a version of the old file,
// the verified replace, the new snapshot, the job committed and only then the history pruned. Throws
// AppError; every failure after the job row marks it failed and leaves the target untouched (or, past
// the swap, holding the new bytes); a version taken by a run that failed before the swap is removed.
SaveResult save_pdf(const SaveContext& ctx, std::string bytes, const SaveOptions& options, const Seams& seams = {});

// The create-only mode, for a new file whose name the program chose (a merge's result): the pipeline of
// save_pdf, but nothing at targetPath is looked at, kept as a version or replaced. Its last step renames
// the flushed temporary file onto the name with a no-replace rename (the seam's rename_noreplace); a name
// taken meanwhile (EEXIST) goes to `next_name` and the next name is tried, the job row ("save_new")
// following it so that the recovery never replaces anything either. expectedStamp, force and reason do not
// apply; backupVersionId is always null and the snapshot names the file actually written. Throws as
// save_pdf, and the EEXIST Io error when `next_name` answers the taken name again.
SaveResult save_new_pdf(const SaveContext& ctx, std::string bytes, const SaveOptions& options, const NextName& next_name,
                        const Seams& seams = {});

}  // namespace tavlendo::files::save
