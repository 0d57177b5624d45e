/*
 * Stores window geometry as one JSON object keyed by window label. Loading and saving both start
 * from read_all, which turns a missing or malformed file into an empty object: loading then finds
 * no entry, and saving starts a fresh file. Loaded values are checked one by one, so a damaged
 * field falls back or voids the entry without throwing.
 */
#include "shell/window_state.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include <spdlog/spdlog.h>

namespace tavlendo::shell {

namespace {

nlohmann::json read_all(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return nlohmann::json::object();
  std::stringstream text;
  text << in.rdbuf();
  auto value = nlohmann::json::parse(text.str(), nullptr, false);
  return value.is_object() ? value : nlohmann::json::object();
}

}  // namespace

std::optional<WindowGeometry> load_window_state(const std::filesystem::path& file, const std::string& label) {
  auto all = read_all(file);
  auto it = all.find(label);
  if (it == all.end() || !it->is_object()) return std::nullopt;
  const auto& e = *it;
  // Anything but an integer from -100000 to 100000 counts as absent: 800.5 and 200000 both do.
  auto number = [&](const char* key) -> std::optional<int> {
    auto v = e.find(key);
    if (v == e.end() || !v->is_number_integer()) return std::nullopt;
    auto n = v->get<int64_t>();
    if (n < -100000 || n > 100000) return std::nullopt;
    return static_cast<int>(n);
  };
  auto flag = [&](const char* key, bool fallback) {
    auto v = e.find(key);
    return v != e.end() && v->is_boolean() ? v->get<bool>() : fallback;
  };
  WindowGeometry g;
  // Without a positive width and height the whole entry is void. The position is optional but
  // needs both halves, so an x without a y leaves has_position false.
  auto w = number("width"), h = number("height");
  if (!w || !h || *w <= 0 || *h <= 0) return std::nullopt;
  g.width = *w;
  g.height = *h;
  auto x = number("x"), y = number("y");
  if (x && y) {
    g.x = *x;
    g.y = *y;
    g.has_position = true;
  }
  g.maximized = flag("maximized", false);
  g.visible = flag("visible", true);
  g.decorated = flag("decorated", true);
  g.fullscreen = flag("fullscreen", false);
  return g;
}

void save_window_state(const std::filesystem::path& file, const std::string& label, const WindowGeometry& g) {
  try {
    auto all = read_all(file);
    nlohmann::json e = {{"width", g.width},         {"height", g.height},       {"maximized", g.maximized},
                        {"visible", g.visible},     {"decorated", g.decorated}, {"fullscreen", g.fullscreen}};
    if (g.has_position) {
      e["x"] = g.x;
      e["y"] = g.y;
    }
    all[label] = e;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    auto tmp = file;
    tmp += ".tmp";
    std::string text = all.dump(2);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + tmp.string());
    // A short write counts as failure. The data is synced before the rename, so a crash can't
    // leave the final name on unwritten content.
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(tmp.c_str(), file.c_str()) != 0) {
      ::unlink(tmp.c_str());
      throw std::runtime_error("cannot write " + file.string());
    }
  } catch (const std::exception& e) {
    spdlog::warn("window state not saved: {}", e.what());
  }
}

}  // namespace tavlendo::shell
