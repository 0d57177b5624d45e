/*
 * Runs three PDF edits that share one path: require_raw refuses a body that is not binary, the
 * options, if the command has any, are read from a header, and the body is moved into a blocking
 * task. The matching blocking function then calls the PDF module, and the resulting bytes become
 * the raw reply.
 */
#include "commands_tools/tools.hpp"

#include "commands/wire.hpp"
#include "ipc/ipc.hpp"
#include "pdf/appearance/shape_ap.hpp"

namespace tavlendo::commands_tools {

using error::AppError;

void require_raw(const wire::Call& call) {
  if (!call.is_raw()) {
    throw AppError::localized(AppError::general("PDFはバイナリで送ってください"), "native.command.pdfBinaryRequired");
  }
}

std::vector<uint8_t> add_text_block_blocking(std::vector<uint8_t> pdf, pdf::text_block::TextBlock block) {
  return pdf::text_block::draw_text_block(pdf, block);
}

std::vector<uint8_t> apply_overlay_blocking(std::vector<uint8_t> pdf, pdf::overlay::OverlayOptions options) {
  return pdf::overlay::apply_overlay(pdf, options);
}

std::vector<uint8_t> prepare_print_blocking(std::vector<uint8_t> pdf) {
  // The view points into pdf, which stays owned here for the whole call.
  auto fixed = pdf::shape_ap::fix_annotation_appearances(
      std::string_view(reinterpret_cast<const char*>(pdf.data()), pdf.size()));
  // No bytes means there is no rebuilt document, so the input goes back as it came.
  if (!fixed.bytes) return pdf;
  return std::vector<uint8_t>(fixed.bytes->begin(), fixed.bytes->end());
}

void add_text_block_future(wire::Shell& shell, wire::Call call) {
  commands::spawn_command(shell, std::move(call), [](wire::Shell&, wire::Call& call) -> wire::Reply {
    require_raw(call);
    // A header that cannot be read ends the command here, before the body is taken and a task
    // started.
    auto block = ipc::read_json_header<pdf::text_block::TextBlock>(call, "x-text-block");
    return wire::Reply::raw(wire::run_blocking([body = call.take_raw(), block = std::move(block)]() mutable {
      return add_text_block_blocking(std::move(body), std::move(block));
    }));
  });
}

void apply_overlay_future(wire::Shell& shell, wire::Call call) {
  commands::spawn_command(shell, std::move(call), [](wire::Shell&, wire::Call& call) -> wire::Reply {
    require_raw(call);
    auto options = ipc::read_json_header<pdf::overlay::OverlayOptions>(call, "x-overlay");
    return wire::Reply::raw(wire::run_blocking([body = call.take_raw(), options = std::move(options)]() mutable {
      return apply_overlay_blocking(std::move(body), std::move(options));
    }));
  });
}

void prepare_print_future(wire::Shell& shell, wire::Call call) {
  commands::spawn_command(shell, std::move(call), [](wire::Shell&, wire::Call& call) -> wire::Reply {
    require_raw(call);
    // The body is moved into the task and on into the function, so a large document is not copied
    // on the way.
    return wire::Reply::raw(wire::run_blocking([body = call.take_raw()]() mutable {
      return prepare_print_blocking(std::move(body));
    }));
  });
}

}  // namespace tavlendo::commands_tools
