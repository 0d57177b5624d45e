#pragma once
// The GTK shell's internals: the application, its windows and web views, the tv:// scheme with the IPC
// route, events to windows, and the shell's own operations. Everything here runs on the GTK main thread
// except where a member says it is thread-safe.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>  // state.hpp uses std::exchange
#include <vector>

#include "wire/shell.hpp"
#include "shell/gl_renderer.hpp"
#include "shell/run_shell.hpp"
#include "shell/window_state.hpp"

namespace tavlendo::shell {

// The folder of the pages' storage (local storage, caches) inside the data folder.
inline constexpr const char* kWebViewFolder = "webview";

// Test mode (TAVLENDO_TEST_DIR names a folder): file dialogs and message boxes take their answers from
// "dialogs.json" in that folder (a JSON array consumed from the front; missing or empty = cancelled),
// each dialog request is appended to "dialogs.log", and opener calls are recorded in "opener.log".
// With TAVLENDO_TEST_SINGLE_INSTANCE also set, an --automation run keeps the single-instance check.
struct TestMode {
  std::filesystem::path dir;
  // The next queued answer; nothing when the queue is empty.
  std::optional<std::string> next_dialog_answer();
  void record_dialog(const std::string& json_line);
};

struct ShellWindow {
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  bool close_listened = false;  // the page answers the close request itself
  bool dropping = false;        // a drop is in progress: the next uri-list is the dropped files
  WindowGeometry geometry;      // last known normal (not maximized) geometry
  guint save_timer = 0;
};

class GtkShell : public wire::Shell {
 public:
  explicit GtkShell(ShellOptions options);
  ~GtkShell() override;

  // wire::Shell
  std::shared_ptr<wire::AppState> state() const override;
  void manage_state(std::shared_ptr<wire::AppState> state) override;
  bool emit_to(const std::string& label, const std::string& event, const std::string& payload_json) override;
  std::vector<std::string> window_labels() const override;
  platform::Opener& opener() override { return *opener_; }
  platform::Clipboard& clipboard() override;  // clipboard_linux.cpp
  platform::Printer& printer() override;      // printer_linux.cpp
  // The desktop and the windows (window_ops.cpp): from another thread each runs on the main loop while
  // the caller waits.
  wire::CursorPosition cursor_position() override;
  std::vector<wire::Monitor> monitors() override;
  std::optional<wire::Monitor> monitor_at(double x, double y) override;
  double scale_factor(const std::string& label) override;
  bool is_maximized(const std::string& label) override;
  bool is_minimized(const std::string& label) override;
  bool is_visible(const std::string& label) override;
  wire::Point outer_position(const std::string& label) override;
  wire::Size outer_size(const std::string& label) override;
  wire::Size inner_size(const std::string& label) override;
  std::optional<wire::Monitor> current_monitor(const std::string& label) override;
  void create_document_window(const std::string& label) override;
  void set_position(const std::string& label, wire::Point position) override;
  void set_size(const std::string& label, wire::Size size) override;
  void maximize(const std::string& label) override;
  void show(const std::string& label) override;
  void focus(const std::string& label) override;
  void unminimize(const std::string& label) override;
  void destroy(const std::string& label) override;

  int run();

  // Runs `task` on the main loop (at once when called there).
  static void run_on_main(std::function<void()> task);

  // Main thread.
  ShellWindow* find_window(const std::string& label);
  ShellWindow* window_of_view(WebKitWebView* view);
  // A window showing our page; a hidden one waits for show().
  ShellWindow* create_window(const std::string& label, bool visible = true);
  void on_second_instance(const std::vector<std::string>& args, const std::string& cwd);
  void present(ShellWindow& w);
  void request_close(ShellWindow& w);
  void destroy_window(ShellWindow& w);
  TestMode* test_mode() { return test_mode_ ? &*test_mode_ : nullptr; }
  GtkApplication* app() { return app_; }

  // Dispatches a shell operation ("plugin:…|…"), already access-checked. Defined in plugins.cpp.
  void handle_plugin(wire::Call call);

 private:
  friend struct ShellCallbacks;
  void startup();
  int command_line(GApplicationCommandLine* cmd);
  void handle_scheme_request(WebKitURISchemeRequest* request);
  void handle_ipc(WebKitURISchemeRequest* request, const std::string& path);
  void dispatch(WebKitURISchemeRequest* request, wire::Call call);
  bool decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  void window_geometry_changed(ShellWindow& w);
  void save_geometry(ShellWindow& w);
  std::optional<std::filesystem::path> window_state_file() const;
  void forget_window(GtkWindow* window);
  WebKitWebView* create_automation_view();
  // Settings every view starts from: the canvas and compositing choices for this display.
  WebKitSettings* new_view_settings() const;
  // Runs `task` on the main thread and gives its result (or rethrows its exception).
  template <typename F>
  auto on_main(F&& task) -> decltype(task());
  // The window of that label; throws when there is none (main thread).
  ShellWindow& window_named(const std::string& label);

  ShellOptions options_;
  std::thread::id main_thread_;
  bool automation_ = false;
  GtkApplication* app_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  Compositing compositing_ = Compositing::Default;  // chosen at start-up from the display's GL renderer
  std::string invoke_key_;
  std::optional<TestMode> test_mode_;
  std::unique_ptr<platform::Opener> opener_;
  std::once_flag printer_once_;
  std::unique_ptr<platform::Printer> printer_;
  std::vector<std::unique_ptr<ShellWindow>> windows_;  // main thread
  bool setup_done_ = false;
  int exit_status_ = 0;

  mutable std::mutex mutex_;  // guards state_ and labels_
  std::shared_ptr<wire::AppState> state_;
  std::vector<std::string> labels_;
};

}  // namespace tavlendo::shell
