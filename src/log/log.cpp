/*
 * Appends one-line records to a log file through a descriptor shared by the whole process. write
 * drops levels below Info, formats the record, then takes g_mutex and writes it out; init_file_log
 * and close_file_log exchange the descriptor under the same mutex. The first successful
 * init_file_log also makes ForwardSink the target of spdlog's default logger, so those records
 * take the same path. Between processes, a flock on the file decides who may rotate it.
 */
#include "log/log.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

namespace tavlendo::log {

namespace {

constexpr uintmax_t kRotateAbove = 5'242'880;

std::mutex g_mutex;
// Guarded by g_mutex; -1 means that no file log is open and records are dropped.
int g_fd = -1;

void append_escaped(std::string& out, std::string_view text) {
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out.push_back(c);
    }
  }
}

// Words are padded to five characters so that the targets line up.
std::string_view level_word(Level level) {
  switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return " WARN";
    case Level::Info: return " INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
  }
  return " INFO";
}

// Forwards spdlog records (from libraries and code that logs through spdlog) to the file log.
class ForwardSink final : public spdlog::sinks::base_sink<std::mutex> {
 protected:
  // base_sink calls this with its own mutex held, and write then takes g_mutex. Code that holds
  // g_mutex must therefore not log through spdlog, or it would wait for itself.
  void sink_it_(const spdlog::details::log_msg& msg) override {
    Level level = Level::Info;
    switch (msg.level) {
      case spdlog::level::critical:
      case spdlog::level::err: level = Level::Error; break;
      case spdlog::level::warn: level = Level::Warn; break;
      case spdlog::level::info: level = Level::Info; break;
      case spdlog::level::debug: level = Level::Debug; break;
      default: level = Level::Trace; break;
    }
    std::string_view target(msg.logger_name.data(), msg.logger_name.size());
    if (target.empty()) target = "tavlendo";
    write(level, target, std::string_view(msg.payload.data(), msg.payload.size()));
  }
  // write passes each record straight to the descriptor, so there is no buffer to empty.
  void flush_() override {}
};

}  // namespace

std::string format_record(std::chrono::system_clock::time_point time, Level level, std::string_view target,
                          std::string_view message, const std::vector<std::pair<std::string, std::string>>& fields) {
  using namespace std::chrono;
  auto since_epoch = time.time_since_epoch();
  auto secs = duration_cast<seconds>(since_epoch);
  auto micros = duration_cast<microseconds>(since_epoch - secs).count();
  // duration_cast rounds toward zero, so a time before 1970 gives a negative remainder. For -0.25
  // s, secs is 0 and micros -250000; the step turns them into -1 and 750000, printed as
  // 23:59:59.750000.
  if (micros < 0) {
    secs -= seconds(1);
    micros += 1'000'000;
  }
  std::time_t t = static_cast<std::time_t>(secs.count());
  std::tm tm{};
  gmtime_r(&t, &tm);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%06ldZ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<long>(micros));
  std::string out;
  out.reserve(64 + target.size() + message.size());
  out += stamp;
  out += ' ';
  out += level_word(level);
  out += ' ';
  append_escaped(out, target);
  out += ": ";
  append_escaped(out, message);
  for (const auto& [name, value] : fields) {
    out += ' ';
    append_escaped(out, name);
    out += '=';
    append_escaped(out, value);
  }
  out += '\n';
  return out;
}

namespace {

int open_log_file(const std::filesystem::path& file) {
  return ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}

}  // namespace

bool init_file_log(const std::filesystem::path& folder) {
  // The log holds paths of the user's documents: its folder and file are the user's alone.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  auto file = folder / "tavlendo.log";
  int fd = open_log_file(file);
  if (fd < 0) return false;
  // Every process writing the log holds a shared lock on it for as long as it runs. Only one that gets
  // the lock exclusively, so that no other instance is writing (a second launch that merely hands its
  // documents over), may rotate the file.
  struct stat st {};
  // The size is read only once the exclusive lock is held. LOCK_NB makes a second instance go on
  // without rotating instead of waiting for the first to end.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 &&
      static_cast<uintmax_t>(st.st_size) > kRotateAbove) {
    std::error_code ec;
    // Replaces an earlier "tavlendo.log.old", so one old log is kept at most.
    std::filesystem::rename(file, folder / "tavlendo.log.old", ec);  // a failed rename keeps appending
    if (!ec) {
      ::close(fd);
      // The first descriptor followed the renamed file, so the name is opened again to get a new,
      // empty log.
      fd = open_log_file(file);
      if (fd < 0) return false;
    }
  }
  ::flock(fd, LOCK_SH | LOCK_NB);
  // The mode given to open applies only to a file it creates. One left at 0644 gives 0644 & 077 =
  // 044 and is narrowed here, provided it belongs to this user.
  if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0 && st.st_uid == ::geteuid()) ::fchmod(fd, 0600);
  {
    std::lock_guard lock(g_mutex);
    // A repeated call replaces the descriptor. Closing it under the mutex keeps another thread
    // from writing to a number that is already closed.
    if (g_fd >= 0) ::close(g_fd);
    g_fd = fd;
  }
  // A static initialiser runs once per process, so later calls leave the default logger as it is.
  static bool routed = [] {
    auto logger = std::make_shared<spdlog::logger>("tavlendo", std::make_shared<ForwardSink>());
    logger->set_level(spdlog::level::info);
    spdlog::set_default_logger(logger);
    return true;
  }();
  (void)routed;
  return true;
}

void write(Level level, std::string_view target, std::string_view message,
           const std::vector<std::pair<std::string, std::string>>& fields) {
  // Level runs from Error down to Trace, so a greater value is less severe: Debug (3) is above
  // Info (2) and is dropped.
  if (level > Level::Info) return;
  std::string record = format_record(std::chrono::system_clock::now(), level, target, message, fields);
  std::lock_guard lock(g_mutex);
  if (g_fd < 0) return;
  const char* p = record.data();
  size_t left = record.size();
  while (left > 0) {
    // One call may take only part of the record, so the loop goes on from where it stopped. An
    // interrupted call is repeated; after another error the rest of the record is given up.
    ssize_t n = ::write(g_fd, p, left);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
}

void close_file_log() {
  std::lock_guard lock(g_mutex);
  if (g_fd >= 0) ::close(g_fd);
  // Reset under the lock, so a later write returns early instead of using a closed descriptor.
  g_fd = -1;
}

}  // namespace tavlendo::log
