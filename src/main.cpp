/*
 * Passes the command line to lib::run, whose callback moves the start data into the shell's
 * options and returns the shell's result.
 */
#include <utility>

#include "lib/run.hpp"
#include "shell/run_shell.hpp"

using namespace tavlendo;

int main(int argc, char** argv) {
  return lib::run(argc, argv, [](lib::AppStart start) {
    shell::ShellOptions options;
    options.argc = start.argc;
    options.argv = start.argv;
    options.is_document = std::move(start.is_document);
    options.manage = std::move(start.manage);
    options.on_window_event = std::move(start.on_window_event);
    options.setup = std::move(start.setup);
    return shell::run_shell(std::move(options));
  });
}
