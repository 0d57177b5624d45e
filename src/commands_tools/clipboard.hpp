#pragma once
// The image clipboard commands:
//   clipboard_set_image: a PNG as the raw body goes onto the system clipboard; answers null;
//   clipboard_image:     the clipboard's picture as raw PNG bytes, zero bytes when it holds none.

#include <cstdint>
#include <span>

#include "platform/clipboard.hpp"
#include "wire/call.hpp"
#include "wire/shell.hpp"

namespace tavlendo::commands_tools {

void clipboard_set_image_future(wire::Shell& shell, wire::Call call);
void clipboard_image_future(wire::Shell& shell, wire::Call call);

// The blocking body of clipboard_set_image.
void clipboard_set_image_blocking(platform::Clipboard& clipboard, std::span<const uint8_t> png);

}  // namespace tavlendo::commands_tools
