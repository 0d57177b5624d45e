#pragma once
// The opener on a Linux desktop: web addresses and folders through GIO's default handlers, "reveal"
// through the file manager's D-Bus interface. Nothing ever goes through a shell.

#include <filesystem>
#include <mutex>
#include <string>

#include "platform/opener.hpp"

namespace tavlendo::shell {

class LinuxOpener : public platform::Opener {
 public:
  // g_app_info_launch_default_for_uri. Throws AppError (General) with GIO's message on failure.
  void open_url(const std::string& url) override;
  // org.freedesktop.FileManager1.ShowItems on the session bus; when that fails, opens the parent folder.
  void reveal(const std::filesystem::path& path) override;
  // Opens the folder's file:// address with its default handler.
  void open_folder(const std::filesystem::path& path) override;
};

// Test mode: appends each call as one line ("url:…", "reveal:…", "folder:…") to a file, opens nothing.
class RecordingOpener : public platform::Opener {
 public:
  explicit RecordingOpener(std::filesystem::path log_file) : log_file_(std::move(log_file)) {}
  void open_url(const std::string& url) override { record("url:" + url); }
  void reveal(const std::filesystem::path& path) override { record("reveal:" + path.string()); }
  void open_folder(const std::filesystem::path& path) override { record("folder:" + path.string()); }

 private:
  void record(const std::string& line);
  std::filesystem::path log_file_;
  std::mutex mutex_;
};

}  // namespace tavlendo::shell
