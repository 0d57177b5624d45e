#pragma once

#include <string>
#include <string_view>

namespace tavlendo::util {

// Checks UTF-8 (no overlong forms, no surrogates). On failure `message`, when given, describes the bad
// sequence: "invalid utf-8 sequence of N bytes from index I" or "incomplete utf-8 byte sequence from
// index I".
bool is_valid_utf8(std::string_view s, std::string* message = nullptr);

}  // namespace tavlendo::util
