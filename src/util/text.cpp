#include "util/text.hpp"

namespace tavlendo::util {

bool is_valid_utf8(std::string_view s, std::string* message) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t need = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
    if (need == 0) {
      if (message) *message = "invalid utf-8 sequence of 1 bytes from index " + std::to_string(i);
      return false;
    }
    size_t k = 1;
    for (; k < need; ++k) {
      if (i + k >= s.size()) {
        if (message) *message = "incomplete utf-8 byte sequence from index " + std::to_string(i);
        return false;
      }
      unsigned char b = static_cast<unsigned char>(s[i + k]);
      bool ok = (b & 0xC0) == 0x80;
      if (k == 1) {
        if (c == 0xE0) ok = b >= 0xA0 && b <= 0xBF;
        if (c == 0xED) ok = b >= 0x80 && b <= 0x9F;
        if (c == 0xF0) ok = b >= 0x90 && b <= 0xBF;
        if (c == 0xF4) ok = b >= 0x80 && b <= 0x8F;
      }
      if (!ok) {
        if (message) *message = "invalid utf-8 sequence of " + std::to_string(k) + " bytes from index " + std::to_string(i);
        return false;
      }
    }
    i += need;
  }
  return true;
}


}  // namespace tavlendo::util
