#include "lib/dispatch.hpp"

namespace tavlendo::lib {

bool invoke_handler(Shell&, Call) { return false; }

std::string not_handled_text(std::string_view name) { return "command " + std::string(name) + " not found"; }

}  // namespace tavlendo::lib
