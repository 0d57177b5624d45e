/*
 * Checks the repair against a table of byte strings and expected results, with valid, truncated,
 * overlong, surrogate and out-of-range input.
 */
#include "xdw/utf8.hpp"

#include <gtest/gtest.h>

namespace tavlendo::xdw::utf8 {
namespace {

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSubpart) {
  const std::string r = "\xEF\xBF\xBD";
  // E3 81 correctly begins a three-byte character, so the pair gives one mark; neither C0 nor AF
  // can begin one, so each gives its own.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"9.0 版", "9.0 版"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"a\xFF" "b", "a" + r + "b"},
      {"\xE3\x81", r},                       // truncated three-byte sequence: one replacement
      {"\xE3\x81" "a", r + "a"},
      {"\xC0\xAF", r + r},                   // overlong
      {"\xED\xA0\x80", r + r + r},           // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},   // above U+10FFFF
      {"\x80\x80", r + r},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(lossy(in), out) << in;
}

}  // namespace
}  // namespace tavlendo::xdw::utf8
