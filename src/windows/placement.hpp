#pragma once
// Window placement: the existing window under the cursor, and where a new document window goes (under
// the cursor, on another monitor, or cascaded from the sending window), sized after the sending window
// and kept inside the target monitor's work area.

#include <optional>
#include <string>
#include <vector>

#include "wire/shell.hpp"

namespace tavlendo::windows {

// Where a handed-off document goes: "cursor" (the window under the cursor, else a new window there) or
// "side" (a new window beside the sending window).
enum class WindowPlace { Cursor, Side };

// What the placement reads of the desktop and the sending window, each already with its fallback.
struct PlacementInput {
  WindowPlace place = WindowPlace::Side;
  std::optional<wire::CursorPosition> cursor;
  std::optional<wire::Monitor> cursor_monitor;  // the monitor at the cursor (cursor placement only)
  double source_scale = 1.0;
  bool source_maximized = false;
  wire::Size source_size{1440, 900};
  wire::Point source_position{0, 0};
  std::optional<wire::Monitor> source_monitor;
  std::vector<wire::Monitor> monitors;  // all monitors (side placement only)
};

struct Placement {
  wire::Point position;
  wire::Size size;
  bool maximize = false;
  bool operator==(const Placement&) const = default;
};

// The new window's position, size and maximize flag; none when no monitor could be found (the window
// then keeps the shell's default place and configured size). A pure function.
std::optional<Placement> place_window(const PlacementInput& input);

// The label of a visible, unminimized window other than `sender` whose frame holds the point; none
// when there is none. Windows whose state cannot be read are passed over.
std::optional<std::string> window_at_cursor(wire::Shell& shell, const std::string& sender, double x, double y);

// Creates the window `label` hidden, places it (place_window over what the shell reports, with the
// fallbacks), then shows and focuses it. Throws "windows.error.open" when the shell cannot build or
// show it; the window may then already exist.
void open_document_window(wire::Shell& shell, const std::string& sender, const std::string& label, WindowPlace place,
                          std::optional<wire::CursorPosition> cursor);

// Sets the position and size (errors ignored), maximizes when asked (errors ignored), shows the window
// (an error throws "windows.error.open" and the window is not focused) and focuses it (errors ignored).
void place_and_show_window(wire::Shell& shell, const std::string& label, const std::optional<Placement>& placement);

}  // namespace tavlendo::windows
