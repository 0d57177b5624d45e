// The process entry in application mode, with a stand-in for the desktop shell.
#include "lib/run.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "log/log.hpp"
#include "testing/testing.hpp"
#include "windows/handoff.hpp"
#include "windows/registry.hpp"
#include "wire/shell.hpp"

namespace tavlendo::lib {
namespace {

namespace fs = std::filesystem;

unsigned mode_of(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// Sets the process umask for the life of the object.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }

 private:
  mode_t old_;
};

// The data folder holds the log, the recent files and the paths of every version: whatever runs first and
// whatever the umask, its folders are the user's alone and so are its files, and modes an earlier run
// left wider are narrowed.
TEST(ProcessEntry, TheDataFolderIsPrivateWhateverTheUmask) {
  testing::TempDir dir;
  testing::ScopedEnvVar local("LOCALAPPDATA", (dir.path() / "local").string());
  testing::ScopedEnvVar temp("TMPDIR", dir.path().string());
  ScopedUmask umask(022);
  const fs::path data = dir.path() / "local" / "com.tavlendo.desktop";

  for (const char* start : {"first start", "start after a wider umask"}) {
    std::vector<std::pair<std::string, unsigned>> seen;
    char program[] = "tavlendo-desktop";
    char* argv[] = {program, nullptr};
    int status = run(1, argv, [&](AppStart app) {
      wire::FakeShell shell;
      app.setup(shell);
      // The pool is open: the journal files exist now.
      for (const char* folder : {"", "logs", "history", "jobs"}) seen.emplace_back(folder, mode_of(data / folder));
      for (const char* file : {"logs/tavlendo.log", "tavlendo.db", "tavlendo.db-wal", "tavlendo.db-shm"}) {
        seen.emplace_back(file, mode_of(data / file));
      }
      return 0;
    });
    log::close_file_log();
    EXPECT_EQ(status, 0);
    for (const auto& [name, mode] : seen) {
      unsigned expected = name.find('.') == std::string::npos ? 0700u : 0600u;
      EXPECT_EQ(mode, expected) << start << ": " << (name.empty() ? "the data folder" : name);
    }
    // What an earlier run under umask 022 left.
    for (const char* folder : {"", "logs", "history", "jobs"}) ::chmod((data / folder).c_str(), 0755);
    for (const char* file : {"logs/tavlendo.log", "tavlendo.db", "tavlendo.db-wal", "tavlendo.db-shm"}) {
      ::chmod((data / file).c_str(), 0644);
    }
  }
}

// Application mode hands the shell the window registry and the handler that keeps it in step: a focused
// window becomes the second launch's target.
TEST(ProcessEntry, HandsTheShellTheWindowRegistryAndItsEventHandler) {
  testing::TempDir dir;
  testing::ScopedEnvVar local("LOCALAPPDATA", (dir.path() / "local").string());
  char program[] = "tavlendo-desktop";
  char* argv[] = {program, nullptr};
  std::optional<std::string> target;
  run(1, argv, [&](AppStart app) {
    wire::FakeShell shell;
    shell.windows.push_back({.label = "w-1"});
    EXPECT_TRUE(app.manage && app.on_window_event);
    app.manage(shell);
    EXPECT_TRUE(shell.managed<windows::Windows>());
    app.on_window_event(shell, "w-1", wire::WindowEvent::Focused);
    target = windows::files_target_window(shell);
    return 0;
  });
  log::close_file_log();
  EXPECT_EQ(target, "w-1");
}

}  // namespace
}  // namespace tavlendo::lib
