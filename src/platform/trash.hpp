#pragma once
// The desktop's trash (the freedesktop Trash through GIO). Items are never unlinked instead.

#include <filesystem>
#include <string>
#include <vector>

namespace tavlendo::platform {

struct TrashOutcome {
  enum class Status { Trashed, Unsupported, Failed };
  Status status = Status::Trashed;
  int code = 0;         // the GIO error code when Failed
  std::string message;  // the system's text when not Trashed
};

class Trash {
 public:
  virtual ~Trash() = default;
  // Moves the item (a file or a whole folder) to the trash of its mount or the home trash. Unsupported:
  // the mount has no trash and nothing was changed.
  virtual TrashOutcome trash(const std::filesystem::path& path) = 0;
};

// The real trash (GIO's g_file_trash). Never null.
Trash& system_trash();

// Records the paths and answers `outcome` (Trashed by default) without touching the files.
class FakeTrash : public Trash {
 public:
  TrashOutcome trash(const std::filesystem::path& path) override {
    calls.push_back(path);
    if (fail_at && calls.size() == fail_at) return failing;
    return {};
  }
  std::vector<std::filesystem::path> calls;
  size_t fail_at = 0;  // the 1-based call that answers `failing`; 0: none
  TrashOutcome failing{TrashOutcome::Status::Failed, 1, "failed"};
};

}  // namespace tavlendo::platform
