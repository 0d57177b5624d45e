/*
 * Opens addresses through GIO and shows files through the session bus. Paths first become file
 * URIs in file_uri, which throws for a relative path before anything is launched. Failures of the
 * default handler surface as AppError, while a failed bus call falls back to open_folder.
 */
#include "shell/opener_linux.hpp"

#include <gio/gio.h>

#include <fstream>

#include "error/error.hpp"

namespace tavlendo::shell {

namespace {

// Takes ownership of the error; the text is copied before it is freed.
std::string take_message(GError* error) {
  std::string text = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return text;
}

void launch_default(const std::string& uri) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    throw error::AppError::general("failed to open " + uri + ": " + take_message(error));
  }
}

std::string file_uri(const std::filesystem::path& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (!uri) throw error::AppError::general("not an absolute path: " + path.string());
  std::string text = uri;
  g_free(uri);
  return text;
}

}  // namespace

void LinuxOpener::open_url(const std::string& url) { launch_default(url); }

void LinuxOpener::open_folder(const std::filesystem::path& path) { launch_default(file_uri(path)); }

void LinuxOpener::reveal(const std::filesystem::path& path) {
  std::string uri = file_uri(path);
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus) {
    const gchar* items[] = {uri.c_str(), nullptr};
    // Blocks for up to 3000 ms. The error is still null here, as GLib requires, because a non-null
    // bus means that the earlier call set none.
    GVariant* result = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, &error);
    g_object_unref(bus);
    if (result) {
      g_variant_unref(result);
      return;
    }
  }
  // No file manager on the bus (or no bus): show the folder that holds the file.
  if (error) g_error_free(error);
  open_folder(path.parent_path().empty() ? path : path.parent_path());
}

void RecordingOpener::record(const std::string& line) {
  // Keeps lines from concurrent calls whole.
  std::lock_guard lock(mutex_);
  std::ofstream(log_file_, std::ios::app) << line << "\n";
}

}  // namespace tavlendo::shell
