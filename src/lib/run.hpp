#pragma once

#include <functional>
#include <string_view>

#include "wire/shell.hpp"

namespace tavlendo::lib {

// What application mode hands to the desktop shell: the command line, the document rule for a second
// launch's arguments, and the setup step to run once the first window exists.
struct AppStart {
  int argc = 0;
  char** argv = nullptr;
  std::function<bool(std::string_view argument)> is_document;
  std::function<void(wire::Shell& shell)> setup;
};

// Runs the desktop shell for application mode and returns the process exit status. The program's
// entry (main.cpp) passes the GTK shell; the entry itself never includes it.
using ShellRunner = std::function<int(AppStart start)>;

// The process entry: bridge mode when any argument is exactly "--xdw-bridge", else application mode
// through `run_shell`. Returns the process exit status.
int run(int argc, char** argv, const ShellRunner& run_shell);

}  // namespace tavlendo::lib
