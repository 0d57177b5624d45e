#include "shell/clipboard_linux.hpp"

#include <gtk/gtk.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "shell/gtk_shell.hpp"

namespace tavlendo::shell {

using platform::ClipboardData;
using platform::ClipboardStatus;

namespace {

constexpr auto kWait = std::chrono::seconds(2);

// One clipboard operation shared between the waiting worker and the main loop. The worker gives up
// after kWait unless the main loop has started the work; work that has not started by then is skipped,
// so a call reported as failed never changes the clipboard afterwards.
struct Operation {
  std::mutex mutex;
  std::condition_variable done_cv;
  bool started = false;
  bool abandoned = false;
  bool done = false;
  ClipboardStatus status = ClipboardStatus::Ok;
  std::optional<ClipboardData> data;
  std::vector<std::string> types;

  // Main loop: false when the worker has already given up.
  bool start() {
    std::lock_guard lock(mutex);
    if (abandoned) return false;
    started = true;
    return true;
  }
  void finish(ClipboardStatus s, std::optional<ClipboardData> d = std::nullopt) {
    std::lock_guard lock(mutex);
    status = s;
    data = std::move(d);
    done = true;
    done_cv.notify_all();
  }
  // Worker: waits for the answer; gives up only while the main loop has not started.
  ClipboardStatus wait() {
    std::unique_lock lock(mutex);
    if (!done_cv.wait_for(lock, kWait, [&] { return done; })) {
      if (!started) {
        abandoned = true;
        return ClipboardStatus::Unavailable;
      }
      // Started: the rest is a reply from the clipboard's owner; wait once more, then give up.
      if (!done_cv.wait_for(lock, kWait, [&] { return done; })) return ClipboardStatus::Unavailable;
    }
    return status;
  }
};

void provide_png(GtkClipboard*, GtkSelectionData* selection, guint, gpointer owner) {
  const auto* png = static_cast<const std::string*>(owner);
  gtk_selection_data_set(selection, gdk_atom_intern_static_string("image/png"), 8,
                         reinterpret_cast<const guchar*>(png->data()), static_cast<gint>(png->size()));
}

void release_png(GtkClipboard*, gpointer owner) { delete static_cast<std::string*>(owner); }

// Heap handle for GTK callbacks: one reference to the operation.
using Handle = std::shared_ptr<Operation>;

void contents_received(GtkClipboard*, GtkSelectionData* selection, gpointer data) {
  std::unique_ptr<Handle> handle(static_cast<Handle*>(data));
  const guchar* bytes = gtk_selection_data_get_data(selection);
  gint length = gtk_selection_data_get_length(selection);
  if (!bytes || length <= 0) {
    (*handle)->finish(ClipboardStatus::Ok);
    return;
  }
  gchar* type = gdk_atom_name(gtk_selection_data_get_target(selection));
  ClipboardData content{type ? type : "",
                        std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length))};
  g_free(type);
  (*handle)->finish(ClipboardStatus::Ok, std::move(content));
}

void targets_received(GtkClipboard* clipboard, GdkAtom* atoms, gint count, gpointer data) {
  std::unique_ptr<Handle> handle(static_cast<Handle*>(data));
  Operation& op = **handle;
  for (const auto& wanted : op.types) {
    for (gint i = 0; i < count; ++i) {
      gchar* name = gdk_atom_name(atoms[i]);
      bool match = name && g_ascii_strcasecmp(name, wanted.c_str()) == 0;
      g_free(name);
      if (match) {
        gtk_clipboard_request_contents(clipboard, atoms[i], contents_received, handle.release());
        return;
      }
    }
  }
  op.finish(ClipboardStatus::Ok);
}

}  // namespace

ClipboardStatus LinuxClipboard::set_png(std::string png) {
  auto op = std::make_shared<Operation>();
  GtkShell::run_on_main([op, png = std::move(png)]() mutable {
    if (!op->start()) return;
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    static GtkTargetEntry target{const_cast<gchar*>("image/png"), 0, 0};
    auto* owned = new std::string(std::move(png));
    if (!gtk_clipboard_set_with_data(clipboard, &target, 1, provide_png, release_png, owned)) {
      delete owned;
      op->finish(ClipboardStatus::Refused);
      return;
    }
    // Where a clipboard manager runs, it keeps the picture after the program ends.
    gtk_clipboard_set_can_store(clipboard, &target, 1);
    op->finish(ClipboardStatus::Ok);
  });
  return op->wait();
}

ClipboardStatus LinuxClipboard::read(const std::vector<std::string>& types, std::optional<ClipboardData>& out) {
  auto op = std::make_shared<Operation>();
  op->types = types;
  GtkShell::run_on_main([op] {
    if (!op->start()) return;
    gtk_clipboard_request_targets(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), targets_received, new Handle(op));
  });
  ClipboardStatus status = op->wait();
  if (status == ClipboardStatus::Ok) {
    std::lock_guard lock(op->mutex);
    out = std::move(op->data);
  }
  return status;
}

platform::Clipboard& GtkShell::clipboard() {
  static LinuxClipboard instance;
  return instance;
}

}  // namespace tavlendo::shell
