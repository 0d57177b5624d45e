/*
 * Reads the GL renderer name of the display GDK has opened, without touching GDK's own connection.
 * The probe opens a second connection of the same kind, X11 or Wayland, wraps it in an EGL
 * display, and makes a short-lived OpenGL ES context there to ask for the string. Each step that
 * fails ends in an empty result, not an error.
 */
#include "shell/gl_renderer.hpp"

#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <gdk/gdk.h>

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#include <wayland-client.h>
#endif

namespace tavlendo::shell {

namespace {

bool has_client_extension(const char* name) { return epoxy_has_egl_extension(EGL_NO_DISPLAY, name); }

// The renderer of an EGL display: an OpenGL ES context made current without a surface (or on a 1 x 1
// pbuffer where the driver needs one) for as long as it takes to read GL_RENDERER.
std::optional<std::string> renderer_of(EGLDisplay display) {
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) return std::nullopt;
  std::optional<std::string> renderer;
  if (eglBindAPI(EGL_OPENGL_ES_API)) {
    const bool no_config = epoxy_has_egl_extension(display, "EGL_KHR_no_config_context");
    const bool surfaceless = epoxy_has_egl_extension(display, "EGL_KHR_surfaceless_context");
    EGLConfig config = EGL_NO_CONFIG_KHR;
    EGLint found = 0;
    const EGLint config_attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                        EGL_NONE};
    // Without a config a context needs both extensions: one allows it to be made, the other to be
    // current with no surface. If either is missing, a config that supports pbuffers is chosen,
    // and config keeps EGL_NO_CONFIG_KHR otherwise.
    bool usable = (no_config && surfaceless) || (eglChooseConfig(display, config_attributes, &config, 1, &found) && found > 0);
    const EGLint context_attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = usable ? eglCreateContext(display, config, EGL_NO_CONTEXT, context_attributes) : EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    if (context != EGL_NO_CONTEXT && !surfaceless) {
      const EGLint pbuffer_attributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
      surface = eglCreatePbufferSurface(display, config, pbuffer_attributes);
    }
    if (context != EGL_NO_CONTEXT && (surfaceless || surface != EGL_NO_SURFACE) &&
        eglMakeCurrent(display, surface, surface, context)) {
      // The driver owns the text, so it is copied while the context is still current.
      if (const auto* text = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) renderer = text;
      // The context is released from the thread before it and its surface are destroyed; EGL
      // defers the destruction of a context that is still current.
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
    if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
  }
  eglTerminate(display);
  return renderer;
}

EGLDisplay platform_display(EGLenum platform, void* native) {
  if (!has_client_extension("EGL_EXT_platform_base")) return EGL_NO_DISPLAY;
  return eglGetPlatformDisplayEXT(platform, native, nullptr);
}

}  // namespace

std::optional<std::string> probe_display_gl_renderer() {
  // A connection of our own: its EGL display is ours alone, so terminating it cannot pull the
  // display from under GTK or WebKit, which make theirs on GDK's connection.
  GdkDisplay* gdk = gdk_display_get_default();
  // Opening the connection by GDK's display name makes the probe reach the same server that the
  // web views will use.
  const char* name = gdk ? gdk_display_get_name(gdk) : nullptr;
#ifdef GDK_WINDOWING_X11
  if (gdk && GDK_IS_X11_DISPLAY(gdk)) {
    if (!has_client_extension("EGL_KHR_platform_x11") && !has_client_extension("EGL_EXT_platform_x11")) return std::nullopt;
    Display* x = XOpenDisplay(name);
    if (!x) return std::nullopt;
    // renderer_of terminates the EGL display before it returns, so the native connection beneath
    // it is closed last.
    auto renderer = renderer_of(platform_display(EGL_PLATFORM_X11_KHR, x));
    XCloseDisplay(x);
    return renderer;
  }
#endif
#ifdef GDK_WINDOWING_WAYLAND
  if (gdk && GDK_IS_WAYLAND_DISPLAY(gdk)) {
    if (!has_client_extension("EGL_KHR_platform_wayland") && !has_client_extension("EGL_EXT_platform_wayland")) {
      return std::nullopt;
    }
    wl_display* wayland = wl_display_connect(name);
    if (!wayland) return std::nullopt;
    auto renderer = renderer_of(platform_display(EGL_PLATFORM_WAYLAND_KHR, wayland));
    wl_display_disconnect(wayland);
    return renderer;
  }
#endif
  (void)name;
  // Reached when GDK has no default display or uses a backend other than those compiled in above.
  return std::nullopt;
}

}  // namespace tavlendo::shell
