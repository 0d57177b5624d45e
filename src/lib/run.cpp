#include "lib/run.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include "lib/setup.hpp"
#include "lib/startup.hpp"
#include "lib/state.hpp"
#include "log/log.hpp"
#include "paths/paths.hpp"
#include "platform/gtk/run_shell.hpp"
#include "xdw/bridge/bridge.hpp"

namespace tavlendo::lib {

int run(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);

  // Bridge mode: the whole process belongs to the DocuWorks bridge, not even the log starts.
  for (const auto& arg : args) {
    if (arg == "--xdw-bridge") return xdw::bridge::bridge_main(args);
  }

  // Application mode: file log, then the documents named on the command line.
  if (auto folder = paths::log_folder()) log::init_file_log(*folder);

  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  auto waiting = std::make_shared<WaitingDocuments>();
  waiting->append(collect_startup_documents(args, cwd));

  platform::gtk::ShellOptions options;
  options.argc = argc;
  options.argv = argv;
  options.is_document = is_startup_document;
  options.setup = [waiting](Shell& shell) { setup_application(shell, waiting); };
  return platform::gtk::run_shell(std::move(options));
}

}  // namespace tavlendo::lib
