/*
 * Derives the per-user folders from the environment and examines path names as plain text, without
 * touching the file system. The folder functions build on one another, local_app_data to data_dir
 * to log_folder, and a missing base passes up as nullopt. app_data_layout works from whatever
 * folder it is given.
 */
#include "paths/paths.hpp"

#include "config/config.hpp"

namespace tavlendo::paths {

std::optional<std::filesystem::path> local_app_data(const platform::Env& env) {
  // The empty test must precede the [0] access. A relative value counts as unset: LOCALAPPDATA
  // "data" with XDG_DATA_HOME "/d" gives "/d".
  if (auto v = env.get("LOCALAPPDATA"); v && !v->empty() && (*v)[0] == '/') return std::filesystem::path(*v);
  if (auto v = env.get("XDG_DATA_HOME"); v && !v->empty() && (*v)[0] == '/') return std::filesystem::path(*v);
  if (auto v = env.get("HOME"); v && !v->empty() && (*v)[0] == '/') {
    return std::filesystem::path(*v) / ".local" / "share";
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> data_dir(const platform::Env& env) {
  auto base = local_app_data(env);
  if (!base) return std::nullopt;
  return *base / std::string(config::kIdentifier);
}

std::optional<std::filesystem::path> log_folder(const platform::Env& env) {
  auto dir = data_dir(env);
  if (!dir) return std::nullopt;
  return *dir / "logs";
}

AppPaths app_data_layout(const std::filesystem::path& data_dir) {
  return {data_dir, data_dir / "tavlendo.db", data_dir / "history", data_dir / "jobs"};
}

bool is_own_temp_name(std::string_view name) {
  std::string prefix = std::string(config::kIdentifier) + "-";
  if (!name.starts_with(prefix)) return false;
  name.remove_prefix(prefix.size());
  return name.starts_with("xdw-") || name.starts_with("qpdf-");
}

std::optional<std::string_view> path_extension(std::string_view path, std::string_view separators) {
  auto sep = [&](char c) { return separators.find(c) != std::string_view::npos; };
  // Trailing separators are cut first, so "/docs/a.pdf/" still has the final component "a.pdf".
  size_t end = path.size();
  while (end > 0 && sep(path[end - 1])) --end;
  size_t start = end;
  while (start > 0 && !sep(path[start - 1])) --start;
  std::string_view name = path.substr(start, end - start);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  size_t dot = name.rfind('.');
  // A dot at position 0 marks a hidden name such as ".pdf", not an extension. "a.pdf." does return
  // a value, the empty view; the result points into the caller's `path`.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

}  // namespace tavlendo::paths
