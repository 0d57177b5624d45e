#pragma once
// UTF-8 repair for texts that come from outside (library answers, command-line paths).

#include <string>
#include <string_view>

namespace tavlendo::xdw::utf8 {

// The bytes as valid UTF-8: every invalid sequence (each maximal ill-formed subpart) becomes U+FFFD;
// valid input comes back unchanged.
std::string lossy(std::string_view bytes);

}  // namespace tavlendo::xdw::utf8
