/*
 * Checks percent decoding through a table of inputs and the length-prefixed format through a round
 * trip and malformed bodies. Decoding failures are compared on the serialized error, which covers
 * the message and its key together. The header readers are not exercised here.
 */
#include "ipc/ipc.hpp"

#include <gtest/gtest.h>

namespace tavlendo::ipc {
namespace {

using error::AppError;

// Returns the error as JSON text, or "ok" when nothing is thrown; other exception types pass
// through and fail the test.
std::string payload_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const AppError& e) {
    return e.serialize().dump();
  }
  return "ok";
}

TEST(PercentDecode, Table) {
  // Each row sets either `out` or `error` and leaves the other null, which selects the check
  // below.
  struct Case {
    const char* in;
    const char* out;    // decoded text when it succeeds
    const char* error;  // else the payload's messageKey and message
  } cases[] = {
      {"%7B%7D", "{}", nullptr},
      {"%7b%7d", "{}", nullptr},
      {"a+b", "a+b", nullptr},
      {"%2541", "%41", nullptr},
      {"%E3%81%82", "\xe3\x81\x82", nullptr},
      {"", "", nullptr},
      {"abc%", nullptr, R"("message":"URLエンコードが不正です","messageKey":"native.command.invalidUrlEncoding")"},
      {"abc%4", nullptr, R"("message":"URLエンコードが不正です","messageKey":"native.command.invalidUrlEncoding")"},
      {"%G1", nullptr, R"("message":"invalid digit found in string","messageKey":"native.error.general")"},
      {"%+1", nullptr, R"("message":"invalid digit found in string","messageKey":"native.error.general")"},
      {"%-1", nullptr, R"("message":"invalid digit found in string","messageKey":"native.error.general")"},
      {"% 1", nullptr, R"("message":"invalid digit found in string","messageKey":"native.error.general")"},
      {"%FF", nullptr, R"("message":"invalid utf-8 sequence of 1 bytes from index 0","messageKey":"native.error.general")"},
      {"a%E3%81", nullptr, R"("message":"incomplete utf-8 byte sequence from index 1","messageKey":"native.error.general")"},
  };
  for (const auto& c : cases) {
    if (c.out) {
      EXPECT_EQ(percent_decode_utf8(c.in), c.out) << c.in;
    } else {
      // A substring search, so other fields of the payload may change, but message and messageKey
      // must stay adjacent and in this order. "ok" contains none of the expected texts, so a call
      // that succeeds fails the row.
      EXPECT_NE(payload_of([&] { percent_decode_utf8(c.in); }).find(c.error), std::string::npos) << c.in;
    }
  }
}

TEST(LengthPrefixed, WriteAndRead) {
  auto body = write_length_prefixed("{}", {});
  // An empty payload adds nothing after the JSON text.
  EXPECT_EQ(body, (std::vector<uint8_t>{2, 0, 0, 0, '{', '}'}));

  std::vector<uint8_t> pdf = {'%', 'P', 'D', 'F'};
  auto joined = write_length_prefixed(R"({"a":1})", pdf);
  // Holds views into `joined`, which must outlive the checks. The JSON text is 7 bytes, so the
  // payload starts at byte 11.
  LengthPrefixed parts;
  ASSERT_TRUE(read_length_prefixed(joined, parts));
  EXPECT_EQ(parts.json_text, R"({"a":1})");
  EXPECT_EQ(std::vector<uint8_t>(parts.payload.begin(), parts.payload.end()), pdf);

  // One byte short of a complete prefix.
  std::vector<uint8_t> short_body = {1, 0, 0};
  EXPECT_FALSE(read_length_prefixed(short_body, parts));
  // Claims 3 bytes of JSON where 2 follow.
  std::vector<uint8_t> overlong = {3, 0, 0, 0, '{', '}'};
  EXPECT_FALSE(read_length_prefixed(overlong, parts));
  // The largest possible length; adding 4 to it in 32 bits would wrap to 3 and appear to fit.
  std::vector<uint8_t> huge = {0xff, 0xff, 0xff, 0xff, '{'};
  EXPECT_FALSE(read_length_prefixed(huge, parts));
}

}  // namespace
}  // namespace tavlendo::ipc
