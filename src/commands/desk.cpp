/*
 * Serves the desk's rename, create, move and trash requests. Each handler reads its arguments,
 * passes the paths through validation and gives the checked paths to the desk operations, which
 * work on the real file system or the shell's trash.
 */
#include "commands/desk.hpp"

#include "commands/wire.hpp"
#include "desk/ops.hpp"
#include "paths/validate.hpp"

namespace tavlendo::commands {

void desk_rename_invoke(wire::Shell&, wire::Call call) {
  answer(call, [&] {
    Args args(call);
    std::string path = args.string("path");
    std::string new_name = args.string("newName");
    auto checked = paths::validate_path(path);
    return json_reply(desk::desk_rename(platform::real_fs(), checked, new_name));
  });
}

void desk_create_folder_invoke(wire::Shell&, wire::Call call) {
  answer(call, [&] {
    Args args(call);
    std::string parent = args.string("parent");
    std::string name = args.string("name");
    auto checked = paths::validate_path(parent);
    return json_reply(desk::desk_create_folder(platform::real_fs(), checked, name));
  });
}

void desk_move_invoke(wire::Shell&, wire::Call call) {
  answer(call, [&] {
    Args args(call);
    auto paths = args.strings("paths");
    // The target folder is validated before the loop, so a refused folder stops the request with
    // nothing moved.
    auto folder = paths::validate_path(args.string("folder"));
    nlohmann::ordered_json moved = nlohmann::ordered_json::array();
    // Paths are validated and moved one by one: if the second of three throws, the first has
    // already moved and the third is untouched.
    for (const auto& path : paths) {
      moved.push_back(desk::move_one(platform::real_fs(), paths::validate_path(path), folder));
    }
    return json_reply(moved);
  });
}

void desk_trash_invoke(wire::Shell& shell, wire::Call call) {
  answer(call, [&] {
    auto texts = Args(call).strings("paths");
    // Each path goes to the trash in its own call, so an exception leaves the earlier ones
    // trashed.
    for (const auto& text : texts) desk::desk_trash(shell.trash(), {paths::validate_path(text)});
    return wire::Reply::null();
  });
}

}  // namespace tavlendo::commands
