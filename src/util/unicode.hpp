#pragma once

#include <string>
#include <string_view>

namespace tavlendo::util {

// Full Unicode lower-casing of UTF-8 text (invalid sequences become U+FFFD).
std::string to_lower_unicode(std::string_view text);

}  // namespace tavlendo::util
