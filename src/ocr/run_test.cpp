#include "ocr/run.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "ocr/scan_fixtures.hpp"
#include "ocr/text_layer.hpp"
#include "pdf/engine/test_support.hpp"

namespace tavlendo::ocr {
namespace {

using error::AppError;

TEST(OcrRenderSize, CapsAt300DpiAnd9800Pixels) {
  struct Case {
    float w, h;
    int32_t width, height;
  };
  for (const auto& c : std::vector<Case>{{595, 842, 2479, 3508}, {2000, 3000, 6533, 9800}, {3000, 2000, 9800, 6533},
                                         {72, 72, 300, 300}}) {
    RenderSize s = render_size(c.w, c.h);
    EXPECT_EQ(s.width, c.width) << c.w << "x" << c.h;
    EXPECT_EQ(s.height, c.height) << c.w << "x" << c.h;
  }
  EXPECT_FLOAT_EQ(render_size(595, 842).scale, 4.1666665f);
  EXPECT_FLOAT_EQ(render_size(2000, 3000).scale, 9800.0f / 3000.0f);
  EXPECT_EQ(render_size(std::numeric_limits<float>::quiet_NaN(), 10).width, 0);
}

TEST(OcrPageIndices, DropsIndexesBeyondTheCountAndRepeats) {
  EXPECT_EQ(filter_page_indices({7, 2, 7}, 5), (std::vector<uint32_t>{2}));
  EXPECT_EQ(filter_page_indices({3, 1, 3, 0, 1}, 5), (std::vector<uint32_t>{3, 1, 0}));
  EXPECT_EQ(filter_page_indices({}, 5), (std::vector<uint32_t>{}));
  EXPECT_EQ(filter_page_indices({0}, 0), (std::vector<uint32_t>{}));
}

TEST(OcrMerge, JoinsTouchingJapanesePiecesOnOneLine) {
  // Two ideographs side by side (gap 1 px, heights 20) become one word.
  auto merged = merge_japanese_words({{"日", 10, 100, 20, 20}, {"本", 31, 101, 20, 20}});
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0].text, "日本");
  EXPECT_FLOAT_EQ(merged[0].x, 10);
  EXPECT_FLOAT_EQ(merged[0].y, 100);
  EXPECT_FLOAT_EQ(merged[0].width, 41);
  EXPECT_FLOAT_EQ(merged[0].height, 21);

  struct Case {
    std::vector<RecognizedWord> in;
    std::vector<std::string> out;
  };
  std::vector<Case> cases{
      {{{"Hello", 10, 100, 50, 20}, {"World", 61, 100, 50, 20}}, {"Hello", "World"}},  // no wide character
      {{{"日", 10, 100, 20, 20}, {"本", 43, 100, 20, 20}}, {"日", "本"}},              // gap 13 ≥ 0.6 × 20
      {{{"日", 10, 100, 20, 20}, {"本", 31, 111, 20, 20}}, {"日", "本"}},              // another line
      {{{"日", 10, 100, 20, 20}, {"本", 3, 100, 20, 20}}, {"日", "本"}},               // overlaps too far back
      {{{"第", 10, 100, 20, 20}, {"3", 31, 100, 10, 20}, {"章", 42, 100, 20, 20}}, {"第3章"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> texts;
    for (const auto& w : merge_japanese_words(c.in)) texts.push_back(w.text);
    EXPECT_EQ(texts, c.out) << c.in[0].text << c.in[1].text;
  }
}

TEST(OcrDashes, MarksBetweenLettersOrDigitsBecomeHyphens) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const auto& c : std::vector<Case>{{"A一1", "A-1"},
                                         {"一1", "一1"},
                                         {"A1一", "A1一"},
                                         {"AB‐12", "AB-12"},
                                         {"X―Y", "X-Y"},
                                         {"Zー9", "Z-9"},
                                         {"a－b", "a-b"},
                                         {"データー", "データー"},
                                         {"日一1", "日一1"},
                                         {"", ""}}) {
    EXPECT_EQ(normalize_dashes(c.in), c.out) << c.in;
  }
}

TEST(OcrBoxes, PixelsToPointsFromTheBottom) {
  auto boxes = to_pdf_word_boxes({{"w", 300, 600, 150, 60}}, 0.24f, 0.24f, 842);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_FLOAT_EQ(boxes[0].x, 72);
  EXPECT_FLOAT_EQ(boxes[0].y, 842 - 660 * 0.24f);
  EXPECT_FLOAT_EQ(boxes[0].width, 36);
  EXPECT_FLOAT_EQ(boxes[0].height, 14.4f);
  EXPECT_EQ(boxes[0].text, "w");
}

TEST(OcrGrey, ConvertsBgraRowsWithStride) {
  pdf::Bitmap b{2, 1, 12, {255, 255, 255, 255, 0, 0, 0, 255, 9, 9, 9, 9}};
  GreyImage g = grey_image(b, 300);
  EXPECT_EQ(g.width, 2u);
  EXPECT_EQ(g.dpi, 300);
  EXPECT_EQ(g.pixels, (std::vector<uint8_t>{255, 0}));
}

class ScriptedEngine : public OcrEngine {
 public:
  ScriptedEngine(std::string tag, std::vector<RecognizedWord> words) : OcrEngine(std::move(tag)), words_(std::move(words)) {}
  std::vector<RecognizedWord> recognize(const GreyImage&) override { return words_; }

 private:
  std::vector<RecognizedWord> words_;
};

TEST(OcrRecognizeBitmap, DropsBlankWordsMergesForJapaneseAndFixesDashes) {
  pdf::Bitmap b{1, 1, 4, {255, 255, 255, 255}};
  std::vector<RecognizedWord> raw{{" ", 0, 0, 5, 5}, {"日", 10, 100, 20, 20}, {"本", 31, 100, 20, 20}, {"A一1", 80, 100, 30, 20}};
  ScriptedEngine ja("ja-JP", raw);
  auto words = recognize_bitmap(ja, b, 300);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].text, "日本");
  EXPECT_EQ(words[1].text, "A-1");
  ScriptedEngine en("en", raw);
  EXPECT_EQ(recognize_bitmap(en, b, 300).size(), 3u);
}

TEST(OcrLineWords, JapanesePiecesAbutAndEveryWordTakesTheLineHeight) {
  // Boxes as the Japanese model gives them: one piece stops short of the next, one reaches past it.
  PixelBox line{268, 259, 1400, 349};
  auto words = line_words({{"日", {268, 267, 332, 346}},
                           {"本語", {394, 260, 545, 348}},
                           {"文字", {657, 259, 1046, 349}},
                           {"認識", {873, 217, 1047, 391}},
                           {"AB", {1150, 270, 1250, 340}},
                           {"12", {1300, 270, 1340, 340}}},
                          line);
  struct Expected {
    float x, width;
  };
  std::vector<Expected> expected{{268, 126}, {394, 263}, {657, 216}, {873, 174}, {1150, 100}, {1300, 40}};
  ASSERT_EQ(words.size(), expected.size());
  for (size_t i = 0; i < words.size(); ++i) {
    EXPECT_FLOAT_EQ(words[i].x, expected[i].x) << i;
    EXPECT_FLOAT_EQ(words[i].width, expected[i].width) << i;
    EXPECT_FLOAT_EQ(words[i].y, 259) << i;
    EXPECT_FLOAT_EQ(words[i].height, 90) << i;
  }
  // The merge then joins the Japanese pieces into one word; the Latin words stay apart.
  auto merged = merge_japanese_words(words);
  ASSERT_EQ(merged.size(), 3u);
  EXPECT_EQ(merged[0].text, "日本語文字認識");
  // Latin words keep their gap, and a piece that would end before it starts keeps a width of 1.
  auto latin = line_words({{"Hello", {10, 0, 60, 20}}, {"World", {80, 0, 130, 20}}, {"x", {90, 0, 90, 20}}}, {0, 0, 200, 20});
  EXPECT_FLOAT_EQ(latin[0].width, 50);
  EXPECT_FLOAT_EQ(latin[1].width, 10);
  EXPECT_FLOAT_EQ(latin[2].width, 1);
}

TEST(OcrLanguages, ModelsInTheFolderMappedToTags) {
  tavlendo::testing::TempDir dir;
  for (const char* name : {"osd.traineddata", "jpn.traineddata", "eng.traineddata", "xyz.traineddata", "jpn.txt"}) {
    dir.write(name, "x");
  }
  EXPECT_EQ(installed_languages(dir.path()), (std::vector<std::string>{"en", "ja"}));
  EXPECT_EQ(installed_languages(dir.path() / "missing"), (std::vector<std::string>{}));
  EXPECT_EQ(model_for_tag("ja-JP"), "jpn");
  EXPECT_EQ(model_for_tag("en"), "eng");
  EXPECT_EQ(model_for_tag("mn"), std::nullopt);
  platform::FakeEnv env;
  EXPECT_EQ(tessdata_dir(env), "/usr/share/tesseract-ocr/5/tessdata");
  env.set("TESSDATA_PREFIX", dir.path().string());
  EXPECT_EQ(tessdata_dir(env), dir.path());
}

TEST(OcrLanguages, AMissingModelNamesTheTagAndThePackage) {
  tavlendo::testing::TempDir dir;
  for (const char* tag : {"ja-JP", "mn"}) {
    try {
      create_engine(dir.path(), tag);
      FAIL() << tag;
    } catch (const AppError& e) {
      EXPECT_EQ(e.message_key(), "native.ocr.languageMissing");
      EXPECT_EQ(e.params().at("language"), tag);
      EXPECT_NE(e.fmt().find(std::string("「") + tag + "」"), std::string::npos) << e.fmt();
      EXPECT_NE(e.fmt().find("Tesseract"), std::string::npos) << e.fmt();
    }
  }
  EXPECT_THROW(create_engine(dir.path(), "ja"), AppError);
}

// Recognition with the installed Tesseract models.
class TesseractRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scans' MS Gothic is drawn with IPA Gothic whatever other Japanese faces are installed: which
    // face the engine would pick among them changes what Tesseract reads.
    auto engine = pdf::testing::make_engine({"/usr/share/fonts/opentype/ipafont-gothic"});
    ASSERT_NE(engine, nullptr);
    locked_ = std::make_unique<pdf::LockedEngine>(std::move(engine));
  }
  pdf::PdfEngine& engine() { return **locked_->lock(); }

  std::unique_ptr<pdf::LockedEngine> locked_;
};

const std::vector<std::string> kLines{"日本語の文字認識", "東京都千代田区丸の内", "請求書番号 AB-1234"};

TEST_F(TesseractRun, FindsTheJapaneseWordsOfAScannedPageUprightAndTurned) {
  std::string scanned = testing::image_pdf({testing::scan_of(engine(), kLines), testing::scan_of(engine(), kLines, 90)});
  auto bytes = pdf::testing::bytes_of(scanned);
  std::vector<Progress> events;
  OcrOptions options;
  auto run = recognize_document(*locked_, bytes, options,
                                *tesseract_recognizers("/usr/share/tesseract-ocr/5/tessdata"),
                                [&](const Progress& p) { events.push_back(p); });
  ASSERT_EQ(run.summary.pages.size(), 2u);
  EXPECT_GT(run.summary.pages[0].words, 0u);
  EXPECT_GT(run.summary.pages[1].words, 0u);
  ASSERT_EQ(events.size(), 3u);
  std::string text = pdf::testing::text_with_pdftotext(run.pdf);
  // The main words, found on both pages, without spaces between the Japanese characters.
  for (const char* word : {"日本語の文字", "東京都千代田区丸の内", "請求書番号", "AB-1234"}) {
    size_t first = text.find(word);
    EXPECT_NE(first, std::string::npos) << word << " in " << text;
    EXPECT_NE(text.find(word, first + 1), std::string::npos) << word << " twice in " << text;
  }
}

}  // namespace
}  // namespace tavlendo::ocr
