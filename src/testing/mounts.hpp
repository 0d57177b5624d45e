#pragma once
// Scratch mounts for tests of behaviour across file systems: a tmpfs, or an ext4 image on a loop device.
// Mounting needs root; where it is refused the caller skips with the reason. Every mount is undone when
// the object goes away, also when the test fails. Header only.

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testing/run.hpp"

namespace tavlendo::testing {

class ScratchMount {
 public:
  // Mounts a tmpfs at `point` (created). Answers the reason when it is refused.
  std::optional<std::string> tmpfs(const std::filesystem::path& point) {
    std::filesystem::create_directories(point);
    if (::mount("tmpfs", point.c_str(), "tmpfs", 0, "size=16m") != 0) {
      return std::string("mounting a tmpfs was refused: ") + std::strerror(errno);
    }
    point_ = point;
    return std::nullopt;
  }
  // Makes a 32 MiB ext4 image beside `point` and mounts it there through a loop device.
  std::optional<std::string> ext4(const std::filesystem::path& point) {
    std::filesystem::create_directories(point);
    std::filesystem::path image = point.string() + ".img";
    {
      FILE* f = std::fopen(image.c_str(), "wb");
      if (!f) return std::string("cannot create the image");
      bool sized = ::ftruncate(fileno(f), 32 << 20) == 0;
      std::fclose(f);
      if (!sized) return std::string("cannot size the image");
    }
    if (run_program({"mkfs.ext4", "-q", "-F", image.string()}) != 0) return std::string("mkfs.ext4 failed");
    if (run_program({"mount", "-o", "loop", image.string(), point.string()}) != 0) {
      return std::string("mounting a loop device was refused");
    }
    point_ = point;
    return std::nullopt;
  }
  ~ScratchMount() {
    if (!point_.empty()) ::umount2(point_.c_str(), MNT_DETACH);  // a loop device is freed with it
  }

 private:
  std::filesystem::path point_;
};

}  // namespace tavlendo::testing
