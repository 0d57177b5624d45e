#pragma once
// Single instance without a session bus: a lock file and a Unix socket in $XDG_RUNTIME_DIR (else the
// private temporary folder). The process holding the lock listens; a later launch sends it its
// arguments and working folder and ends. Both sides check that the peer runs as the same user.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavlendo::shell {

// True when a session bus is configured and answers; GApplication then does the single-instance work.
bool session_bus_reachable();

class FallbackInstance {
 public:
  using Handler = std::function<void(std::vector<std::string> args, std::string cwd)>;

  // Takes the lock in `folder`. Primary: the lock is held for the life of this object.
  explicit FallbackInstance(std::filesystem::path folder);
  ~FallbackInstance();
  FallbackInstance(const FallbackInstance&) = delete;
  FallbackInstance& operator=(const FallbackInstance&) = delete;

  bool primary() const { return lock_fd_ >= 0; }
  // Primary: listens on the socket; each launch's arguments reach `handler` on the main loop.
  void listen(Handler handler);
  // Secondary: hands the arguments and working folder to the primary. False when it cannot be reached.
  bool forward(const std::vector<std::string>& args, const std::string& cwd);

  // The folder used: $XDG_RUNTIME_DIR when it is an absolute folder owned by us, else the private
  // temporary folder.
  static std::filesystem::path default_folder();

 private:
  struct Listener;
  std::filesystem::path folder_;
  int lock_fd_ = -1;
  std::unique_ptr<Listener> listener_;
};

}  // namespace tavlendo::shell
