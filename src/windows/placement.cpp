/*
 * Decides where a document window goes and how large it is, then applies that through the shell.
 * open_document_window creates the window, gathers the sender's geometry and the monitors, and
 * passes them to place_window, which computes without touching the shell. place_and_show_window
 * then carries out the result. Geometry that cannot be read or set is logged and worked around;
 * only a failure to create or show the window reaches the caller. window_at_cursor is separate and
 * finds an existing window to receive a document.
 */
#include "windows/placement.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "error/error.hpp"
#include "log/log.hpp"
#include "util/numbers.hpp"

namespace tavlendo::windows {

using error::AppError;

namespace {

constexpr const char* kLog = "tavlendo::windows";
constexpr uint32_t kMinWidth = 600, kMinHeight = 400;
constexpr uint32_t kFallbackWidth = 1440, kFallbackHeight = 900;

// Callers add and subtract in 64 bits and narrow only here, so coordinates near the 32-bit limits
// saturate instead of wrapping.
int32_t clamp_i32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
// Truncation toward zero into 32 bits, saturating; not-a-number gives 0.
int32_t trunc_i32(double v) { return clamp_i32(util::saturating_i64(v)); }
uint32_t trunc_u32(double v) {
  // Not-a-number fails every ordered comparison, so it needs its own test; converting it, or a
  // value out of range, to an integer would be undefined.
  if (std::isnan(v) || v <= 0) return 0;
  if (v >= 4294967295.0) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(v);
}

// Keeps the window inside the work area; a window larger than the area starts at its left or top edge.
Placement fit(Placement p, const wire::Rect& area) {
  // The minimum is applied last and wins over the area: on an area 500 wide the window still gets
  // 600 and sticks out at the far side.
  p.size.width = std::max(std::min(p.size.width, area.width), kMinWidth);
  p.size.height = std::max(std::min(p.size.height, area.height), kMinHeight);
  auto fit_axis = [](int32_t v, int32_t start, uint32_t extent, uint32_t size) {
    if (v < start) return start;
    // The last start at which the window still ends inside the area. For an area from 0 to 1920
    // and a width of 1000 it is 920, so a position of 1500 moves back to 920. The outer max keeps
    // it from falling before the start when the window is larger than the area.
    int64_t last = std::max<int64_t>(start, int64_t{start} + extent - size);
    return clamp_i32(std::min<int64_t>(v, last));
  };
  p.position.x = fit_axis(p.position.x, area.x, area.width, p.size.width);
  p.position.y = fit_axis(p.position.y, area.y, area.height, p.size.height);
  return p;
}

// The result type follows the fallback, and the query's result is converted to it. This is what
// lets a failed query leave its field at a usable value.
template <typename T, typename F>
T or_fallback(F&& query, T fallback, const char* what) {
  try {
    return query();
  } catch (const std::exception& e) {
    log::warn(kLog, "{} unreadable: {}", what, e.what());
    return fallback;
  }
}

}  // namespace

std::optional<Placement> place_window(const PlacementInput& in) {
  const wire::Monitor* target = nullptr;
  Placement p;
  // A request for the cursor without a known cursor position is placed like one for the side.
  if (in.place == WindowPlace::Cursor && in.cursor) {
    target = in.cursor_monitor ? &*in.cursor_monitor : in.source_monitor ? &*in.source_monitor : nullptr;
    if (!target) return std::nullopt;
    // Puts the window up and to the left of the cursor, by distances that grow with the monitor's
    // scale. At scale 1.5 they are 240 and 24, so a cursor at (1000, 500) gives (760, 476) before
    // fitting.
    p.position.x = clamp_i32(int64_t{trunc_i32(in.cursor->x)} - trunc_i32(160 * target->scale));
    p.position.y = clamp_i32(int64_t{trunc_i32(in.cursor->y)} - trunc_i32(16 * target->scale));
  } else {
    if (!in.source_monitor) return std::nullopt;
    const wire::Monitor& source = *in.source_monitor;
    // Monitors are told apart by their origin; the first one that differs from the sender's is
    // taken.
    auto other = std::find_if(in.monitors.begin(), in.monitors.end(), [&](const wire::Monitor& m) {
      return m.rect.x != source.rect.x || m.rect.y != source.rect.y;
    });
    if (other != in.monitors.end()) {
      target = &*other;
      p.position = {clamp_i32(int64_t{target->work_area.x} + 40), clamp_i32(int64_t{target->work_area.y} + 40)};
      p.maximize = true;
    } else {
      target = &source;
      int32_t d = trunc_i32(40 * source.scale);
      // A maximized sender is offset from the corner of the work area instead of from its own
      // reported position.
      wire::Point from = in.source_maximized ? wire::Point{source.work_area.x, source.work_area.y} : in.source_position;
      p.position = {clamp_i32(int64_t{from.x} + d), clamp_i32(int64_t{from.y} + d)};
    }
  }
  const wire::Rect& area = target->work_area;
  // A maximized sender's size would fill the screen, so a share of the target's work area is used:
  // 1920 wide gives 1536.
  if (in.source_maximized) {
    p.size = {trunc_u32(area.width * 0.8), trunc_u32(area.height * 0.85)};
  } else {
    // Keeps the apparent size across monitors: 800 by 600 at scale 1 becomes 1200 by 900 at scale
    // 1.5.
    double ratio = target->scale / in.source_scale;
    p.size = {trunc_u32(in.source_size.width * ratio), trunc_u32(in.source_size.height * ratio)};
  }
  return fit(p, area);
}

std::optional<std::string> window_at_cursor(wire::Shell& shell, const std::string& sender, double x, double y) {
  int64_t px = util::saturating_i64(x), py = util::saturating_i64(y);
  for (const auto& label : shell.window_labels()) {
    if (label == sender) continue;
    try {
      if (shell.is_minimized(label) || !shell.is_visible(label)) continue;
      wire::Point pos = shell.outer_position(label);
      wire::Size size = shell.outer_size(label);
      // The far edges are exclusive: a window at 100 with width 800 covers 100 to 899. The sums
      // are made in 64 bits so that they cannot overflow. Where windows overlap, the first in the
      // shell's order is returned.
      if (px >= pos.x && px < int64_t{pos.x} + size.width && py >= pos.y && py < int64_t{pos.y} + size.height) return label;
    } catch (const std::exception&) {
      continue;  // a window whose state cannot be read is no target
    }
  }
  return std::nullopt;
}

void open_document_window(wire::Shell& shell, const std::string& sender, const std::string& label, WindowPlace place,
                          std::optional<wire::CursorPosition> cursor) {
  try {
    shell.create_document_window(label);
  } catch (const std::exception& e) {
    throw AppError::localized(AppError::general(std::string("ウィンドウを開けませんでした: ") + e.what()), "windows.error.open");
  }
  PlacementInput in;
  in.place = place;
  in.cursor = cursor;
  in.source_scale = or_fallback([&] { return shell.scale_factor(sender); }, 1.0, "scale factor");
  in.source_maximized = or_fallback([&] { return shell.is_maximized(sender); }, false, "maximized state");
  // The inner size, since the new window's size is set as an inner size: read as the frame, every
  // window opened beside another would grow by its decorations.
  in.source_size = or_fallback([&] { return shell.inner_size(sender); }, wire::Size{kFallbackWidth, kFallbackHeight},
                               "window size");
  in.source_position = or_fallback([&] { return shell.outer_position(sender); }, wire::Point{0, 0}, "window position");
  in.source_monitor =
      or_fallback([&] { return shell.current_monitor(sender); }, std::optional<wire::Monitor>(), "window monitor");
  if (place == WindowPlace::Cursor && cursor) {
    in.cursor_monitor =
        or_fallback([&] { return shell.monitor_at(cursor->x, cursor->y); }, std::optional<wire::Monitor>(), "monitor at cursor");
  } else if (in.source_monitor) {
    in.monitors = or_fallback([&] { return shell.monitors(); }, std::vector<wire::Monitor>(), "monitor list");
  }
  place_and_show_window(shell, label, place_window(in));
}

void place_and_show_window(wire::Shell& shell, const std::string& label, const std::optional<Placement>& placement) {
  auto attempt = [&](const char* what, auto&& op) {
    try {
      op();
    } catch (const std::exception& e) {
      log::warn(kLog, "{} of window {} failed: {}", what, label, e.what());
    }
  };
  // Without a placement the window keeps the position and size it was created with and is still
  // shown.
  if (placement) {
    attempt("set position", [&] { shell.set_position(label, placement->position); });
    attempt("set size", [&] { shell.set_size(label, placement->size); });
    if (placement->maximize) attempt("maximize", [&] { shell.maximize(label); });
  }
  // Unlike the other steps this one throws, since a window that stays hidden is of no use;
  // open_doc_window then withdraws the document and destroys the window.
  try {
    shell.show(label);
  } catch (const std::exception& e) {
    throw AppError::localized(AppError::general(std::string("ウィンドウを表示できませんでした: ") + e.what()),
                              "windows.error.open");
  }
  attempt("focus", [&] { shell.focus(label); });
}

}  // namespace tavlendo::windows
