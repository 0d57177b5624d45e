#pragma once
// The file log "tavlendo.log": one line per record,
//   2026-01-02T03:04:05.123456Z  INFO tavlendo::files::save: message key=value
// at level INFO and above. Carriage returns and line feeds inside a record are written as "\r" and "\n"
// so that no outside text can forge a record. spdlog's default logger is routed here too (target
// "tavlendo").

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace tavlendo::log {

enum class Level { Error, Warn, Info, Debug, Trace };

// Rotates (a file larger than 5,242,880 bytes becomes "tavlendo.log.old") and opens
// `folder`/"tavlendo.log" for appending, creating the folder. Returns false (and logs nothing) when the
// log cannot be had; the program then runs without a file log.
bool init_file_log(const std::filesystem::path& folder);

// Formats one record (with its trailing line feed) as written to the file.
std::string format_record(std::chrono::system_clock::time_point time, Level level, std::string_view target,
                          std::string_view message,
                          const std::vector<std::pair<std::string, std::string>>& fields = {});

// Writes a record when a file log is open and the level is INFO or above.
void write(Level level, std::string_view target, std::string_view message,
           const std::vector<std::pair<std::string, std::string>>& fields = {});

template <typename... Args>
void error(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
  write(Level::Error, target, fmt::format(f, std::forward<Args>(args)...));
}
template <typename... Args>
void warn(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
  write(Level::Warn, target, fmt::format(f, std::forward<Args>(args)...));
}
template <typename... Args>
void info(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
  write(Level::Info, target, fmt::format(f, std::forward<Args>(args)...));
}

// Closes the file log (tests).
void close_file_log();

}  // namespace tavlendo::log
