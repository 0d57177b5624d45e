/*
 * Turns the desk's commands into file-system and PDF work: arguments are read and checked, the
 * work runs inside wire::run_blocking, and the result goes back as JSON, raw bytes or null. Paths
 * from the front end pass a check from paths:: before use, except server roots, which
 * desk::unc_server_root picks out first. Thumbnail and merge also need the application state, so
 * they clone it for the task and pass it to their blocking bodies. Failures leave as AppError, but
 * an unreadable list of known folders is logged and answered as an empty one.
 */
#include "commands_tools/desk.hpp"

#include <algorithm>

#include "commands/wire.hpp"
#include "desk/listing.hpp"
#include "desk/ops.hpp"
#include "desk/thumbnail.hpp"
#include "files/save.hpp"
#include "log/log.hpp"
#include "paths/validate.hpp"
#include "pdf/image_pdf.hpp"
#include "pdf/page_ops.hpp"
#include "platform/env.hpp"
#include "platform/fs.hpp"
#include "util/ids.hpp"
#include "util/text.hpp"
#include "util/unicode.hpp"

namespace tavlendo::commands_tools {

using error::AppError;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLog = "desk";

template <typename T, typename F>
nlohmann::ordered_json json_array(const std::vector<T>& items, F&& to_json) {
  // Starting from an explicit array makes an empty list come out as []; a default-constructed JSON
  // value would come out as null.
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& item : items) out.push_back(to_json(item));
  return out;
}

AppError open_folder_error(const std::string& path) {
  return AppError::localized(AppError::general("エクスプローラーで開けませんでした: " + path), "deskNav.error.openFolder")
      .with_param("path", path);
}

}  // namespace

void desk_list_future(wire::Shell& shell, wire::Call call) {
  commands::spawn_command(shell, std::move(call), [](wire::Shell&, wire::Call& call) -> wire::Reply {
    std::string path = commands::Args(call).string("path");
    // A server root such as \\nas holds shares and not folder entries, so it is recognised before
    // validate_path and listed by its own call. Both branches answer the same entry shape.
    if (auto server = desk::unc_server_root(path)) {
      auto shares = wire::run_blocking([server = *server] { return desk::list_server_shares(server); });
      return commands::json_reply(json_array(shares, desk::serialize_desk_entry));
    }
    auto folder = paths::validate_path(path);
    auto entries = wire::run_blocking([folder] { return desk::list_folder(folder); });
    return commands::json_reply(json_array(entries, desk::serialize_desk_entry));
  });
}

void desk_open_folder_future(wire::Shell& shell, wire::Call call) {
  commands::spawn_command(shell, std::move(call), [](wire::Shell& shell, wire::Call& call) -> wire::Reply {
    std::string path = commands::Args(call).string("path");
    if (auto server = desk::unc_server_root(path)) {
      // No Linux path names a server: the file manager cannot be shown one.
      throw open_folder_error("\\\\" + *server);
    }
    auto target = paths::validate_path(path);
    wire::run_blocking([&shell, target] {
      platform::FileInfo info;
      // stat answers 0 on success, so a missing target and one that is not a folder end in the
      // same not-found error before the file manager is asked.
      if (platform::real_fs().stat(target, info) != 0 || !info.is_dir()) {
        throw AppError::not_found(util::lossy_utf8(target.string()));
      }
      desk::open_in_explorer(shell.opener(), target);
      return 0;
    });
    return wire::Reply::null();
  });
}

void desk_import_future(wire::Shell& shell, wire::Call call) {
  commands::spawn_command(shell, std::move(call), [](wire::Shell&, wire::Call& call) -> wire::Reply {
    commands::Args args(call);
    auto paths = args.strings("paths");
    auto folder = args.string("folder");
    auto results = wire::run_blocking([paths = std::move(paths), folder = std::move(folder)] {
      // The folder is checked once, before the first import, so a bad folder stops the command
      // with nothing imported. A source is checked just ahead of its own import, and a refused one
      // ends the loop with its error.
      auto checked_folder = paths::validate_path(folder);
      std::vector<desk::DeskImportResult> results;
      for (const auto& path : paths) {
        results.push_back(desk::import_one(platform::real_fs(), paths::validate_path(path), checked_folder));
      }
      return results;
    });
    return commands::json_reply(json_array(results, desk::serialize_import_result));
  });
}

std::string desk_thumbnail_blocking(const pdf::PdfTools& tools, const fs::path& data_dir, const fs::path& path,
                                    uint32_t width) {
  if (!tools.pdfium_loaded()) {
    throw AppError::localized(AppError::pdf("PDFiumがありません"), "native.pdf.engineMissing");
  }
  // For example 30 becomes 64, 300 stays 300 and 5000 becomes 1200.
  uint32_t clamped = std::clamp<uint32_t>(width, 64, 1200);
  return desk::thumbnail(*tools.pdfium, data_dir / "thumbs", path, clamped);
}

void desk_thumbnail_future(wire::Shell& shell, wire::Call call) {
  commands::spawn_command(shell, std::move(call), [](wire::Shell& shell, wire::Call& call) -> wire::Reply {
    auto state = commands::require_state(shell, call);
    commands::Args args(call);
    std::string text = args.string("path");
    uint32_t width = args.u32("width");
    auto path = paths::validate_path(text);
    // Text not accepted as an image must also pass the PDF check, and the path from that check
    // replaces the first one.
    if (!pdf::image_pdf::is_supported_image_extension(util::to_lower_unicode(text))) path = paths::validate_pdf_path(text);
    auto task = commands::clone_state_for_task(*state);
    auto png = wire::run_blocking([task, path, width] {
      // Used when the state holds no tools, so that the engine check in desk_thumbnail_blocking
      // covers this case too and no null pointer is followed.
      static const pdf::PdfTools kNone;
      return desk_thumbnail_blocking(task.tools ? *task.tools : kNone, task.paths->data_dir, path, width);
    });
    return wire::Reply::raw(std::vector<uint8_t>(png.begin(), png.end()));
  });
}

void desk_known_folders_future(wire::Shell& shell, wire::Call call) {
  commands::spawn_command(shell, std::move(call), [](wire::Shell&, wire::Call&) -> wire::Reply {
    // Declared outside the try, so a failed lookup leaves it empty and the command answers [] and
    // not an error.
    std::vector<desk::KnownFolder> folders;
    try {
      folders = wire::run_blocking([] { return desk::known_folders(platform::process_env()); });
    } catch (const std::exception& e) {
      log::warn(kLog, "The start locations could not be read: {}", e.what());
    }
    return commands::json_reply(json_array(folders, desk::serialize_known_folder));
  });
}

nlohmann::ordered_json desk_merge_blocking(const wire::AppState& state, const std::vector<fs::path>& paths,
                                           const fs::path& target, const files::Seams& seams) {
  platform::FileSystem& fsys = *seams.fs;
  if (!state.tools || !state.tools->qpdf) {
    throw AppError::localized(AppError::sidecar("qpdf.exeがありません"), "native.pdf.qpdfMissing");
  }
  // A fresh UUID gives each merge its own folder, so merges running at once cannot mix their work
  // files.
  fs::path work_dir = state.paths->jobs_dir / ("merge-" + util::new_uuid_v4());
  std::vector<uint8_t> merged;
  try {
    merged = pdf::page_ops::merge_with_qpdf(*state.tools->qpdf, work_dir, paths, state.tools->qpdf_options);
  } catch (...) {
    // The result of this removal is ignored, so the caller gets the merge's own error.
    fsys.remove_all(work_dir);
    throw;
  }
  // The merged bytes are already in memory, so a folder left behind costs only a warning. A failed
  // remove_all answers a negative errno, hence -rc.
  if (int rc = fsys.remove_all(work_dir); rc != 0) {
    log::warn(kLog, "Failed to remove the merge work folder {}: {}", work_dir.string(), AppError::io(-rc).text());
  }
  // The free name is only a first guess: other merges or programs may take it before the file is there,
  // so the save creates the file without replacing anything and moves on to the next free name.
  fs::path dest = desk::unique_destination(fsys, target);
  files::save::SaveOptions options;
  options.targetPath = util::lossy_utf8(dest.string());
  files::save::SaveContext ctx{*state.db, state.paths, state.tools.get()};
  // The argument is ignored and the search starts again from target. If report.pdf is taken, dest
  // is "report (2).pdf"; if another program creates that file first, the next search gives "report
  // (3).pdf".
  auto next_free = [&fsys, &target](const fs::path&) { return desk::unique_destination(fsys, target); };
  auto result = files::save::save_new_pdf(ctx, std::string(merged.begin(), merged.end()), options, next_free, seams);
  return files::save::to_json(result);
}

void desk_merge_future(wire::Shell& shell, wire::Call call) {
  commands::spawn_command(shell, std::move(call), [](wire::Shell& shell, wire::Call& call) -> wire::Reply {
    auto state = commands::require_state(shell, call);
    commands::Args args(call);
    auto texts = args.strings("paths");
    std::string target_text = args.string("target");
    std::vector<fs::path> paths;
    // The sources are all checked before the task starts, so one refused path ends the command
    // before qpdf runs.
    for (const auto& text : texts) paths.push_back(paths::validate_pdf_path(text));
    auto target = paths::validate_path(target_text);
    auto task = commands::clone_state_for_task(*state);
    auto result = wire::run_blocking([task, paths = std::move(paths), target] { return desk_merge_blocking(task, paths, target); });
    return commands::json_reply(result);
  });
}

}  // namespace tavlendo::commands_tools
