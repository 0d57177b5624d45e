#pragma once
// The desk's synchronous commands (on the main thread):
//   desk_rename {path, newName} → the new path; desk_create_folder {parent, name} → the new folder's path;
//   desk_move {paths, folder} → the new paths in order; desk_trash {paths} → null.

#include "wire/call.hpp"
#include "wire/shell.hpp"

namespace tavlendo::commands {

void desk_rename_invoke(wire::Shell& shell, wire::Call call);
void desk_create_folder_invoke(wire::Shell& shell, wire::Call call);
void desk_move_invoke(wire::Shell& shell, wire::Call call);
void desk_trash_invoke(wire::Shell& shell, wire::Call call);

}  // namespace tavlendo::commands
