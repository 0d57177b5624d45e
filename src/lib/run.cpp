#include "lib/run.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include "error/error.hpp"
#include "lib/setup.hpp"
#include "lib/startup.hpp"
#include "wire/state.hpp"
#include "log/log.hpp"
#include "paths/paths.hpp"
#include "windows/registry.hpp"
#include "xdw/bridge/bridge.hpp"

namespace tavlendo::lib {

void manage_windows(wire::Shell& shell) { shell.manage(std::make_shared<windows::Windows>()); }

void on_window_event(wire::Shell& shell, const std::string& label, wire::WindowEvent event) {
  auto registry = shell.managed<windows::Windows>();
  if (!registry) return;
  switch (event) {
    case wire::WindowEvent::Focused:
      registry->set_focused(label);
      break;
    case wire::WindowEvent::Destroyed:
      registry->forget(label);
      break;
  }
}

bool is_bridge_mode(const std::vector<std::string>& args) {
  for (const auto& arg : args) {
    if (arg == "--xdw-bridge") return true;
  }
  return false;
}

int run(int argc, char** argv, const ShellRunner& run_shell) {
  std::vector<std::string> args(argv, argv + argc);

  // Bridge mode: the whole process belongs to the DocuWorks bridge, not even the log starts.
  if (is_bridge_mode(args)) return xdw::bridge::bridge_main(args);

  // Application mode: file log, then the documents named on the command line.
  if (auto folder = paths::log_folder()) {
    try {
      // The log comes before the setup step: its folders must be private from the start.
      paths::ensure_private_dir(folder->parent_path());
      paths::ensure_private_dir(*folder);
      log::init_file_log(*folder);
    } catch (const error::AppError&) {
      // no private folder for the log: run without one, as when the log cannot be opened
    }
  }

  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  auto waiting = std::make_shared<wire::WaitingDocuments>();
  waiting->append(collect_startup_documents(args, cwd));

  AppStart start;
  start.argc = argc;
  start.argv = argv;
  start.is_document = is_startup_document;
  start.manage = manage_windows;
  start.on_window_event = on_window_event;
  start.setup = [waiting](wire::Shell& shell) { setup_application(shell, waiting); };
  return run_shell(std::move(start));
}

}  // namespace tavlendo::lib
