#pragma once
// What commands need of the desktop shell (the application handle): the managed state, events to a
// window, the windows with their state and geometry, the monitors, the cursor, the opener and the
// clipboard. The GTK shell implements it; FakeShell serves the tests.
//
// Geometry is in physical pixels of the desktop: positions signed, sizes unsigned, the cursor as two
// floating-point numbers. Every window and monitor operation may be called from any thread; one that
// fails throws an exception whose text is the shell's own description.

#include <algorithm>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

#include "wire/call.hpp"
#include "wire/state.hpp"
#include "platform/clipboard.hpp"
#include "platform/opener.hpp"
#include "platform/printer.hpp"
#include "platform/trash.hpp"

namespace tavlendo::wire {

struct Point {
  int32_t x = 0, y = 0;
  bool operator==(const Point&) const = default;
};
struct Size {
  uint32_t width = 0, height = 0;
  bool operator==(const Size&) const = default;
};
struct Rect {
  int32_t x = 0, y = 0;
  uint32_t width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};
struct CursorPosition {
  double x = 0, y = 0;
};

struct Monitor {
  std::optional<std::string> name;
  Rect rect;       // the monitor's full rectangle on the desktop
  Rect work_area;  // the part not taken by panels; the full rectangle when the system cannot tell
  double scale = 1.0;  // physical pixels per logical pixel
};

// Window events the shell reports to the program (the window registry follows them).
enum class WindowEvent { Focused, Destroyed };

class Shell {
 public:
  virtual ~Shell() = default;
  // The registered application state; null until the setup step registered it.
  virtual std::shared_ptr<AppState> state() const = 0;
  virtual void manage_state(std::shared_ptr<AppState> state) = 0;
  // Dispatches the event to one window (a DOM CustomEvent with `payload_json` as detail). Thread-safe.
  // Returns false when no window has that label.
  virtual bool emit_to(const std::string& label, const std::string& event, const std::string& payload_json) = 0;
  // Labels of the open web-view windows, in no defined order.
  virtual std::vector<std::string> window_labels() const = 0;
  virtual platform::Opener& opener() = 0;
  // The desktop's trash.
  virtual platform::Trash& trash() { return platform::system_trash(); }

  // The system clipboard; its calls block the calling thread and must not run on the main thread.
  virtual platform::Clipboard& clipboard() = 0;
  // Printing with the desktop's print dialog.
  virtual platform::Printer& printer() = 0;

  // The desktop.
  virtual CursorPosition cursor_position() = 0;
  virtual std::vector<Monitor> monitors() = 0;
  // The monitor whose full rectangle holds the point; none when no monitor does.
  virtual std::optional<Monitor> monitor_at(double x, double y) = 0;

  // One window, by label (a label that names no window fails).
  virtual double scale_factor(const std::string& label) = 0;
  virtual bool is_maximized(const std::string& label) = 0;
  virtual bool is_minimized(const std::string& label) = 0;
  virtual bool is_visible(const std::string& label) = 0;
  // The frame rectangle (decorations included).
  virtual Point outer_position(const std::string& label) = 0;
  virtual Size outer_size(const std::string& label) = 0;
  // The client area, the size set_size sets.
  virtual Size inner_size(const std::string& label) = 0;
  virtual std::optional<Monitor> current_monitor(const std::string& label) = 0;

  // Builds a document window from the configuration of "main" (its page, settings and minimum size),
  // hidden, at no chosen place and without the remembered state of "main".
  virtual void create_document_window(const std::string& label) = 0;
  virtual void set_position(const std::string& label, Point position) = 0;
  virtual void set_size(const std::string& label, Size size) = 0;
  virtual void maximize(const std::string& label) = 0;
  virtual void show(const std::string& label) = 0;
  virtual void focus(const std::string& label) = 0;
  virtual void unminimize(const std::string& label) = 0;
  virtual void destroy(const std::string& label) = 0;

  // Managed objects by type (the window registry): registered once before the shell starts, shared
  // until the process ends. `managed<T>()` is null while none is registered.
  template <typename T>
  void manage(std::shared_ptr<T> value) {
    std::lock_guard lock(managed_mutex_);
    managed_[std::type_index(typeid(T))] = std::move(value);
  }
  template <typename T>
  std::shared_ptr<T> managed() const {
    std::lock_guard lock(managed_mutex_);
    auto it = managed_.find(std::type_index(typeid(T)));
    return it == managed_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }

 private:
  mutable std::mutex managed_mutex_;
  std::map<std::type_index, std::shared_ptr<void>> managed_;
};

// An in-memory shell: records events and window operations, holds windows and monitors that a test
// arranges, and a fake opener. A query or operation named in `failing` (for every window) or in a
// window's own `failing` throws.
class FakeShell : public Shell {
 public:
  struct Event {
    std::string label, name, payload;
  };
  struct Window {
    std::string label;
    bool minimized = false, visible = true, maximized = false;
    double scale = 1.0;
    Rect outer{0, 0, 1440, 900};
    Size inner{1440, 900};
    std::optional<size_t> monitor;  // index into `monitor_list`
    std::set<std::string> failing;
  };

  FakeShell() { windows.push_back({.label = "main"}); }

  std::shared_ptr<AppState> state() const override {
    std::lock_guard lock(mutex_);
    return state_;
  }
  void manage_state(std::shared_ptr<AppState> state) override {
    std::lock_guard lock(mutex_);
    state_ = std::move(state);
  }
  bool emit_to(const std::string& label, const std::string& event, const std::string& payload_json) override {
    std::lock_guard lock(mutex_);
    if (!find(label)) return false;
    events.push_back({label, event, payload_json});
    return true;
  }
  std::vector<std::string> window_labels() const override {
    std::lock_guard lock(mutex_);
    std::vector<std::string> labels;
    for (const auto& w : windows) labels.push_back(w.label);
    return labels;
  }
  platform::Opener& opener() override { return fake_opener; }
  platform::Trash& trash() override { return fake_trash; }
  platform::Clipboard& clipboard() override { return fake_clipboard; }
  platform::Printer& printer() override { return fake_printer; }

  CursorPosition cursor_position() override {
    std::lock_guard lock(mutex_);
    if (!cursor) throw std::runtime_error("no cursor position");
    return *cursor;
  }
  std::vector<Monitor> monitors() override {
    std::lock_guard lock(mutex_);
    check("monitors");
    return monitor_list;
  }
  std::optional<Monitor> monitor_at(double x, double y) override {
    std::lock_guard lock(mutex_);
    check("monitor_at");
    for (const auto& m : monitor_list) {
      if (x >= m.rect.x && y >= m.rect.y && x < double(m.rect.x) + m.rect.width && y < double(m.rect.y) + m.rect.height)
        return m;
    }
    return std::nullopt;
  }
  double scale_factor(const std::string& label) override { return query(label, "scale_factor").scale; }
  bool is_maximized(const std::string& label) override { return query(label, "is_maximized").maximized; }
  bool is_minimized(const std::string& label) override { return query(label, "is_minimized").minimized; }
  bool is_visible(const std::string& label) override { return query(label, "is_visible").visible; }
  Point outer_position(const std::string& label) override {
    auto w = query(label, "outer_position");
    return {w.outer.x, w.outer.y};
  }
  Size outer_size(const std::string& label) override {
    auto w = query(label, "outer_size");
    return {w.outer.width, w.outer.height};
  }
  Size inner_size(const std::string& label) override { return query(label, "inner_size").inner; }
  std::optional<Monitor> current_monitor(const std::string& label) override {
    auto w = query(label, "current_monitor");
    std::lock_guard lock(mutex_);
    if (!w.monitor || *w.monitor >= monitor_list.size()) return std::nullopt;
    return monitor_list[*w.monitor];
  }

  void create_document_window(const std::string& label) override {
    std::lock_guard lock(mutex_);
    check("create");
    if (find(label)) throw std::runtime_error("a window labelled " + label + " exists");
    windows.push_back({.label = label, .visible = false});
    operations.push_back("create " + label);
  }
  void set_position(const std::string& label, Point p) override {
    change(label, "set_position", [&](Window& w) { w.outer.x = p.x, w.outer.y = p.y; },
           " " + std::to_string(p.x) + " " + std::to_string(p.y));
  }
  void set_size(const std::string& label, Size s) override {
    change(label, "set_size", [&](Window& w) { w.inner = s; },
           " " + std::to_string(s.width) + " " + std::to_string(s.height));
  }
  void maximize(const std::string& label) override { change(label, "maximize", [](Window& w) { w.maximized = true; }); }
  void show(const std::string& label) override { change(label, "show", [](Window& w) { w.visible = true; }); }
  void focus(const std::string& label) override { change(label, "focus", [](Window&) {}); }
  void unminimize(const std::string& label) override {
    change(label, "unminimize", [](Window& w) { w.minimized = false; });
  }
  void destroy(const std::string& label) override {
    {
      std::lock_guard lock(mutex_);
      check("destroy");
      auto it = std::find_if(windows.begin(), windows.end(), [&](const Window& w) { return w.label == label; });
      if (it == windows.end()) throw std::runtime_error("no window " + label);
      windows.erase(it);
      operations.push_back("destroy " + label);
    }
    if (on_destroyed) on_destroyed(label);
  }

  // The operations that changed a window, in order ("create w-…", "set_position w-… 140 120", "show w-…").
  std::vector<std::string> operations_done() const {
    std::lock_guard lock(mutex_);
    return operations;
  }
  std::vector<Event> events_sent() const {
    std::lock_guard lock(mutex_);
    return events;
  }

  // Arranged by the test before the code under test runs (or under `lock()`).
  std::vector<Window> windows;
  std::vector<Monitor> monitor_list;
  std::optional<CursorPosition> cursor;
  std::set<std::string> failing;
  std::vector<Event> events;
  std::vector<std::string> operations;
  // Told after destroy() removed a window (the GTK shell reports it as a window event).
  std::function<void(const std::string& label)> on_destroyed;
  platform::FakeOpener fake_opener;
  platform::FakeTrash fake_trash;
  platform::FakeClipboard fake_clipboard;
  platform::FakePrinter fake_printer;

  std::unique_lock<std::mutex> lock() const { return std::unique_lock(mutex_); }

 private:
  Window* find(const std::string& label) {
    for (auto& w : windows) {
      if (w.label == label) return &w;
    }
    return nullptr;
  }
  void check(const std::string& operation) const {
    if (failing.count(operation)) throw std::runtime_error(operation + " failed");
  }
  Window query(const std::string& label, const std::string& operation) {
    std::lock_guard lock(mutex_);
    check(operation);
    Window* w = find(label);
    if (!w) throw std::runtime_error("no window " + label);
    if (w->failing.count(operation)) throw std::runtime_error(operation + " failed");
    return *w;
  }
  template <typename F>
  void change(const std::string& label, const std::string& operation, F&& apply, const std::string& detail = {}) {
    std::lock_guard lock(mutex_);
    check(operation);
    Window* w = find(label);
    if (!w) throw std::runtime_error("no window " + label);
    if (w->failing.count(operation)) throw std::runtime_error(operation + " failed");
    apply(*w);
    operations.push_back(operation + " " + label + detail);
  }

  mutable std::mutex mutex_;
  std::shared_ptr<AppState> state_;
};

// A command's entry in the command table: it answers the call or hands it to a task.
using Handler = void (*)(Shell& shell, Call call);

}  // namespace tavlendo::wire
