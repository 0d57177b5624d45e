/*
 * Adds text layers to PDFs in two ways: ocr_document recognises the pages here, while
 * append_ocr_text takes words recognised elsewhere. Both commands check for a raw body, then move
 * it into a blocking task that needs the loaded PDF engine. The first reports progress to the
 * calling window and leaves its result as a job output named by a token; the second returns the
 * bytes directly.
 */
#include "commands_tools/ocr.hpp"

#include "commands/wire.hpp"
#include "commands_tools/tools.hpp"
#include "files/jobs.hpp"
#include "ipc/ipc.hpp"
#include "log/log.hpp"
#include "ocr/recognizer.hpp"
#include "ocr/run.hpp"
#include "ocr/text_layer.hpp"
#include "pdf/engine/tools.hpp"

namespace tavlendo::commands_tools {

using error::AppError;

namespace {

AppError engine_unavailable() {
  return AppError::localized(AppError::pdf("PDFiumを読み込めていません"), "native.pdf.engineUnavailable");
}

}  // namespace

OcrTicket ocr_document_blocking(wire::Shell& shell, const wire::AppState& state, std::vector<uint8_t> pdf,
                                const ocr::OcrOptions& options, const std::string& window) {
  // Checked before any recognition starts; both the tools and the engine inside them may be
  // absent.
  if (!state.tools || !state.tools->pdfium) throw engine_unavailable();
  auto progress = [&shell, &window](const ocr::Progress& p) {
    // The window may have closed; the run still finishes and writes its file.
    try {
      shell.emit_to(window, "ocr-progress", json::dump(ocr::serialize_progress(p)));
    } catch (const std::exception& e) {
      log::warn("tavlendo::commands_tools", "ocr-progress could not be sent: {}", e.what());
    }
  };
  auto run = ocr::recognize_document(*state.tools->pdfium, pdf, options, *ocr::recognizers(), progress);
  // A view into run.pdf, not a copy, so run.pdf must stay untouched until the job file is written.
  std::string_view bytes(reinterpret_cast<const char*>(run.pdf.data()), run.pdf.size());
  // Braced initialisers are evaluated left to right: the file is written first, and only then is
  // the summary moved out.
  return {files::jobs::write_job_output(state.paths->jobs_dir, bytes), std::move(run.summary)};
}

std::vector<uint8_t> append_ocr_text_blocking(std::shared_ptr<pdf::LockedEngine> engine, std::vector<uint8_t> body) {
  if (!engine) throw engine_unavailable();
  return ocr::append_text_layer_request(*engine, body);
}

void ocr_document_future(wire::Shell& shell, wire::Call call) {
  commands::spawn_command(shell, std::move(call), [](wire::Shell& shell, wire::Call& call) -> wire::Reply {
    std::string window = commands::require_window(call);
    auto state = commands::require_state(shell, call);
    require_raw(call);
    auto options = ipc::read_json_header<ocr::OcrOptions>(call, "x-ocr-options");
    // The lambda is mutable so that the body can be moved on into the run and not copied.
    auto ticket = wire::run_blocking([&shell, task_state = commands::clone_state_for_task(*state),
                                      body = call.take_raw(), options = std::move(options),
                                      window = std::move(window)]() mutable {
      return ocr_document_blocking(shell, task_state, std::move(body), options, window);
    });
    return commands::json_reply(ocr::serialize_ocr_ticket(ticket.token, ticket.report));
  });
}

void append_ocr_text_future(wire::Shell& shell, wire::Call call) {
  commands::spawn_command(shell, std::move(call), [](wire::Shell& shell, wire::Call& call) -> wire::Reply {
    if (!call.is_raw()) throw AppError::general("Expected OCR binary payload");
    auto state = commands::require_state(shell, call);
    // The shared pointer keeps the engine alive for the task. A null one is passed on, and
    // append_ocr_text_blocking turns it into the engine error.
    std::shared_ptr<pdf::LockedEngine> engine = state->tools ? state->tools->pdfium : nullptr;
    return wire::Reply::raw(wire::run_blocking([engine = std::move(engine), body = call.take_raw()]() mutable {
      return append_ocr_text_blocking(std::move(engine), std::move(body));
    }));
  });
}

}  // namespace tavlendo::commands_tools
