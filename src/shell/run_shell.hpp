#pragma once
// The desktop shell on GTK 3 + WebKitGTK: application mode runs inside it (main.cpp hands it over).

#include <functional>
#include <string>
#include <utility>
#include <string_view>

#include "wire/call.hpp"
#include "wire/shell.hpp"

namespace tavlendo::shell {

struct ShellOptions {
  int argc = 0;
  char** argv = nullptr;
  // Runs once on the main thread after the window "main" exists and before any command is taken. It
  // registers the application state with shell.manage_state(). A thrown exception ends the start with
  // "Failed to setup app: " and its text.
  std::function<void(wire::Shell& shell)> setup;
  // Takes one command call (default: lib::invoke_handler). False when the name is unknown; the shell then
  // rejects the call with lib::not_handled_text(name).
  std::function<bool(wire::Shell& shell, wire::Call call)> invoke;
  // The document rule of the command line (lib::is_startup_document), applied to a second launch's
  // arguments. Unset: every argument counts as a document.
  std::function<bool(std::string_view argument)> is_document;
  // Registers the program's managed objects (the window registry) with shell.manage() before the first
  // window exists. Optional.
  std::function<void(wire::Shell& shell)> manage;
  // Told when a window gains focus or is destroyed, on the main thread (default: nothing).
  std::function<void(wire::Shell& shell, const std::string& label, wire::WindowEvent event)> on_window_event;
  // Lets WebKitWebDriver drive the process (tests only): automation allowed, views created as
  // automation-controlled, no single-instance check. Also set when an argument is exactly "--automation".
  bool automation = false;
};

// Builds the application, creates the window "main", runs the setup step and then the GTK main loop
// until the last window is gone. A second launch hands its documents to the running process and
// returns at once. Returns the process exit status.
int run_shell(ShellOptions options);

}  // namespace tavlendo::shell
