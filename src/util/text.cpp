/*
 * Checks, repairs and converts text between UTF-8 and UTF-16. utf8_sequence is the one strict
 * decoder: validation, lossy repair and the UTF-16 conversion step through their input by its
 * result, going forward by its size whether it is positive or negative. append_utf8 is the
 * matching encoder, used on the way back from UTF-16.
 */
#include "util/text.hpp"

namespace tavlendo::util {

// Answers the length of the sequence at `i`, or minus the number of bytes to skip when it is
// malformed. The result is never 0, so callers' loops always advance. `i` must be inside `s`, and
// `cp` is written only on success.
int utf8_sequence(std::string_view s, size_t i, uint32_t* cp) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    if (cp) *cp = b0;
    return 1;
  }
  int need;
  uint32_t value;
  // Bounds for the second byte only; later ones may be anything from 0x80 to 0xBF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    value = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    value = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    value = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return -1;
  }
  int taken = 1;
  for (int k = 0; k < need; ++k) {
    if (i + taken >= s.size()) return -taken;
    const auto b = static_cast<unsigned char>(s[i + taken]);
    // The offending byte is not counted, so decoding resumes at it: E2 82 41 gives -2 and then
    // "A".
    if (b < (k == 0 ? lo : 0x80) || b > (k == 0 ? hi : 0xBF)) return -taken;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    value = (value << 6) | (b & 0x3F);
    ++taken;
  }
  if (cp) *cp = value;
  return taken;
}

bool is_valid_utf8(std::string_view s, std::string* message) {
  for (size_t i = 0; i < s.size();) {
    int n = utf8_sequence(s, i);
    if (n > 0) {
      i += static_cast<size_t>(n);
      continue;
    }
    if (message) {
      // Incomplete means that the input ended inside a sequence that was well formed so far; a bad
      // byte before the end is invalid instead.
      bool incomplete = i + static_cast<size_t>(-n) >= s.size() && static_cast<unsigned char>(s[i]) >= 0xC2 &&
                        static_cast<unsigned char>(s[i]) <= 0xF4;
      *message = incomplete ? "incomplete utf-8 byte sequence from index " + std::to_string(i)
                            : "invalid utf-8 sequence of " + std::to_string(-n) + " bytes from index " + std::to_string(i);
    }
    return false;
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    int n = utf8_sequence(bytes, i);
    if (n > 0) {
      out.append(bytes.substr(i, static_cast<size_t>(n)));
      i += static_cast<size_t>(n);
    } else {
      // One U+FFFD stands for each malformed run, not for each byte.
      out += "\xEF\xBF\xBD";
      i += static_cast<size_t>(-n);
    }
  }
  return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Folds only A to Z, so the result does not depend on the locale and other bytes must match
    // exactly.
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Does not check `cp`: callers must keep out surrogates and values above U+10FFFF.
void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::u16string utf8_to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = 0xFFFD;
    const int n = utf8_sequence(text, i, &cp);
    if (n < 0) cp = 0xFFFD;
    i += static_cast<size_t>(n < 0 ? -n : n);
    if (cp >= 0x10000) {
      // Splits the 20 bits left into two halves: U+1F600 leaves 0xF600, giving D83D DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

// Stops at `count` units or at the first NUL, whichever comes first.
std::string utf16_to_utf8(const char16_t* units, size_t count) {
  std::string out;
  for (size_t i = 0; i < count && units[i] != u'\0'; ++i) {
    const uint32_t u = units[i];
    const bool high = u >= 0xD800 && u <= 0xDBFF;
    if (high && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00u));
      // The low surrogate was used as well, so step over it.
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      // A surrogate without its partner has no UTF-8 form and becomes U+FFFD.
      append_utf8(out, 0xFFFD);
    } else {
      append_utf8(out, u);
    }
  }
  return out;
}

}  // namespace tavlendo::util
