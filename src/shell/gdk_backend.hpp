#pragma once
// Which GDK backends the shell allows, decided from the session's environment before GTK opens a
// display. Header-only and GTK-free so that unit tests can use it.

#include <optional>
#include <string>
#include <string_view>

namespace tavlendo::shell {

// The variables the choice reads; an empty value counts as unset.
struct SessionDisplays {
  std::optional<std::string> wayland_display;  // WAYLAND_DISPLAY
  std::optional<std::string> display;          // DISPLAY
  std::optional<std::string> gdk_backend;      // GDK_BACKEND, set by the user
};

// The list to hand to gdk_set_allowed_backends, or none to leave GDK's own order. In a Wayland
// session that also offers X11 (XWayland), X11 comes first: there the pointer position can be read
// and windows can be placed, which handing a document to the window under the pointer and opening a
// window beside its sender need; Wayland stays second, for when the X11 display cannot be opened.
// A GDK_BACKEND the user set wins, and a session without X11 keeps GDK's order.
inline std::optional<std::string_view> preferred_gdk_backends(const SessionDisplays& session) {
  auto set = [](const std::optional<std::string>& value) { return value && !value->empty(); };
  if (set(session.gdk_backend)) return std::nullopt;
  if (set(session.wayland_display) && set(session.display)) return "x11,wayland";
  return std::nullopt;
}

}  // namespace tavlendo::shell
