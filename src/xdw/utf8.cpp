/*
 * Hands the repair to the shared text utility, adding no rules.
 */
#include "xdw/utf8.hpp"

#include "util/text.hpp"

namespace tavlendo::xdw::utf8 {

std::string lossy(std::string_view bytes) { return util::lossy_utf8(bytes); }

}  // namespace tavlendo::xdw::utf8
