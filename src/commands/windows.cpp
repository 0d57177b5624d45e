/*
 * Connects the window commands to the functions in windows::, which do the work. Each body first
 * needs the name of the calling window, and the three handoff commands then fetch the shared
 * window registry. Opening a document runs as a detached task because its answer waits for the
 * receiving window, whose take and finish calls arrive in the meantime; those are answered before
 * their functions return.
 */
#include "commands/windows.hpp"

#include "commands/wire.hpp"
#include "windows/handoff.hpp"
#include "windows/registry.hpp"

namespace tavlendo::commands {

namespace {

// The returned shared_ptr keeps the registry alive while the body uses it. Without a registry the
// call is rejected in plain text.
std::shared_ptr<windows::Windows> require_windows(const wire::Shell& shell, const wire::Call& call) {
  auto registry = shell.managed<windows::Windows>();
  if (!registry) {
    throw ShellRejection("state not managed for field `windows` on command `" + call.name +
                         "`. The window registry is not registered");
  }
  return registry;
}

}  // namespace

void open_doc_window_future(wire::Shell& shell, wire::Call call) {
  spawn_command(shell, std::move(call), [](wire::Shell& shell, wire::Call& call) -> wire::Reply {
    // Refers into the call, which the task owns until it has answered.
    const std::string& window = require_window(call);
    auto registry = require_windows(shell, call);
    return wire::Reply::json_text(windows::to_json(windows::open_doc_window(shell, *registry, window, call)));
  });
}

void take_handoff_invoke(wire::Shell& shell, wire::Call call) {
  answer(call, [&] {
    const std::string& window = require_window(call);
    auto registry = require_windows(shell, call);
    // The window name comes from the call and not from an argument, so a window asks only for its
    // own queue.
    return wire::Reply::raw(windows::take_handoff(*registry, window));
  });
}

void finish_handoff_invoke(wire::Shell& shell, wire::Call call) {
  answer(call, [&] {
    const std::string& window = require_window(call);
    auto registry = require_windows(shell, call);
    Args args(call);
    // Both arguments are read before the registry is touched, so a malformed answer is rejected
    // without ending the handoff.
    std::string id = args.string("id");
    bool ok = args.boolean("ok");
    return json_reply(windows::finish_handoff(*registry, window, id, ok));
  });
}

void other_window_count_invoke(wire::Shell& shell, wire::Call call) {
  answer(call, [&] { return json_reply(windows::other_window_count(shell, require_window(call))); });
}

}  // namespace tavlendo::commands
