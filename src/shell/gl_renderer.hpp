#pragma once
// How the web views composite, chosen from the display's GL renderer. Mesa's software rasterizers
// crash now and then on WebKit's compositor thread, and without a GPU the compositor gains nothing:
// there the views run without accelerated compositing (the web process then does no GL at all). On a
// real GPU WebKit keeps its own default. The decision is header-only and GTK-free so that unit tests
// can use it; the probe that reads the renderer lives in gl_renderer_probe.cpp.

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>

namespace tavlendo::shell {

enum class Compositing {
  Default,  // WebKit's own policy (accelerated)
  Off,      // hardware-acceleration policy "never"
};

// True when `renderer` (a GL_RENDERER string) names a software rasterizer: llvmpipe, softpipe, swrast
// or the old "Software Rasterizer". Case is ignored; "LLVM" alone (radeonsi, VMware's SVGA3D name
// their compiler) is no sign.
inline bool is_software_renderer(std::string_view renderer) {
  std::string lower(renderer);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  static constexpr std::array<std::string_view, 4> kSoftware = {"llvmpipe", "softpipe", "swrast", "software rasterizer"};
  return std::any_of(kSoftware.begin(), kSoftware.end(),
                     [&](std::string_view word) { return lower.find(word) != std::string::npos; });
}

// The compositing for the display's renderer; nothing (the renderer could not be read) keeps WebKit's
// default, since WebKit meets the same display when it sets up its own GL.
inline Compositing compositing_for(const std::optional<std::string>& renderer) {
  return renderer && is_software_renderer(*renderer) ? Compositing::Off : Compositing::Default;
}

// The GL_RENDERER of the default GDK display, read through EGL on a connection of its own (X11 or
// Wayland) that is closed again; nothing when no GL context can be made there. Main thread, after
// gtk_init. Defined in gl_renderer_probe.cpp (shell only).
std::optional<std::string> probe_display_gl_renderer();

}  // namespace tavlendo::shell
