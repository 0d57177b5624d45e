#pragma once
// The path validators under the names the commands use; they live in paths/ so that the domain modules
// (page operations, desk) check paths from the front end with the same rules.

#include "paths/validate.hpp"

namespace tavlendo::commands {

using paths::validate_json_path;
using paths::validate_path;
using paths::validate_pdf_path;

}  // namespace tavlendo::commands
