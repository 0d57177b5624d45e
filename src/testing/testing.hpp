#pragma once
// Helpers for the storage tests (header-only, included by *_test.cpp files only).

#include <spdlog/spdlog.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

#include "log/log.hpp"

namespace tavlendo::testing {

// Captures the file log's records while alive: the log is opened in a private folder and read back.
class LogCapture {
 public:
  struct Record {
    spdlog::level::level_enum level;
    std::string target;
    std::string text;
  };

  LogCapture();
  ~LogCapture() {
    log::close_file_log();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  std::vector<Record> records() const {
    std::vector<Record> out;
    std::ifstream in(folder_ / "tavlendo.log");
    std::string line;
    while (std::getline(in, line)) {
      // "<time> <LEVEL> <target>: <message>", the level right-aligned in five characters.
      size_t at = line.find(' ');
      if (at == std::string::npos) continue;
      while (at < line.size() && line[at] == ' ') ++at;
      size_t level_end = line.find(' ', at);
      size_t target_end = line.find(": ", level_end);
      if (level_end == std::string::npos || target_end == std::string::npos) continue;
      std::string word = line.substr(at, level_end - at);
      auto level = word == "ERROR" ? spdlog::level::err
                   : word == "WARN" ? spdlog::level::warn
                   : word == "INFO" ? spdlog::level::info
                                    : spdlog::level::debug;
      out.push_back({level, line.substr(level_end + 1, target_end - level_end - 1), line.substr(target_end + 2)});
    }
    return out;
  }
  // Texts of the records at `level`, in order.
  std::vector<std::string> texts(spdlog::level::level_enum level) const {
    std::vector<std::string> out;
    for (const auto& r : records()) {
      if (r.level == level) out.push_back(r.text);
    }
    return out;
  }
  bool has(spdlog::level::level_enum level, const std::string& text) const {
    for (const auto& r : records()) {
      if (r.level == level && r.text == text) return true;
    }
    return false;
  }

 private:
  std::filesystem::path folder_;
};

// A fresh folder for one test, removed with everything in it afterwards. Unique across processes and
// instances (tests run in parallel).
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavlendo-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // Writes `data` to the file `name` inside the folder and returns its path.
  std::filesystem::path write(const std::string& name, const std::string& data) const {
    auto p = path_ / name;
    std::ofstream(p, std::ios::binary) << data;
    return p;
  }

 private:
  std::filesystem::path path_;
};

inline LogCapture::LogCapture() {
  static std::atomic<int> counter{0};
  folder_ = std::filesystem::temp_directory_path() /
            ("tavlendo-storage-log-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(folder_);
  log::init_file_log(folder_);
}

inline void write_text(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace tavlendo::testing
