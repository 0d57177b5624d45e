#pragma once
// Opening web addresses and revealing files with the desktop's own handlers (never through a shell).

#include <filesystem>
#include <string>
#include <vector>

namespace tavlendo::platform {

class Opener {
 public:
  virtual ~Opener() = default;
  // Opens the address with the system's default handler. Throws AppError (General) on failure.
  virtual void open_url(const std::string& url) = 0;
  // Shows the file in the file manager, or opens its folder. Throws AppError on failure.
  virtual void reveal(const std::filesystem::path& path) = 0;
  // Opens a folder in the file manager. Throws AppError on failure.
  virtual void open_folder(const std::filesystem::path& path) = 0;
};

// Records calls instead of opening anything.
class FakeOpener : public Opener {
 public:
  void open_url(const std::string& url) override { calls.push_back("url:" + url); }
  void reveal(const std::filesystem::path& path) override { calls.push_back("reveal:" + path.string()); }
  void open_folder(const std::filesystem::path& path) override { calls.push_back("folder:" + path.string()); }
  std::vector<std::string> calls;
};

}  // namespace tavlendo::platform
