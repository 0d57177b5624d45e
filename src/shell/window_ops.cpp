// The desktop and the windows as the window registry sees them: monitors, the cursor, window state and
// geometry, and creating, placing and showing document windows. GDK counts in logical pixels with one
// integer scale per monitor; the program counts in physical pixels, so every value is converted here.
// Under Wayland there is no global pointer position and windows cannot be placed: the cursor query fails
// and positions are ignored by the compositor. That is why a Wayland session with XWayland runs the
// shell on X11 (gdk_backend.hpp); this is what remains where there is no XWayland.
#include <gtk/gtk.h>

#include <cmath>
#include <future>
#include <stdexcept>

#include "shell/gtk_shell.hpp"

namespace tavlendo::shell {

namespace {

// Comparing the type's name needs no header of the Wayland backend.
bool is_wayland(GdkDisplay* display) { return std::string_view(G_OBJECT_TYPE_NAME(display)) == "GdkWaylandDisplay"; }

// Throws instead of returning null, so callers can use the result directly.
GdkDisplay* display() {
  GdkDisplay* d = gdk_display_get_default();
  if (!d) throw std::runtime_error("no display");
  return d;
}

// Converting an out-of-range double to an integer is undefined in C++, hence the clamp; NaN
// becomes 0.
int32_t to_i32(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}
// As to_i32, but negative values also become 0.
uint32_t to_u32(double v) {
  if (std::isnan(v) || v <= 0) return 0;
  return static_cast<uint32_t>(std::min(v, 4294967295.0));
}

// Multiplies as double so that large values saturate in the conversion instead of overflowing int.
// At scale 2, a 1920 x 1080 area at x 1920 becomes 3840 x 2160 at x 3840.
wire::Rect physical(const GdkRectangle& r, int scale) {
  return {to_i32(double(r.x) * scale), to_i32(double(r.y) * scale), to_u32(double(r.width) * scale),
          to_u32(double(r.height) * scale)};
}

wire::Monitor monitor_of(GdkMonitor* monitor) {
  wire::Monitor m;
  // The model may be null, and the name then keeps its default.
  if (const char* model = gdk_monitor_get_model(monitor)) m.name = model;
  int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
  GdkRectangle geometry, work;
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work);
  m.rect = physical(geometry, scale);
  m.work_area = physical(work, scale);
  m.scale = scale;
  return m;
}

// The GdkMonitor pointers are borrowed from the display without a reference, so use them on the
// main thread and don't keep them.
std::vector<std::pair<GdkMonitor*, wire::Monitor>> all_monitors() {
  GdkDisplay* d = display();
  std::vector<std::pair<GdkMonitor*, wire::Monitor>> out;
  for (int i = 0, n = gdk_display_get_n_monitors(d); i < n; ++i) {
    if (GdkMonitor* m = gdk_display_get_monitor(d, i)) out.emplace_back(m, monitor_of(m));
  }
  return out;
}

// The right and bottom edges are outside: a monitor from 0 with width 1920 holds 1919.5 but not
// 1920, which belongs to its neighbour. Adding as double keeps a negative origin from wrapping in
// unsigned arithmetic.
bool holds(const wire::Rect& r, double x, double y) {
  return x >= r.x && y >= r.y && x < double(r.x) + r.width && y < double(r.y) + r.height;
}

// The scale of the monitor holding the physical point, else `fallback`.
int scale_at(double x, double y, int fallback) {
  for (const auto& [gdk, m] : all_monitors()) {
    if (holds(m.rect, x, y)) return static_cast<int>(m.scale);
  }
  return fallback;
}

// The GdkWindow exists only once the widget is realized. The frame and current_monitor queries
// need it and throw before then.
GdkWindow* realized(ShellWindow& w) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window));
  if (!gdk) throw std::runtime_error("window " + w.label + " is not realized");
  return gdk;
}

int scale_of(ShellWindow& w) { return std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(w.window))); }

// The window's frame (decorations included) on the desktop.
wire::Rect frame(ShellWindow& w) {
  GdkRectangle extents;
  gdk_window_get_frame_extents(realized(w), &extents);
  return physical(extents, scale_of(w));
}

}  // namespace

// Runs the task on the GTK thread and returns its result. On that thread it calls the task
// directly, since waiting for a queued job there would deadlock. Elsewhere the caller blocks until
// the job is done, which is why the tasks below may capture arguments by reference. An exception
// from the task is rethrown to the caller by result.get().
template <typename F>
auto GtkShell::on_main(F&& task) -> decltype(task()) {
  if (std::this_thread::get_id() == main_thread_) return task();
  using R = decltype(task());
  // A packaged_task can't be copied; sharing it makes the queued lambda copyable.
  auto job = std::make_shared<std::packaged_task<R()>>(std::forward<F>(task));
  auto result = job->get_future();
  run_on_main([job] { (*job)(); });
  return result.get();
}

// The callers here use it inside on_main, so the window can't go away during the task and the
// exception for an unknown label reaches the calling thread.
ShellWindow& GtkShell::window_named(const std::string& label) {
  ShellWindow* w = find_window(label);
  if (!w) throw std::runtime_error("no window " + label);
  return *w;
}

wire::CursorPosition GtkShell::cursor_position() {
  return on_main([] {
    GdkDisplay* d = display();
    if (is_wayland(d)) throw std::runtime_error("the pointer position is not known under Wayland");
    GdkSeat* seat = gdk_display_get_default_seat(d);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) throw std::runtime_error("no pointer");
    double x = 0, y = 0;
    gdk_device_get_position_double(pointer, nullptr, &x, &y);
    // Truncated coordinates serve only to find the monitor; the result keeps the fraction, so
    // 500.5 at scale 2 gives 1001.
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(d, static_cast<int>(x), static_cast<int>(y));
    int scale = monitor ? std::max(1, gdk_monitor_get_scale_factor(monitor)) : 1;
    return wire::CursorPosition{x * scale, y * scale};
  });
}

// Returns only the converted values, so no GDK pointer leaves the main thread.
std::vector<wire::Monitor> GtkShell::monitors() {
  return on_main([] {
    std::vector<wire::Monitor> out;
    for (auto& [gdk, m] : all_monitors()) out.push_back(m);
    return out;
  });
}

// Takes physical pixels, like the rectangles it is compared with. A point in a gap between
// monitors gives nothing.
std::optional<wire::Monitor> GtkShell::monitor_at(double x, double y) {
  return on_main([x, y]() -> std::optional<wire::Monitor> {
    for (auto& [gdk, m] : all_monitors()) {
      if (holds(m.rect, x, y)) return m;
    }
    return std::nullopt;
  });
}

double GtkShell::scale_factor(const std::string& label) {
  return on_main([&] { return double(scale_of(window_named(label))); });
}

bool GtkShell::is_maximized(const std::string& label) {
  return on_main([&] { return bool(gtk_window_is_maximized(window_named(label).window)); });
}

bool GtkShell::is_minimized(const std::string& label) {
  return on_main([&] {
    ShellWindow& w = window_named(label);
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window));
    // A window that isn't realized yet counts as not minimized, where the frame queries would
    // throw.
    return gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED);
  });
}

// Reports the widget's own visible flag, which stays set while the window is minimized or covered
// by others.
bool GtkShell::is_visible(const std::string& label) {
  return on_main([&] { return bool(gtk_widget_get_visible(GTK_WIDGET(window_named(label).window))); });
}

wire::Point GtkShell::outer_position(const std::string& label) {
  return on_main([&] {
    wire::Rect r = frame(window_named(label));
    return wire::Point{r.x, r.y};
  });
}

wire::Size GtkShell::outer_size(const std::string& label) {
  return on_main([&] {
    wire::Rect r = frame(window_named(label));
    return wire::Size{r.width, r.height};
  });
}

// The size without the frame, the counterpart of set_size. Unlike outer_size it works before the
// window is realized.
wire::Size GtkShell::inner_size(const std::string& label) {
  return on_main([&] {
    ShellWindow& w = window_named(label);
    int width = 0, height = 0;
    gtk_window_get_size(w.window, &width, &height);
    int scale = scale_of(w);
    return wire::Size{to_u32(double(width) * scale), to_u32(double(height) * scale)};
  });
}

std::optional<wire::Monitor> GtkShell::current_monitor(const std::string& label) {
  return on_main([&]() -> std::optional<wire::Monitor> {
    ShellWindow& w = window_named(label);
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(display(), realized(w));
    if (!monitor) return std::nullopt;
    return monitor_of(monitor);
  });
}

void GtkShell::create_document_window(const std::string& label) {
  on_main([&] {
    // Checking and creating in one main-thread task keeps two callers from both finding the label
    // free.
    if (find_window(label)) throw std::runtime_error("a window labelled " + label + " exists");
    create_window(label, false);
  });
}

void GtkShell::set_position(const std::string& label, wire::Point position) {
  on_main([&] {
    ShellWindow& w = window_named(label);
    // The scale comes from the monitor at the target, as the window may be moving to one with
    // another scale: (3840, 200) on a scale-2 monitor becomes (1920, 100). A point on no monitor
    // uses the window's present scale.
    int scale = scale_at(position.x, position.y, scale_of(w));
    gtk_window_move(w.window, position.x / scale, position.y / scale);
  });
}

void GtkShell::set_size(const std::string& label, wire::Size size) {
  on_main([&] {
    ShellWindow& w = window_named(label);
    int scale = scale_of(w);
    // The cap keeps the value within int, and the lower bound of 1 below is there because GTK
    // rejects a size of 0. At scale 2, 1601 becomes 800, the remainder being dropped.
    int width = static_cast<int>(std::min<uint32_t>(size.width / scale, 1 << 20));
    int height = static_cast<int>(std::min<uint32_t>(size.height / scale, 1 << 20));
    gtk_window_resize(w.window, std::max(width, 1), std::max(height, 1));
  });
}

// A request to the window manager, so is_maximized may still say false right afterwards.
void GtkShell::maximize(const std::string& label) {
  on_main([&] { gtk_window_maximize(window_named(label).window); });
}

void GtkShell::show(const std::string& label) {
  // Shows the child widgets too, not just the window itself.
  on_main([&] { gtk_widget_show_all(GTK_WIDGET(window_named(label).window)); });
}

void GtkShell::focus(const std::string& label) {
  on_main([&] { gtk_window_present(window_named(label).window); });
}

void GtkShell::unminimize(const std::string& label) {
  on_main([&] { gtk_window_deiconify(window_named(label).window); });
}

void GtkShell::destroy(const std::string& label) {
  on_main([&] { destroy_window(window_named(label)); });
}

}  // namespace tavlendo::shell
