/*
 * Pins down how the page request is read, first as plain JSON text and then as a percent-encoded
 * call header. The text tests compare parsed values and exact refusal messages, including line and
 * column. The header test goes through ipc::read_json_header and compares the whole serialized
 * error, so a changed message, key or parameter fails it. Two small helpers turn a thrown error
 * into a string, which lets accepted and refused inputs share one table.
 */
#include "commands/page_ops_request.hpp"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "ipc/ipc.hpp"

namespace tavlendo::commands {
namespace {

// Gives an empty string when the text parses, so a refusal case that is wrongly accepted fails
// against its expected message. Exceptions other than json::Error pass through to the test
// framework.
std::string error_of(std::string_view text) {
  try {
    parse_page_ops_request(text);
  } catch (const json::Error& e) {
    return e.what();
  }
  return "";
}

TEST(PageOpsRequest, ReadsObjectAndArrayForms) {
  auto empty = parse_page_ops_request(R"({"pages":[]})");
  EXPECT_TRUE(empty.pages.empty());
  EXPECT_FALSE(empty.password.has_value());

  // One request mixes both notations. Unknown keys ("extra", "other") are skipped, "path" may come
  // before "kind", and a path on a "current" source has no effect. In array form a page is
  // [source, index, rotate] with the tail optional, and a source is its kind followed by its
  // values. 4294967295 is the largest index 32 bits can hold.
  auto r = parse_page_ops_request(
      R"({"password":"pw","extra":{"k":[1,2]},"pages":[
           {"source":{"kind":"current"}},
           {"source":{"path":"/a.pdf","kind":"file"},"index":4294967295,"rotate":-90},
           {"source":{"kind":"blank","width":100,"height":200.5,"other":1},"rotate":45},
           {"source":{"kind":"current","path":"/ignored.pdf"}},
           [["blank",100,200]],
           [["file","/b.pdf"],2,90]
         ]})");
  // Asserted, not just expected: the lines below index up to pages[5] and must not run on a
  // shorter list.
  ASSERT_EQ(r.pages.size(), 6u);
  EXPECT_EQ(r.password, "pw");
  EXPECT_TRUE(std::holds_alternative<PageSource::Current>(r.pages[0].source.value));
  // Index and rotate were left out of this page, so both show their default of 0.
  EXPECT_EQ(r.pages[0].index, 0u);
  EXPECT_EQ(r.pages[0].rotate, 0);
  EXPECT_EQ(std::get<PageSource::File>(r.pages[1].source.value).path, "/a.pdf");
  EXPECT_EQ(r.pages[1].index, 4294967295u);
  EXPECT_EQ(r.pages[1].rotate, -90);
  // 200.5 has an exact float form, so comparing with == is sound here.
  EXPECT_EQ(std::get<PageSource::Blank>(r.pages[2].source.value).height, 200.5f);
  // The parser keeps 45 as given; it does not insist on quarter turns.
  EXPECT_EQ(r.pages[2].rotate, 45);
  EXPECT_TRUE(std::holds_alternative<PageSource::Current>(r.pages[3].source.value));
  EXPECT_EQ(std::get<PageSource::Blank>(r.pages[4].source.value).width, 100.0f);
  EXPECT_EQ(std::get<PageSource::File>(r.pages[5].source.value).path, "/b.pdf");
  EXPECT_EQ(r.pages[5].index, 2u);

  // The request itself may be an array too: pages first, then the password, where null means none.
  auto arr = parse_page_ops_request(R"([[], null])");
  EXPECT_FALSE(arr.password.has_value());
  // 1e300 is beyond the float range (about 3.4e38) and becomes infinity; the parser does not
  // refuse it, so code using the sizes can meet infinite values.
  auto huge = parse_page_ops_request(R"({"pages":[{"source":{"kind":"blank","width":1e300,"height":-1e300}}]})");
  EXPECT_TRUE(std::isinf(std::get<PageSource::Blank>(huge.pages[0].source.value).width));
}

// Columns count from 1 and point at the last character read. In the first case null fills columns
// 48 to 51, hence 51. A missing field is reported at the bracket that closes its object or array,
// a repeated key at the first character of its second value. Lengths in array form leave out the
// kind: ["blank",1,2,3] has length 3 where 2 is expected.
TEST(PageOpsRequest, RefusalsNameTheFaultAndPlace) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"pages":[{"source":{"kind":"current"},"index":null}]})", "invalid type: null, expected u32 at line 1 column 51"},
      {R"({"pages":[{"source":{"kind":"current"},"index":4294967296}]})", "invalid value: integer `4294967296`, expected u32 at line 1 column 57"},
      {R"({"pages":[{"source":{"kind":"current"},"index":-1}]})", "invalid value: integer `-1`, expected u32 at line 1 column 49"},
      {R"({"pages":[{"source":{"kind":"current"},"index":2.0}]})", "invalid type: floating point `2.0`, expected u32 at line 1 column 50"},
      {R"({"pages":[{"source":{"kind":"File","path":"/a"}}]})", "unknown variant `File`, expected one of `current`, `file`, `blank` at line 1 column 34"},
      {R"({"pages":[{"source":{"kind":2}}]})", "invalid type: integer `2`, expected variant identifier at line 1 column 29"},
      {R"({"pages":[{"source":{"kind":"blank","width":1}}]})", "missing field `height` at line 1 column 46"},
      {R"({"pages":[{"source":{"kind":"blank"}}]})", "missing field `width` at line 1 column 36"},
      {R"({"pages":[{"source":{"path":"/a"}}]})", "missing field `kind` at line 1 column 33"},
      {R"({"pages":[{"source":{"kind":"file","kind":"file","path":"/a"}}]})", "duplicate field `kind` at line 1 column 43"},
      {R"({"pages":[{"source":{"kind":"file"}}]})", "missing field `path` at line 1 column 35"},
      {R"({"pages":[{"source":{"kind":"file","path":3}}]})", "invalid type: integer `3`, expected a string at line 1 column 44"},
      {R"({"pages":[{"source":"current"}]})", "invalid type: string \"current\", expected internally tagged enum PageSource at line 1 column 29"},
      {R"({"pages":[],"pages":[]})", "duplicate field `pages` at line 1 column 21"},
      {R"({"password":null})", "missing field `pages` at line 1 column 17"},
      {R"({"pages":null})", "invalid type: null, expected a sequence at line 1 column 13"},
      {R"([[]])", "invalid length 1, expected struct PageOpsRequest with 2 elements at line 1 column 4"},
      {R"({"pages":[[["current",0]]]})", "invalid length 1, expected unit variant PageSource::Current at line 1 column 24"},
      {R"({"pages":[[["file"]]]})", "invalid length 0, expected struct variant PageSource::File with 1 element at line 1 column 19"},
      {R"({"pages":[[["blank",1,2,3]]]})", "invalid length 3, expected struct variant PageSource::Blank with 2 elements at line 1 column 26"},
      {R"({"pages":[[[]]]})", "missing field `kind` at line 1 column 13"},
      {R"({"pages":[]} x)", "trailing characters at line 1 column 14"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.text), c.message) << c.text;
}

// Runs f and gives the error as the JSON text of its payload, or "ok" when nothing is thrown. An
// exception that is not an AppError escapes and fails the test.
std::string payload_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const error::AppError& e) {
    return e.serialize().dump();
  }
  return "ok";
}

// Builds a call with a single header, name and value exactly as given, so a case can vary the
// letter case of the name or put raw bytes in the value.
wire::Call call_with_header(std::string name, std::string value) {
  wire::Call call;
  call.name = "apply_page_ops";
  call.body = std::vector<uint8_t>{'%', 'P', 'D', 'F'};
  call.headers.emplace_back(std::move(name), std::move(value));
  return call;
}

// Follows the header through its stages. The name matches in any letter case; a value with a raw
// 0x80 or 0x01 byte counts as missing, while a raw tab is allowed. A cut-off escape such as "%4"
// has its own error, which does not name the header. "%7B%7D%20x" decodes to "{} x" and is refused
// for its trailing text at column 4, not for the absent pages field, so syntax faults come before
// field faults.
TEST(PageOpsRequest, OptionHeaderLookupCheckDecodeParse) {
  const char* missing =
      R"({"code":"general","message":"x-page-ops がありません","messageKey":"native.command.headerMissing","messageParams":{"name":"x-page-ops"}})";
  struct Case {
    std::string header;
    std::string value;
    std::string expected;  // payload, or "ok"
  } cases[] = {
      {"X-Page-Ops", "%7B%22pages%22%3A%5B%5D%7D", "ok"},
      {"x-page-ops", "%7B%22pages%22%3A%5B%5D%7D%20%0A", "ok"},
      {"x-other", "{}", missing},
      {"x-page-ops", "%7B\x80%7D", missing},
      {"x-page-ops", "%7B\x01%7D", missing},
      {"x-page-ops", "\t%7B%22pages%22%3A%5B%5D%7D", "ok"},
      {"x-page-ops", "",
       R"({"code":"general","message":"x-page-ops が不正です: EOF while parsing a value at line 1 column 0","messageKey":"native.command.headerInvalid","messageParams":{"name":"x-page-ops"}})"},
      {"x-page-ops", "%7B%7D%20x",
       R"({"code":"general","message":"x-page-ops が不正です: trailing characters at line 1 column 4","messageKey":"native.command.headerInvalid","messageParams":{"name":"x-page-ops"}})"},
      {"x-page-ops", "%7B%7D",
       R"({"code":"general","message":"x-page-ops が不正です: missing field `pages` at line 1 column 2","messageKey":"native.command.headerInvalid","messageParams":{"name":"x-page-ops"}})"},
      {"x-page-ops", "%4", R"({"code":"general","message":"URLエンコードが不正です","messageKey":"native.command.invalidUrlEncoding","messageParams":{}})"},
  };
  for (const auto& c : cases) {
    auto call = call_with_header(c.header, c.value);
    EXPECT_EQ(payload_of([&] { ipc::read_json_header<PageOpsRequest>(call, "x-page-ops"); }), c.expected)
        << c.header << ": " << c.value;
  }
}

}  // namespace
}  // namespace tavlendo::commands
