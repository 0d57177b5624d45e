#include "ocr/text_layer.hpp"

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>

#include "ipc/ipc.hpp"
#include "pdf/engine/test_support.hpp"

namespace tavlendo::ocr {
namespace {

using error::AppError;
using pdf::testing::bytes_of;

TEST(OcrWordLine, WorkedExamples) {
  pdf::PlacementBox a4{0, 0, 595, 842};
  struct Case {
    OcrWord word;
    int32_t rotation;
    pdf::PlacementBox box;
    std::string line;
  };
  std::vector<Case> cases{
      // size 8.50, est 5 × 4.25, tz 235.3, baseline 1.2 above the box, a space appended
      {{"Hello", 100, 200, 50, 10}, 0, a4, "/TVOCR 8.50 Tf 235.3 Tz 1 0 0 1 100.00 201.20 Tm <00480065006C006C006F0020> Tj\n"},
      // two Japanese characters: size 17.00, est 34, tz 88.2, no space
      {{"日本", 10, 20, 30, 20}, 0, a4, "/TVOCR 17.00 Tf 88.2 Tz 1 0 0 1 10.00 22.40 Tm <65E5672C> Tj\n"},
      // the scaling limits
      {{"ABCDEFGHIJ", 0, 0, 1, 10}, 0, a4, "/TVOCR 8.50 Tf 10.0 Tz 1 0 0 1 0.00 1.20 Tm <004100420043004400450046004700480049004A0020> Tj\n"},
      {{"あ", 0, 0, 500, 10}, 0, a4, "/TVOCR 8.50 Tf 1000.0 Tz 1 0 0 1 0.00 1.20 Tm <3042> Tj\n"},
      // rotation 90 on a [0 0 595 842] page, x 100, baseline 50
      {{"日", 100, 48.8f, 10, 10}, 90, a4, "/TVOCR 8.50 Tf 117.6 Tz 0 1 -1 0 545.00 100.00 Tm <65E5> Tj\n"},
      {{"日", 100, 48.8f, 10, 10}, 180, a4, "/TVOCR 8.50 Tf 117.6 Tz -1 0 0 -1 495.00 792.00 Tm <65E5> Tj\n"},
      {{"日", 100, 48.8f, 10, 10}, -90, a4, "/TVOCR 8.50 Tf 117.6 Tz 0 -1 1 0 50.00 742.00 Tm <65E5> Tj\n"},
      // the box's corner moves the origin; a height that gives less than 1 point uses 1
      {{"x", 1, 2, 3, 0.5f}, 0, {10, 20, 300, 400}, "/TVOCR 1.00 Tf 600.0 Tz 1 0 0 1 11.00 22.06 Tm <00780020> Tj\n"},
      // Cyrillic is followed by a space, a word ending in white space is not
      {{"Мон", 0, 0, 30, 10}, 0, a4, "/TVOCR 8.50 Tf 117.6 Tz 1 0 0 1 0.00 1.20 Tm <041C043E043D0020> Tj\n"},
      {{"ab ", 0, 0, 30, 10}, 0, a4, "/TVOCR 8.50 Tf 235.3 Tz 1 0 0 1 0.00 1.20 Tm <006100620020> Tj\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(word_line(c.word, c.rotation, c.box, "TVOCR"), c.line) << c.word.text << " r" << c.rotation;
  }
  EXPECT_EQ(word_line({"", 0, 0, 10, 10}, 0, a4, "TVOCR"), std::nullopt);
}

TEST(OcrTextLayer, ToUnicodeMapsEveryCodeToItself) {
  std::string cmap = identity_to_unicode_cmap();
  EXPECT_EQ(cmap.size(), 338u);
  EXPECT_EQ(std::count(cmap.begin(), cmap.end(), '\n'), 16);
  EXPECT_NE(cmap.find("\n<0000> <FFFF> <0000>\nendbfrange\n"), std::string::npos);
}

TEST(OcrTextLayer, FontNameTakesTheFirstFreeNumber) {
  EXPECT_EQ(layer_font_name(QPDFObjectHandle::newDictionary()), "TVOCR");
  EXPECT_EQ(layer_font_name(QPDFObjectHandle::parse("<< /TVOCR 1 /TVOCR1 2 >>")), "TVOCR2");
  EXPECT_EQ(layer_font_name(QPDFObjectHandle::parse("<< /TVOCR 1 /TVOCR2 2 >>")), "TVOCR1");
}

class TextLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    auto engine = pdf::testing::make_engine();
    ASSERT_NE(engine, nullptr);
    engine_ = std::make_shared<pdf::LockedEngine>(std::move(engine));
  }

  // Two blank pages, the second with fonts named TVOCR and TVOCR1 already.
  std::vector<uint8_t> blank_pdf() {
    return bytes_of(pdf::testing::pages_pdf(
        {{"0 0 m 1 1 l S", "/MediaBox [0 0 595 842]"},
         {"", "/MediaBox [0 0 595 842] /Rotate 90",
          "/Font << /TVOCR << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> /TVOCR1 << /Type /Font /Subtype /Type1 /BaseFont /Courier >> >>"}}));
  }

  std::vector<PageText> words() {
    return {{0, 0, {{"Hello", 100, 700, 50, 10}, {"日本語", 100, 650, 60, 20}}}, {1, 90, {{"Invoice", 80, 300, 80, 14}}}};
  }

  std::shared_ptr<pdf::LockedEngine> engine_;
};

TEST_F(TextLayer, WritesTheInvisibleLayerWithItsFont) {
  auto out = append_text_layer(*engine_, blank_pdf(), words());
  QPDF q;
  q.processMemoryFile("out.pdf", reinterpret_cast<const char*>(out.data()), out.size());
  auto pages = q.getAllPages();
  ASSERT_EQ(pages.size(), 2u);

  auto fonts0 = pages[0].getKey("/Resources").getKey("/Font");
  auto font = fonts0.getKey("/TVOCR");
  ASSERT_TRUE(font.isIndirect());
  EXPECT_EQ(font.unparseResolved(),
            "<< /BaseFont /Arial /DescendantFonts [ " + font.getKey("/DescendantFonts").getArrayItem(0).unparse() +
                " ] /Encoding /Identity-H /Subtype /Type0 /ToUnicode " + font.getKey("/ToUnicode").unparse() +
                " /Type /Font >>");
  auto descendant = font.getKey("/DescendantFonts").getArrayItem(0);
  EXPECT_TRUE(descendant.isIndirect());
  EXPECT_EQ(descendant.unparseResolved(),
            "<< /BaseFont /Arial /CIDSystemInfo << /Ordering (Identity) /Registry (Adobe) /Supplement 0 >> "
            "/CIDToGIDMap /Identity /DW 1000 /FontDescriptor " +
                descendant.getKey("/FontDescriptor").unparse() +
                " /Subtype /CIDFontType2 /Type /Font /W [ 32 126 500 65377 65439 500 ] >>");
  EXPECT_EQ(descendant.getKey("/FontDescriptor").unparseResolved(),
            "<< /Ascent 1000 /CapHeight 750 /Descent -250 /Flags 4 /FontBBox [ 0 -250 1000 1000 ] /FontName /Arial "
            "/ItalicAngle 0 /StemV 80 /Type /FontDescriptor >>");
  auto to_unicode = font.getKey("/ToUnicode");
  EXPECT_EQ(to_unicode.getDict().getKeys(), (std::set<std::string>{"/Length"}));
  auto cmap = to_unicode.getRawStreamData();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(cmap->getBuffer()), cmap->getSize()), identity_to_unicode_cmap());

  // The second page keeps its fonts, and the layer's font is the same object under the next free name.
  auto fonts1 = pages[1].getKey("/Resources").getKey("/Font");
  EXPECT_EQ(fonts1.getKey("/TVOCR").getKey("/BaseFont").getName(), "/Helvetica");
  EXPECT_EQ(fonts1.getKey("/TVOCR1").getKey("/BaseFont").getName(), "/Courier");
  EXPECT_EQ(fonts1.getKey("/TVOCR2").getObjGen(), font.getObjGen());

  // Contents: the shared "q" stream, the old content, the layer.
  auto contents0 = pages[0].getKey("/Contents");
  ASSERT_EQ(contents0.getArrayNItems(), 3);
  auto contents1 = pages[1].getKey("/Contents");
  ASSERT_EQ(contents1.getArrayNItems(), 3);
  EXPECT_EQ(contents0.getArrayItem(0).getObjGen(), contents1.getArrayItem(0).getObjGen());
  auto data = [](QPDFObjectHandle s) {
    auto b = s.getRawStreamData();
    return std::string(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
  };
  EXPECT_EQ(data(contents0.getArrayItem(0)), "q\n");
  EXPECT_EQ(data(contents0.getArrayItem(2)),
            "Q\nq\nBT\n3 Tr\n"
            "/TVOCR 8.50 Tf 235.3 Tz 1 0 0 1 100.00 701.20 Tm <00480065006C006C006F0020> Tj\n"
            "/TVOCR 17.00 Tf 117.6 Tz 1 0 0 1 100.00 652.40 Tm <65E5672C8A9E> Tj\n"
            "ET\nQ\n");
  EXPECT_EQ(data(contents1.getArrayItem(2)),
            "Q\nq\nBT\n3 Tr\n/TVOCR2 11.90 Tf 192.1 Tz 0 1 -1 0 293.32 80.00 Tm <0049006E0076006F0069006300650020> Tj\nET\nQ\n");
}

TEST_F(TextLayer, TextIsFoundButNotSeenAndASecondLayerIsRefused) {
  auto out = append_text_layer(*engine_, blank_pdf(), words());
  std::string text = pdf::testing::text_with_pdftotext(out);
  for (const char* w : {"Hello", "日本語", "Invoice"}) EXPECT_NE(text.find(w), std::string::npos) << w << " in " << text;
  // Invisible: the page renders as before (one diagonal hairline).
  auto before = pdf::testing::render_with_pdftoppm(blank_pdf());
  auto after = pdf::testing::render_with_pdftoppm(out);
  ASSERT_GT(after.width, 0u);
  EXPECT_EQ(after.dark(0, 0, after.width, after.height), before.dark(0, 0, before.width, before.height));
  {
    auto guard = engine_->lock();
    auto doc = (*guard)->open_bytes(out, std::nullopt);
    EXPECT_TRUE(doc.page(0).has_text());
    EXPECT_TRUE(doc.page(1).has_text());
  }
  try {
    append_text_layer(*engine_, out, {{0, 0, {{"again", 1, 1, 10, 10}}}});
    FAIL() << "a second layer was written";
  } catch (const AppError& e) {
    EXPECT_EQ(e.message_key(), "native.ocr.existingText");
    EXPECT_EQ(e.base_kind(), error::Kind::Pdf);
  }
}

TEST_F(TextLayer, EntriesForMissingPagesAreSkippedAndEncryptedDocumentsRefused) {
  auto out = append_text_layer(*engine_, blank_pdf(), {{0, 0, {{"Hello", 1, 1, 10, 10}}}});
  QPDF q;
  q.processMemoryFile("out.pdf", reinterpret_cast<const char*>(out.data()), out.size());
  auto second = q.getAllPages()[1];
  EXPECT_FALSE(second.getKey("/Resources").getKey("/Font").hasKey("/TVOCR2"));

  auto encrypted = pdf::testing::encrypted_pdf_bytes(pdf::testing::one_page_pdf(""), "", "owner");
  try {
    append_text_layer(*engine_, encrypted, {{0, 0, {{"Hello", 1, 1, 10, 10}}}});
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e.message_key(), "native.pdf.encryptedTextLayer");
    EXPECT_EQ(e.fmt(), "PDFを処理できません: 暗号化されたPDFには文字情報を追加できません");
  }
  EXPECT_TRUE(is_encrypted_document(encrypted));
  EXPECT_FALSE(is_encrypted_document(blank_pdf()));
  EXPECT_FALSE(is_encrypted_document(bytes_of("not a pdf")));
}

std::vector<uint8_t> package(const std::string& json, const std::vector<uint8_t>& pdf) {
  return ipc::write_length_prefixed(json, pdf);
}

TEST_F(TextLayer, RequestChecksRefuseEveryBadBodyAlike) {
  auto one_page = bytes_of(pdf::testing::one_page_pdf("", "/MediaBox [0 0 595 842]"));
  const std::string word = R"({"text":"a","x":1,"y":1,"width":1,"height":1})";
  auto entry = [&](const std::string& fields) { return "[{\"pageIndex\":0,\"rotation\":0,\"words\":[" + fields + "]}]"; };
  auto with_length = [](uint32_t n, std::string rest) {
    std::vector<uint8_t> b{uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
  };
  std::string many_entries = "[";
  for (int i = 0; i < 10001; ++i) many_entries += std::string(i ? "," : "") + "[0,0,[]]";
  many_entries += "]";
  std::string many_words = "[[0,0,[";
  for (int i = 0; i < 50001; ++i) many_words += std::string(i ? "," : "") + "[\"a\",1,1,1,1]";
  many_words += "]]]";

  struct Case {
    const char* what;
    std::vector<uint8_t> body;
  };
  std::vector<Case> cases{
      {"8 bytes", with_length(2, "[]%PD")},
      {"N above 16 MiB", with_length(16'777'217, "[]" + std::string(one_page.begin(), one_page.end()))},
      {"N past the end", with_length(100, "[]%PDF-1.7")},
      {"not JSON", package("[", one_page)},
      {"not an array", package("{}", one_page)},
      {"text after the JSON", package("[] x", one_page)},
      {"PDF without the hyphen", package("[]", bytes_of("%PDF1.7 and more"))},
      {"PDF shorter than 5 bytes", package("[]", bytes_of("%PDF"))},
      {"unloadable PDF", package("[]", bytes_of("%PDF-1.7 nothing else"))},
      {"10,001 entries", package(many_entries, one_page)},
      {"page twice", package(R"([[0,0,[]],[0,0,[]]])", one_page)},
      {"page beyond the count", package(R"([[1,0,[]]])", one_page)},
      {"rotation 45", package(R"([[0,45,[]]])", one_page)},
      {"50,001 words", package(many_words, one_page)},
      {"width 0", package(entry(R"({"text":"a","x":1,"y":1,"width":0,"height":1})"), one_page)},
      {"height -1", package(entry(R"({"text":"a","x":1,"y":1,"width":1,"height":-1})"), one_page)},
      {"y 1e6", package(entry(R"({"text":"a","x":1,"y":1e6,"width":1,"height":1})"), one_page)},
      {"x beyond a float", package(entry(R"({"text":"a","x":1e39,"y":1,"width":1,"height":1})"), one_page)},
      {"text of 4,097 bytes", package(entry("{\"text\":\"" + std::string(4097, 'a') + "\",\"x\":1,\"y\":1,\"width\":1,\"height\":1}"), one_page)},
      {"PageText without rotation", package(R"([{"pageIndex":0,"words":[]}])", one_page)},
      {"OcrWord without height", package(entry(R"({"text":"a","x":1,"y":1,"width":1})"), one_page)},
      {"a key twice", package(entry(R"({"text":"a","text":"b","x":1,"y":1,"width":1,"height":1})"), one_page)},
      {"a page index below 0", package(R"([[-1,0,[]]])", one_page)},
  };
  const std::string expected = invalid_text_layer_error().serialize().dump();
  EXPECT_EQ(expected, R"({"code":"general","message":"Invalid OCR text layer","messageKey":"native.error.general","messageParams":{}})");
  for (const auto& c : cases) {
    try {
      append_text_layer_request(*engine_, c.body);
      ADD_FAILURE() << c.what << " was accepted";
    } catch (const AppError& e) {
      EXPECT_EQ(e.serialize().dump(), expected) << c.what;
    }
  }
}

TEST_F(TextLayer, RequestAcceptsBothFormsAndWhiteSpaceAfterTheJson) {
  auto one_page = bytes_of(pdf::testing::one_page_pdf("", "/MediaBox [0 0 595 842]"));
  auto out = append_text_layer_request(
      *engine_, package(" [{\"pageIndex\":0,\"rotation\":270,\"words\":[[\"Hello\",10,10,50,10],"
                        "{\"height\":12,\"width\":40,\"y\":40,\"x\":10,\"text\":\"World\",\"extra\":1}]}] \t\r\n",
                        one_page));
  std::string text = pdf::testing::text_with_pdftotext(out);
  EXPECT_NE(text.find("Hello"), std::string::npos) << text;
  EXPECT_NE(text.find("World"), std::string::npos) << text;
  // Pages without words are allowed, and an empty list writes the document anew.
  auto empty = append_text_layer_request(*engine_, package("[]", one_page));
  EXPECT_EQ(std::string(empty.begin(), empty.begin() + 5), "%PDF-");

  auto encrypted = pdf::testing::encrypted_pdf_bytes(pdf::testing::one_page_pdf(""), "", "owner");
  try {
    append_text_layer_request(*engine_, package(R"([[0,0,[["a",1,1,1,1]]]])", encrypted));
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e.message_key(), "native.pdf.encryptedTextLayer");
  }
}

}  // namespace
}  // namespace tavlendo::ocr
