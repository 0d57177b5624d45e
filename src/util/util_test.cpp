/*
 * Checks the shared helpers against fixed expectations: identifiers and digests, double-to-integer
 * conversion, the mutex that remembers a throwing holder, and UTF-8 handling. Each test builds its
 * own data and shares no state with the others. The inputs sit mostly on the edges where a helper
 * changes its answer.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "error/error.hpp"
#include "util/ids.hpp"
#include "util/numbers.hpp"
#include "util/poison_mutex.hpp"
#include "util/text.hpp"
#include "util/unicode.hpp"

namespace tavlendo::util {
namespace {

TEST(Ids, UuidV4AndSha256) {
  std::set<std::string> seen;
  std::regex v4("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  for (int i = 0; i < 100; ++i) {
    auto id = new_uuid_v4();
    EXPECT_TRUE(std::regex_match(id, v4)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 100u);
  EXPECT_EQ(sha256_hex(std::string_view("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256_hex(std::string_view("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(Numbers, SaturatingConversionTruncatesAndBounds) {
  // Doubles just below 2^63 are 1024 apart, so 9223372036854774784 is the largest one that still
  // fits. The next, 2^63, is one above kMax and has to saturate.
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  struct Case {
    double in;
    int64_t out;
  } cases[] = {
      {59528.9, 59528},  {-1.9, -1},   {0.0, 0},       {std::nan(""), 0},
      {1e300, kMax},     {-1e300, kMin}, {HUGE_VAL, kMax}, {-HUGE_VAL, kMin},
      {9223372036854775808.0, kMax}, {9223372036854774784.0, 9223372036854774784},
  };
  for (const auto& c : cases) EXPECT_EQ(saturating_i64(c.in), c.out) << c.in;
}

TEST(PoisonMutex, StaysMarkedWhenTheHolderThrew) {
  PoisonMutex<int> m(1);
  {
    auto g = m.lock();
    *g = 2;
  }
  EXPECT_FALSE(m.poisoned());
  // Unwinding frees the lock and marks it, but does not undo the write: the next holder reads 3,
  // not 2.
  EXPECT_THROW(
      {
        auto g = m.lock();
        *g = 3;
        throw error::AppError::general("failed inside");
      },
      error::AppError);
  EXPECT_TRUE(m.poisoned());
  auto g = m.lock();  // the lock itself is free again
  EXPECT_EQ(*g, 3);
  g.clear_poison();
  EXPECT_FALSE(m.poisoned());
}

TEST(Text, Utf8AndLowerCase) {
  EXPECT_TRUE(is_valid_utf8("日本語 abc"));
  EXPECT_FALSE(is_valid_utf8("\xc0\xaf"));         // overlong
  EXPECT_FALSE(is_valid_utf8("\xed\xa0\x80"));     // surrogate
  EXPECT_FALSE(is_valid_utf8("\xf4\x90\x80\x80")); // above U+10FFFF
  // The literal is split because the hex escape would otherwise take the b as a further digit.
  EXPECT_EQ(lossy_utf8("a\xff" "b"), "a\xef\xbf\xbd" "b");
  EXPECT_EQ(lossy_utf8("\xe3\x81"), "\xef\xbf\xbd") << "one maximal ill-formed subpart, one replacement";
  uint32_t cp = 0;
  EXPECT_EQ(utf8_sequence("\xe3\x81\x82", 0, &cp), 3);
  // The payload bits are 3, 1 and 2: (3 << 12) | (1 << 6) | 2 = 0x3042.
  EXPECT_EQ(cp, 0x3042u);
  EXPECT_TRUE(ascii_iequals("Report.PDF", "report.pdf"));
  EXPECT_FALSE(ascii_iequals("pdf", "pdfx"));
  // The last letter becomes two code points, i and a combining dot, so lower-casing can change the
  // length.
  EXPECT_EQ(to_lower_unicode("REPORT.PDF ÄÖ İ"), "report.pdf äö i̇");
}

}  // namespace
}  // namespace tavlendo::util
