#pragma once
// The remembered state of the window "main" (size, position, maximized, visible, decorations, full
// screen), kept in ".window-state.json" in the data folder as {"main": {…}}.

#include <filesystem>
#include <optional>
#include <string>

namespace tavlendo::shell {

inline constexpr const char* kWindowStateFile = ".window-state.json";

struct WindowGeometry {
  int width = 0, height = 0;  // logical pixels; 0 = unknown
  int x = 0, y = 0;
  bool has_position = false;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;
};

// Reads the entry of `label`; nothing when the file is missing, unreadable or holds no valid entry.
std::optional<WindowGeometry> load_window_state(const std::filesystem::path& file, const std::string& label);

// Writes the entry of `label`, keeping other entries, through a temporary file and a rename. Failures
// are logged and otherwise ignored (the window keeps working without a remembered state).
void save_window_state(const std::filesystem::path& file, const std::string& label, const WindowGeometry& g);

}  // namespace tavlendo::shell
