#pragma once
// Commands whose whole work lies in their wrapper.

#include "wire/call.hpp"
#include "wire/shell.hpp"

namespace tavlendo::commands {

// current_user: the login name ($USER), or "" when unset or not UTF-8.
void current_user_invoke(wire::Shell& shell, wire::Call call);
// ocr_languages: the language tags that have an installed recogniser; [] when none can be found.
void ocr_languages_invoke(wire::Shell& shell, wire::Call call);

}  // namespace tavlendo::commands
