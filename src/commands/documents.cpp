/*
 * Connects document requests to the save pipeline, the version history, the recent-files list and
 * the job outputs. Handlers fetch the shared state where they need it, check the arguments, call
 * the files or pdf modules and wrap the result as JSON, raw bytes or null. Saving, restoring,
 * reading a PDF and counting its pages run their heavy step through run_blocking, whose result the
 * handler then turns into the reply. Restoring is itself a save: the stored version's bytes go
 * through the same pipeline as a new document.
 */
#include "commands/documents.hpp"

#include "commands/validate.hpp"
#include "commands/wire.hpp"
#include "db/pool.hpp"
#include "files/history.hpp"
#include "files/jobs.hpp"
#include "files/recent.hpp"
#include "files/save.hpp"
#include "files/snapshot.hpp"
#include "ipc/ipc.hpp"
#include "config/config.hpp"
#include "pdf/qpdf_doc.hpp"
#include "pdf/tools.hpp"
#include "pdf/validate.hpp"
#include "platform/fs.hpp"

namespace tavlendo::commands {

using error::AppError;
namespace fs = std::filesystem;

namespace {

// The raw reply takes a byte vector, so the content is copied and briefly held twice.
wire::Reply raw_reply(const std::string& bytes) {
  return wire::Reply::raw(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

std::string read_whole_file(const fs::path& path) {
  std::string bytes;
  // The platform call reports failure by a nonzero code. Turning it into an exception with the
  // path means a caller never receives partly read bytes.
  if (int rc = platform::read_file(platform::real_fs(), path, bytes); rc != 0) {
    throw platform::fs_error(rc, path.string());
  }
  return bytes;
}

// The tools are passed as a raw pointer, so the state given here must outlive the save that uses
// the context.
files::save::SaveContext save_context(const wire::AppState& state) {
  return {*state.db, state.paths, state.tools.get()};
}

// The password the page-count check of a version needs, chosen from the one the person offers (the
// open document's): none for a version that opens without one, since qpdf refuses any other password
// for it; the offered one when it opens the version. A protected version that it does not open is
// refused here, before the pipeline starts.
std::optional<std::string> version_password(const wire::AppState& state, const files::history::FileVersion& version,
                                            const std::string& bytes, const std::optional<std::string>& offered) {
  // The need for a password is judged from the bytes already read, whereas the trial below opens
  // the file on disk. The tools are not touched for an unprotected version.
  if (!pdf::needs_password({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()})) return std::nullopt;
  if (offered && pdf::validate::password_opens(*state.tools, version.version_path, *offered)) return offered;
  throw AppError::localized(AppError::validation("この版は別のパスワードで保護されているため開けません"),
                            "native.save.versionPassword");
}

// Writes an old version back over the file it was taken from. The id leads to a record that
// supplies both ends: version_path is read, file_path becomes the save target.
files::save::SaveResult restore(const wire::AppState& state, const std::string& id,
                                const std::optional<std::string>& password) {
  auto version = files::history::read_version(*state.db, id);
  std::string bytes = read_whole_file(version.version_path);
  files::save::SaveOptions options;
  options.targetPath = version.file_path;
  options.force = true;
  // This must come before the bytes are moved into save_pdf, because the check reads them.
  options.password = version_password(state, version, bytes, password);
  options.reason = "before_restore";
  return files::save::save_pdf(save_context(state), std::move(bytes), options);
}

}  // namespace

void save_pdf_future(wire::Shell& shell, wire::Call call) {
  spawn_command(shell, std::move(call), [](wire::Shell& shell, wire::Call& call) {
    // A body that is not binary is refused before the state or the options header is looked at.
    if (!call.is_raw()) {
      throw AppError::localized(AppError::general("保存データはバイナリで送ってください"), "native.command.saveBinaryRequired");
    }
    auto state = require_state(shell, call);
    auto options = ipc::read_json_header<files::save::SaveOptions>(call, "x-save-options");
    // Called only for its check: the save and the recent-files entry both use the path as it came
    // in the options.
    validate_pdf_path(options.targetPath);
    auto body = call.take_raw();
    // The blocking step works on its own clone of the state rather than on the shell's.
    auto task_state = clone_state_for_task(*state);
    // Everything but the bytes is captured by reference, which holds because run_blocking hands
    // back the result before these locals go out of scope. The lambda is mutable so that the bytes
    // can be moved into the save instead of copied again.
    auto result = wire::run_blocking([&, bytes = std::string(body.begin(), body.end())]() mutable {
      auto saved = files::save::save_pdf(save_context(task_state), std::move(bytes), options);
      try {
        // Recorded after the save, since the page count comes from its result. If the save throws,
        // no entry is made.
        files::recent::record_opened(*task_state.db, options.targetPath, saved.pageCount);
      } catch (const AppError&) {
        // the file is saved; a missing recent-files entry changes nothing of that
      }
      return saved;
    });
    return json_reply(files::save::to_json(result));
  });
}

void restore_version_future(wire::Shell& shell, wire::Call call) {
  spawn_command(shell, std::move(call), [](wire::Shell& shell, wire::Call& call) {
    auto state = require_state(shell, call);
    Args args(call);
    std::string id = args.string("id");
    auto password = args.optional_string("password");
    auto task_state = clone_state_for_task(*state);
    // The version lookup, the file read and the password trial all happen inside the blocking
    // step, so their errors surface from this call.
    auto result = wire::run_blocking([&] { return restore(task_state, id, password); });
    return json_reply(files::save::to_json(result));
  });
}

void read_version_file_future(wire::Shell& shell, wire::Call call) {
  spawn_command(shell, std::move(call), [](wire::Shell& shell, wire::Call& call) {
    auto state = require_state(shell, call);
    std::string id = Args(call).string("id");
    auto version = files::history::read_version(*state->db, id);
    // The file's path comes from the history record, not from the request.
    return raw_reply(read_whole_file(version.version_path));
  });
}

void read_pdf_file_future(wire::Shell& shell, wire::Call call) {
  spawn_command(shell, std::move(call), [](wire::Shell&, wire::Call& call) {
    // The path is checked before the blocking step starts, so a refused one costs no file access
    // there.
    auto path = validate_pdf_path(Args(call).string("path"));
    auto bytes = wire::run_blocking([&] { return read_whole_file(path); });
    return raw_reply(bytes);
  });
}

void pdf_info_future(wire::Shell& shell, wire::Call call) {
  spawn_command(shell, std::move(call), [](wire::Shell& shell, wire::Call& call) {
    auto state = require_state(shell, call);
    auto path = validate_pdf_path(Args(call).string("path"));
    // The handle is copied out of the state, and the blocking step works through that copy.
    auto tools = state->tools;
    // The count is tried without a password, as this request carries none.
    auto check = wire::run_blocking([&] { return pdf::validate::check_page_count(*tools, path, std::nullopt); });
    nlohmann::ordered_json info;
    info["pageCount"] = check.pages;
    info["name"] = files::snapshot::display_name(path);
    return json_reply(info);
  });
}

void health_check_invoke(wire::Shell& shell, wire::Call call) {
  answer(call, [&] {
    auto state = require_state(shell, call);
    std::string version(config::kVersion);
    // Build metadata after a plus sign becomes one more dotted part: 1.2.0+5 is reported as
    // 1.2.0.5.
    std::replace(version.begin(), version.end(), '+', '.');
    nlohmann::ordered_json health;
    health["appName"] = std::string(config::kProductName);
    health["version"] = version;
    // No query is made here; getting this far means that require_state returned a state.
    health["databaseReady"] = true;
    // Missing tools are reported as false in this field and the next, so the health reply still
    // goes out.
    health["pdfiumReady"] = state->tools && state->tools->pdfium_loaded();
    health["qpdfReady"] = state->tools && state->tools->qpdf.has_value();
    return json_reply(health);
  });
}

void mark_opened_invoke(wire::Shell& shell, wire::Call call) {
  answer(call, [&] {
    auto state = require_state(shell, call);
    Args args(call);
    std::string path = args.string("path");
    auto page_count = args.optional_u32("pageCount");
    // The return value is unused: the entry is recorded under the text as sent, once the check has
    // let it through.
    validate_pdf_path(path);
    files::recent::record_opened(*state->db, path, page_count);
    return wire::Reply::null();
  });
}

void file_snapshot_invoke(wire::Shell&, wire::Call call) {
  answer(call, [&] {
    auto path = validate_pdf_path(Args(call).string("path"));
    return json_reply(files::snapshot::to_json(files::snapshot::read_open_file(path)));
  });
}

void list_versions_invoke(wire::Shell& shell, wire::Call call) {
  answer(call, [&] {
    auto state = require_state(shell, call);
    auto path = validate_pdf_path(Args(call).string("path"));
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    // The order given by the history module is kept in the reply.
    for (const auto& v : files::history::list_versions(*state->db, path)) list.push_back(files::history::to_json(v));
    return json_reply(list);
  });
}

void delete_version_invoke(wire::Shell& shell, wire::Call call) {
  answer(call, [&] {
    auto state = require_state(shell, call);
    files::history::delete_version(*state->db, Args(call).string("id"));
    return wire::Reply::null();
  });
}

void list_recent_invoke(wire::Shell& shell, wire::Call call) {
  answer(call, [&] {
    auto state = require_state(shell, call);
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& f : files::recent::list_recent(*state->db)) list.push_back(files::recent::to_json(f));
    return json_reply(list);
  });
}

void remove_recent_invoke(wire::Shell& shell, wire::Call call) {
  answer(call, [&] {
    auto state = require_state(shell, call);
    // The text is passed on without validate_pdf_path, so removing an entry does not depend on
    // what that check accepts.
    files::recent::remove_recent(*state->db, Args(call).string("path"));
    return wire::Reply::null();
  });
}

void take_job_output_invoke(wire::Shell& shell, wire::Call call) {
  answer(call, [&] {
    auto state = require_state(shell, call);
    // The token is resolved against the jobs folder from the state, and the output goes back as
    // raw bytes rather than JSON.
    return raw_reply(files::jobs::take_job_output(state->paths->jobs_dir, Args(call).string("token")));
  });
}

}  // namespace tavlendo::commands
