#include "lib/run.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include "lib/setup.hpp"
#include "lib/startup.hpp"
#include "wire/state.hpp"
#include "log/log.hpp"
#include "paths/paths.hpp"
#include "xdw/bridge/bridge.hpp"

namespace tavlendo::lib {

int run(int argc, char** argv, const ShellRunner& run_shell) {
  std::vector<std::string> args(argv, argv + argc);

  // Bridge mode: the whole process belongs to the DocuWorks bridge, not even the log starts.
  for (const auto& arg : args) {
    if (arg == "--xdw-bridge") return xdw::bridge::bridge_main(args);
  }

  // Application mode: file log, then the documents named on the command line.
  if (auto folder = paths::log_folder()) log::init_file_log(*folder);

  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  auto waiting = std::make_shared<wire::WaitingDocuments>();
  waiting->append(collect_startup_documents(args, cwd));

  AppStart start;
  start.argc = argc;
  start.argv = argv;
  start.is_document = is_startup_document;
  start.setup = [waiting](wire::Shell& shell) { setup_application(shell, waiting); };
  return run_shell(std::move(start));
}

}  // namespace tavlendo::lib
