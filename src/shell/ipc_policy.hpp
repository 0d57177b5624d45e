#pragma once
// The rules that guard the IPC route and the shell's own operations. Header-only and GTK-free so that
// unit tests can use them; the scheme handler applies them before it reads a request body.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tavlendo::shell {

inline constexpr std::string_view kAppOrigin = "tv://localhost";
inline constexpr std::string_view kAppPrefix = "tv://localhost/";
inline constexpr std::string_view kIpcPrefix = "/ipc/";
inline constexpr std::string_view kInvokeKeyHeader = "x-invoke-key";

// What the scheme handler knows of an IPC request before it reads the body.
struct IpcRequestFacts {
  std::string_view method;
  // Address of the top-level document of the web view that sent the request.
  std::string_view view_uri;
  std::optional<std::string_view> origin;
  std::optional<std::string_view> invoke_key;
};

// Compares without an early exit, so the time taken does not reveal how much of the key matched.
inline bool constant_time_equals(std::string_view a, std::string_view b) {
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i % (b.empty() ? 1 : b.size())]);
  return diff == 0 && !b.empty();
}

// True when the request may reach a command: POST; sent by a view showing our own page; an Origin
// header, when present, is our origin; and it carries this process's invoke key.
inline bool ipc_request_allowed(const IpcRequestFacts& facts, std::string_view expected_key) {
  if (facts.method != "POST") return false;
  if (facts.view_uri.substr(0, kAppPrefix.size()) != kAppPrefix) return false;
  if (facts.origin && *facts.origin != kAppOrigin) return false;
  if (!facts.invoke_key || expected_key.empty()) return false;
  return constant_time_equals(*facts.invoke_key, expected_key);
}

// Window labels the access table grants the shell's operations to: "main" and "w-*".
inline bool label_granted(std::string_view label) {
  return label == "main" || label.substr(0, 2) == "w-";
}

// The shell operations the access table grants (to "main" and "w-*" alike).
inline constexpr std::array<std::string_view, 105> kGrantedOperations = {
    // app
    "plugin:app|bundle_type", "plugin:app|identifier", "plugin:app|name", "plugin:app|register_listener",
    "plugin:app|remove_listener", "plugin:app|supports_multiple_windows", "plugin:app|version",
    "plugin:app|app_show_shell_version",
    // dialog
    "plugin:dialog|message", "plugin:dialog|open", "plugin:dialog|save",
    // event
    "plugin:event|emit", "plugin:event|emit_to", "plugin:event|listen", "plugin:event|unlisten",
    // image
    "plugin:image|from_bytes", "plugin:image|from_path", "plugin:image|new", "plugin:image|rgba", "plugin:image|size",
    // menu
    "plugin:menu|append", "plugin:menu|create_default", "plugin:menu|get", "plugin:menu|insert",
    "plugin:menu|is_checked", "plugin:menu|is_enabled", "plugin:menu|items", "plugin:menu|new", "plugin:menu|popup",
    "plugin:menu|prepend", "plugin:menu|remove", "plugin:menu|remove_at", "plugin:menu|set_accelerator",
    "plugin:menu|set_as_app_menu", "plugin:menu|set_as_help_menu_for_nsapp", "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp", "plugin:menu|set_checked", "plugin:menu|set_enabled",
    "plugin:menu|set_icon", "plugin:menu|set_text", "plugin:menu|text",
    // opener
    "plugin:opener|open_url", "plugin:opener|reveal_item_in_dir",
    // path
    "plugin:path|basename", "plugin:path|dirname", "plugin:path|extname", "plugin:path|is_absolute",
    "plugin:path|join", "plugin:path|normalize", "plugin:path|resolve", "plugin:path|resolve_directory",
    // resources
    "plugin:resources|close",
    // tray
    "plugin:tray|get_by_id", "plugin:tray|new", "plugin:tray|remove_by_id", "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template", "plugin:tray|set_icon_with_as_template", "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click", "plugin:tray|set_temp_dir_path", "plugin:tray|set_title",
    "plugin:tray|set_tooltip", "plugin:tray|set_visible",
    // webview
    "plugin:webview|get_all_webviews", "plugin:webview|internal_toggle_devtools", "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    // window-state
    "plugin:window-state|filename", "plugin:window-state|restore_state", "plugin:window-state|save_window_state",
    // window
    "plugin:window|activity_name", "plugin:window|available_monitors", "plugin:window|close",
    "plugin:window|current_monitor", "plugin:window|cursor_position", "plugin:window|destroy",
    "plugin:window|get_all_windows", "plugin:window|inner_position", "plugin:window|inner_size",
    "plugin:window|internal_toggle_maximize", "plugin:window|is_always_on_top", "plugin:window|is_closable",
    "plugin:window|is_decorated", "plugin:window|is_enabled", "plugin:window|is_focused",
    "plugin:window|is_fullscreen", "plugin:window|is_maximizable", "plugin:window|is_maximized",
    "plugin:window|is_minimizable", "plugin:window|is_minimized", "plugin:window|is_resizable",
    "plugin:window|is_visible", "plugin:window|monitor_from_point", "plugin:window|outer_position",
    "plugin:window|outer_size", "plugin:window|primary_monitor", "plugin:window|scale_factor",
    "plugin:window|scene_identifier", "plugin:window|set_focus", "plugin:window|set_title", "plugin:window|theme",
    "plugin:window|title", "plugin:window|unminimize",
};

// True when the window labelled `label` may call the shell operation `name` ("plugin:…|…").
inline bool operation_granted(std::string_view label, std::string_view name) {
  if (!label_granted(label)) return false;
  for (auto op : kGrantedOperations) {
    if (op == name) return true;
  }
  return false;
}

}  // namespace tavlendo::shell
