// store_page_clip and apply_page_ops through the dispatcher, with a state built by the setup step, the
// real qpdf and PDF engine of the build folder.
#include <gtest/gtest.h>

#include <cmath>

#include "lib/dispatch_test_support.hpp"
#include "pdf/engine/tools.hpp"

namespace tavlendo::commands {
namespace {

namespace fs = std::filesystem;
using lib::testing::App;
using lib::testing::encode;
using nlohmann::json;
using nlohmann::ordered_json;

std::vector<uint8_t> bytes(const std::string& s) { return pdf::testing::bytes_of(s); }

// Entries of the jobs folder whose names begin with `prefix`.
std::vector<fs::path> jobs_entries(const App& app, const std::string& prefix) {
  // The order of a directory listing is unspecified, so callers look at the number of entries and
  // not at their positions. rfind with position 0 tries the match at the start alone, which makes
  // it a prefix test.
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(app.state()->paths->jobs_dir)) {
    if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
  }
  return out;
}

// The body is taken up by the current document, so the page list travels as encoded JSON in the
// x-page-ops header.
wire::Reply apply(App& app, const std::vector<uint8_t>& body, const ordered_json& request) {
  return app.call("apply_page_ops", body, {{"x-page-ops", encode(request.dump())}});
}

// The index counts from 0 and the rotation is in degrees, relative to the turn the page already
// has.
ordered_json current(int index, int rotate = 0) { return {{"source", {{"kind", "current"}}}, {"index", index}, {"rotate", rotate}}; }
ordered_json file(const std::string& path, int index, int rotate = 0) {
  return {{"source", {{"kind", "file"}, {"path", path}}}, {"index", index}, {"rotate", rotate}};
}
// A blank page has a size in place of an index, because there is no source page to pick.
ordered_json blank(double w, double h, int rotate = 0) {
  return {{"source", {{"kind", "blank"}, {"width", w}, {"height", h}}}, {"rotate", rotate}};
}

// The current document (three pages, the second already turned a quarter), a file source, a page clip
// stored by store_page_clip and blank pages of two sizes, rotated by 90, -90 and 450 (and 90 on top of
// the page's own quarter turn): once from a plain document, once from one with a user password.
class ComposeEverySource : public ::testing::TestWithParam<bool> {};

TEST_P(ComposeEverySource, PagesInOrderWithTheirSizesAndRotations) {
  const bool encrypted = GetParam();
  App app;
  // C1 names no size and is expected to come out as 612 by 792. C2 brings its own quarter turn, to
  // show that a requested rotation adds to it.
  std::string current_pdf = pdf::testing::labelled_pages_pdf(
      {{"C1"}, {"C2", "/MediaBox [0 0 612 792] /Rotate 90"}, {"C3", "/MediaBox [0 0 500 700]"}});
  // The current document alone is encrypted; the file source and the clip stay plain, so one
  // request mixes both kinds.
  if (encrypted) current_pdf = pdf::testing::encrypted_pdf(current_pdf, "user-pw", "owner-pw");
  auto other = app.docs / "other.pdf";
  tavlendo::testing::write_text(other, pdf::testing::labelled_pages_pdf({{"F1", "/MediaBox [0 0 300 400]"},
                                                                         {"F2", "/MediaBox [0 0 300 400]"}}));
  auto clip = app.call("store_page_clip", bytes(pdf::testing::labelled_pages_pdf({{"K1", "/MediaBox [0 0 200 200]"}})));
  ASSERT_EQ(clip.kind, wire::Reply::Kind::Json) << clip.json;
  // The reply is a JSON string, so it has to be parsed to get the bare path that the request can
  // name as a file source.
  std::string clip_path = json::parse(clip.json).get<std::string>();

  // Rotations are added to the page's own and reduced to a full turn: -90 becomes 270, three
  // quarter turns; 450 becomes 90, one; C2 has 90 and gets 90 more, two. The pages are taken out
  // of order, and two sources are used more than once, so an implementation that groups pages by
  // source would fail.
  ordered_json request = {{"pages",
                           {current(2), current(0, 90), file(other.string(), 1, -90), blank(595.28, 841.89),
                            file(clip_path, 0, 450), blank(100, 50), current(1, 90), blank(595.28, 841.89, 180)}}};
  if (encrypted) request["password"] = "user-pw";
  auto reply = apply(app, bytes(current_pdf), request);
  ASSERT_EQ(reply.kind, wire::Reply::Kind::Raw) << reply.json;

  auto engine = pdf::testing::make_engine();
  auto doc = engine->open_bytes(reply.bytes, encrypted ? std::optional<std::string>("user-pw") : std::nullopt);
  // Stops the test on a wrong count, since the loop below reads eight pages by index.
  ASSERT_EQ(doc.page_count(), 8u);
  // Each label is the text drawn on its source page, so this list proves the order. Blank pages
  // give an empty string.
  EXPECT_EQ(pdf::testing::page_texts(doc), (std::vector<std::string>{"C3", "C1", "F2", "", "K1", "", "C2", ""}));
  // Width and height are those of the stored media box, before rotation: C1 stays 612 by 792
  // although it is turned by a quarter.
  struct Expected {
    float width, height;
    int quarter_turns;
  } expected[] = {{500, 700, 0}, {612, 792, 1}, {300, 400, 3},    {595.28f, 841.89f, 0},
                  {200, 200, 1}, {100, 50, 0},  {612, 792, 2},    {595.28f, 841.89f, 2}};
  for (uint32_t i = 0; i < 8; ++i) {
    auto page = doc.page(i);
    auto box = page.media_box();
    ASSERT_TRUE(box.has_value());
    // The comparison is exact, so a blank page's 595.28 must reach the output without being
    // rounded to whole points.
    EXPECT_EQ(box->right - box->left, expected[i].width) << "page " << i + 1;
    EXPECT_EQ(box->top - box->bottom, expected[i].height) << "page " << i + 1;
    EXPECT_EQ(page.rotation(), expected[i].quarter_turns) << "page " << i + 1;
  }
  if (encrypted) {
    EXPECT_THROW(engine->open_bytes(reply.bytes, std::nullopt), error::AppError) << "the body's encryption is kept";
  }
  EXPECT_TRUE(jobs_entries(app, "pages-").empty()) << "the work folder is removed after success";
  EXPECT_TRUE(fs::exists(clip_path)) << "a page clip stays for later pastes";
}

INSTANTIATE_TEST_SUITE_P(PlainAndPassword, ComposeEverySource, ::testing::Bool());

// Every refusal of apply_page_ops, in the order its checks run; no work folder survives any of them.
TEST(ApplyPageOps, Refusals) {
  App app;
  const auto doc = bytes(pdf::testing::labelled_pages_pdf({{"C1"}, {"C2"}}));
  const auto locked = bytes(pdf::testing::encrypted_pdf(pdf::testing::labelled_pages_pdf({{"C1"}}), "u", "o"));
  auto text_file = app.docs / "notes.txt";
  tavlendo::testing::write_text(text_file, "text");
  // The upper-case extension has to pass the PDF path check, otherwise this case would end in
  // pdfPathRequired and never reach not_found.
  const std::string missing = (app.docs / "gone.PDF").string();
  const ordered_json one_page = {{"pages", {current(0)}}};

  // Some cases break two rules at once to pin down which check wins. Without header and qpdf the
  // missing header is reported, so the header is read first; with an empty list and no qpdf the
  // missing tool is reported, so the tool is looked up before the pages are counted. The blank
  // cases mark the limits: 14400 is accepted, 14400.5 and 0.5 are refused.
  struct Case {
    std::string what;
    std::variant<std::string, std::vector<uint8_t>> body;
    // Empty means that the header is left out altogether, which differs from sending an empty page
    // list.
    std::optional<ordered_json> request;
    // False takes the qpdf tool out of the state for this case.
    bool qpdf;
    std::string code;  // "" for success
    std::string key;
    // An empty string is found in every message, so such a case checks the code and the key alone.
    std::string message;  // a part of the message
  } cases[] = {
      {"JSON body", std::string("{}"), one_page, true, "general", "native.command.pdfBinaryRequired",
       "PDFはバイナリで送ってください"},
      {"no header, no qpdf", doc, std::nullopt, false, "general", "native.command.headerMissing", "x-page-ops"},
      {"no qpdf", doc, one_page, false, "sidecar", "native.pdf.qpdfNotFound", "qpdf.exeが見つかりません"},
      {"empty list, no qpdf", doc, ordered_json{{"pages", json::array()}}, false, "sidecar", "native.pdf.qpdfNotFound", ""},
      {"empty list", doc, ordered_json{{"pages", json::array()}}, true, "general", "native.pdf.noPages",
       "ページが1枚もありません"},
      {"blank 0.5", doc, ordered_json{{"pages", {blank(0.5, 100)}}}, true, "general", "native.pdf.invalidBlankSize",
       "白紙ページの大きさが不正です"},
      {"blank 14400.5", doc, ordered_json{{"pages", {blank(100, 14400.5)}}}, true, "general",
       "native.pdf.invalidBlankSize", ""},
      {"blank 14400", doc, ordered_json{{"pages", {blank(14400, 14400)}}}, true, "", "", ""},
      {"rotation 45", doc, ordered_json{{"pages", {current(0), current(1, 45)}}}, true, "general",
       "native.pdf.rotationInvalid", "回転は90度単位で指定してください: 45"},
      {"relative file path", doc, ordered_json{{"pages", {file("docs/a.pdf", 0)}}}, true, "general",
       "native.command.invalidPath", ""},
      {"file not a PDF path", doc, ordered_json{{"pages", {file(text_file.string(), 0)}}}, true, "general",
       "native.command.pdfPathRequired", ""},
      {"file missing", doc, ordered_json{{"pages", {current(0), file(missing, 0)}}}, true, "not_found",
       "native.error.notFound", missing},
      {"encrypted without password", locked, one_page, true, "sidecar", "native.error.sidecar", "qpdfが失敗しました"},
      {"page past the end", doc, ordered_json{{"pages", {current(5)}}}, true, "sidecar", "native.error.sidecar", ""},
  };
  const auto bundled = app.state()->tools->qpdf;
  // Two cases get past the command's own checks: a locked document without its password and a page
  // past the end. They come back with the code sidecar, the one used for failures of the external
  // tool.
  for (const auto& c : cases) {
    // Set anew in each round, so a case that runs without qpdf does not affect the next one.
    app.state()->tools->qpdf = c.qpdf ? bundled : std::nullopt;
    std::vector<wire::Header> headers;
    if (c.request) headers.push_back({"x-page-ops", encode(c.request->dump())});
    auto reply = app.call("apply_page_ops", c.body, headers);
    if (c.code.empty()) {
      EXPECT_EQ(reply.kind, wire::Reply::Kind::Raw) << c.what << ": " << reply.json;
    } else {
      // An assertion that ends the test, because the lines below parse the reply as an error
      // payload.
      ASSERT_EQ(reply.kind, wire::Reply::Kind::Reject) << c.what;
      auto payload = json::parse(reply.json);
      EXPECT_EQ(payload["code"], c.code) << c.what;
      EXPECT_EQ(payload["messageKey"], c.key) << c.what << ": " << reply.json;
      EXPECT_NE(payload["message"].get<std::string>().find(c.message), std::string::npos) << c.what << ": " << reply.json;
    }
    // Runs after the successful case too, so neither outcome may leave a work folder behind.
    EXPECT_TRUE(jobs_entries(app, "pages-").empty()) << c.what << ": the work folder is gone";
  }

  // The exact payloads of the three refusals the front end tells apart by key.
  app.state()->tools->qpdf = std::nullopt;
  EXPECT_EQ(apply(app, doc, one_page).json,
            R"({"code":"sidecar","message":"外部ツールエラー: qpdf.exeが見つかりません","messageKey":"native.pdf.qpdfNotFound","messageParams":{}})");
  // Put back so that the missing tool cannot be the cause of the refusals below.
  app.state()->tools->qpdf = bundled;
  EXPECT_EQ(app.call("apply_page_ops", std::string("{}")).json,
            R"({"code":"general","message":"PDFはバイナリで送ってください","messageKey":"native.command.pdfBinaryRequired","messageParams":{}})");
  // The angle is sent as a number, not as text, so that a translated message can insert it.
  EXPECT_EQ(json::parse(apply(app, doc, {{"pages", {current(1, 45)}}}).json)["messageParams"], json({{"rotation", 45}}));
}

TEST(StorePageClip, StoresTheBodyAsANewFileAndAnswersItsPath) {
  App app;
  // Four bytes are enough to be stored: the command looks at the opening marker and does not
  // require a readable document.
  auto first = app.call("store_page_clip", bytes("%PDF"));
  ASSERT_EQ(first.kind, wire::Reply::Kind::Json) << first.json;
  fs::path path = json::parse(first.json).get<std::string>();
  EXPECT_EQ(path.parent_path(), app.state()->paths->jobs_dir);
  const std::string name = path.filename().string();
  EXPECT_EQ(name.rfind("page-clip-", 0), 0u);
  // The last 4 is the length of ".pdf". With the ten characters of the prefix and 36 between them,
  // the name has 50.
  EXPECT_EQ(name.size(), std::string("page-clip-").size() + 36 + 4);
  EXPECT_EQ(path.extension(), ".pdf");
  EXPECT_EQ(tavlendo::testing::read_text(path), "%PDF");

  auto second = app.call("store_page_clip", bytes("%PDF"));
  EXPECT_NE(second.json, first.json) << "the same bytes make a second file";
  // Both clips are still there, so storing one does not replace the one before.
  EXPECT_EQ(jobs_entries(app, "page-clip-").size(), 2u);

  const std::string not_pdf =
      R"({"code":"general","message":"コピーしたページがPDFではありません","messageKey":"native.error.general","messageParams":{}})";
  // The marker must be complete and start at the very first byte: a cut marker, a byte order mark,
  // a leading space and an empty body are each refused.
  for (std::string body : {"%PD", "\xEF\xBB\xBF%PDF-1.7", " %PDF-1.7", ""}) {
    EXPECT_EQ(app.call("store_page_clip", bytes(body)).json, not_pdf) << body;
  }
  // The message is the one apply_page_ops gives for a JSON body, but the key here is
  // native.error.general, not native.command.pdfBinaryRequired.
  EXPECT_EQ(app.call("store_page_clip", std::string("{}")).json,
            R"({"code":"general","message":"PDFはバイナリで送ってください","messageKey":"native.error.general","messageParams":{}})");
  EXPECT_EQ(jobs_entries(app, "page-clip-").size(), 2u) << "nothing written for a refusal";
}

}  // namespace
}  // namespace tavlendo::commands
