/*
 * Moves PNG images between the front end and the system clipboard as raw bytes. Both commands run
 * as detached tasks and pass the clipboard access to run_blocking, then answer with its outcome.
 */
#include "commands_tools/clipboard.hpp"

#include "clipboard/clipboard.hpp"
#include "commands/wire.hpp"

namespace tavlendo::commands_tools {

using error::AppError;

void clipboard_set_image_blocking(platform::Clipboard& clipboard, std::span<const uint8_t> png) {
  clipboard::write_clipboard_image(clipboard, png);
}

void clipboard_set_image_future(wire::Shell& shell, wire::Call call) {
  commands::spawn_command(shell, std::move(call), [](wire::Shell& shell, wire::Call& call) -> wire::Reply {
    // Checked before the bytes are taken. This is a General error with its own payload, not a
    // plain-text shell rejection.
    if (!call.is_raw()) throw AppError::general("画像はバイナリで送ってください");
    wire::run_blocking(
        [&clipboard = shell.clipboard(), png = call.take_raw()] { clipboard_set_image_blocking(clipboard, png); });
    return wire::Reply::null();
  });
}

void clipboard_image_future(wire::Shell& shell, wire::Call call) {
  commands::spawn_command(shell, std::move(call), [](wire::Shell& shell, wire::Call&) -> wire::Reply {
    auto png =
        wire::run_blocking([&clipboard = shell.clipboard()] { return clipboard::read_clipboard_image(clipboard); });
    // A clipboard without an image answers with zero bytes, not an error.
    if (!png) return wire::Reply::raw({});
    return wire::Reply::raw(std::vector<uint8_t>(png->begin(), png->end()));
  });
}

}  // namespace tavlendo::commands_tools
