#pragma once
// The command dispatcher: matches a call's name against the command table and runs it.

#include "wire/call.hpp"
#include "wire/shell.hpp"

namespace tavlendo::lib {

// Takes the call. True when the name is a command: the call has been answered (synchronous commands)
// or handed to a running task (asynchronous ones). False when the name is unknown: the call is dropped
// unanswered and the shell answers it with its own not-found text (not_handled_text).
bool invoke_handler(wire::Shell& shell, wire::Call call);

// The shell's rejection text for a command name that is not in the table.
std::string not_handled_text(std::string_view name);

}  // namespace tavlendo::lib
