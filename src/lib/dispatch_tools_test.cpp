/*
 * Drives the PDF tool commands through the command table on a bare fake shell and checks each
 * reply's kind, bytes and JSON. The fixture builds small PDFs, sends one as the raw body with at
 * most one option header, and blocks until the resolver delivers the reply. Option headers hold
 * percent-encoded JSON, written out as constants or encoded by the shared helper. Answered
 * documents are read back with pdftotext or qpdf, because the stamped content matters rather than
 * the exact file. The order of refusals is tested too: body kind, then header, then emptiness,
 * then parsing.
 */
#include "commands_tools/tools.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "lib/dispatch.hpp"
#include "lib/dispatch_test_support.hpp"
#include "pdf/test_support.hpp"
#include "testing/annotation_fixtures.hpp"

namespace tavlendo::commands_tools {
namespace {

using wire::Reply;

class ToolCommands : public ::testing::Test {
 protected:
  // The resolver captures `done` by reference, which holds only because this function stays on the
  // stack until the reply has arrived. Nothing here is tied to one thread, so several calls may
  // run at once, each with its own promise.
  Reply call(const std::string& name, std::variant<std::string, std::vector<uint8_t>> body,
             std::optional<std::pair<std::string, std::string>> header) {
    std::promise<Reply> done;
    wire::Call c;
    c.name = name;
    c.window = "main";
    c.body = std::move(body);
    if (header) c.headers.push_back({header->first, header->second});
    c.resolver = wire::Resolver([&](Reply r) { done.set_value(std::move(r)); });
    EXPECT_TRUE(lib::invoke_handler(shell_, std::move(c)));
    return done.get_future().get();
  }

  // Every page only strokes a short line and carries no text, so any text found later was put
  // there by a command.
  std::vector<uint8_t> pdf(size_t pages = 1) {
    std::vector<pdf::testing::PageSpec> specs(pages, pdf::testing::PageSpec("0 0 m 1 1 l S"));
    return pdf::testing::bytes_of(pdf::testing::pages_pdf(specs));
  }

  wire::FakeShell shell_;
};

// {"pageIndex":0,"x":10,"y":10,"width":100,"height":20,"text":"A","fontSize":10}, percent-encoded.
const std::string kBlock =
    "%7B%22pageIndex%22%3A0%2C%22x%22%3A10%2C%22y%22%3A10%2C%22width%22%3A100%2C%22height%22%3A20%2C%22text%22%3A%22A%22%2C%22fontSize%22%3A10%7D";
// The same seven fields as kBlock, given by position instead of by name: page index, x, y, width,
// height, text, font size.
const std::string kBlankBlock = "%5B0%2C0%2C0%2C0%2C0%2C%22%20%22%2C10%5D";   // [0,0,0,0,0," ",10]
// Page index 1 means the second page, which the one-page pdf() does not have.
const std::string kFarBlock = "%5B1%2C0%2C0%2C0%2C0%2C%22x%22%2C10%5D";       // [1,0,0,0,0,"x",10]
// {"texts":[{"text":"{page}","align":"center","top":false}]}: one page number at the bottom
// centre.
const std::string kNumbers =
    "%7B%22texts%22%3A%5B%7B%22text%22%3A%22%7Bpage%7D%22%2C%22align%22%3A%22center%22%2C%22top%22%3Afalse%7D%5D%7D";
// Has a watermark object beside an empty `texts` list, unlike a plain {} request, which has
// neither.
const std::string kBlankWithWatermark = "%7B%22texts%22%3A%5B%5D%2C%22watermark%22%3A%7B%22text%22%3A%22%22%7D%7D";

// With both the body and the header wrong, the body error wins. The header error shows only once
// the body is raw, and it names the header in lower case.
TEST_F(ToolCommands, BodyMustBeRawAndTheHeaderPresent) {
  for (const char* name : {"add_text_block", "apply_overlay"}) {
    auto json_body = call(name, std::string("{}"), std::nullopt);
    EXPECT_EQ(json_body.json,
              R"({"code":"general","message":"PDFはバイナリで送ってください","messageKey":"native.command.pdfBinaryRequired","messageParams":{}})")
        << name;
    auto missing = call(name, pdf(), std::nullopt);
    EXPECT_NE(missing.json.find("native.command.headerMissing"), std::string::npos) << missing.json;
    EXPECT_NE(missing.json.find(std::string(name) == "add_text_block" ? "x-text-block" : "x-overlay"), std::string::npos);
  }
  // {"startNumber":-1} is well-formed JSON, so this refusal is about the value: a negative start
  // number makes the whole header invalid.
  auto bad = call("apply_overlay", pdf(), std::pair{std::string("x-overlay"), std::string("%7B%22startNumber%22%3A-1%7D")});
  EXPECT_NE(bad.json.find("native.command.headerInvalid"), std::string::npos) << bad.json;
}

TEST_F(ToolCommands, AnswersTheNewDocumentAsRawBytes) {
  auto block = call("add_text_block", pdf(), std::pair{std::string("x-text-block"), kBlock});
  ASSERT_EQ(block.kind, Reply::Kind::Raw) << block.json;
  EXPECT_EQ(std::string(block.bytes.begin(), block.bytes.begin() + 5), "%PDF-");
  // The first command's output is the second one's input, so it must be a PDF that the tools can
  // read again.
  auto overlay = call("apply_overlay", block.bytes, std::pair{std::string("x-overlay"), kNumbers});
  ASSERT_EQ(overlay.kind, Reply::Kind::Raw) << overlay.json;
  std::string text = pdf::testing::text_with_pdftotext(overlay.bytes);
  // The page holds a line and the added "A", so a "1" can only be {page} filled in for the first
  // page.
  EXPECT_NE(text.find("1"), std::string::npos);
  // A blank watermark still passes the emptiness check.
  auto blank = call("apply_overlay", pdf(), std::pair{std::string("x-overlay"), kBlankWithWatermark});
  EXPECT_EQ(blank.kind, Reply::Kind::Raw) << blank.json;
}

TEST_F(ToolCommands, WorkErrorsAndBlankText) {
  std::vector<uint8_t> not_pdf{'x', 'y'};
  // Blank text hands the body back before any parsing: two bytes that are no PDF return unchanged
  // instead of failing.
  auto blank = call("add_text_block", not_pdf, std::pair{std::string("x-text-block"), kBlankBlock});
  ASSERT_EQ(blank.kind, Reply::Kind::Raw);
  EXPECT_EQ(blank.bytes, not_pdf);
  auto far = call("add_text_block", pdf(), std::pair{std::string("x-text-block"), kFarBlock});
  EXPECT_NE(far.json.find("ページ 2"), std::string::npos) << far.json;
  // An empty request is refused before the body is parsed. The next call sends the same two bytes
  // with a real overlay and does get the parse error.
  auto empty = call("apply_overlay", not_pdf, std::pair{std::string("x-overlay"), std::string("%7B%7D")});
  EXPECT_NE(empty.json.find("native.pdf.emptyOverlay"), std::string::npos) << empty.json;
  auto garbage = call("apply_overlay", not_pdf, std::pair{std::string("x-overlay"), kNumbers});
  EXPECT_NE(garbage.json.find("PDFの解析に失敗しました: "), std::string::npos) << garbage.json;
}

TEST_F(ToolCommands, OverlayRequestsAreBounded) {
  // Six thousand date placeholders filled with a date of six thousand characters: 36 million
  // characters on every page.
  std::string dates;
  // The template alone is 6000 * 6 = 36,000 characters long, before any date is filled in.
  for (int i = 0; i < 6000; ++i) dates += "{date}";
  nlohmann::ordered_json multiplying{{"texts", {{{"text", dates}, {"align", "center"}, {"top", false}}}},
                                     {"date", std::string(6000, '9')}};
  auto refused = call("apply_overlay", pdf(3), std::pair{std::string("x-overlay"), lib::testing::encode(multiplying.dump())});
  EXPECT_EQ(refused.json,
            R"({"code":"general","message":"1ページに入れる文字が多すぎます（4096文字まで）","messageKey":"native.pdf.overlayTooLong","messageParams":{"max":4096}})");

  // Sizes beyond reason are limited in the content, as in text blocks (1e39 reads as an infinite float);
  // the margin goes up to half of the Letter page's width.
  for (const auto& [size, margin, drawn] :
       {std::tuple{"3e38", "-3e38", "BT /TVOV 200 Tf 0 0 0 rg 0.00 0.00 Td"}, {"-1e39", "1e39", "BT /TVOV 2 Tf 0 0 0 rg 306.00 306.00 Td"}}) {
    // Built as text so that the extreme numbers reach the parser as written. Size 3e38 is drawn at
    // 200 and -1e39 at 2; margin -3e38 becomes 0 and 1e39 becomes 612 / 2 = 306. Left-aligned at
    // the bottom, the text shows the margin in both coordinates of Td.
    std::string request = std::string(R"({"texts":[{"text":"A","align":"left","top":false}],"fontSize":)") + size +
                          R"(,"margin":)" + margin + "}";
    auto reply = call("apply_overlay", pdf(), std::pair{std::string("x-overlay"), lib::testing::encode(request)});
    ASSERT_EQ(reply.kind, Reply::Kind::Raw) << reply.json;
    QPDF q;
    // QPDF reads from this buffer without copying it, so `reply` has to outlive `q`.
    q.processMemoryFile("r.pdf", reinterpret_cast<const char*>(reply.bytes.data()), reply.bytes.size());
    QPDFObjectHandle page = q.getAllPages().at(0);
    // The overlay is appended to the page's content array, so its stream is the last one.
    QPDFObjectHandle stamped = page.getKey("/Contents").getArrayAsVector().back();
    auto last = stamped.getStreamData(qpdf_dl_all);
    std::string stream(reinterpret_cast<const char*>(last->getBuffer()), last->getSize());
    EXPECT_NE(stream.find(drawn), std::string::npos) << request << "\n" << stream;
  }
}

TEST_F(ToolCommands, CallsRunSideBySideAndEachAnswersItsOwn) {
  std::vector<std::future<Reply>> replies;
  // Unsorted, distinct page counts: an answer delivered to the wrong caller would show up as a
  // wrong count. `pages` is captured by value because the loop variable changes while the tasks
  // run.
  for (size_t pages : {1u, 3u, 2u, 4u}) {
    replies.push_back(std::async(std::launch::async, [this, pages] {
      return call("apply_overlay", pdf(pages), std::pair{std::string("x-overlay"), kNumbers});
    }));
  }
  size_t expected[] = {1, 3, 2, 4};
  for (size_t k = 0; k < replies.size(); ++k) {
    Reply r = replies[k].get();
    ASSERT_EQ(r.kind, Reply::Kind::Raw) << r.json;
    QPDF q;
    q.processMemoryFile("r.pdf", reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
    EXPECT_EQ(q.getAllPages().size(), expected[k]);
  }
}

TEST_F(ToolCommands, PreparePrintRebuildsOwnAnnotationsOrAnswersTheInput) {
  auto json_body = call("prepare_print", std::string("{}"), std::nullopt);
  EXPECT_NE(json_body.json.find("native.command.pdfBinaryRequired"), std::string::npos) << json_body.json;

  auto own = pdf::testing::bytes_of(tavlendo::testing::own_kinds_pdf());
  auto rebuilt = call("prepare_print", own, std::nullopt);
  ASSERT_EQ(rebuilt.kind, Reply::Kind::Raw) << rebuilt.json;
  EXPECT_NE(rebuilt.bytes, own);
  std::string text(rebuilt.bytes.begin(), rebuilt.bytes.end());
  // Searched in the raw file bytes, so it is found only while the marker is written outside
  // compressed streams.
  EXPECT_NE(text.find("/TVAP true"), std::string::npos);

  std::vector<uint8_t> not_pdf{'x', 'y'};
  // A PDF with nothing to rebuild, bytes that are no PDF and an empty body all come back unchanged
  // as a raw answer, never as an error.
  for (const auto& input : {pdf(), not_pdf, std::vector<uint8_t>{}}) {
    auto same = call("prepare_print", input, std::nullopt);
    ASSERT_EQ(same.kind, Reply::Kind::Raw) << same.json;
    EXPECT_EQ(same.bytes, input);
  }
}

TEST_F(ToolCommands, FontsPresentAnswersOneFlagPerName) {
  // The JSON escape makes the second name a\ipag.ttf. A name with a path separator, an empty name
  // and ".." each answer false in their own place, even though ipag.ttf itself is present.
  auto reply = call("fonts_present", std::string(R"({"files":["ipag.ttf","a\\ipag.ttf","",".."]})"), std::nullopt);
  EXPECT_EQ(reply.json, "[true,false,false,false]");
  auto none = call("fonts_present", std::string(R"({"files":[]})"), std::nullopt);
  EXPECT_EQ(none.json, "[]");
}

}  // namespace
}  // namespace tavlendo::commands_tools
