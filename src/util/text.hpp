#pragma once
// Small text helpers shared by every module: UTF-8 checks and repair, ASCII case-insensitive equality.

#include <cstdint>
#include <string>
#include <string_view>

namespace tavlendo::util {

// The length of the well-formed UTF-8 sequence at s[i] (1 to 4), or the length of its maximal ill-formed
// subpart negated (at least -1). No overlong forms, no surrogates, nothing above U+10FFFF. When `cp` is
// given and the sequence is well-formed, it receives the code point.
int utf8_sequence(std::string_view s, size_t i, uint32_t* cp = nullptr);

// Checks UTF-8. On failure `message`, when given, describes the bad sequence: "invalid utf-8 sequence
// of N bytes from index I" or "incomplete utf-8 byte sequence from index I".
bool is_valid_utf8(std::string_view s, std::string* message = nullptr);

// The bytes as valid UTF-8: every maximal ill-formed subpart becomes U+FFFD; valid input is unchanged.
std::string lossy_utf8(std::string_view bytes);

// Appends the UTF-8 encoding of code point `cp` (at most U+10FFFF).
void append_utf8(std::string& out, uint32_t cp);

// UTF-8 as UTF-16 code units; every maximal ill-formed subpart becomes U+FFFD. No terminator is added.
std::u16string utf8_to_utf16(std::string_view text);

// The UTF-16 units up to the first zero unit (all `count` when there is none) as UTF-8; every unpaired
// surrogate becomes U+FFFD.
std::string utf16_to_utf8(const char16_t* units, size_t count);

// Equality ignoring the case of ASCII letters only.
bool ascii_iequals(std::string_view a, std::string_view b);

}  // namespace tavlendo::util
