#include "files/save.hpp"

#include <fcntl.h>

#include "error/error.hpp"
#include "files/history.hpp"
#include "files/replace.hpp"
#include "files/save_jobs.hpp"
#include "log/log.hpp"
#include "paths/paths.hpp"
#include "pdf/shape_ap.hpp"
#include "pdf/validate.hpp"
#include "util/ids.hpp"
#include "util/text.hpp"

namespace tavlendo::files::save {

using error::AppError;
namespace fs = std::filesystem;

constexpr std::string_view kLogTarget = "tavlendo::files::save";

void from_json_value(const json::Value& v, snapshot::FileStamp& out) {
  json::read_struct(v, "FileStamp",
                    {
                        {"size", [&](const json::Value& x) { out.size = json::read_u64(x); }},
                        {"modifiedMs", [&](const json::Value& x) { out.modified_ms = json::read_i64(x); }},
                    });
}

void from_json_value(const json::Value& v, SaveOptions& out) {
  auto optional_string = [](std::optional<std::string>& field) {
    return [&field](const json::Value& x) { field = json::read_string(x); };
  };
  json::read_struct(
      v, "SaveOptions",
      {
          {"targetPath", [&](const json::Value& x) { out.targetPath = json::read_string(x); }},
          {"expectedStamp",
           [&](const json::Value& x) {
             snapshot::FileStamp stamp;
             from_json_value(x, stamp);
             out.expectedStamp = stamp;
           }, json::Presence::OptionalOrNull},
          {"force", [&](const json::Value& x) { out.force = json::read_bool(x); }, json::Presence::Optional},
          {"expectedPageCount", [&](const json::Value& x) { out.expectedPageCount = json::read_u32(x); }, json::Presence::OptionalOrNull},
          {"password", optional_string(out.password), json::Presence::OptionalOrNull},
          {"reason", optional_string(out.reason), json::Presence::OptionalOrNull},
      });
}

nlohmann::ordered_json to_json(const SaveResult& result) {
  nlohmann::ordered_json out;
  out["snapshot"] = snapshot::to_json(result.snapshot);
  out["pageCount"] = result.pageCount;
  out["sha256"] = result.sha256;
  out["backupVersionId"] = result.backupVersionId ? nlohmann::ordered_json(*result.backupVersionId) : nlohmann::ordered_json(nullptr);
  out["warnings"] = result.warnings;
  out["annotationsFixed"] = result.annotationsFixed;
  return out;
}

namespace {

// Steps 1-3 of a save: what must hold before anything is written. Answers whether the target exists; a
// create-only save does not look at it (its final rename finds a taken name).
bool check_target(const fs::path& target, const SaveOptions& options, bool create_only, platform::FileSystem& fs) {
  auto ext = paths::path_extension(options.targetPath);
  if (!ext || !util::ascii_iequals(*ext, "pdf")) {
    throw AppError::localized(AppError::general("保存先の拡張子は .pdf にしてください"), "native.save.pdfExtension");
  }
  fs::path parent = target.parent_path();
  if (parent.empty()) {
    throw AppError::localized(AppError::general("保存先のフォルダが不正です"), "native.save.invalidFolder");
  }
  platform::FileInfo info;
  if (fs.stat(parent, info) != 0 || !info.is_dir()) throw AppError::not_found(snapshot::display_text(parent));
  if (create_only) return false;

  // Only "not found" means the target is absent. Counting any other metadata failure as absent would
  // replace an existing file with no conflict test and no version kept.
  int rc = fs.stat(target, info);
  if (rc == -ENOENT) return false;
  if (rc != 0) throw AppError::io(-rc, snapshot::display_text(target));
  // Its content is read for the version and the replace swaps a file in: a FIFO or a device would block
  // or never end.
  if (!info.is_regular()) throw platform::fs_error(platform::kNotRegularFile, snapshot::display_text(target));

  auto current = snapshot::read_open_file(target, fs);
  if (current.read_only) throw AppError::read_only(current.path);
  if (options.expectedStamp && !options.force && !(*options.expectedStamp == current.stamp)) {
    throw AppError::conflict(current.path);
  }
  return true;
}

}  // namespace

namespace {

// How far a run got, for what its end must do with the history.
struct Progress {
  uint32_t keep = 0;                           // the keep count read before the version was taken
  std::optional<std::string> stored_version;  // the version this run took of the old file
  bool replace_began = false;                  // from here on the target may hold the new bytes
};

// Steps 4 to 14 of a save, once its job row exists. With `next_name` the save is create-only.
SaveResult write_validate_and_replace(const SaveContext& ctx, std::string bytes, const SaveOptions& options,
                                      bool existed, const std::string& job_id, const fs::path& work_dir,
                                      const fs::path& temp_path, const NextName* next_name, const Seams& seams,
                                      Progress& progress) {
  platform::FileSystem& fs = *seams.fs;
  const fs::path target = options.targetPath;
  if (int rc = platform::create_directories(fs, work_dir, 0700); rc != 0) throw AppError::io(-rc, work_dir.string());
  set_job_paths(ctx.db, job_id, work_dir, temp_path);

  auto fixed = pdf::shape_ap::fix_annotation_appearances(bytes);
  if (fixed.bytes) bytes = std::move(*fixed.bytes);

  const fs::path out_pdf = work_dir / "out.pdf";
  if (int rc = platform::write_file_synced(fs, out_pdf, bytes, false, 0600); rc != 0) {
    throw AppError::io(-rc, out_pdf.string());
  }
  set_job_status(ctx.db, job_id, kStatusValidating);

  pdf::PageCheck check = ctx.validator->check_page_count(out_pdf, options.password);
  if (check.pages == 0) {
    throw AppError::localized(AppError::validation("ページがありません"), "native.save.noPages");
  }
  if (options.expectedPageCount && *options.expectedPageCount != check.pages) {
    throw AppError::localized(AppError::validation("ページ数が一致しません（期待 " + std::to_string(*options.expectedPageCount) +
                                                   "、実際 " + std::to_string(check.pages) + "）"),
                              "native.save.pageCountMismatch")
        .with_param("expected", uint64_t{*options.expectedPageCount})
        .with_param("actual", uint64_t{check.pages});
  }

  SaveResult result;
  // Older versions are pruned (or, with a keep count of 0, all dropped) only once the save has committed:
  // a failing save must not push real versions out of the history.
  progress.keep = history::history_keep_count(*seams.env);
  if (existed && progress.keep > 0) {
    result.backupVersionId =
        history::store_version(ctx.db, ctx.paths->history_dir, target, options.reason.value_or("before_save"), seams);
    progress.stored_version = result.backupVersionId;
  }

  if (int rc = platform::copy_file_synced(fs, out_pdf, temp_path, true); rc != 0) throw AppError::io(-rc, temp_path.string());
  sync_file(temp_path, fs);
  set_job_status(ctx.db, job_id, kStatusReplacing);

  result.sha256 = snapshot::sha256_bytes(bytes);
  progress.replace_began = true;
  fs::path written = target;
  if (next_name) {
    // The row names each next file before it can exist, so that the recovery finishes an interrupted
    // rename under that name.
    written = rename_onto_free_name(
        target, temp_path, *next_name, [&](const fs::path& next) { set_job_target(ctx.db, job_id, next); }, seams);
  } else {
    replace_with_verify(target, temp_path, existed, result.sha256, seams);
  }
  result.snapshot = snapshot::read_open_file(written, fs);
  result.pageCount = check.pages;
  result.warnings = check.qpdf_warnings;
  result.annotationsFixed = fixed.free_text_fixed;
  return result;
}

SaveResult run_save(const SaveContext& ctx, std::string bytes, const SaveOptions& options, const NextName* next_name,
                    const Seams& seams) {
  platform::FileSystem& fs = *seams.fs;
  const fs::path target = options.targetPath;
  const bool create_only = next_name != nullptr;
  const bool existed = check_target(target, options, create_only, fs);

  const std::string job_id = util::new_uuid_v4();
  insert_job(ctx.db, job_id, target, ctx.paths->jobs_dir / "pending", fs, create_only ? kKindSaveNew : kKindSave);

  const fs::path work_dir = ctx.paths->jobs_dir / job_id;
  const fs::path temp_path = create_only ? temp_path_beside(job_id, target) : temp_path_for(job_id, target, fs);
  SaveResult result;
  Progress progress;
  try {
    result = write_validate_and_replace(ctx, std::move(bytes), options, existed, job_id, work_dir, temp_path,
                                        next_name, seams, progress);
  } catch (const std::exception& failure) {
    // Every failure once the row exists: the temporary file goes, the row is failed with the failure's
    // text, the work folder goes, and the caller sees the failure itself.
    const auto* app_error = dynamic_cast<const AppError*>(&failure);
    AppError error = app_error ? *app_error : AppError::general(failure.what());
    fs.unlink(temp_path);
    // Before the replace the target still holds what the version holds: that copy is only a duplicate.
    // Once the replace began the target may hold the new bytes, and the version is the old content's.
    if (progress.stored_version && !progress.replace_began) {
      try {
        history::delete_version(ctx.db, *progress.stored_version, seams);
      } catch (const AppError& e) {
        log::warn(kLogTarget, "Could not remove the version of a failed save: {}", e.fmt());
      }
    }
    try {
      fail_job(ctx.db, job_id, error.fmt());
    } catch (const AppError&) {
      // the original failure is what matters
    }
    fs.remove_all(work_dir);
    throw error;
  }
  // A failed "committed" update leaves the row "replacing" with the new content in place, for the next
  // start's recovery to close; the failure path above must not run then.
  set_job_status(ctx.db, job_id, kStatusCommitted);
  fs.remove_all(work_dir);
  if (existed) {
    try {
      history::prune_file_versions(ctx.db, target, progress.keep, seams);
    } catch (const AppError& e) {
      // the save itself is done; the next start prunes again
      log::warn(kLogTarget, "History prune failed: {}", e.fmt());
    }
  }
  return result;
}

}  // namespace

SaveResult save_pdf(const SaveContext& ctx, std::string bytes, const SaveOptions& options, const Seams& seams) {
  return run_save(ctx, std::move(bytes), options, nullptr, seams);
}

SaveResult save_new_pdf(const SaveContext& ctx, std::string bytes, const SaveOptions& options, const NextName& next_name,
                        const Seams& seams) {
  return run_save(ctx, std::move(bytes), options, &next_name, seams);
}

}  // namespace tavlendo::files::save
