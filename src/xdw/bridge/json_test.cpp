/*
 * Checks the renderer against exact texts, one row for each kind of value or escape, and the file
 * writer by its answer, its file and its error line. The texts are the format itself, so a change
 * in spacing or number form shows up here.
 */
#include "xdw/bridge/json.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "testing/testing.hpp"

namespace tavlendo::xdw::bridge {
namespace {

using nlohmann::json;

TEST(BridgeJson, RenderTable) {
  // The explicit number types choose the branch of the renderer: 300.0 keeps its fraction while
  // uint64_t and int64_t print as plain integers. A braced list of pairs that start with a string
  // becomes an object. The members are given out of order on purpose of the sorting rows: "ok"
  // comes first here and last in the text.
  const std::vector<std::pair<json, std::string>> cases = {
      {json::object(), "{}"},
      {json::array(), "[]"},
      {nullptr, "null"},
      {true, "true"},
      {json(uint64_t{2147942405}), "2147942405"},
      {json(int64_t{-1}), "-1"},
      {json(300.0), "300.0"},
      {json(double{210.0f}), "210.0"},
      {json(double{595.2755737304688}), "595.2755737304688"},
      {json(0.1), "0.1"},
      {json(1e300), "1e+300"},
      {json(std::numeric_limits<double>::quiet_NaN()), "null"},
      {json(std::numeric_limits<double>::infinity()), "null"},
      {"保護\"\\/", R"("保護\"\\/")"},
      {"\b\t\n\f\r\x01\x1f\x7f", "\"\\b\\t\\n\\f\\r\\u0001\\u001f\x7f\""},
      {"a\xFF", "\"a\xEF\xBF\xBD\""},
      {json{{"ok", false}, {"apiCode", nullptr}, {"message", "m"}, {"code", "io"}},
       "{\n  \"apiCode\": null,\n  \"code\": \"io\",\n  \"message\": \"m\",\n  \"ok\": false\n}"},
      {json{{"b", json::array({1, json::object(), json::array({json::array()})})}, {"a", json{{"z", 1}, {"y", 2}}}},
       "{\n  \"a\": {\n    \"y\": 2,\n    \"z\": 1\n  },\n  \"b\": [\n    1,\n    {},\n    [\n      []\n    ]\n  ]\n}"},
      // Keys in byte order: upper case before lower case, multi-byte text last.
      {json{{"あ", 1}, {"b", 2}, {"B", 3}}, "{\n  \"B\": 3,\n  \"b\": 2,\n  \"あ\": 1\n}"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(render_json(value), text) << text;
}

TEST(BridgeJson, WriteFileReplacesContentAndReportsFailures) {
  tavlendo::testing::TempDir dir;
  const std::string path = dir.str() + "/out.json";
  std::ofstream(path) << "an older and much longer content";
  std::ostringstream err;
  EXPECT_EQ(write_json_file(path, json{{"k", "v"}}, err), 0);
  std::ifstream in(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{\n  \"k\": \"v\"\n}");
  EXPECT_EQ(err.str(), "");

  // Creating a file does not create its folder, so the open fails with ENOENT, whose number 2
  // appears in the message.
  const std::string bad = dir.str() + "/missing/out.json";
  EXPECT_EQ(write_json_file(bad, json::object(), err), 1);
  EXPECT_EQ(err.str(), "結果を書き込めません: " + bad + ": No such file or directory (os error 2)\n");
}

}  // namespace
}  // namespace tavlendo::xdw::bridge
