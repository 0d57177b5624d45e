/*
 * Sends PDFs through the dispatcher to be recognised, and checks the report, the progress events
 * and the text that ends up in the output. Most tests use a fake recogniser that gives the same
 * words for each page; the last one runs the real one on scanned pages. The fake factory, the
 * engines it makes and the test all share one Script, in which the engines record what they were
 * given and from which they take their answer. A run answers a ticket, whose token then fetches
 * the finished PDF a single time, while appending ready-made text answers the PDF directly. The
 * recogniser is set globally, so each test installs the fake first and removes it afterwards.
 */
#include "commands_tools/ocr.hpp"

#include <gtest/gtest.h>

#include <mutex>

#include "ipc/ipc.hpp"
#include "lib/dispatch_test_support.hpp"
#include "ocr/recognizer.hpp"
#include "ocr/scan_fixtures.hpp"
#include "pdf/engine/tools.hpp"

namespace tavlendo::lib {
namespace {

using nlohmann::ordered_json;
using testing::encode;
using wire::Reply;

// What the fake recogniser saw and what it answers: the same words on every page, in pixels.
struct Script {
  // Guards the script while a command runs. The tests read and change the fields without it, which
  // is fine only between calls.
  std::mutex mutex;
  std::vector<std::string> tags;
  std::vector<ocr::GreyImage> images;
  // 日 ends at x = 380 and 本 starts at 385 on the same line, close enough to be joined into one
  // word for Japanese. That makes two words of 2 + 7 = 9 characters; without joining there are
  // three words, and still 9 characters.
  std::vector<ocr::RecognizedWord> words{
      {"日", 300, 400, 80, 80}, {"本", 385, 400, 80, 80}, {"Invoice", 300, 600, 400, 80}};
};

class FakeEngine : public ocr::OcrEngine {
 public:
  FakeEngine(std::string tag, std::shared_ptr<Script> script) : OcrEngine(std::move(tag)), script_(std::move(script)) {}
  std::vector<ocr::RecognizedWord> recognize(const ocr::GreyImage& image) override {
    std::lock_guard lock(script_->mutex);
    // Keeps the size and resolution only; the pixels are left out, as a page at 300 dpi is large
    // and no test looks at them.
    script_->images.push_back({image.width, image.height, image.dpi, {}});
    return script_->words;
  }

 private:
  std::shared_ptr<Script> script_;
};

class FakeRecognizers : public ocr::Recognizers {
 public:
  explicit FakeRecognizers(std::shared_ptr<Script> script) : script_(std::move(script)) {}
  std::vector<std::string> languages() const override { return {"ja", "en"}; }
  std::unique_ptr<ocr::OcrEngine> create(std::string_view tag) const override {
    std::lock_guard lock(script_->mutex);
    // Recorded before the check, so tags also shows languages that were asked for and refused.
    script_->tags.emplace_back(tag);
    if (tag != "ja" && tag != "en") throw ocr::language_missing_error(tag);
    return std::make_unique<FakeEngine>(std::string(tag), script_);
  }

 private:
  std::shared_ptr<Script> script_;
};

class OcrCommands : public ::testing::Test {
 protected:
  // Both the fixture and the factory hold the Script, so it lives as long as either of them needs
  // it.
  void SetUp() override { ocr::set_recognizers_for_testing(std::make_shared<FakeRecognizers>(script_)); }
  // nullptr brings back the real recogniser; the Tesseract test makes use of the same call.
  void TearDown() override { ocr::set_recognizers_for_testing(nullptr); }

  Reply ocr_document(const std::vector<uint8_t>& pdf, const std::string& options) {
    // The body is the PDF itself, so the options travel in a header, percent-encoded: {} is sent
    // as %7B%7D.
    return app_.call("ocr_document", pdf, {{"x-ocr-options", encode(options)}});
  }
  // The payloads in the order they were sent. Events pile up over the whole test, so a test that
  // looks at a second run has to clear them first.
  std::vector<std::string> progress() {
    std::vector<std::string> out;
    for (const auto& e : app_.shell.events) {
      EXPECT_EQ(e.label, "main");
      if (e.name == "ocr-progress") out.push_back(e.payload);
    }
    return out;
  }
  // The ticket's report; the output is taken once, and a second take finds nothing.
  std::pair<ordered_json, std::vector<uint8_t>> take(const Reply& reply) {
    EXPECT_EQ(reply.kind, Reply::Kind::Json) << reply.json;
    auto ticket = ordered_json::parse(reply.json);
    // Exactly token and report: unlike images_to_pdf, this ticket has no path.
    EXPECT_EQ(ticket.size(), 2u);
    EXPECT_EQ(ticket.begin().key(), "token");
    std::string token = ticket["token"];
    auto bytes = app_.json("take_job_output", {{"token", token}});
    EXPECT_EQ(bytes.kind, Reply::Kind::Raw) << bytes.json;
    auto again = app_.json("take_job_output", {{"token", token}});
    EXPECT_NE(again.json.find("\"code\":\"not_found\""), std::string::npos) << again.json;
    return {ticket["report"], bytes.bytes};
  }

  static std::vector<uint8_t> blank_pages(size_t n) {
    // A4 in points. The short line gives the page some content but no text, so it counts as a scan
    // and is not skipped.
    std::vector<pdf::testing::PageSpec> specs(n, pdf::testing::PageSpec("0 0 m 1 1 l S", "/MediaBox [0 0 595 842]"));
    return pdf::testing::bytes_of(pdf::testing::pages_pdf(specs));
  }

  std::shared_ptr<Script> script_ = std::make_shared<Script>();
  testing::App app_;
};

TEST_F(OcrCommands, RecognisesEveryPageReportsProgressAndLeavesTheOutputOnce) {
  auto input = blank_pages(3);
  auto [report, output] = take(ocr_document(input, "{}"));
  // One event before the first page and one after each, so three pages give four.
  EXPECT_EQ(progress(), (std::vector<std::string>{R"({"done":0,"total":3})", R"({"done":1,"total":3})",
                                                  R"({"done":2,"total":3})", R"({"done":3,"total":3})"}));
  EXPECT_EQ(report.dump(),
            R"({"pages":[{"pageIndex":0,"skippedHasText":false,"words":2,"chars":9},)"
            R"({"pageIndex":1,"skippedHasText":false,"words":2,"chars":9},)"
            R"({"pageIndex":2,"skippedHasText":false,"words":2,"chars":9}],"totalWords":6})");
  // The language defaults to Japanese: the two pieces were merged. A4 at 300 dpi.
  EXPECT_EQ(script_->tags, (std::vector<std::string>{"ja"}));
  // An ASSERT, because the lines below read images[0].
  ASSERT_EQ(script_->images.size(), 3u);
  // 595 × 300 / 72 = 2479.2 and 842 × 300 / 72 = 3508.3, both without their fraction.
  EXPECT_EQ(script_->images[0].width, 2479u);
  EXPECT_EQ(script_->images[0].height, 3508u);
  EXPECT_EQ(script_->images[0].dpi, 300);
  std::string text = pdf::testing::text_with_pdftotext(output);
  // Read back with an outside program. The joined 日本 shows that the merged word was written, not
  // its two pieces.
  EXPECT_NE(text.find("日本\nInvoice"), std::string::npos) << text;
}

TEST_F(OcrCommands, SelectedPagesSkippedPagesAndForce) {
  // Page 0 carries text, page 1 is a scan.
  auto mixed = pdf::testing::bytes_of(pdf::testing::pages_pdf(
      {{"BT /F1 24 Tf 72 72 Td (Text) Tj ET", "/MediaBox [0 0 595 842]", "/Font << /F1 7 0 R >>"},
       {"0 0 m 1 1 l S", "/MediaBox [0 0 595 842]"}},
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
  // Page 7 does not exist and the second 1 is a repeat; both are dropped without an error, and the
  // rest keep the order asked for: 1, then 0. That leaves a total of 2.
  auto [report, output] = take(ocr_document(mixed, R"({"pages":[1,7,0,1],"language":"en"})"));
  EXPECT_EQ(progress(), (std::vector<std::string>{R"({"done":0,"total":2})", R"({"done":1,"total":2})",
                                                  R"({"done":2,"total":2})"}));
  // In English the pieces stay apart, hence three words where Japanese has two. A page with text
  // is still listed and counted in the progress, but with no words.
  EXPECT_EQ(report.dump(),
            R"({"pages":[{"pageIndex":1,"skippedHasText":false,"words":3,"chars":9},)"
            R"({"pageIndex":0,"skippedHasText":true,"words":0,"chars":0}],"totalWords":3})");
  // Only the scan reached the recogniser; the skipped page was not even handed over.
  EXPECT_EQ(script_->images.size(), 1u);

  app_.shell.events.clear();
  // "force" asks for page 0 although it has text, and that is refused, not written over. Progress
  // stops at 0 and the image count stays at 1, so the refusal comes before any recognition.
  auto forced = ocr_document(mixed, R"({"pages":[0,1],"force":true})");
  EXPECT_EQ(forced.kind, Reply::Kind::Reject);
  EXPECT_NE(forced.json.find("native.ocr.existingText"), std::string::npos) << forced.json;
  EXPECT_EQ(progress(), (std::vector<std::string>{R"({"done":0,"total":2})"}));
  EXPECT_EQ(script_->images.size(), 1u);
}

TEST_F(OcrCommands, RunsThatRecogniseNothingAnswerTheInput) {
  auto input = blank_pages(2);
  // An empty list means no pages, whereas leaving "pages" out means all of them. The output is
  // then the input, byte for byte.
  auto [none, same] = take(ocr_document(input, R"({"pages":[]})"));
  EXPECT_EQ(progress(), (std::vector<std::string>{R"({"done":0,"total":0})"}));
  EXPECT_EQ(none.dump(), R"({"pages":[],"totalWords":0})");
  EXPECT_EQ(same, input);

  // Now the pages are recognised but yield nothing, which must leave the document untouched as
  // well.
  script_->words.clear();
  // The options may also come as an array with a fixed order. All four places have to be there;
  // RequestErrors shows a shorter one refused.
  auto [no_words, unchanged] = take(ocr_document(input, "[\"ja\",null,false,null]"));
  EXPECT_EQ(no_words["totalWords"], 0);
  EXPECT_EQ(unchanged, input);

  // An encrypted document is refused before its first page is recognised, unless nothing is recognised.
  auto encrypted = pdf::testing::encrypted_pdf_bytes(pdf::testing::one_page_pdf(""), "", "owner");
  auto refused = ocr_document(encrypted, "{}");
  EXPECT_NE(refused.json.find("native.pdf.encryptedTextLayer"), std::string::npos) << refused.json;
  // With nothing to recognise there is no text to add, so even the encrypted file is accepted and
  // handed back as it was.
  auto [empty, kept] = take(ocr_document(encrypted, R"({"pages":[]})"));
  EXPECT_EQ(kept, encrypted);
  // Both come from the run without words; neither call with the encrypted file added one.
  EXPECT_EQ(script_->images.size(), 2u);
}

TEST_F(OcrCommands, RequestErrors) {
  auto pdf = blank_pages(1);
  struct Case {
    const char* what;
    Reply reply;
    std::string expected;
  };
  // The replies are made while this list is built, so all the calls are over before the loop looks
  // at the first. "force twice" shows that a repeated key is an error and that the last value does
  // not simply win.
  std::vector<Case> cases{
      {"JSON body", app_.call("ocr_document", std::string("{}"), {{"x-ocr-options", "%7B%7D"}}),
       R"({"code":"general","message":"PDFはバイナリで送ってください","messageKey":"native.command.pdfBinaryRequired","messageParams":{}})"},
      {"no header", app_.call("ocr_document", pdf), "native.command.headerMissing"},
      {"force twice", ocr_document(pdf, R"({"force":true,"force":false})"), "force"},
      {"short array", ocr_document(pdf, R"(["ja"])"), "native.command.headerInvalid"},
      {"unknown language", ocr_document(pdf, R"({"language":"xx-YY"})"), "native.ocr.languageMissing"},
      {"not a PDF", ocr_document(pdf::testing::bytes_of("%PDF-1.7 broken"), "{}"), "PDFを開けません: "},
      {"wrong password", ocr_document(pdf::testing::encrypted_pdf_bytes(pdf::testing::one_page_pdf(""), "u", "o"),
                                      R"({"password":"x"})"),
       "PDFを開けません: "},
      {"append with JSON", app_.call("append_ocr_text", std::string("{}")),
       R"({"code":"general","message":"Expected OCR binary payload","messageKey":"native.error.general","messageParams":{}})"},
      {"append with a bad body", app_.call("append_ocr_text", std::vector<uint8_t>(8, 0)), "Invalid OCR text layer"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.reply.kind, Reply::Kind::Reject) << c.what;
    EXPECT_NE(c.reply.json.find(c.expected), std::string::npos) << c.what << ": " << c.reply.json;
  }
  // Cases 2 and 4 are picked by position, so adding or moving an entry above them means changing
  // these numbers.
  EXPECT_NE(cases[2].reply.json.find("native.command.headerInvalid"), std::string::npos);
  EXPECT_NE(cases[4].reply.json.find(R"("messageParams":{"language":"xx-YY"})"), std::string::npos);
  // None of the refused calls got as far as the first event, the one with 0 done.
  EXPECT_TRUE(progress().empty());
}

TEST_F(OcrCommands, AppendAnswersTheNewDocument) {
  auto pdf = blank_pages(1);
  // The text layer as JSON with its length in front, followed by the PDF.
  auto body = ipc::write_length_prefixed(R"([{"pageIndex":0,"rotation":0,"words":[{"text":"Сайн","x":72,"y":700,"width":60,"height":14}]}])", pdf);
  auto reply = app_.call("append_ocr_text", body);
  ASSERT_EQ(reply.kind, Reply::Kind::Raw) << reply.json;
  EXPECT_NE(pdf::testing::text_with_pdftotext(reply.bytes).find("Сайн"), std::string::npos);
}

TEST_F(OcrCommands, WithoutTheEngineBothCommandsSaySoFirst) {
  // Takes the engine away from the running app, as if PDFium had not been loaded.
  app_.state()->tools->pdfium.reset();
  const std::string unavailable =
      R"({"code":"pdf","message":"PDFを処理できません: PDFiumを読み込めていません","messageKey":"native.pdf.engineUnavailable","messageParams":{}})";
  // Three bytes are no valid body either; the answer names the engine, so that check comes before
  // the body is read.
  EXPECT_EQ(app_.call("append_ocr_text", std::vector<uint8_t>(3, 0)).json, unavailable);
  EXPECT_EQ(ocr_document(blank_pages(1), "{}").json, unavailable);
}

TEST_F(OcrCommands, AMarkedEngineLockRefusesBothCommands) {
  auto& lock = *app_.state()->tools->pdfium;
  try {
    // An exception that leaves the callback marks the lock for good, and later users are refused.
    // The return type is written out because a lambda that only throws would be taken to return
    // void.
    pdf::with_engine(lock, [](pdf::PdfEngine&) -> int { throw std::runtime_error("crash"); });
  } catch (const std::runtime_error&) {
  }
  auto run = ocr_document(blank_pages(1), "{}");
  EXPECT_NE(run.json.find("poisoned lock: another task failed inside"), std::string::npos) << run.json;
  // A well-formed layer in its short array form, so that the lock is the only thing left to refuse
  // it.
  auto body = ipc::write_length_prefixed(R"([[0,0,[["a",1,1,1,1]]]])", blank_pages(1));
  auto append = app_.call("append_ocr_text", body);
  EXPECT_NE(append.json.find("poisoned lock: another task failed inside"), std::string::npos) << append.json;
  EXPECT_TRUE(progress().empty());
}

TEST_F(OcrCommands, LanguagesComeFromTheRecognisers) {
  EXPECT_EQ(app_.call("ocr_languages").json, R"(["ja","en"])");
  // A folder without language data gives an empty list, not an error.
  ocr::set_recognizers_for_testing(ocr::tesseract_recognizers(app_.dir.path() / "none"));
  EXPECT_EQ(app_.call("ocr_languages").json, "[]");
  // Needs Tesseract's data installed at this path with exactly these two languages. The order
  // differs from the fake's, so the answer really comes from the other recogniser.
  ocr::set_recognizers_for_testing(ocr::tesseract_recognizers("/usr/share/tesseract-ocr/5/tessdata"));
  EXPECT_EQ(app_.call("ocr_languages").json, R"(["en","ja"])");
}

// The real recogniser through the command: a scanned Japanese page, upright and turned a quarter.
TEST_F(OcrCommands, TesseractFindsTheWordsOfAScannedPage) {
  ocr::set_recognizers_for_testing(nullptr);
  std::vector<std::string> lines{"文字認識の試験", "株式会社東京商事"};
  std::vector<ocr::testing::ScanPage> pages;
  {
    // In a block of its own, so this engine is gone before the command runs with the app's.
    auto engine = pdf::testing::make_engine();
    ASSERT_NE(engine, nullptr);
    pages.push_back(ocr::testing::scan_of(*engine, lines));
    pages.push_back(ocr::testing::scan_of(*engine, lines, 90));
  }
  auto [report, output] = take(ocr_document(pdf::testing::bytes_of(ocr::testing::image_pdf(pages)), "{}"));
  // Only "more than none": how a real recogniser splits Japanese into words is not fixed, so an
  // exact count would be brittle.
  EXPECT_GT(report["pages"][0]["words"], 0);
  EXPECT_GT(report["pages"][1]["words"], 0);
  std::string text = pdf::testing::text_with_pdftotext(output);
  for (const char* line : {"文字認識の試験", "株式会社東京商事"}) {
    size_t first = text.find(line);
    // Must stop the test here: with npos, first + 1 would wrap round to 0 and the next search
    // would start from the beginning.
    ASSERT_NE(first, std::string::npos) << line << " in " << text;
    // Both pages carry the same lines, so a second find after the first means the turned page was
    // read too.
    EXPECT_NE(text.find(line, first + 1), std::string::npos) << line << " on the turned page in " << text;
  }
}

}  // namespace
}  // namespace tavlendo::lib
