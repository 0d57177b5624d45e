#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "wire/shell.hpp"

namespace tavlendo::lib {

// What application mode hands to the desktop shell: the command line, the document rule for a second
// launch's arguments, the managed window registry, the window-event handler, and the setup step to run
// once the first window exists.
struct AppStart {
  int argc = 0;
  char** argv = nullptr;
  std::function<bool(std::string_view argument)> is_document;
  std::function<void(wire::Shell& shell)> manage;
  std::function<void(wire::Shell& shell, const std::string& label, wire::WindowEvent event)> on_window_event;
  std::function<void(wire::Shell& shell)> setup;
};

// Registers the window registry with the shell (once, before the shell starts).
void manage_windows(wire::Shell& shell);

// The window-event handler: a window that gains focus becomes the last focused one; a destroyed window
// takes its queued documents and waiting senders with it. Other events, and any event while no registry
// is registered, change nothing.
void on_window_event(wire::Shell& shell, const std::string& label, wire::WindowEvent event);

// Runs the desktop shell for application mode and returns the process exit status. The program's
// entry (main.cpp) passes the GTK shell; the entry itself never includes it.
using ShellRunner = std::function<int(AppStart start)>;

// True when any argument is exactly "--xdw-bridge": the whole process then belongs to the bridge.
bool is_bridge_mode(const std::vector<std::string>& args);

// The process entry: bridge mode when any argument is exactly "--xdw-bridge", else application mode
// through `run_shell`. Returns the process exit status.
int run(int argc, char** argv, const ShellRunner& run_shell);

}  // namespace tavlendo::lib
