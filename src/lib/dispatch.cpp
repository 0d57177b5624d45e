#include "lib/dispatch.hpp"

#include <algorithm>
#include <array>

#include "commands/basic.hpp"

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
