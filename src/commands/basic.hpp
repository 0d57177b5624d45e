#pragma once
// Commands whose whole work lies in their wrapper.

#include <functional>
#include <optional>
#include <string>

#include "platform/env.hpp"
#include "wire/call.hpp"
#include "wire/shell.hpp"

namespace tavlendo::commands {

// The person current_user names: $USER when it is set, not empty and UTF-8; else the account's login
// name from `account` (the password database in the program) when that is UTF-8; else "". A desktop
// session need not export USER, and the name stands as the author of annotations and in the date seal.
std::string current_user_name(const platform::Env& env,
                              const std::function<std::optional<std::string>()>& account);

// current_user: current_user_name over the process environment and the password database.
void current_user_invoke(wire::Shell& shell, wire::Call call);
// ocr_languages: the language tags that have an installed recogniser; [] when none can be found.
void ocr_languages_invoke(wire::Shell& shell, wire::Call call);

}  // namespace tavlendo::commands
