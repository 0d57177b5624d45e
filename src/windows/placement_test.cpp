/*
 * Checks placement in two layers: the pure place_window through a table of inputs and expected
 * geometry, and window_at_cursor and open_document_window through a FakeShell. The shell tests
 * arrange windows and monitors, name the queries or operations that must throw, and compare the
 * result or the recorded operations. Only operations that succeeded are recorded, so a missing
 * entry means a failed or skipped step.
 */
#include "windows/placement.hpp"

#include <gtest/gtest.h>

#include "error/error.hpp"

namespace tavlendo::windows {
namespace {

using wire::Monitor;

Monitor monitor(int32_t x, int32_t y, uint32_t w, uint32_t h, double scale, std::optional<wire::Rect> work = {}) {
  return {std::nullopt, {x, y, w, h}, work.value_or(wire::Rect{x, y, w, h}), scale};
}

// The work area ends 40 pixels above the monitor's bottom, which shows the rectangle used for
// clamping: a window 800 high stops at y = 1040 - 800 = 240, not 280.
const Monitor kFullHd = monitor(0, 0, 1920, 1080, 1.0, wire::Rect{0, 0, 1920, 1040});
// Adjoins the first monitor on the right, so a place on it has to include the work area's origin:
// 1920 + 40 = 1960.
const Monitor kRight = monitor(1920, 0, 2560, 1440, 1.0, wire::Rect{1920, 0, 2560, 1400});

struct Case {
  const char* name;
  PlacementInput in;
  std::optional<Placement> expected;
};

TEST(PlaceWindow, Table) {
  // Fields a row leaves out keep the defaults of PlacementInput. In the first row the window
  // starts 240 left of and 24 above the cursor, fractions dropped: 1000.7 gives 760 and 500.2
  // gives 476. From scale 1 to 2 the size becomes 2400 x 1600, and the monitor's far edges limit
  // the position to 3840 - 2400 = 1440 and 2160 - 1600 = 560. Sizes round down: 85 % of 1050 is
  // 892.5, expected as 892. The floor of 600 x 400 wins over a smaller work area.
  const Case cases[] = {
      {"cursor on a monitor of scale 1.5",
       {.place = WindowPlace::Cursor, .cursor = wire::CursorPosition{1000.7, 500.2},
        .cursor_monitor = monitor(0, 0, 2880, 1620, 1.5), .source_scale = 1.5, .source_size = {1200, 800},
        .source_monitor = kFullHd},
       Placement{{760, 476}, {1200, 800}, false}},
      {"cursor near the right edge keeps the window on the monitor",
       {.place = WindowPlace::Cursor, .cursor = wire::CursorPosition{1900, 500}, .cursor_monitor = kFullHd,
        .source_size = {1200, 800}},
       Placement{{720, 240}, {1200, 800}, false}},
      {"side on one monitor: cascaded by 40 with the same size",
       {.place = WindowPlace::Side, .source_size = {1200, 800}, .source_position = {100, 80},
        .source_monitor = kFullHd, .monitors = {kFullHd}},
       Placement{{140, 120}, {1200, 800}, false}},
      {"side with a second monitor: its work area + 40, maximized",
       {.place = WindowPlace::Side, .source_size = {1200, 800}, .source_position = {100, 80},
        .source_monitor = kFullHd, .monitors = {kFullHd, kRight}},
       Placement{{1960, 40}, {1200, 800}, true}},
      {"side with a second monitor from a maximized window: 80 % x 85 % of its work area",
       {.place = WindowPlace::Side, .source_maximized = true, .source_size = {1920, 1040},
        .source_monitor = kFullHd, .monitors = {kFullHd, kRight}},
       Placement{{1960, 40}, {2048, 1190}, true}},
      {"side on one monitor from a maximized window: the work area's corner + 40",
       {.place = WindowPlace::Side, .source_maximized = true, .source_size = {1920, 1040}, .source_position = {0, 0},
        .source_monitor = monitor(0, 0, 1920, 1080, 1.0, wire::Rect{0, 30, 1920, 1050}), .monitors = {kFullHd}},
       Placement{{40, 70}, {1536, 892}, false}},
      {"from scale 1 to scale 2 the size doubles",
       {.place = WindowPlace::Cursor, .cursor = wire::CursorPosition{2000, 1000},
        .cursor_monitor = monitor(0, 0, 3840, 2160, 2.0), .source_size = {1200, 800}, .source_monitor = kFullHd},
       Placement{{1440, 560}, {2400, 1600}, false}},
      {"an unreadable size counts as 1440 x 900",
       {.place = WindowPlace::Side, .source_position = {10, 10}, .source_monitor = kFullHd, .monitors = {kFullHd}},
       Placement{{50, 50}, {1440, 900}, false}},
      {"a work area of 500 x 300: 600 x 400 at its corner",
       {.place = WindowPlace::Side, .source_size = {1200, 800}, .source_position = {120, 60},
        .source_monitor = monitor(100, 50, 500, 300, 1.0), .monitors = {monitor(100, 50, 500, 300, 1.0)}},
       Placement{{100, 50}, {600, 400}, false}},
      {"cursor without a monitor at the cursor: the sending window's monitor",
       {.place = WindowPlace::Cursor, .cursor = wire::CursorPosition{5000, 5000}, .source_size = {1200, 800},
        .source_monitor = kFullHd},
       Placement{{720, 240}, {1200, 800}, false}},
      {"cursor left of the work area starts at its edge",
       {.place = WindowPlace::Cursor, .cursor = wire::CursorPosition{20, 5}, .cursor_monitor = kFullHd,
        .source_size = {1200, 800}},
       Placement{{0, 0}, {1200, 800}, false}},
      {"cursor without any monitor: no geometry",
       {.place = WindowPlace::Cursor, .cursor = wire::CursorPosition{10, 10}}, std::nullopt},
      {"side without the sending window's monitor: no geometry",
       {.place = WindowPlace::Side, .monitors = {kFullHd, kRight}}, std::nullopt},
      {"cursor place without a cursor position is placed beside",
       {.place = WindowPlace::Cursor, .source_size = {1200, 800}, .source_position = {100, 80},
        .source_monitor = kFullHd, .monitors = {kFullHd}},
       Placement{{140, 120}, {1200, 800}, false}},
      {"a scale that is not a number gives a size of 0, raised to the floor",
       {.place = WindowPlace::Side, .source_scale = std::nan(""), .source_size = {1200, 800},
        .source_position = {100, 80}, .source_monitor = kFullHd, .monitors = {kFullHd}},
       Placement{{140, 120}, {600, 400}, false}},
  };
  for (const auto& c : cases) {
    auto got = place_window(c.in);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
    if (!got) continue;
    EXPECT_EQ(got->position, c.expected->position) << c.name << ": " << got->position.x << "," << got->position.y;
    EXPECT_EQ(got->size, c.expected->size) << c.name << ": " << got->size.width << "x" << got->size.height;
    EXPECT_EQ(got->maximize, c.expected->maximize) << c.name;
  }
}

wire::FakeShell::Window window(std::string label, wire::Rect outer) {
  // Frame and client area get the same size. Monitor 0 is an index into the shell's
  // `monitor_list`; while that list is empty, current_monitor gives none.
  return {.label = std::move(label), .outer = outer, .inner = {outer.width, outer.height}, .monitor = 0};
}

// The first four windows share one rectangle, so at (10, 10) the answer depends on which of them
// are passed over, not on geometry.
TEST(WindowAtCursor, SkipsTheSenderAndMinimizedHiddenOrUnreadableWindows) {
  wire::FakeShell shell;
  shell.windows = {window("main", {0, 0, 800, 600}), window("w-min", {0, 0, 800, 600}),
                   window("w-hidden", {0, 0, 800, 600}), window("w-broken", {0, 0, 800, 600}),
                   window("w-far", {1000, 0, 400, 300})};
  shell.windows[1].minimized = true;
  shell.windows[2].visible = false;
  shell.windows[3].failing = {"outer_size"};
  EXPECT_EQ(window_at_cursor(shell, "main", 10, 10), std::nullopt);
  EXPECT_EQ(window_at_cursor(shell, "w-far", 10.9, 599.9), "main");
  EXPECT_EQ(window_at_cursor(shell, "main", 1000, 0), "w-far") << "left and top edges are inside";
  EXPECT_EQ(window_at_cursor(shell, "main", 1400, 100), std::nullopt) << "the right edge is outside";
  // 1399.99 becomes 1399 and 299.99 becomes 299, both still below the exclusive edges 1400 and
  // 300.
  EXPECT_EQ(window_at_cursor(shell, "main", 1399.99, 299.99), "w-far") << "truncated toward zero";
  EXPECT_EQ(window_at_cursor(shell, "main", std::nan(""), 0), std::nullopt);
}

struct FakeDesktop {
  wire::FakeShell shell;
  FakeDesktop() {
    shell.monitor_list = {kFullHd};
    // Replaces the default window a FakeShell starts with, so `main` is still the only one, now at
    // (100, 80).
    shell.windows = {window("main", {100, 80, 1200, 800})};
  }
};

TEST(OpenDocumentWindow, CreatesHiddenThenPlacesShowsAndFocuses) {
  FakeDesktop d;
  open_document_window(d.shell, "main", "w-1", WindowPlace::Side, std::nullopt);
  // One monitor means a cascade: 100 + 40 = 140 and 80 + 40 = 120, with the sender's size and no
  // maximize. The whole list is compared, so a changed order or an extra operation fails too.
  EXPECT_EQ(d.shell.operations_done(), (std::vector<std::string>{"create w-1", "set_position w-1 140 120",
                                                                 "set_size w-1 1200 800", "show w-1", "focus w-1"}));
}

TEST(OpenDocumentWindow, UnreadableValuesFallBack) {
  FakeDesktop d;
  // These failures belong to `main` alone, so changes to w-1 still work. The position falls back
  // to (0, 0), hence 40 40 after the cascade, and the size to 1440 x 900.
  d.shell.windows[0].failing = {"inner_size", "outer_position", "scale_factor", "is_maximized"};
  open_document_window(d.shell, "main", "w-1", WindowPlace::Side, std::nullopt);
  EXPECT_EQ(d.shell.operations_done(), (std::vector<std::string>{"create w-1", "set_position w-1 40 40",
                                                                 "set_size w-1 1440 900", "show w-1", "focus w-1"}));
  // Without the sending window's monitor there is no geometry: shown where the shell puts it.
  FakeDesktop e;
  e.shell.windows[0].failing = {"current_monitor"};
  open_document_window(e.shell, "main", "w-2", WindowPlace::Side, std::nullopt);
  EXPECT_EQ(e.shell.operations_done(), (std::vector<std::string>{"create w-2", "show w-2", "focus w-2"}));
}

// Passes only for an AppError with the open key and exactly this text, which ends with the shell's
// own description of the failure.
void expect_open_error(wire::FakeShell& shell, const std::string& message) {
  try {
    open_document_window(shell, "main", "w-1", WindowPlace::Side, std::nullopt);
    ADD_FAILURE() << "no error: " << message;
  } catch (const error::AppError& err) {
    EXPECT_EQ(err.message_key(), "windows.error.open");
    EXPECT_EQ(err.fmt(), message);
  }
}

TEST(OpenDocumentWindow, FailedSettingsAreSkippedFailedShowIsAnError) {
  FakeDesktop d;
  // Names set here fail for every window. The fake throws before it records, so both are absent
  // from the list, while set_size and show still run after the failed set_position.
  d.shell.failing = {"set_position", "focus"};
  open_document_window(d.shell, "main", "w-1", WindowPlace::Side, std::nullopt);
  EXPECT_EQ(d.shell.operations_done(), (std::vector<std::string>{"create w-1", "set_size w-1 1200 800", "show w-1"}));

  FakeDesktop e;
  e.shell.failing = {"show"};
  expect_open_error(e.shell, "ウィンドウを表示できませんでした: show failed");
  // Focus is not set to fail here, so a call to it would be recorded after set_size.
  EXPECT_EQ(e.shell.operations_done().back(), "set_size w-1 1200 800") << "no focus after a failed show";

  FakeDesktop f;
  f.shell.failing = {"create"};
  expect_open_error(f.shell, "ウィンドウを開けませんでした: create failed");
}

}  // namespace
}  // namespace tavlendo::windows
