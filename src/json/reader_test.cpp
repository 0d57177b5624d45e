/*
 * Pins down the reader's exact messages and positions as well as the values it yields. Most tests
 * feed short texts through parse() and a typed reader and compare the whole what() string, so a
 * changed wording or a column off by one fails them. The struct test builds its own field list
 * with three kinds of Presence and sends it through both the object and the array form.
 */
#include "json/reader.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace tavlendo::json {
namespace {

// Gives an empty string when the text parses, so a malformed case that is wrongly accepted fails
// the comparison with its message.
std::string parse_error(std::string_view text, ParseOptions options = {}) {
  try {
    parse(text, options);
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

TEST(JsonReader, MalformedTextIsRefusedWithLineAndColumn) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\n  \"a\": 1,\n}", "trailing comma at line 3 column 1"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"\"a\\q\"", "invalid escape at line 1 column 4"},
      {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"01", "invalid number at line 1 column 2"},
      {"1e999", "number out of range at line 1 column 5"},
      {"\"\\ud800\"", "unexpected end of hex escape at line 1 column 7"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_error(c.text), c.message) << c.text;
}

TEST(JsonReader, DepthLimit) {
  // The default max_depth is 128, so this is the deepest nesting that passes. For 129 only the
  // message is searched, which leaves the position open.
  std::string deep(128, '[');
  deep += std::string(128, ']');
  EXPECT_NO_THROW(parse(deep));
  std::string deeper(129, '[');
  deeper += std::string(129, ']');
  EXPECT_NE(parse_error(deeper).find("recursion limit exceeded"), std::string::npos);
}

// 4294967296 is an integer one past the u32 maximum, hence "invalid value". `2.0`, `1e2`, `-0` and
// 2^64 become Float in the parser, hence "invalid type".
TEST(JsonReader, NumbersKeepIntegerAndFloatApart) {
  struct Case {
    const char* text;
    const char* u32;  // message of read_u32, or "" when it reads
  } cases[] = {
      {"4294967295", ""},
      {"4294967296", "invalid value: integer `4294967296`, expected u32 at line 1 column 10"},
      {"-1", "invalid value: integer `-1`, expected u32 at line 1 column 2"},
      {"2.0", "invalid type: floating point `2.0`, expected u32 at line 1 column 3"},
      {"1e2", "invalid type: floating point `100.0`, expected u32 at line 1 column 3"},
      {"-0", "invalid type: floating point `-0.0`, expected u32 at line 1 column 2"},
      {"18446744073709551616", "invalid type: floating point `1.8446744073709552e+19`, expected u32 at line 1 column 20"},
      {"\"5\"", "invalid type: string \"5\", expected u32 at line 1 column 3"},
  };
  for (const auto& c : cases) {
    std::string got;
    try {
      read_u32(parse(c.text));
    } catch (const Error& e) {
      got = e.what();
    }
    EXPECT_EQ(got, c.u32) << c.text;
  }
  EXPECT_EQ(read_i32(parse("-2147483648")), INT32_MIN);
  EXPECT_THROW(read_i32(parse("2147483648")), Error);
  EXPECT_EQ(read_u64(parse("18446744073709551615")), UINT64_MAX);
  // 1e300 fits a double, so parsing succeeds; narrowing it to float is expected to give infinity,
  // not an error.
  EXPECT_TRUE(std::isinf(read_f32(parse("1e300"))));
  EXPECT_EQ(read_f32(parse("100")), 100.0f);
}

TEST(JsonReader, StringsResolveEscapesAndSurrogatePairs) {
  EXPECT_EQ(read_string(parse(R"("a\"\\\/\b\f\n\r\t\u3042\ud83d\ude00")")), "a\"\\/\b\f\n\r\t\xe3\x81\x82\xf0\x9f\x98\x80");
}

TEST(JsonReader, StructInObjectAndArrayForm) {
  struct S {
    uint32_t a = 0;
    uint32_t b = 7;
    std::optional<std::string> c;
  };
  // The callbacks capture the local s by reference, so the field list is built anew for each call.
  auto read = [](std::string_view text) {
    S s;
    read_struct(parse(text), "S",
                {{"a", [&](const Value& v) { s.a = read_u32(v); }},
                 {"b", [&](const Value& v) { s.b = read_u32(v); }, Presence::Defaulted},
                 {"c", [&](const Value& v) { s.c = read_string(v); }, Presence::OptionalOrNull}});
    return s;
  };
  auto error = [&](std::string_view text) {
    try {
      read(text);
    } catch (const Error& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  S s = read(R"({"zzz":[1,{"x":null}],"c":"t","a":1})");
  EXPECT_EQ(s.a, 1u);
  EXPECT_EQ(s.b, 7u);
  EXPECT_EQ(s.c, "t");
  EXPECT_FALSE(read(R"({"a":1,"c":null})").c.has_value());
  // The position is where the second value starts, column 12, not its key at column 8.
  EXPECT_EQ(error(R"({"a":1,"a":1})"), "duplicate field `a` at line 1 column 12");
  EXPECT_EQ(error(R"({"x":1,"x":1,"a":2})"), "") << "repeated unknown keys are skipped";
  EXPECT_EQ(error(R"({"b":1})"), "missing field `a` at line 1 column 7");
  // b has a default but is not OptionalOrNull, so null reaches read_u32().
  EXPECT_EQ(error(R"({"a":1,"b":null})"), "invalid type: null, expected u32 at line 1 column 15");
  EXPECT_EQ(read("[1,2,null]").b, 2u);
  EXPECT_EQ(error("[1]"), "invalid length 1, expected struct S with 3 elements at line 1 column 3")
      << "an optional field without a default must be given in the array form";
  EXPECT_EQ(error("[1,2,null,4]"), "trailing characters at line 1 column 11");
  EXPECT_EQ(error("true"), "invalid type: boolean `true`, expected struct S at line 1 column 4");
}

}  // namespace
}  // namespace tavlendo::json
