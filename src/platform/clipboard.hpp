#pragma once
// The system clipboard, for pictures: what the image clipboard needs of the desktop. The GTK shell
// implements it on its main loop; FakeClipboard serves the tests.

#include <optional>
#include <string>
#include <vector>

namespace tavlendo::platform {

struct ClipboardData {
  std::string type;   // the MIME type it was read as ("image/png" …)
  std::string bytes;  // the content as the clipboard gave it
};

enum class ClipboardStatus {
  Ok,
  Unavailable,  // the clipboard could not be reached in time; nothing was changed
  Refused,      // the clipboard did not take the content
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Puts `png` on the clipboard as "image/png", replacing what it held, and asks a running clipboard
  // manager to keep it after the program ends. Blocks the calling thread (never the main thread).
  virtual ClipboardStatus set_png(std::string png) = 0;
  // Reads the content in the first of `types` (in that order of preference) that the clipboard
  // offers; `out` stays empty when it offers none of them. Blocks the calling thread.
  virtual ClipboardStatus read(const std::vector<std::string>& types, std::optional<ClipboardData>& out) = 0;
};

// One in-memory slot; `status` makes every call fail as given.
class FakeClipboard : public Clipboard {
 public:
  ClipboardStatus set_png(std::string png) override {
    ++writes;
    if (status != ClipboardStatus::Ok) return status;
    content = ClipboardData{"image/png", std::move(png)};
    return ClipboardStatus::Ok;
  }
  ClipboardStatus read(const std::vector<std::string>& types, std::optional<ClipboardData>& out) override {
    if (status != ClipboardStatus::Ok) return status;
    for (const auto& type : types) {
      if (content && content->type == type) {
        out = content;
        break;
      }
    }
    return ClipboardStatus::Ok;
  }

  std::optional<ClipboardData> content;
  ClipboardStatus status = ClipboardStatus::Ok;
  int writes = 0;
};

}  // namespace tavlendo::platform
