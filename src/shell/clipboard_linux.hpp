#pragma once
// The system clipboard on GTK 3. GTK is touched on the main loop only: each call posts its work there
// and waits up to two seconds for it; a main loop that does not answer in time counts as a clipboard
// that cannot be opened, and the posted work then does nothing.

#include "platform/clipboard.hpp"

namespace tavlendo::shell {

class LinuxClipboard : public platform::Clipboard {
 public:
  platform::ClipboardStatus set_png(std::string png) override;
  platform::ClipboardStatus read(const std::vector<std::string>& types,
                                 std::optional<platform::ClipboardData>& out) override;
};

}  // namespace tavlendo::shell
