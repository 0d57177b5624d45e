/*
 * Gives tests a log they can inspect, a folder of their own and whole-file reads and writes. The
 * log capture and the folder work by scope: the constructor sets them up and the destructor undoes
 * it, also when a test returns early. The capture swaps the process-wide default logger, so nested
 * captures must end in reverse order.
 */
#pragma once
// Helpers for the storage tests (header-only, included by *_test.cpp files only).

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

namespace tavlendo::testing {

// Captures the records of the default logger while alive.
class LogCapture {
 public:
  struct Record {
    spdlog::level::level_enum level;
    std::string text;
  };

  LogCapture() : sink_(std::make_shared<Sink>()) {
    previous_ = spdlog::default_logger();
    // The trace level lets records of every severity reach the sink.
    auto logger = std::make_shared<spdlog::logger>("capture", sink_);
    logger->set_level(spdlog::level::trace);
    spdlog::set_default_logger(logger);
  }
  // Puts back the logger that was the default at construction.
  ~LogCapture() { spdlog::set_default_logger(previous_); }

  std::vector<Record> records() const {
    // Returns a copy made under the lock, so callers can walk it while other threads go on
    // logging.
    std::lock_guard lock(sink_->records_mutex);
    return sink_->records;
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
  struct Sink : spdlog::sinks::base_sink<std::mutex> {
    // Separate from the mutex inside base_sink, because records() reads the list from outside the
    // sink's own logging calls.
    std::mutex records_mutex;
    std::vector<Record> records;
    void sink_it_(const spdlog::details::log_msg& msg) override {
      std::lock_guard lock(records_mutex);
      // The payload is only a view into the message being logged, so its text is copied.
      records.push_back({msg.level, std::string(msg.payload.data(), msg.payload.size())});
    }
    void flush_() override {}
  };
  std::shared_ptr<Sink> sink_;
  std::shared_ptr<spdlog::logger> previous_;
};

// A fresh folder for one test, removed afterwards. Unique per process and instance (tests run in parallel).
class TempDir {
 public:
  TempDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("tavlendo-storage-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Clears what an earlier process with the same process id may have left behind.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code form does not throw on a file system error, which in a destructor would end
    // the program.
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline void write_text(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline std::string read_text(const std::filesystem::path& path) {
  // A file that cannot be opened reads as empty text; binary mode keeps the bytes as they are.
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace tavlendo::testing
