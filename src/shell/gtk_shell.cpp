/*
 * Runs the desktop shell on GTK and WebKitGTK. run_shell picks the GDK backend, GtkShell::run
 * settles whether this process is the one instance, and the application's startup and command-line
 * signals then build the web context and the first window. Pages load from embedded assets over
 * the tv: scheme; the same scheme carries their calls, which handle_ipc checks and reads before
 * dispatch runs them, and the answers are finished on the main loop. Windows and GTK objects
 * belong to the main loop, while labels_ and state_ are guarded by mutex_ for other threads.
 */
#include "shell/gtk_shell.hpp"

#include <sys/random.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include <spdlog/spdlog.h>

#include "error/error.hpp"
#include "config/config.hpp"
#include "lib/dispatch.hpp"
#include "paths/paths.hpp"
#include "shell/assets.hpp"
#include "shell/gdk_backend.hpp"
#include "shell/gl_renderer.hpp"
#include "shell/ipc_policy.hpp"
#include "shell/opener_linux.hpp"
#include "shell/single_instance.hpp"
#include "windows/handoff.hpp"

namespace tavlendo::shell {

namespace {

// The minimum serves twice: as the size hint given to the window manager and as the lower bound
// for a saved size.
constexpr int kMainWidth = 1440, kMainHeight = 900, kMinWidth = 1024, kMinHeight = 700;
constexpr const char* kStartPage = "tv://localhost/index.html";

// Draws 32 random bytes from the kernel and writes them as 64 lowercase hex digits, so the key
// fits into a header and a script without escaping. getrandom may return fewer bytes than asked or
// be interrupted by a signal, hence the loop; another failure ends the program, because the shell
// cannot run without a key.
std::string random_key() {
  unsigned char bytes[32];
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::perror("getrandom");
      std::abort();
    }
    got += static_cast<size_t>(n);
  }
  static const char* hex = "0123456789abcdef";
  std::string key;
  for (unsigned char b : bytes) {
    // High half first: the byte 0x3f becomes "3f", from 0x3f >> 4 = 3 and 0x3f & 15 = 15.
    key += hex[b >> 4];
    key += hex[b & 15];
  }
  return key;
}

// The script our own top frame gets at document start: the invoke key and the window's label as
// read-only globals. Both values are JSON-encoded into the script text.
std::string window_globals_script(const std::string& key, const std::string& label) {
  auto js = [](const std::string& text) {
    // JSON with everything outside ASCII escaped is also a valid JavaScript string literal. The
    // replace handler keeps invalid UTF-8 from throwing here.
    return nlohmann::json(text).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  };
  std::string define;
  define += "Object.defineProperty(window,'__tvInvokeKey',{value:" + js(key) +
            ",writable:false,configurable:false,enumerable:false});";
  // Without a label the global is not defined at all, so a page can tell a view outside the window
  // list from a window.
  if (!label.empty()) {
    define += "Object.defineProperty(window,'__tvWindowLabel',{value:" + js(label) +
              ",writable:false,configurable:false,enumerable:false});";
  }
  // The guard runs inside the page, before the definitions: a frame below the top one, or a
  // document of another scheme or host, leaves the function without seeing the key.
  return "(function(){if(window.top!==window||location.protocol!=='tv:'||location.host!=='localhost')return;" + define +
         "})();";
}

// A content manager carrying the globals of one window (label empty: the automation's own views).
WebKitUserContentManager* content_manager_for(const std::string& key, const std::string& label) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The allow list restricts the script to our own addresses, in addition to the guard within the
  // script itself. The caller owns the returned manager and must release its reference.
  const gchar* allow[] = {"tv://localhost/*", nullptr};
  WebKitUserScript* script = webkit_user_script_new(window_globals_script(key, label).c_str(),
                                                    WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  return content;
}

// The 32 x 32 window icon, scaled from the product icon of the embedded front end; null when the
// front end carries none.
GdkPixbuf* window_icon() {
  const AssetTable& table = embedded_assets();
  const EmbeddedAsset* asset = table.find("/tavlendo-icon.png");
  if (!asset) return nullptr;
  try {
    std::vector<uint8_t> png = decompress_asset(table, *asset);
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader) return nullptr;
    GdkPixbuf* icon = nullptr;
    if (gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) && gdk_pixbuf_loader_close(loader, nullptr)) {
      // The loader owns the full picture, and it can be read only once the loader is closed. The
      // scaled copy is a new object that survives the loader and belongs to the caller.
      if (GdkPixbuf* full = gdk_pixbuf_loader_get_pixbuf(loader)) icon = gdk_pixbuf_scale_simple(full, 32, 32, GDK_INTERP_HYPER);
    } else {
      gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
    return icon;
  } catch (const std::exception& e) {
    spdlog::warn("window icon unreadable: {}", e.what());
    return nullptr;
  }
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::string view_uri(WebKitWebView* view) {
  const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
  return uri ? uri : "";
}

// Every asset answer carries the security policy: a worker started from a script address runs under
// the policy of that script's response. IPC answers are never cached.
void finish_response(WebKitURISchemeRequest* request, int status, const char* content_type, GBytes* body,
                     bool asset) {
  // The stream holds its own reference to the bytes, so callers may release body as soon as this
  // function returns.
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Headers given to the response replace its own: the type must be among them.
  soup_message_headers_append(headers, "Content-Type", content_type);
  if (asset) {
    soup_message_headers_append(headers, "Content-Security-Policy", content_security_policy().c_str());
  } else {
    soup_message_headers_append(headers, "Cache-Control", "no-store");
  }
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  // The page reads large answers piece by piece into one buffer of this size.
  soup_message_headers_set_content_length(headers, static_cast<goffset>(g_bytes_get_size(body)));
  // The response takes over the headers, which is why they are not released below with the
  // response and the stream.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// Hands the text to GLib without copying it: the string moves to the heap and is deleted when the
// last reference to the bytes goes. The pointer must be taken from the heap object, after the
// move, because a short string keeps its characters inside the object itself.
GBytes* bytes_of_string(std::string text) {
  auto* owned = new std::string(std::move(text));
  return g_bytes_new_with_free_func(owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); },
                                    owned);
}

GBytes* bytes_of_vector(std::vector<uint8_t> data) {
  auto* owned = new std::vector<uint8_t>(std::move(data));
  return g_bytes_new_with_free_func(owned->data(), owned->size(),
                                    [](gpointer p) { delete static_cast<std::vector<uint8_t>*>(p); }, owned);
}

// Maps the kind of reply to a status and a type: JSON and raw bytes answer with 200, a rejection
// with 400 and its JSON as the body. The page can therefore tell success from failure by the
// status alone, without looking into the body.
void finish_reply(WebKitURISchemeRequest* request, wire::Reply reply) {
  GBytes* body = nullptr;
  switch (reply.kind) {
    case wire::Reply::Kind::Json:
      body = bytes_of_string(std::move(reply.json));
      finish_response(request, 200, "application/json", body, false);
      break;
    case wire::Reply::Kind::Raw:
      body = bytes_of_vector(std::move(reply.bytes));
      finish_response(request, 200, "application/octet-stream", body, false);
      break;
    case wire::Reply::Kind::Reject:
      body = bytes_of_string(std::move(reply.json));
      finish_response(request, 400, "application/json", body, false);
      break;
  }
  g_bytes_unref(body);
}

// Answers a request the shell turns down itself. The text goes out as the JSON of a shell reply,
// in the same form as the text errors that dispatch produces.
void finish_refusal(WebKitURISchemeRequest* request, int status, std::string_view text) {
  GBytes* body = bytes_of_string(wire::Reply::shell_text(text).json);
  finish_response(request, status, "application/json", body, false);
  g_bytes_unref(body);
}

// Reads a request body into memory without blocking the main loop.
struct BodyReader {
  // The reader owns one reference to the stream and frees itself after the last read, so it must
  // live on the heap and be created through start. Only one read is under way at a time.
  GInputStream* stream;
  std::vector<uint8_t> data;
  size_t used = 0;
  std::function<void(std::vector<uint8_t>, bool ok)> done;

  // The expected size is only a hint for the first buffer: a body that turns out longer or shorter
  // is still read to its end.
  static void start(GInputStream* stream, size_t expected, std::function<void(std::vector<uint8_t>, bool)> done) {
    auto* r = new BodyReader{stream, {}, 0, std::move(done)};
    r->data.resize(std::max<size_t>(expected, 64 * 1024));
    r->next();
  }
  void next() {
    // Growing is possible here because no read is pending that points into the buffer. With no
    // expected size the buffer starts at 64 KiB, less than the 256 KiB wanted free, and grows to 4
    // MiB; later it doubles. An expected 10 MiB is read into the first buffer without growing.
    if (data.size() - used < 256 * 1024) data.resize(std::max(data.size() * 2, used + 4 * 1024 * 1024));
    g_input_stream_read_async(stream, data.data() + used, data.size() - used, G_PRIORITY_DEFAULT, nullptr, on_read, this);
  }
  static void on_read(GObject*, GAsyncResult* result, gpointer user) {
    auto* r = static_cast<BodyReader*>(user);
    GError* error = nullptr;
    gssize n = g_input_stream_read_finish(r->stream, result, &error);
    if (n > 0) {
      r->used += static_cast<size_t>(n);
      r->next();
      return;
    }
    // Zero bytes mean the end of the body and a negative count means an error. After an error the
    // bytes read so far are still passed on, but with ok false.
    bool ok = n == 0;
    if (error) {
      spdlog::warn("IPC request body unreadable: {}", error->message);
      g_error_free(error);
    }
    r->data.resize(r->used);
    // Callback and data are moved out and the reader is deleted before the callback runs, so
    // nothing touches the reader after that point, whatever the callback does.
    auto done = std::move(r->done);
    g_object_unref(r->stream);
    auto data = std::move(r->data);
    delete r;
    done(std::move(data), ok);
  }
};

}  // namespace

// ---- test mode ----

std::optional<std::string> TestMode::next_dialog_answer() {
  // Takes the first entry off the queue in dialogs.json and writes the rest back, so that each
  // dialog uses up one answer. A file holding ["a",{"b":1}] yields the text "a" with its quotes
  // and is left as [{"b":1}]. A missing file, invalid JSON or an empty queue gives no answer and
  // leaves the file alone.
  auto file = dir / "dialogs.json";
  std::ifstream in(file);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  auto queue = nlohmann::json::parse(text.str(), nullptr, false);
  if (!queue.is_array() || queue.empty()) return std::nullopt;
  auto first = queue.front();
  queue.erase(queue.begin());
  // The stream is a temporary, so the file is written and closed by the end of this statement and
  // the next dialog reads the shortened queue.
  std::ofstream(file, std::ios::trunc) << queue.dump();
  return first.dump();
}

void TestMode::record_dialog(const std::string& json_line) {
  // Opened in append mode for each line and closed at once, so a test can read the log while the
  // program runs.
  std::ofstream(dir / "dialogs.log", std::ios::app) << json_line << "\n";
}

// ---- GObject signal trampolines ----

struct ShellCallbacks {
  // GTK calls plain functions, so each of these handlers gets the shell back from the user data it
  // was connected with and passes the call on. The shell must therefore outlive the objects that
  // carry the signals; run_shell keeps it until the main loop has ended.
  static void startup(GApplication*, gpointer self) { static_cast<GtkShell*>(self)->startup(); }
  static int command_line(GApplication*, GApplicationCommandLine* cmd, gpointer self) {
    return static_cast<GtkShell*>(self)->command_line(cmd);
  }
  static void scheme(WebKitURISchemeRequest* request, gpointer self) {
    static_cast<GtkShell*>(self)->handle_scheme_request(request);
  }
  static gboolean decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                gpointer self) {
    return static_cast<GtkShell*>(self)->decide_policy(view, decision, type);
  }
  // Returning null refuses every view that a page asks WebKit to open, so windows come only from
  // create_window.
  static GtkWidget* create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }
  // The page has closed itself, so the window goes without a further question; destroy_window
  // saves the geometry first.
  static void view_close(WebKitWebView* view, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    if (auto* w = shell->window_of_view(view)) shell->destroy_window(*w);
  }
  static void load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    // A new document has not asked for the close request yet.
    if (auto* w = static_cast<GtkShell*>(self)->window_of_view(view)) w->close_listened = false;
  }
  static gboolean web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    if (auto* w = shell->window_of_view(view)) {
      spdlog::error("web process of window {} ended; reloading", w->label);
      // The page that wanted to be asked is gone. Were the flag kept, closing the window would
      // wait for an answer from a document that no longer exists.
      w->close_listened = false;
      webkit_web_view_load_uri(view, kStartPage);
    }
    return FALSE;
  }
  static gboolean delete_event(GtkWidget* widget, GdkEvent*, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    for (auto& w : shell->windows_) {
      if (GTK_WIDGET(w->window) == widget) {
        if (w->close_listened) {
          // The page decides: it answers with plugin:window|destroy when the window may go.
          shell->emit_to(w->label, "tv-close-requested", "null");
          // TRUE stops GTK from destroying the window. Without a listening page the handler
          // returns FALSE below, and GTK goes on to destroy it, which leads to forget_window.
          return TRUE;
        }
        shell->save_geometry(*w);
        return FALSE;
      }
    }
    return FALSE;
  }
  static gboolean focus_in(GtkWidget* widget, GdkEvent*, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    for (auto& w : shell->windows_) {
      if (GTK_WIDGET(w->window) == widget) {
        // The window stays in the list while the callback runs. The handler then returns FALSE, so
        // that GTK's own focus handling still takes place.
        if (shell->options_.on_window_event) shell->options_.on_window_event(*shell, w->label, wire::WindowEvent::Focused);
      }
    }
    return FALSE;
  }
  static void destroyed(GtkWidget* widget, gpointer self) {
    static_cast<GtkShell*>(self)->forget_window(GTK_WINDOW(widget));
  }
  // Fires for moves as well as for changes of size, often many times in one drag;
  // window_geometry_changed gathers these into one write.
  static gboolean configure(GtkWidget* widget, GdkEvent*, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    for (auto& w : shell->windows_) {
      if (GTK_WIDGET(w->window) == widget) shell->window_geometry_changed(*w);
    }
    return FALSE;
  }
  static gboolean window_state(GtkWidget* widget, GdkEventWindowState* event, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    for (auto& w : shell->windows_) {
      if (GTK_WIDGET(w->window) != widget) continue;
      // The flags are updated before the geometry is looked at, because window_geometry_changed
      // leaves size and position alone while either is set.
      w->geometry.maximized = event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
      w->geometry.fullscreen = event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
      shell->window_geometry_changed(*w);
    }
    return FALSE;
  }
  static gboolean drag_drop(GtkWidget* widget, GdkDragContext*, gint, gint, guint, gpointer self) {
    if (auto* w = static_cast<GtkShell*>(self)->window_of_view(WEBKIT_WEB_VIEW(widget))) w->dropping = true;
    return FALSE;  // WebKit goes on with its own drop handling
  }
  static void drag_data_received(GtkWidget* widget, GdkDragContext*, gint x, gint y, GtkSelectionData* data, guint,
                                 guint, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    auto* w = shell->window_of_view(WEBKIT_WEB_VIEW(widget));
    // Data can also arrive while a drag only hovers over the view. It counts only once drag-drop
    // has set the flag, so hovering reports nothing to the page.
    if (!w || !w->dropping) return;
    gchar** uris = gtk_selection_data_get_uris(data);
    if (!uris) return;
    w->dropping = false;
    nlohmann::json paths = nlohmann::json::array();
    for (gchar** u = uris; *u; ++u) {
      if (gchar* path = g_filename_from_uri(*u, nullptr, nullptr)) {
        paths.push_back(std::string(path));
        g_free(path);
      }
    }
    g_strfreev(uris);
    nlohmann::json payload = {{"type", "drop"}, {"paths", paths}, {"position", {{"x", x}, {"y", y}}}};
    // File names on Linux need not be valid UTF-8, and dump would throw on such a name without the
    // replace handler.
    shell->emit_to(w->label, "tv-drag-drop", payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
  static WebKitWebView* automation_view(WebKitAutomationSession*, gpointer self) {
    return static_cast<GtkShell*>(self)->create_automation_view();
  }
  static void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, std::string(config::kProductName).c_str());
    webkit_application_info_set_version(info, 0, 3, 9);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(automation_view), self);
  }
};

// ---- the shell ----

GtkShell::GtkShell(ShellOptions options) : options_(std::move(options)) {
  // The thread that builds the shell is recorded as the main thread, so the shell has to be
  // created on the thread that will run the main loop.
  main_thread_ = std::this_thread::get_id();
  automation_ = options_.automation;
  // The switch can turn automation on but not off: an option already set by the caller stays set.
  // The search starts at 1 to pass over the program name.
  for (int i = 1; i < options_.argc; ++i) {
    if (std::string_view(options_.argv[i]) == "--automation") automation_ = true;
  }
  if (!options_.invoke) options_.invoke = lib::invoke_handler;
  // Test mode needs an absolute path; a variable that is empty or relative is ignored. In test
  // mode links go to a recording opener that is given a log file in that folder, in place of the
  // system's opener.
  if (const char* dir = g_getenv("TAVLENDO_TEST_DIR"); dir && dir[0] == '/') {
    test_mode_ = TestMode{dir};
    opener_ = std::make_unique<RecordingOpener>(test_mode_->dir / "opener.log");
  } else {
    opener_ = std::make_unique<LinuxOpener>();
  }
  invoke_key_ = random_key();
}

GtkShell::~GtkShell() {
  if (content_) g_object_unref(content_);
  if (context_) g_object_unref(context_);
  if (app_) g_object_unref(app_);
}

// The pointer is copied under the lock, so the caller's copy keeps the state alive even if
// manage_state replaces it in the meantime.
std::shared_ptr<wire::AppState> GtkShell::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

void GtkShell::manage_state(std::shared_ptr<wire::AppState> state) {
  std::lock_guard lock(mutex_);
  state_ = std::move(state);
}

std::vector<std::string> GtkShell::window_labels() const {
  std::lock_guard lock(mutex_);
  return labels_;
}

// Runs a task on the main loop from whichever thread calls. Called on the thread that owns the
// default context, the task usually runs at once, before this returns; from another thread it is
// queued. The heap copy is deleted by the destroy callback once the task has run, and the caller
// gets no result back.
void GtkShell::run_on_main(std::function<void()> task) {
  auto* heap = new std::function<void()>(std::move(task));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Sends a page event to one window, from any thread. The answer true means that the label was
// known when asked, not that the page got the event: the window may close, or show something else,
// before the script runs.
bool GtkShell::emit_to(const std::string& label, const std::string& event, const std::string& payload_json) {
  {
    // Only the list of labels is read here, under its lock, since windows_ itself may be touched
    // on the main loop alone.
    std::lock_guard lock(mutex_);
    if (std::find(labels_.begin(), labels_.end(), label) == labels_.end()) return false;
  }
  // Re-encode the payload so that only JSON ever reaches the script text.
  auto payload = nlohmann::json::parse(payload_json, nullptr, false);
  // A payload that is no valid JSON is delivered as null, so the event still arrives.
  if (payload.is_discarded()) payload = nullptr;
  std::string script = "window.dispatchEvent(new CustomEvent(" +
                       nlohmann::json(event).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) +
                       ",{detail:" + payload.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) + "}));";
  run_on_main([this, label, script = std::move(script)] {
    // The window is looked up again because the task may run later. Holding a pointer from before
    // would break if the window had been closed by then.
    ShellWindow* w = find_window(label);
    if (!w || !starts_with(view_uri(w->view), kAppPrefix)) return;
    webkit_web_view_evaluate_javascript(w->view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  });
  return true;
}

// Reads windows_ without a lock, so it belongs on the main loop. The pointer is good until the
// window is destroyed, because each entry sits in its own allocation and does not move when the
// list grows.
ShellWindow* GtkShell::find_window(const std::string& label) {
  for (auto& w : windows_) {
    if (w->label == label) return w.get();
  }
  return nullptr;
}

ShellWindow* GtkShell::window_of_view(WebKitWebView* view) {
  for (auto& w : windows_) {
    if (w->view == view) return w.get();
  }
  return nullptr;
}

void GtkShell::present(ShellWindow& w) {
  // A minimized window is restored first, then raised and given the focus.
  gtk_window_deiconify(w.window);
  gtk_window_present(w.window);
}

// Takes the same path as the title bar's close button: delete-event runs, and a listening page may
// keep the window open. destroy_window skips that question.
void GtkShell::request_close(ShellWindow& w) { gtk_window_close(w.window); }

void GtkShell::destroy_window(ShellWindow& w) {
  // The geometry is saved while the entry still exists. Destroying the widget raises "destroy",
  // which reaches forget_window and frees w, so callers must not use their reference afterwards.
  save_geometry(w);
  gtk_widget_destroy(GTK_WIDGET(w.window));
}

void GtkShell::forget_window(GtkWindow* window) {
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    if ((*it)->window != window) continue;
    // The label is copied because erasing the entry frees it, and both the label list and the
    // callback still need it.
    std::string label = (*it)->label;
    // The pending save holds a plain pointer to this entry, so it has to be cancelled before the
    // entry is freed.
    if ((*it)->save_timer) g_source_remove((*it)->save_timer);
    windows_.erase(it);
    {
      std::lock_guard lock(mutex_);
      labels_.erase(std::remove(labels_.begin(), labels_.end(), label), labels_.end());
    }
    // The lock is released before the callback runs, so the callback may call window_labels or
    // emit_to without blocking on itself. By then the window has left both lists.
    if (options_.on_window_event) options_.on_window_event(*this, label, wire::WindowEvent::Destroyed);
    return;
  }
}

std::optional<std::filesystem::path> GtkShell::window_state_file() const {
  auto dir = paths::data_dir();
  if (!dir) return std::nullopt;
  return *dir / kWindowStateFile;
}

void GtkShell::window_geometry_changed(ShellWindow& w) {
  if (w.label != "main") return;  // only the window "main" is remembered
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window));
  // While the window is maximized or fullscreen the last normal size and place are kept. A window
  // of 1200 x 800 that is then maximized is stored as 1200 x 800 with the flag set, and so returns
  // to a usable size when the user restores it.
  if (gdk && !w.geometry.maximized && !w.geometry.fullscreen) {
    int width = 0, height = 0, x = 0, y = 0;
    gtk_window_get_size(w.window, &width, &height);
    gtk_window_get_position(w.window, &x, &y);
    w.geometry.width = width;
    w.geometry.height = height;
    w.geometry.x = x;
    w.geometry.y = y;
    w.geometry.has_position = true;
  }
  w.geometry.decorated = gtk_window_get_decorated(w.window);
  w.geometry.visible = gtk_widget_get_visible(GTK_WIDGET(w.window));
  // Written shortly after the changes settle, so that an abrupt end keeps the last geometry.
  if (w.save_timer) g_source_remove(w.save_timer);
  // Each change cancels the timer before it and starts a new 400 ms wait: changes at 0, 100 and
  // 300 ms lead to one write at about 700 ms. The pair is freed by the destroy callback, whether
  // the timer fires or is removed.
  w.save_timer = g_timeout_add_full(
      G_PRIORITY_DEFAULT, 400,
      [](gpointer data) -> gboolean {
        auto* pair = static_cast<std::pair<GtkShell*, ShellWindow*>*>(data);
        // Cleared first, since the source ends with this call and its number must not be removed
        // again later.
        pair->second->save_timer = 0;
        pair->first->save_geometry(*pair->second);
        return G_SOURCE_REMOVE;
      },
      new std::pair<GtkShell*, ShellWindow*>(this, &w),
      [](gpointer data) { delete static_cast<std::pair<GtkShell*, ShellWindow*>*>(data); });
}

void GtkShell::save_geometry(ShellWindow& w) {
  // A width of zero or less means that no size has been recorded, and writing it would replace a
  // good saved state.
  if (w.label != "main" || w.geometry.width <= 0) return;
  if (auto file = window_state_file()) save_window_state(*file, w.label, w.geometry);
}

// Builds the window, restores its saved state if it is "main", connects the handlers and starts
// loading the page. The result points into windows_ and stays owned by the shell. The context and
// the compositing choice must exist already, so startup has to have run.
ShellWindow* GtkShell::create_window(const std::string& label, bool visible) {
  auto entry = std::make_unique<ShellWindow>();
  entry->label = label;
  GtkWidget* window = gtk_application_window_new(app_);
  entry->window = GTK_WINDOW(window);
  gtk_window_set_title(entry->window, "Tavlendo");
  if (GdkPixbuf* icon = window_icon()) {
    gtk_window_set_icon(entry->window, icon);
    g_object_unref(icon);
  }
  GdkGeometry hints{};
  hints.min_width = kMinWidth;
  hints.min_height = kMinHeight;
  gtk_window_set_geometry_hints(entry->window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_default_size(entry->window, kMainWidth, kMainHeight);

  if (label == "main") {
    if (auto file = window_state_file()) {
      if (auto saved = load_window_state(*file, label)) {
        // A saved size below the minimum is raised to it: 800 x 600 opens as 1024 x 700.
        gtk_window_set_default_size(entry->window, std::max(saved->width, kMinWidth), std::max(saved->height, kMinHeight));
        if (saved->has_position) gtk_window_move(entry->window, saved->x, saved->y);
        if (saved->maximized) gtk_window_maximize(entry->window);
        if (saved->fullscreen) gtk_window_fullscreen(entry->window);
        if (!saved->decorated) gtk_window_set_decorated(entry->window, FALSE);
        // Taking over the saved geometry also keeps the normal size of a window that opens
        // maximized, for which no new size is measured.
        entry->geometry = *saved;
      }
    }
  }

  WebKitSettings* settings = new_view_settings();
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // The inspector and the console output on stdout are on only under automation.
  webkit_settings_set_enable_developer_extras(settings, automation_);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, automation_);
  WebKitUserContentManager* content = content_manager_for(invoke_key_, label);
  // The context, the content manager and the automation flag are passed at construction because
  // WebKit does not let them change later. The view keeps its own references to settings and
  // content, so ours are dropped below.
  entry->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                             content, "settings", settings, "is-controlled-by-automation",
                                             automation_ ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(entry->view));

  g_signal_connect(entry->view, "decide-policy", G_CALLBACK(ShellCallbacks::decide_policy), this);
  g_signal_connect(entry->view, "create", G_CALLBACK(ShellCallbacks::create), this);
  g_signal_connect(entry->view, "close", G_CALLBACK(ShellCallbacks::view_close), this);
  g_signal_connect(entry->view, "load-changed", G_CALLBACK(ShellCallbacks::load_changed), this);
  g_signal_connect(entry->view, "web-process-terminated", G_CALLBACK(ShellCallbacks::web_process_terminated), this);
  g_signal_connect(entry->view, "drag-drop", G_CALLBACK(ShellCallbacks::drag_drop), this);
  g_signal_connect(entry->view, "drag-data-received", G_CALLBACK(ShellCallbacks::drag_data_received), this);
  g_signal_connect(window, "delete-event", G_CALLBACK(ShellCallbacks::delete_event), this);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(ShellCallbacks::focus_in), this);
  g_signal_connect(window, "destroy", G_CALLBACK(ShellCallbacks::destroyed), this);
  g_signal_connect(window, "configure-event", G_CALLBACK(ShellCallbacks::configure), this);
  g_signal_connect(window, "window-state-event", G_CALLBACK(ShellCallbacks::window_state), this);

  ShellWindow* w = entry.get();
  // The window joins both lists before loading starts, so that the page's first calls already find
  // their window and its label.
  windows_.push_back(std::move(entry));
  {
    std::lock_guard lock(mutex_);
    labels_.push_back(label);
  }
  webkit_web_view_load_uri(w->view, kStartPage);
  if (visible) {
    gtk_widget_show_all(window);
  } else {
    // The view is shown but the window stays hidden. Presenting the window later is then enough
    // for the page to appear with it.
    gtk_widget_show(GTK_WIDGET(w->view));
  }
  return w;
}

// Settings that every view needs, our windows and the automation's alike. The caller owns the
// result and adds what differs per view.
WebKitSettings* GtkShell::new_view_settings() const {
  WebKitSettings* settings = webkit_settings_new();
  // The accelerated 2D canvas aborts the web process now and then inside Skia, in the viewer's workers
  // that encode page pictures through an OffscreenCanvas; those workers also run faster on the CPU.
  webkit_settings_set_enable_2d_canvas_acceleration(settings, FALSE);
  if (compositing_ == Compositing::Off) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  return settings;
}

WebKitWebView* GtkShell::create_automation_view() {
  // A test-only view of the same web context, outside the window list: it has no label, so it gets no
  // shell operations, and the navigation policy of our windows does not bind it.
  GtkWidget* window = gtk_application_window_new(app_);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  WebKitSettings* settings = new_view_settings();
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                            content_, "settings", settings, "is-controlled-by-automation", TRUE, nullptr));
  g_object_unref(settings);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  // Closing the view destroys its window directly; there is no entry in windows_ and no geometry
  // to look after.
  g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
  gtk_widget_show_all(window);
  return view;
}

// Decides where a navigation may go. Addresses under kAppPrefix load in place, frames that our
// page fills itself load too, and everything else is refused here, with a deliberate link handed
// to the system's opener. A new-window request never loads in a view, not even for one of our own
// addresses.
bool GtkShell::decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return false;  // responses: WebKit's default
  }
  auto* nav = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* req = webkit_navigation_action_get_request(nav);
  std::string uri = webkit_uri_request_get_uri(req) ? webkit_uri_request_get_uri(req) : "";
  (void)view;

  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    if (starts_with(uri, kAppPrefix)) {
      webkit_policy_decision_use(decision);
      return true;
    }
    // Frames that our own page fills itself (print frames from blob: addresses, empty frames) load
    // without a link click or form. A clicked link to a blob: (a download) stays refused.
    bool own_frame_content = starts_with(uri, "blob:tv://localhost/") || uri == "about:blank" || uri == "about:srcdoc";
    if (own_frame_content && webkit_navigation_action_get_navigation_type(nav) == WEBKIT_NAVIGATION_TYPE_OTHER) {
      webkit_policy_decision_use(decision);
      return true;
    }
  }
  // Everything else stays out of our windows. A deliberate link to a web or mail address (new window,
  // or with Ctrl or Shift held) goes to the system's handler instead.
  bool external = starts_with(uri, "https:") || starts_with(uri, "http:") || starts_with(uri, "mailto:") ||
                  starts_with(uri, "tel:");
  guint mods = webkit_navigation_action_get_modifiers(nav);
  // A plain click on an https link in the page is refused without opening anything; the same click
  // with Ctrl held goes to the system.
  bool wants_outside = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ||
                       (mods & (GDK_CONTROL_MASK | GDK_SHIFT_MASK));
  // The user gesture and the link type are both required, so a script that navigates by itself
  // cannot start another program.
  if (external && wants_outside && webkit_navigation_action_is_user_gesture(nav) &&
      webkit_navigation_action_get_navigation_type(nav) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
    try {
      opener().open_url(uri);
    } catch (const std::exception& e) {
      spdlog::warn("link not opened: {}", e.what());
    }
  } else {
    spdlog::info("navigation refused: {}", uri);
  }
  // Reached on both paths: even a link that the system has opened must not load in our view as
  // well.
  webkit_policy_decision_ignore(decision);
  return true;
}

// Serves everything under the tv: scheme. Paths under kIpcPrefix are calls, the rest are assets,
// and each branch either finishes the request or hands it on to code that does. An unfinished
// request would leave the page waiting.
void GtkShell::handle_scheme_request(WebKitURISchemeRequest* request) {
  std::string uri = webkit_uri_scheme_request_get_uri(request);
  std::string path = webkit_uri_scheme_request_get_path(request) ? webkit_uri_scheme_request_get_path(request) : "";
  // The bare origin without a trailing slash is accepted as well, as it does not start with the
  // longer prefix.
  if (!starts_with(uri, kAppPrefix) && uri != kAppOrigin) {
    finish_refusal(request, 404, "not found");
    return;
  }
  if (starts_with(path, kIpcPrefix)) {
    handle_ipc(request, path);
    return;
  }
  const AssetTable& table = embedded_assets();
  const EmbeddedAsset* asset = lookup_asset(table, path);
  if (!asset) {
    finish_refusal(request, 404, "not found");
    return;
  }
  try {
    GBytes* body = bytes_of_vector(decompress_asset(table, *asset));
    // The type follows the path of the entry that was found, not the one asked for: a request for
    // "/docs" that finds "/docs.html" is answered as text/html.
    finish_response(request, 200, std::string(asset_mime_type(asset->path)).c_str(), body, true);
    g_bytes_unref(body);
  } catch (const std::exception& e) {
    spdlog::error("asset {} unreadable: {}", asset->path, e.what());
    finish_refusal(request, 500, "asset unreadable");
  }
}

void GtkShell::handle_ipc(WebKitURISchemeRequest* request, const std::string& path) {
  // Every check comes before the body is touched: a refused request never runs anything.
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  std::string top = view_uri(view);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  const char* key = headers ? soup_message_headers_get_one(headers, kInvokeKeyHeader.data()) : nullptr;
  // A header that is absent stays nullopt, so the check can tell it apart from one that is present
  // but empty.
  IpcRequestFacts facts{method ? method : "", top, origin ? std::optional<std::string_view>(origin) : std::nullopt,
                        key ? std::optional<std::string_view>(key) : std::nullopt};
  if (!ipc_request_allowed(facts, invoke_key_)) {
    spdlog::warn("IPC request refused: {} {} from view at {}", facts.method, path, top);
    finish_refusal(request, 403, "forbidden");
    return;
  }
  ShellWindow* window = window_of_view(view);
  // The name is decoded before it is compared, so "plugin%3Awindow%7Cdestroy" meets the same grant
  // check as "plugin:window|destroy".
  std::string name = percent_decode(std::string_view(path).substr(kIpcPrefix.size()));
  // A view outside the window list yields an empty label, and the grant check below is then made
  // for that empty label.
  std::string label = window ? window->label : "";
  if (starts_with(name, "plugin:") && !operation_granted(label, name)) {
    finish_refusal(request, 403, name + " not allowed on window \"" + label + "\"");
    return;
  }
  // The page starts loading before setup has run, so a call can arrive too early. The status 503
  // sets this apart from a call that is not permitted.
  if (!setup_done_) {
    finish_refusal(request, 503, "the application is still starting");
    return;
  }

  wire::Call call;
  call.name = name;
  call.window = label;
  const char* content_type = nullptr;
  if (headers) {
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char *hname, *hvalue;
    while (soup_message_headers_iter_next(&iter, &hname, &hvalue)) {
      call.headers.emplace_back(hname, hvalue);
      if (g_ascii_strcasecmp(hname, "Content-Type") == 0) content_type = hvalue;
    }
  }
  // Only the first 24 characters, the length of the type itself, are compared, so parameters that
  // follow it do not matter. The choice decides whether the call's body is kept as bytes or as
  // text.
  bool raw = content_type && g_ascii_strncasecmp(content_type, "application/octet-stream", 24) == 0;
  goffset expected = headers ? soup_message_headers_get_content_length(headers) : 0;

  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  // The body is read and the call answered after this function has returned, so the request needs
  // a reference of its own. It is released by the failure branch below, or in dispatch once the
  // reply has been sent.
  g_object_ref(request);
  auto proceed = [this, request, raw, call = std::move(call)](std::vector<uint8_t> data, bool ok) mutable {
    if (!ok) {
      finish_refusal(request, 400, "request body unreadable");
      g_object_unref(request);
      return;
    }
    if (raw) {
      call.body = std::move(data);
    } else {
      call.body = std::string(data.begin(), data.end());
    }
    dispatch(request, std::move(call));
  };
  if (!body) {
    // A call without a body goes through the same steps with empty data.
    proceed({}, true);
    return;
  }
  // A length that is missing, negative or 4 GiB and above counts as unknown, so a false header
  // cannot make the first buffer huge. The reader takes over the reference to the body stream.
  BodyReader::start(body, expected > 0 && expected < (1LL << 32) ? static_cast<size_t>(expected) : 0, std::move(proceed));
}

void GtkShell::dispatch(WebKitURISchemeRequest* request, wire::Call call) {
  // The resolver may fire on any thread; the WebKit request is finished on the main loop. The request
  // reference taken by handle_ipc is released there.
  call.resolver = wire::Resolver([request](wire::Reply reply) {
    run_on_main([request, reply = std::move(reply)]() mutable {
      finish_reply(request, std::move(reply));
      g_object_unref(request);
    });
  });
  // The call is moved away below, so copies of the resolver and the name are kept for answering
  // when the handler declines or throws.
  wire::Resolver resolver = call.resolver;
  std::string name = call.name;
  try {
    if (starts_with(name, "plugin:")) {
      handle_plugin(std::move(call));
      return;
    }
    // A handler returning false has not taken the call, and the page is told so at once. After
    // true the answer comes through the resolver, possibly much later.
    if (!options_.invoke(*this, std::move(call))) resolver.answer(wire::Reply::shell_text(lib::not_handled_text(name)));
  } catch (const error::AppError& e) {
    resolver.answer(wire::Reply::error(e));
  } catch (const std::exception& e) {
    // Other exceptions become a general error with their text, so that none of them passes through
    // GLib's C code.
    resolver.answer(wire::Reply::error(error::AppError::general(e.what())));
  }
}

// Prepares what all views share: the compositing choice, the web context with its storage, the tv:
// scheme and the automation's content manager. It runs once, before the command line is handled
// and the first window is made.
void GtkShell::startup() {
  // Read once, before any view: every view's settings follow from it.
  std::optional<std::string> renderer = probe_display_gl_renderer();
  compositing_ = compositing_for(renderer);
  if (!renderer) {
    spdlog::info("display GL renderer unreadable: web views composite as WebKit chooses");
  } else if (compositing_ == Compositing::Off) {
    spdlog::info("display GL renderer \"{}\" is a software rasterizer: web views without accelerated compositing",
                 *renderer);
  } else {
    spdlog::info("display GL renderer \"{}\": web views composite as WebKit chooses", *renderer);
  }
  // The pages' storage lives in the data folder ("webview"), shared by every window and kept across
  // restarts; a test's own LOCALAPPDATA gives it its own.
  if (auto dir = paths::data_dir()) {
    std::filesystem::path data = *dir / kWebViewFolder;
    std::filesystem::path cache = data / "cache";
    // Folders made here are open to their owner only; those that already exist keep their mode.
    g_mkdir_with_parents(dir->c_str(), 0700);
    g_mkdir_with_parents(data.c_str(), 0700);
    WebKitWebsiteDataManager* manager = WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(
        WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
    context_ = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
  } else {
    spdlog::warn("no data folder: the pages' storage stays in WebKit's default place");
    context_ = webkit_web_context_new();
  }
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  // Marked as secure, pages of this scheme may use features that browsers reserve for secure
  // origins. The scheme is set up before a view exists, so the first page already loads under
  // these rules.
  webkit_security_manager_register_uri_scheme_as_secure(security, "tv");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "tv");
  webkit_web_context_register_uri_scheme(context_, "tv", ShellCallbacks::scheme, this, nullptr);
  if (automation_) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(ShellCallbacks::automation_started), this);
  }
  // The automation's own views (tests only) get the key but no window label.
  content_ = content_manager_for(invoke_key_, "");
}

// Handles the launch of this process and those forwarded by later ones. A remote launch only
// passes on its arguments and folder; the local one opens the main window, runs setup and then
// lets calls through.
int GtkShell::command_line(GApplicationCommandLine* cmd) {
  if (g_application_command_line_get_is_remote(cmd)) {
    gchar** argv = g_application_command_line_get_arguments(cmd, nullptr);
    std::vector<std::string> args;
    for (gchar** a = argv; a && *a; ++a) args.emplace_back(*a);
    g_strfreev(argv);
    const gchar* cwd = g_application_command_line_get_cwd(cmd);
    on_second_instance(args, cwd ? cwd : "");
    return 0;
  }
  // A repeated local command line must neither open a second main window nor run setup again.
  if (find_window("main")) return 0;
  ShellWindow* main = create_window("main");
  (void)main;
  try {
    if (options_.setup) options_.setup(*this);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Failed to setup app: %s\n", e.what());
    // Kept apart from the return value because run reports exit_status_ ahead of the status GLib
    // gives it.
    exit_status_ = 1;
    g_application_quit(G_APPLICATION(app_));
    return 1;
  }
  // Set last: from here on handle_ipc accepts calls, which may rely on what setup has built.
  setup_done_ = true;
  return 0;
}

// Brings the window for new files to the front and queues the documents from the second launch.
// The window is raised even when no documents were named, as starting the program again should
// show it.
void GtkShell::on_second_instance(const std::vector<std::string>& args, const std::string& cwd) {
  std::vector<std::string> documents;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // When the caller supplies a document test, it alone decides. Without one, everything that
    // does not start with "--" is taken for a path.
    if (options_.is_document && !options_.is_document(arg)) continue;
    if (!options_.is_document && starts_with(arg, "--")) continue;
    // A relative path means nothing to this process, whose working folder differs: resolve it against
    // the folder the second launch ran in.
    std::filesystem::path p(arg);
    // With the folder "/tmp/work", the argument "../b.pdf" becomes "/tmp/b.pdf". The step is
    // purely textual, so the file need not exist.
    if (p.is_relative() && !cwd.empty()) p = std::filesystem::path(cwd) / p;
    documents.push_back(p.lexically_normal().string());
  }
  ShellWindow* target = nullptr;
  if (auto label = windows::files_target_window(*this)) target = find_window(*label);
  if (target) present(*target);
  auto app_state = state();
  if (documents.empty() || !app_state || !app_state->waiting_documents) return;
  // The documents are queued before the event is sent, because the event carries no names and only
  // tells the page that something is waiting.
  app_state->waiting_documents->append(std::move(documents));
  if (target) emit_to(target->label, "open-files", "null");
}

// Settles the single instance first, then builds the application and runs its main loop. With a
// session bus GApplication finds the running instance itself; without one the fallback does. The
// result is the process's exit code.
int GtkShell::run() {
  // Under automation the process runs on its own, unless a test of the second launch asks otherwise.
  bool unique = !automation_ || (test_mode_ && g_getenv("TAVLENDO_TEST_SINGLE_INSTANCE"));
  std::unique_ptr<FallbackInstance> fallback;
  if (unique && !session_bus_reachable()) {
    // Without a bus GApplication would quietly run a second instance: use our own lock and socket.
    try {
      fallback = std::make_unique<FallbackInstance>(FallbackInstance::default_folder());
    } catch (const std::exception& e) {
      spdlog::warn("single-instance fallback unavailable: {}", e.what());
    }
    if (fallback && !fallback->primary()) {
      std::vector<std::string> args;
      for (int i = 0; i < options_.argc; ++i) args.emplace_back(options_.argv[i]);
      gchar* cwd = g_get_current_dir();
      bool sent = fallback->forward(args, cwd);
      g_free(cwd);
      // The running instance has taken the arguments, so this process ends before it creates an
      // application or a window.
      if (sent) return 0;
      spdlog::warn("the running instance did not answer; starting on our own");
    }
    // GApplication is told not to look for other instances, whether the fallback became primary,
    // failed to start or got no answer.
    unique = false;
  }
  GApplicationFlags flags = G_APPLICATION_HANDLES_COMMAND_LINE;
  if (!unique) flags = static_cast<GApplicationFlags>(flags | G_APPLICATION_NON_UNIQUE);
  // Called before the application exists, so that state set here is in place before a signal
  // handler or a forwarded launch asks for it.
  if (options_.manage) options_.manage(*this);
  app_ = gtk_application_new(std::string(config::kIdentifier).c_str(), flags);
  g_signal_connect(app_, "startup", G_CALLBACK(ShellCallbacks::startup), this);
  g_signal_connect(app_, "command-line", G_CALLBACK(ShellCallbacks::command_line), this);
  if (fallback && fallback->primary()) {
    fallback->listen([this](std::vector<std::string> args, std::string cwd) { on_second_instance(args, cwd); });
  }
  int status = g_application_run(G_APPLICATION(app_), options_.argc, options_.argv);
  // Windows still open when the loop ends have not passed through destroy_window, so their last
  // geometry is written here without waiting for a timer.
  for (auto& w : windows_) save_geometry(*w);
  return exit_status_ ? exit_status_ : status;
}

// Entry point of the shell. The options are consumed, and the call returns only when the main loop
// has ended.
int run_shell(ShellOptions options) {
  // Before GTK opens its display: in a Wayland session with XWayland, take X11 (see gdk_backend.hpp).
  auto variable = [](const char* name) -> std::optional<std::string> {
    // An unset variable and an empty one are passed on as different values; preferred_gdk_backends
    // treats both as unset.
    const char* value = g_getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  if (auto backends = preferred_gdk_backends({variable("WAYLAND_DISPLAY"), variable("DISPLAY"), variable("GDK_BACKEND")})) {
    gdk_set_allowed_backends(std::string(*backends).c_str());
  }
  GtkShell shell(std::move(options));
  return shell.run();
}

}  // namespace tavlendo::shell
