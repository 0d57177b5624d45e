// The shell's own operations ("plugin:component|operation"), called by our pages through the IPC route
// after the access table allowed them for the calling window. All run on the main thread; dialogs answer
// later, from their response handlers.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include <spdlog/spdlog.h>

#include "error/error.hpp"
#include "config/config.hpp"
#include "shell/assets.hpp"
#include "shell/gtk_shell.hpp"

namespace tavlendo::shell {

namespace {

using nlohmann::json;

// Replaces invalid UTF-8 instead of throwing: file names on Linux may hold arbitrary bytes, and
// they end up in answers.
std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// A raw or empty body counts as no arguments and gives {}. Text that does not parse yields a
// discarded value, which is_object() rejects too, so one test refuses both broken JSON and valid
// JSON of another type, such as [1].
json arguments(const wire::Call& call) {
  const auto* text = std::get_if<std::string>(&call.body);
  if (!text || text->empty()) return json::object();
  auto value = json::parse(*text, nullptr, false);
  if (!value.is_object()) throw error::AppError::general("invalid arguments for " + call.name);
  return value;
}

// Tauri-style callers wrap dialog settings in "options"; plain objects work too.
json options_of(const json& args) {
  // An "options" entry that is not an object is ignored, and the settings are then read from the
  // outer object.
  auto it = args.find("options");
  return it != args.end() && it->is_object() ? *it : args;
}

// A value of the wrong type counts as absent: {"title": 5} gives the fallback and no error. A
// caller that needs the value must therefore check the result itself.
std::string string_arg(const json& args, const char* key, std::string fallback = {}) {
  auto it = args.find(key);
  return it != args.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// Only a JSON true counts; 1 and "true" read as false.
bool bool_arg(const json& args, const char* key) {
  auto it = args.find(key);
  return it != args.end() && it->is_boolean() && it->get<bool>();
}

// "pdf" -> "*.[pP][dD][fF]": GTK patterns are case-sensitive, file names on disk are not uniform.
std::string any_case_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (char c : extension) {
    // The ASCII test ignores the locale and is false for the bytes of multi-byte UTF-8 characters,
    // so those are copied unchanged.
    if (g_ascii_isalpha(c)) {
      pattern += '[';
      pattern += g_ascii_tolower(c);
      pattern += g_ascii_toupper(c);
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      // These characters have a meaning in patterns, so each becomes "?", which matches any one
      // character: "a[b" gives "*.[aA]?[bB]".
      pattern += '?';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

// Malformed filters and extensions are skipped rather than refused, so a bad entry does not keep
// the dialog from opening.
void add_filters(GtkFileChooser* chooser, const json& options) {
  auto it = options.find("filters");
  if (it == options.end() || !it->is_array()) return;
  for (const auto& f : *it) {
    if (!f.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, string_arg(f, "name").c_str());
    if (auto ext = f.find("extensions"); ext != f.end() && ext->is_array()) {
      for (const auto& e : *ext) {
        if (!e.is_string()) continue;
        std::string x = e.get<std::string>();
        // Needs its own case: any_case_pattern("*") would give "*.?", which matches only names
        // that end in a dot and one character.
        if (x == "*") {
          gtk_file_filter_add_pattern(filter, "*");
        } else {
          gtk_file_filter_add_pattern(filter, any_case_pattern(x).c_str());
        }
      }
    }
    // The chooser takes ownership of the new filter, so it is not released here.
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

// State that outlives file_dialog: created there, and freed by on_file_response together with the
// chooser reference it holds.
struct DialogRun {
  GtkFileChooserNative* chooser;
  wire::Resolver resolver;
  bool multiple;
};

// Answers null when the user cancels, a list when several files may be chosen, and a single string
// otherwise. Choosing /d/a.pdf gives ["/d/a.pdf"] in the second case and "/d/a.pdf" in the third.
// The run is deleted at the end, so the handler must not run twice for it.
void on_file_response(GtkNativeDialog* dialog, gint response, gpointer user) {
  auto* run = static_cast<DialogRun*>(user);
  json answer = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    json paths = json::array();
    for (GSList* f = files; f; f = f->next) {
      paths.push_back(std::string(static_cast<char*>(f->data)));
      // GTK hands over both the names and the list. Each name is freed once it is copied, and the
      // list nodes follow after the loop.
      g_free(f->data);
    }
    g_slist_free(files);
    if (run->multiple) {
      answer = paths;
    } else if (!paths.empty()) {
      answer = paths.front();
    }
  }
  run->resolver.answer(wire::Reply::json_text(dump(answer)));
  g_object_unref(run->chooser);
  delete run;
}

// Returns while the dialog is still open; the answer comes from on_file_response. When saving,
// "directory" and "multiple" are ignored, since a save has one target file.
void file_dialog(GtkShell& shell, ShellWindow* window, const wire::Call& call, bool save) {
  json options = options_of(arguments(call));
  bool directory = !save && bool_arg(options, "directory");
  bool multiple = !save && bool_arg(options, "multiple");
  // Test mode shows no dialog. It records the settings and answers at once with the next queued
  // JSON text, or with null, the same as a cancel, when nothing is queued.
  if (TestMode* test = shell.test_mode()) {
    test->record_dialog(dump({{"operation", call.name}, {"window", call.window}, {"options", options}}));
    auto queued = test->next_dialog_answer();
    call.resolver.answer(wire::Reply::json_text(queued ? *queued : "null"));
    return;
  }
  GtkFileChooserAction action = save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                            : GTK_FILE_CHOOSER_ACTION_OPEN;
  std::string title = string_arg(options, "title");
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(title.empty() ? nullptr : title.c_str(), window ? window->window : nullptr, action,
                                  nullptr, nullptr);
  auto* fc = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_select_multiple(fc, multiple);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
  add_filters(fc, options);
  std::string default_path = string_arg(options, "defaultPath");
  // An existing folder becomes the starting folder. For anything else the parent is used if it
  // exists, and the last part becomes the proposed name when saving. With "/home/u/a.pdf" and an
  // existing /home/u, a save dialog starts there with "a.pdf" filled in, while an open dialog uses
  // just the folder.
  if (!default_path.empty()) {
    std::filesystem::path p(default_path);
    std::error_code ec;
    // The error_code overload makes a missing or unreadable path count as "not a folder" instead
    // of throwing.
    if (std::filesystem::is_directory(p, ec)) {
      gtk_file_chooser_set_current_folder(fc, p.c_str());
    } else {
      if (p.has_parent_path() && std::filesystem::is_directory(p.parent_path(), ec)) {
        gtk_file_chooser_set_current_folder(fc, p.parent_path().c_str());
      }
      if (save) gtk_file_chooser_set_current_name(fc, p.filename().c_str());
    }
  }
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  // The resolver is copied because the call may be gone by the time the user responds.
  auto* run = new DialogRun{chooser, call.resolver, multiple};
  g_signal_connect(chooser, "response", G_CALLBACK(on_file_response), run);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

// Carries the labels to the response handler, since the answer is the text of the chosen button
// and not a code.
struct MessageRun {
  wire::Resolver resolver;
  std::string ok, cancel;
};

// "OkCancel" and "YesNo" give two buttons; any other value gives one. The default labels follow
// from it, and okLabel or cancelLabel replace them: "YesNo" with okLabel "Delete" shows "Delete"
// and "No", and the page gets one of these words back.
void message_dialog(GtkShell& shell, ShellWindow* window, const wire::Call& call) {
  json args = options_of(arguments(call));
  std::string message = string_arg(args, "message");
  std::string title = string_arg(args, "title");
  std::string kind = string_arg(args, "kind", "info");
  std::string buttons = string_arg(args, "buttons", "Ok");
  bool two = buttons == "OkCancel" || buttons == "YesNo";
  std::string ok = string_arg(args, "okLabel", buttons == "YesNo" ? "Yes" : "Ok");
  std::string cancel = string_arg(args, "cancelLabel", buttons == "YesNo" ? "No" : "Cancel");
  if (TestMode* test = shell.test_mode()) {
    test->record_dialog(dump({{"operation", call.name}, {"window", call.window}, {"options", args}}));
    auto queued = test->next_dialog_answer();
    // With nothing queued, a test run behaves as if the user had accepted, unlike the file
    // dialogs, which then behave as if cancelled.
    call.resolver.answer(wire::Reply::json_text(queued ? *queued : dump(ok)));
    return;
  }
  GtkMessageType type = kind == "error" ? GTK_MESSAGE_ERROR : kind == "warning" ? GTK_MESSAGE_WARNING : GTK_MESSAGE_INFO;
  // The text goes through "%s" so that a percent sign in the message is not read as a format
  // directive.
  GtkWidget* dialog = gtk_message_dialog_new(window ? window->window : nullptr,
                                             static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             type, GTK_BUTTONS_NONE, "%s", message.c_str());
  if (!title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  if (two) gtk_dialog_add_button(GTK_DIALOG(dialog), cancel.c_str(), GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), ok.c_str(), GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  auto* run = new MessageRun{call.resolver, ok, cancel};
  // The plus sign turns the lambda into a plain function pointer, which G_CALLBACK can cast.
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer user) {
                     auto* r = static_cast<MessageRun*>(user);
                     // Any response other than OK gives the cancel label. That includes closing
                     // the dialog with Esc or its title bar, even when the OK button is the only
                     // one.
                     r->resolver.answer(wire::Reply::json_text(dump(response == GTK_RESPONSE_OK ? r->ok : r->cancel)));
                     delete r;
                     gtk_widget_destroy(GTK_WIDGET(d));
                   }),
                   run);
  gtk_widget_show_all(dialog);
}

// The opener may open only https pages of the product web site (bare and "www" host, default port).
bool url_in_opener_scope(const std::string& url) {
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return false;
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  bool ok = scheme && g_ascii_strcasecmp(scheme, "https") == 0 && host &&
            (g_ascii_strcasecmp(host, std::string(kProductSiteHost).c_str()) == 0 ||
             g_ascii_strcasecmp(host, std::string(kProductSiteWwwHost).c_str()) == 0) &&
            g_uri_get_userinfo(uri) == nullptr && (g_uri_get_port(uri) == -1 || g_uri_get_port(uri) == 443);
  // Scheme and host point into the parsed object, so it is released only after the comparison.
  g_uri_unref(uri);
  return ok;
}

// Without a label the caller is returned, which may be null, so the result must be checked. An
// unknown label throws instead of falling back to the caller, so an operation never lands on the
// wrong window.
ShellWindow* target_window(GtkShell& shell, const json& args, ShellWindow* caller) {
  std::string label = string_arg(args, "label");
  if (label.empty()) return caller;
  ShellWindow* w = shell.find_window(label);
  if (!w) throw error::AppError::general("window not found: " + label);
  return w;
}

}  // namespace

// Tests the name against one operation after another; each branch answers or throws AppError. The
// dialogs come first because they read the arguments themselves and answer later. Operations that
// need no target window stand before the target_window call, so they also work when the caller has
// no window.
void GtkShell::handle_plugin(wire::Call call) {
  const std::string& name = call.name;
  ShellWindow* caller = find_window(call.window);
  // Captures the local call by reference, so it must not be kept beyond this function. Code that
  // answers later copies the resolver instead.
  auto ok = [&](json value) { call.resolver.answer(wire::Reply::json_text(dump(value))); };

  if (name == "plugin:dialog|open") return file_dialog(*this, caller, call, false);
  if (name == "plugin:dialog|save") return file_dialog(*this, caller, call, true);
  if (name == "plugin:dialog|message") return message_dialog(*this, caller, call);

  json args = arguments(call);
  if (name == "plugin:opener|open_url") {
    std::string url = string_arg(args, "url");
    if (!url_in_opener_scope(url)) throw error::AppError::general("not allowed to open " + url);
    opener().open_url(url);
    return ok(nullptr);
  }
  if (name == "plugin:opener|reveal_item_in_dir") {
    auto paths = args.find("paths");
    if (paths == args.end() || !paths->is_array() || paths->empty()) throw error::AppError::general("no path given");
    // Entries are checked as they are reached: with ["/a", "b"], /a is revealed before "b" is
    // refused.
    for (const auto& p : *paths) {
      if (!p.is_string() || p.get<std::string>().empty() || p.get<std::string>()[0] != '/') {
        throw error::AppError::general("not an absolute path");
      }
      opener().reveal(p.get<std::string>());
    }
    return ok(nullptr);
  }
  if (name == "plugin:event|listen") {
    // Notes on the calling window that its page wants to hear of close requests; unlisten for the
    // same event clears the note.
    if (caller && string_arg(args, "event") == "tv-close-requested") caller->close_listened = true;
    // Ids start at 1 and are shared by the windows. The plain counter needs no lock because
    // operations run on the main thread.
    static int next_id = 0;
    return ok(++next_id);
  }
  if (name == "plugin:event|unlisten") {
    if (caller && string_arg(args, "event") == "tv-close-requested") caller->close_listened = false;
    return ok(nullptr);
  }
  if (name == "plugin:event|emit" || name == "plugin:event|emit_to") {
    std::string event = string_arg(args, "event");
    // A missing payload is sent as null, so listeners get valid JSON either way.
    std::string payload = dump(args.contains("payload") ? args["payload"] : json(nullptr));
    if (name == "plugin:event|emit_to") {
      emit_to(string_arg(args, "target"), event, payload);
    } else {
      for (const auto& label : window_labels()) emit_to(label, event, payload);
    }
    return ok(nullptr);
  }
  if (name == "plugin:app|version") return ok(std::string(config::kVersion));
  if (name == "plugin:app|name") return ok(std::string(config::kProductName));
  if (name == "plugin:app|identifier") return ok(std::string(config::kIdentifier));
  if (name == "plugin:app|supports_multiple_windows") return ok(true);
  if (name == "plugin:window-state|filename") return ok(kWindowStateFile);
  if (name == "plugin:window-state|save_window_state") {
    // Saves the geometry of "main" whichever window asks, and still answers null when that window
    // does not exist.
    if (auto* w = find_window("main")) save_geometry(*w);
    return ok(nullptr);
  }
  if (name == "plugin:window-state|restore_state") return ok(nullptr);
  if (name == "plugin:window|get_all_windows") return ok(window_labels());

  ShellWindow* w = target_window(*this, args, caller);
  if (!w) throw error::AppError::general("the calling view has no window");
  if (name == "plugin:window|title") return ok(std::string(gtk_window_get_title(w->window) ? gtk_window_get_title(w->window) : ""));
  if (name == "plugin:window|set_title") {
    // "value" wins over "title"; with neither, the title becomes empty.
    std::string title = string_arg(args, "value", string_arg(args, "title"));
    gtk_window_set_title(w->window, title.c_str());
    return ok(nullptr);
  }
  if (name == "plugin:window|set_focus") {
    gtk_window_present(w->window);
    return ok(nullptr);
  }
  if (name == "plugin:window|unminimize") {
    gtk_window_deiconify(w->window);
    return ok(nullptr);
  }
  if (name == "plugin:window|close") {
    // Answer first: closing may destroy the view that waits for the answer.
    ok(nullptr);
    request_close(*w);
    return;
  }
  if (name == "plugin:window|destroy") {
    // Answers before destroying, for the same reason as in close.
    ok(nullptr);
    destroy_window(*w);
    return;
  }
  // Null until the window is realized. The state is then 0, so is_minimized and is_fullscreen
  // answer false.
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w->window));
  GdkWindowState state = gdk ? gdk_window_get_state(gdk) : static_cast<GdkWindowState>(0);
  if (name == "plugin:window|is_focused") return ok(static_cast<bool>(gtk_window_is_active(w->window)));
  if (name == "plugin:window|is_maximized") return ok(static_cast<bool>(gtk_window_is_maximized(w->window)));
  if (name == "plugin:window|is_minimized") return ok(static_cast<bool>(state & GDK_WINDOW_STATE_ICONIFIED));
  if (name == "plugin:window|is_fullscreen") return ok(static_cast<bool>(state & GDK_WINDOW_STATE_FULLSCREEN));
  if (name == "plugin:window|is_visible") return ok(static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(w->window))));
  if (name == "plugin:window|scale_factor") return ok(gtk_widget_get_scale_factor(GTK_WIDGET(w->window)));
  if (name == "plugin:window|inner_size" || name == "plugin:window|outer_size") {
    int width = 0, height = 0;
    gtk_window_get_size(w->window, &width, &height);
    // GTK counts in logical pixels and the answer is in device pixels: 800 x 600 at scale 2 gives
    // 1600 x 1200.
    int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w->window));
    return ok({{"width", width * scale}, {"height", height * scale}});
  }
  // Being in the access table does not mean having a branch here: "plugin:window|is_resizable" is
  // granted and still ends at this error.
  throw error::AppError::general(name + " is not available in this shell");
}

}  // namespace tavlendo::shell
