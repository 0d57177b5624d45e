#include "platform/fonts.hpp"

#include <algorithm>
#include <system_error>

namespace tavlendo::platform {

namespace fs = std::filesystem;

std::vector<std::string> default_font_roots(const Env& env) {
  std::vector<std::string> roots;
  if (auto dirs = env.get("TAVLENDO_FONT_DIRS")) {
    size_t start = 0;
    while (start <= dirs->size()) {
      size_t end = dirs->find(':', start);
      if (end == std::string::npos) end = dirs->size();
      std::string part = dirs->substr(start, end - start);
      if (!part.empty() && part[0] == '/') roots.push_back(part);
      start = end + 1;
    }
    return roots;
  }
  roots.push_back("/usr/share/fonts");
  if (auto data = env.get("XDG_DATA_HOME"); data && !data->empty() && (*data)[0] == '/') {
    roots.push_back(*data + "/fonts");
  } else if (auto home = env.get("HOME"); home && !home->empty() && (*home)[0] == '/') {
    roots.push_back(*home + "/.local/share/fonts");
  }
  return roots;
}

namespace {

// Breadth first, so that a folder's own file wins over one deeper down; subfolders in name order so
// that the answer does not depend on the order of the directory listing. Folder links are never
// entered, which also keeps the walk from looping.
std::optional<fs::path> find_in(const fs::path& root, std::string_view name, int depth) {
  std::error_code ec;
  fs::path direct = root / std::string(name);
  if (fs::is_regular_file(direct, ec)) return direct;  // follows a link to a file
  if (depth > 16) return std::nullopt;
  std::vector<fs::path> subfolders;
  fs::directory_iterator it(root, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (it->is_symlink(ec)) continue;
    if (it->is_directory(ec)) subfolders.push_back(it->path());
  }
  std::sort(subfolders.begin(), subfolders.end());
  for (const auto& sub : subfolders) {
    if (auto found = find_in(sub, name, depth + 1)) return found;
  }
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> find_font_file(const std::vector<std::string>& roots, std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) return std::nullopt;
  for (const auto& root : roots) {
    std::error_code ec;
    if (fs::is_symlink(root, ec) ? !fs::is_directory(root, ec) : !fs::is_directory(root, ec)) continue;
    if (auto found = find_in(root, name, 0)) return found;
  }
  return std::nullopt;
}

}  // namespace tavlendo::platform
