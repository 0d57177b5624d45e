// images_to_pdf and the clipboard commands through the dispatcher, with the fake shell and its
// in-memory clipboard.
#include <gtest/gtest.h>

#include "imaging/imaging.hpp"
#include "imaging/test_images.hpp"
#include "lib/dispatch_test_support.hpp"

namespace tavlendo::commands {
namespace {

namespace fs = std::filesystem;
using imaging::testing::encode;
using imaging::testing::Raster;
using lib::testing::App;

nlohmann::json parsed(const wire::Reply& r) { return nlohmann::json::parse(r.json); }

std::vector<fs::path> jobs_entries(App& app) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(app.state()->paths->jobs_dir)) out.push_back(e.path());
  return out;
}

TEST(ImagesCommand, TicketAndJobOutput) {
  App app;
  auto png = app.docs / "a.png";
  std::ofstream(png, std::ios::binary) << encode(Raster::solid(10, 10, {1, 2, 3}), ".png");
  // The extension passes the path check but the content is no image, so the file gets as far as
  // decoding and ends up in "skipped".
  std::ofstream(app.docs / "broken.jpg") << "nothing";

  nlohmann::ordered_json no_keep = {{"paths", {png.string(), (app.docs / "broken.jpg").string()}}};
  // Leaving "keep" out, null and false must all mean the same: a token to take the output with,
  // and no path.
  nlohmann::ordered_json keep_null = no_keep, keep_false = no_keep;
  keep_null["keep"] = nullptr;
  keep_false["keep"] = false;
  for (const auto& args : {no_keep, keep_null, keep_false}) {
    auto reply = app.json("images_to_pdf", args);
    ASSERT_EQ(reply.kind, wire::Reply::Kind::Json) << reply.json;
    auto ticket = nlohmann::ordered_json::parse(reply.json);
    std::vector<std::string> keys;
    for (const auto& [k, v] : ticket.items()) keys.push_back(k);
    // The key "path" is there even when nothing is kept; its value is then null.
    EXPECT_EQ(keys, (std::vector<std::string>{"token", "report", "path"}));
    EXPECT_EQ(ticket["path"], nullptr);
    // Two paths went in: one became a page and the other was skipped, without failing the whole
    // command.
    EXPECT_EQ(ticket["report"]["images"], 1);
    EXPECT_EQ(ticket["report"]["pages"], 1);
    EXPECT_EQ(ticket["report"]["skipped"].size(), 1u);
    auto token = ticket["token"].get<std::string>();
    EXPECT_EQ(token.size(), 36u);
    auto first = app.json("take_job_output", {{"token", token}});
    ASSERT_EQ(first.kind, wire::Reply::Kind::Raw);
    EXPECT_EQ(std::string(first.bytes.begin(), first.bytes.begin() + 8), "%PDF-1.7");
    EXPECT_EQ(parsed(app.json("take_job_output", {{"token", token}}))["code"], "not_found");
  }

  // With "keep" the answer also names the file, which lies in the jobs folder under its token.
  auto kept = parsed(app.json("images_to_pdf", {{"paths", {png.string()}}, {"keep", true}}));
  auto path = kept["path"].get<std::string>();
  EXPECT_EQ(path, (app.state()->paths->jobs_dir / (kept["token"].get<std::string>() + ".pdf")).string());
  EXPECT_TRUE(fs::exists(path));
}

TEST(ImagesCommand, PathChecksComeFirst) {
  App app;
  auto png = app.docs / "a.png";
  std::ofstream(png, std::ios::binary) << encode(Raster::solid(10, 10, {1, 2, 3}), ".png");
  // The folder's content before the calls, to show at the end that the refused ones added nothing.
  auto before = jobs_entries(app);

  // The first path is fine, the second has the wrong extension and the third is both relative and
  // no image. The error names the second, so the paths are checked in order up to the first bad
  // one. /nowhere/x.pdf is judged by its name; it need not exist.
  auto pdf = parsed(app.json("images_to_pdf", {{"paths", {png.string(), "/nowhere/x.pdf", "relative.txt"}}}));
  EXPECT_EQ(pdf["code"], "general");
  EXPECT_EQ(pdf["message"], "画像のファイルではありません：/nowhere/x.pdf");
  EXPECT_EQ(pdf["messageKey"], "native.error.general");
  // An image extension this time, so being relative is all that is wrong with it.
  auto relative = parsed(app.json("images_to_pdf", {{"paths", {"relative.png"}}}));
  EXPECT_EQ(relative["messageKey"], "native.command.invalidPath");
  // json::array() is spelled out because empty braces would not give an array.
  auto empty = parsed(app.json("images_to_pdf", {{"paths", nlohmann::json::array()}}));
  EXPECT_EQ(empty["message"], "画像がありません");
  EXPECT_EQ(jobs_entries(app), before) << "nothing written";
}

TEST(ClipboardCommands, SetThenReadBack) {
  App app;
  // Half-transparent red: read back as it was (BGRA below).
  std::string png = encode(Raster::solid(5, 1, {255, 0, 0, 128}), ".png");
  // The vector goes in as a binary body; a std::string, as in Refusals, goes in as JSON text.
  auto set = app.call("clipboard_set_image", std::vector<uint8_t>(png.begin(), png.end()));
  EXPECT_EQ(set.json, "null");
  ASSERT_TRUE(app.shell.fake_clipboard.content);
  // The PNG is put on the clipboard as it came, not decoded and encoded again.
  EXPECT_EQ(app.shell.fake_clipboard.content->bytes, png) << "the bytes as received";

  auto read = app.call("clipboard_image");
  ASSERT_EQ(read.kind, wire::Reply::Kind::Raw);
  auto frame = imaging::decode_png(read.bytes);
  EXPECT_EQ(frame.width, 5u);
  // Blue comes first, so the red 255 is the third value. It is still 255 beside an alpha of 128:
  // had the colour been multiplied by alpha on the way, it would be about 128.
  EXPECT_EQ((std::vector<int>{frame.pixels[0], frame.pixels[1], frame.pixels[2], frame.pixels[3]}),
            (std::vector<int>{0, 0, 255, 128}));
}

TEST(ClipboardCommands, Refusals) {
  App app;
  auto json_body = parsed(app.call("clipboard_set_image", std::string("{}")));
  EXPECT_EQ(json_body["message"], "画像はバイナリで送ってください");
  EXPECT_EQ(json_body["messageKey"], "native.error.general");

  // An empty body is handled like a broken image and does not clear the clipboard. Only the start
  // of the message is fixed; what follows depends on the decoder.
  for (std::string body : {std::string("garbage bytes"), std::string()}) {
    auto reply = parsed(app.call("clipboard_set_image", std::vector<uint8_t>(body.begin(), body.end())));
    EXPECT_TRUE(reply["message"].get<std::string>().starts_with("画像を読めませんでした: ")) << reply;
  }
  // Counts writes over all three refusals above, so the image has to be decoded before the
  // clipboard is opened for writing.
  EXPECT_EQ(app.shell.fake_clipboard.writes, 0) << "the clipboard is not touched";

  // An empty clipboard is not an error: the answer is raw with no bytes, which the caller must
  // tell apart from an image.
  auto nothing = app.call("clipboard_image");
  EXPECT_EQ(nothing.kind, wire::Reply::Kind::Raw);
  EXPECT_TRUE(nothing.bytes.empty());

  // The fake keeps this status until it is changed, so it holds for the read and for the write
  // below.
  app.shell.fake_clipboard.status = platform::ClipboardStatus::Unavailable;
  auto busy = parsed(app.call("clipboard_image"));
  // Reading has a key of its own for this state, while writing reports the same text under the
  // general key.
  EXPECT_EQ(busy["messageKey"], "native.clipboard.unavailable");
  EXPECT_EQ(busy["message"], "クリップボードを開けませんでした");
  std::string png = encode(Raster::solid(2, 2, {1, 2, 3}), ".png");
  auto set = parsed(app.call("clipboard_set_image", std::vector<uint8_t>(png.begin(), png.end())));
  EXPECT_EQ(set["message"], "クリップボードを開けませんでした");
  EXPECT_EQ(set["messageKey"], "native.error.general");
  // Here the clipboard could be opened but would not take the image, and the message says so.
  app.shell.fake_clipboard.status = platform::ClipboardStatus::Refused;
  set = parsed(app.call("clipboard_set_image", std::vector<uint8_t>(png.begin(), png.end())));
  EXPECT_EQ(set["message"], "クリップボードに画像を入れられませんでした");
}

}  // namespace
}  // namespace tavlendo::commands
