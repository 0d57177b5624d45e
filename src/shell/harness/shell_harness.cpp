// The program as the end-to-end tests drive it: the real setup step and command table, plus a few test
// commands (echo, a sink and a source of large bodies for the benchmarks, a mark with a visible effect).
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <string>

#include "wire/call.hpp"
#include "lib/dispatch.hpp"
#include "lib/run.hpp"
#include "lib/setup.hpp"
#include "lib/startup.hpp"
#include "wire/state.hpp"
#include "shell/run_shell.hpp"
#include "xdw/bridge/bridge.hpp"

using namespace tavlendo;

namespace {

bool harness_invoke(wire::Shell& shell, wire::Call call) {
  if (call.name == "harness_echo") {
    // Echoes the body: raw bytes back as raw bytes, JSON arguments back as JSON.
    if (call.is_raw()) {
      call.resolver.answer(wire::Reply::raw(call.take_raw()));
    } else {
      auto text = std::get<std::string>(call.body);
      call.resolver.answer(wire::Reply::json_text(text.empty() ? "{}" : text));
    }
    return true;
  }
  if (call.name == "harness_sink") {
    // Takes a body and refuses it once all of it has arrived (the upload benchmark's stand-in).
    size_t size = call.is_raw() ? std::get<std::vector<uint8_t>>(call.body).size() : std::get<std::string>(call.body).size();
    call.resolver.answer(wire::Reply::shell_text("refused after " + std::to_string(size) + " bytes"));
    return true;
  }
  if (call.name == "harness_bytes") {
    // {size}: that many bytes, raw (the download benchmark's stand-in).
    auto args = nlohmann::json::parse(std::get<std::string>(call.body), nullptr, false);
    size_t size = args.is_object() && args.contains("size") && args["size"].is_number_unsigned() ? args["size"].get<size_t>() : 0;
    std::vector<uint8_t> bytes(std::min<size_t>(size, size_t{1} << 30), 7);
    call.resolver.answer(wire::Reply::raw(std::move(bytes)));
    return true;
  }
  if (call.name == "harness_mark") {
    // A command with a visible effect: one line in "marks.log" of the test folder.
    if (const char* dir = std::getenv("TAVLENDO_TEST_DIR")) {
      std::ofstream(std::string(dir) + "/marks.log", std::ios::app) << call.window << "\n";
    }
    call.resolver.answer(wire::Reply::null());
    return true;
  }
  return lib::invoke_handler(shell, std::move(call));
}

}  // namespace

int main(int argc, char** argv) {
  // Bridge mode, as in the program itself: a DocuWorks conversion started by docuworks_convert.
  const std::vector<std::string> args(argv, argv + argc);
  if (lib::is_bridge_mode(args)) return xdw::bridge::bridge_main(args);

  auto waiting = std::make_shared<wire::WaitingDocuments>();
  std::error_code ec;
  waiting->append(lib::collect_startup_documents(args,
                                                 std::filesystem::current_path(ec)));
  shell::ShellOptions options;
  options.argc = argc;
  options.argv = argv;
  options.is_document = lib::is_startup_document;
  options.invoke = harness_invoke;
  options.manage = lib::manage_windows;
  options.on_window_event = lib::on_window_event;
  options.setup = [waiting](wire::Shell& shell) { lib::setup_application(shell, waiting); };
  return shell::run_shell(std::move(options));
}
