/*
 * Stores copied pages as a PDF file and rebuilds a document's page sequence through qpdf. Both
 * handlers take raw PDF bytes, pick a name with a new UUID under the jobs folder, so that calls
 * running side by side do not collide, and do the disk work in run_blocking. A stored clip
 * outlives its call, while a rebuild's folder is removed before its bytes are answered.
 */
#include "commands/page_ops.hpp"

#include <fcntl.h>

#include <algorithm>

#include "commands/page_ops_request.hpp"
#include "commands/wire.hpp"
#include "ipc/ipc.hpp"
#include "log/log.hpp"
#include "pdf/pages/page_ops.hpp"
#include "pdf/engine/tools.hpp"
#include "platform/fs.hpp"
#include "util/ids.hpp"
#include "util/text.hpp"

namespace tavlendo::commands {

using error::AppError;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLog = "tavlendo::commands";

// Writes the clip into a new file: the name is fresh, so an existing entry (or a link planted under that
// name) is never written through. A failed write leaves no partial file behind.
void write_new_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
  auto& real = platform::real_fs();
  int fd = real.open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
  // Nothing is unlinked here: with O_EXCL the open also fails when the name exists, and that entry
  // is not ours to delete.
  if (fd < 0) throw AppError::io(-fd, path.string());
  platform::FdGuard guard(real, fd);
  int rc = platform::write_all(real, fd, bytes.data(), bytes.size());
  // Closing can report a late write error, so its result counts too, but only after a good write:
  // the first error is the one thrown.
  if (rc == 0) rc = guard.reset();
  if (rc != 0) {
    real.unlink(path);
    throw AppError::io(-rc, path.string());
  }
}

// Removes a work folder with everything in it; a failure only leaves it to the start-up clean-up.
void remove_work_dir(const fs::path& dir) {
  if (int rc = platform::real_fs().remove_all(dir); rc != 0) {
    log::warn(kLog, "Failed to remove the page work folder {}: {}", dir.string(), AppError::io(-rc).text());
  }
}

}  // namespace

void store_page_clip_future(wire::Shell& shell, wire::Call call) {
  spawn_command(shell, std::move(call), [](wire::Shell& shell, wire::Call& call) -> wire::Reply {
    auto state = require_state(shell, call);
    if (!call.is_raw()) throw AppError::general("PDFはバイナリで送ってください");
    auto body = call.take_raw();
    static constexpr uint8_t kMagic[] = {'%', 'P', 'D', 'F'};
    // The size is tested first because std::equal reads four bytes of the body. The signature must
    // stand at offset 0.
    if (body.size() < 4 || !std::equal(kMagic, kMagic + 4, body.begin())) {
      throw AppError::general("コピーしたページがPDFではありません");
    }
    fs::path path = state->paths->jobs_dir / ("page-clip-" + util::new_uuid_v4() + ".pdf");
    // Holding path by reference relies on run_blocking returning only after the write has ended.
    wire::run_blocking([&path, bytes = std::move(body)] { write_new_file(path, bytes); });
    // A path may hold bytes that are not UTF-8, which a JSON string cannot carry.
    return json_reply(util::lossy_utf8(path.string()));
  });
}

void apply_page_ops_future(wire::Shell& shell, wire::Call call) {
  spawn_command(shell, std::move(call), [](wire::Shell& shell, wire::Call& call) -> wire::Reply {
    auto state = require_state(shell, call);
    if (!call.is_raw()) {
      throw AppError::localized(AppError::general("PDFはバイナリで送ってください"), "native.command.pdfBinaryRequired");
    }
    auto request = ipc::read_json_header<PageOpsRequest>(call, "x-page-ops");
    if (!state->tools || !state->tools->qpdf) {
      throw AppError::localized(AppError::sidecar("qpdf.exeが見つかりません"), "native.pdf.qpdfNotFound");
    }
    fs::path work_dir = state->paths->jobs_dir / ("pages-" + util::new_uuid_v4());
    auto bytes = wire::run_blocking([qpdf = *state->tools->qpdf, options = state->tools->qpdf_options, work_dir,
                                     body = call.take_raw(), request = std::move(request)] {
      try {
        auto result = pdf::page_ops::apply_page_operations(qpdf, work_dir, body, request, options);
        remove_work_dir(work_dir);
        return result;
      } catch (...) {
        // remove_work_dir reports a failed removal with a warning only, and the bare throw then
        // passes on the original exception with its type.
        remove_work_dir(work_dir);
        throw;
      }
    });
    return wire::Reply::raw(std::move(bytes));
  });
}

}  // namespace tavlendo::commands
