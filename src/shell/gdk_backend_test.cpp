/*
 * Runs the backend choice over a table of session environments, covering set, empty and unset
 * variables. It needs no display, because the choice is a function of the three strings it is
 * given.
 */
#include "shell/gdk_backend.hpp"

#include <gtest/gtest.h>

namespace tavlendo::shell {
namespace {

TEST(PreferredGdkBackends, X11FirstOnlyInAWaylandSessionWithXWayland) {
  const std::optional<std::string> unset;
  struct Case {
    const char* what;
    SessionDisplays session;
    std::optional<std::string_view> backends;
  } cases[] = {
      {"Wayland with XWayland", {"wayland-0", ":0", unset}, "x11,wayland"},
      {"Wayland without XWayland", {"wayland-0", unset, unset}, std::nullopt},
      {"Wayland, DISPLAY empty", {"wayland-0", "", unset}, std::nullopt},
      {"X11 session", {unset, ":0", unset}, std::nullopt},
      {"WAYLAND_DISPLAY empty", {"", ":0", unset}, std::nullopt},
      {"no display at all", {unset, unset, unset}, std::nullopt},
      {"the user asked for Wayland", {"wayland-0", ":0", "wayland"}, std::nullopt},
      {"the user asked for X11", {"wayland-0", ":0", "x11"}, std::nullopt},
      {"GDK_BACKEND empty", {"wayland-0", ":0", ""}, "x11,wayland"},
  };
  // Each failure prints the case's description, since one loop runs them all and a failure does
  // not stop the rest.
  for (const auto& c : cases) EXPECT_EQ(preferred_gdk_backends(c.session), c.backends) << c.what;
}

}  // namespace
}  // namespace tavlendo::shell
