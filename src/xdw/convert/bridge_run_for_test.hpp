#pragma once
// Test helper (included by *_test.cpp only): one run of the built executable in bridge mode as a child
// process against the stand-in DocuWorks library, in a folder of its own, with the stand-in's call log.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/testing.hpp"

extern char** environ;

namespace tavlendo::xdw::convert::testing_support {

namespace fs = std::filesystem;
using nlohmann::json;

inline const std::string kBinary = std::string(TAVLENDO_BINARY_DIR) + "/tavlendo-desktop";
inline const std::string kStandIn = TAVLENDO_XDWAPI_STANDIN_DIR;
inline const std::string kStandInMinimal = TAVLENDO_XDWAPI_STANDIN_MINIMAL_DIR;
inline const fs::path kTestData = fs::path(TAVLENDO_SOURCE_DIR) / "src/xdw/convert/testdata";

// One bridge run in its own folder: TMPDIR (so the private temporary folder and the work folders) and the
// stand-in's call log lie inside it.
class BridgeRun {
 public:
  explicit BridgeRun(std::optional<std::string> system_dir = kStandIn) : system_dir_(std::move(system_dir)) {}

  // Copies a fixture of testdata/ into the run's folder under `name` and answers its path.
  std::string fixture(const std::string& source, const std::string& name) {
    const fs::path target = temp_.path() / name;
    fs::copy_file(kTestData / source, target);
    return target.string();
  }
  // Writes a fixture given as JSON text.
  std::string fixture_text(const std::string& text, const std::string& name) {
    return temp_.write(name, text).string();
  }
  std::string path(const std::string& name) const { return (temp_.path() / name).string(); }

  // Runs "--xdw-bridge inspect <input> <output>"; answers the exit code (stderr kept in err()).
  int inspect(const std::string& input, const std::string& output) { return run({"inspect", input, output}); }

  // Runs "--xdw-bridge" with `verb_args`, with `extra_env` added; answers the exit code.
  int run(const std::vector<std::string>& verb_args, const std::vector<std::string>& extra_env = {}) {
    std::vector<std::string> args = {kBinary, "--xdw-bridge"};
    args.insert(args.end(), verb_args.begin(), verb_args.end());
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      if (name != "TAVLENDO_SYSTEM_DIR" && name != "XDWAPI_STANDIN_LOG" && name != "TMPDIR") env.push_back(entry);
    }
    env.push_back("TMPDIR=" + temp_.str());
    env.push_back("XDWAPI_STANDIN_LOG=" + path("calls.log"));
    if (system_dir_) env.push_back("TAVLENDO_SYSTEM_DIR=" + *system_dir_);
    env.insert(env.end(), extra_env.begin(), extra_env.end());

    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string err_path = path("stderr.txt");
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, kBinary.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string err() const { return tavlendo::testing::read_text(path("stderr.txt")); }

  // The calls the stand-in logged, in order.
  std::vector<json> calls() const {
    std::vector<json> out;
    std::istringstream in(tavlendo::testing::read_text(path("calls.log")));
    for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
    return out;
  }

  const std::filesystem::path& dir() const { return temp_.path(); }

  // The entries left in the private temporary folder.
  std::vector<std::string> work_folders() const {
    std::vector<std::string> out;
    const fs::path private_dir = temp_.path() / ("tavlendo-" + std::to_string(::geteuid()));
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(private_dir, ec)) out.push_back(e.path().filename().string());
    return out;
  }

 private:
  tavlendo::testing::TempDir temp_;
  std::optional<std::string> system_dir_;
};

inline std::vector<std::string> exports(const std::vector<json>& calls) {
  std::vector<std::string> out;
  for (const auto& c : calls) out.push_back(c["export"].get<std::string>());
  return out;
}


}  // namespace tavlendo::xdw::convert::testing_support
