#pragma once
// Commands whose whole work lies in their wrapper.

#include "lib/call.hpp"
#include "lib/shell.hpp"

namespace tavlendo::commands {

// current_user: the login name ($USER), or "" when unset or not UTF-8.
void current_user_invoke(lib::Shell& shell, lib::Call call);
// open_print_preview: always rejects with the "native.print.macOnly" error; a body is ignored.
void open_print_preview_invoke(lib::Shell& shell, lib::Call call);

}  // namespace tavlendo::commands
