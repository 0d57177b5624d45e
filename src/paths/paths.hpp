#pragma once
// The per-user data folder and its layout, and the names of our own temporary entries.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/env.hpp"

namespace tavlendo::paths {

struct AppPaths {
  std::filesystem::path data_dir;     // the local application-data folder + "com.tavlendo.desktop"
  std::filesystem::path db_file;      // data_dir + "tavlendo.db"
  std::filesystem::path history_dir;  // data_dir + "history"
  std::filesystem::path jobs_dir;     // data_dir + "jobs"
};

// The local application-data folder: $LOCALAPPDATA when set (and absolute), else $XDG_DATA_HOME when
// absolute, else $HOME/.local/share. Nothing when none of these can be had.
std::optional<std::filesystem::path> local_app_data(const platform::Env& env = platform::process_env());

// local_app_data() + "com.tavlendo.desktop".
std::optional<std::filesystem::path> data_dir(const platform::Env& env = platform::process_env());

// data_dir() + "logs"; nothing when the data folder cannot be had.
std::optional<std::filesystem::path> log_folder(const platform::Env& env = platform::process_env());

AppPaths app_data_layout(const std::filesystem::path& data_dir);

// True when the name begins with "com.tavlendo.desktop-", then "xdw" or "qpdf", then "-" (exact case).
bool is_own_temp_name(std::string_view name);

// The extension of the final component (trailing separators ignored; ".x" and ".." have none).
// `separators` lists the separator characters.
std::optional<std::string_view> path_extension(std::string_view path, std::string_view separators = "/");

}  // namespace tavlendo::paths
