#include "lib/dispatch.hpp"

#include <algorithm>
#include <array>

#include "commands/basic.hpp"
#include "commands/invoke.hpp"

namespace tavlendo::lib {

namespace {

using Handler = void (*)(Shell&, Call);

struct Command {
  std::string_view name;
  Handler handler;
};

// The command table. Synchronous commands answer inside their handler; asynchronous ones move the call
// into a task (commands::spawn_command) and return at once.
constexpr auto kCommands = std::to_array<Command>({
    {"current_user", commands::current_user_invoke},
    {"ui_locale_bootstrap", commands::ui_locale_bootstrap_invoke},
    {"set_ui_locale", commands::set_ui_locale_invoke},
    {"startup_files", commands::startup_files_invoke},
    {"read_log_tail", commands::read_log_tail_invoke},
    {"write_report_file", commands::write_report_file_invoke},
    {"read_settings_file", commands::read_settings_file_invoke},
    {"write_settings_file", commands::write_settings_file_invoke},
    {"update_support", commands::update_support_invoke},
    {"update_log", commands::update_log_invoke},
    {"open_web_link", commands::open_web_link_invoke},
    {"open_print_preview", commands::open_print_preview_invoke},
});

constexpr size_t kShortestName = 8;
constexpr size_t kLongestName = 19;

static_assert(std::all_of(kCommands.begin(), kCommands.end(), [](const Command& c) {
  return c.name.size() >= kShortestName && c.name.size() <= kLongestName;
}));

}  // namespace

bool invoke_handler(Shell& shell, Call call) {
  const std::string& name = call.name;
  if (name.size() < kShortestName || name.size() > kLongestName) return false;
  for (const auto& command : kCommands) {
    if (command.name.size() == name.size() && command.name == name) {
      command.handler(shell, std::move(call));
      return true;
    }
  }
  return false;
}

std::string not_handled_text(std::string_view name) { return "command " + std::string(name) + " not found"; }

}  // namespace tavlendo::lib
