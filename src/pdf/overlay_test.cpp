/*
 * These tests check overlays at three levels: the exact content stream built for one page, the
 * structure of a whole PDF after stamping, and the pixels and text that renderers get from it.
 * Small PDFs are built in memory, passed to apply_overlay with options from two helpers, and
 * reopened with qpdf so that content streams and resources can be read back. Several cases stamp a
 * document twice, because each kind of overlay replaces only its own earlier streams. Expected
 * positions are literal numbers that follow from page size, margin and font size.
 */
#include "pdf/overlay.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "pdf/test_support.hpp"

namespace tavlendo::pdf::overlay {
namespace {

using error::AppError;
using pdf::testing::build_pdf;
using pdf::testing::bytes_of;
using pdf::testing::stream_object;

const std::string kHeader = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";  // 日本語

// Holds an output PDF open for inspection. `bytes` is declared before `qpdf` because
// processMemoryFile keeps reading from the caller's buffer: members are built in this order and
// destroyed in reverse, so the buffer outlives the reader.
struct Parsed {
  explicit Parsed(std::vector<uint8_t> b) : bytes(std::move(b)) {
    qpdf.processMemoryFile("out.pdf", reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  QPDFObjectHandle page(size_t i = 0) { return qpdf.getAllPages().at(i); }
  // Gives a page's content streams decoded and in drawing order. /Contents may be one stream or an
  // array, and a single stream is treated as an array of one, so tests can count streams either
  // way.
  std::vector<std::string> contents(size_t i = 0) {
    std::vector<std::string> out;
    QPDFObjectHandle c = page(i).getKey("/Contents");
    for (auto s : c.isArray() ? c.getArrayAsVector() : std::vector<QPDFObjectHandle>{c}) {
      auto b = s.getStreamData(qpdf_dl_all);
      out.emplace_back(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
    }
    return out;
  }
  // Counts the streams whose first line is the marker of this kind. rfind with position 0 can only
  // match at the start, so a marker later in a stream does not count.
  size_t count_kind(const std::string& word, size_t i = 0) {
    size_t n = 0;
    for (const auto& s : contents(i)) n += s.rfind("% Tavlendo overlay:" + word + "\n", 0) == 0;
    return n;
  }
  std::vector<uint8_t> bytes;
  QPDF qpdf;
};

std::vector<uint8_t> pages(size_t n, const std::string& extra = "/MediaBox [0 0 595 842]") {
  std::vector<testing::PageSpec> specs(n, testing::PageSpec("0 0 m 1 1 l S", extra));
  return bytes_of(testing::pages_pdf(specs));
}

// One centred text at the bottom edge; the `false` selects the bottom, `true` the top.
OverlayOptions numbers(std::string text = "{page} / {total}") {
  OverlayOptions o;
  o.texts.push_back({std::move(text), TextAlign::Center, false, EdgeTextKind::Number});
  return o;
}

OverlayOptions watermark(float opacity = 0.2f) {
  OverlayOptions o;
  o.watermark = Watermark{};
  o.watermark->text = "DRAFT";
  o.watermark->opacity = opacity;
  return o;
}

TEST(OverlayStream, ExactTextByKindAndRotation) {
  PlacementBox a4{0, 0, 595, 842};
  OverlayOptions o = numbers("{page}");
  o.texts.push_back({"A", TextAlign::Right, true, EdgeTextKind::Text});
  // At size 10 a digit is 5 wide, so the centred x is (595 - 5) / 2 = 295, and the baseline lies
  // on the margin of 24. Page index 2 prints "3", code 0033.
  EXPECT_EQ(build_overlay_stream(Kind::Number, 2, 10, 0, a4, o),
            "% Tavlendo overlay:number\nq 1 0 0 1 0 0 cm\nBT /TVOV 10 Tf 0 0 0 rg 295.00 24.00 Td <0033> Tj ET\nQ\n");
  // Right-aligned x is 595 - 24 - 5 = 566. At the top the baseline drops by the margin and 0.88 of
  // the font size: 842 - 24 - 8.8 = 809.2.
  EXPECT_EQ(build_overlay_stream(Kind::Text, 0, 10, 0, a4, o),
            "% Tavlendo overlay:text\nq 1 0 0 1 0 0 cm\nBT /TVOV 10 Tf 0 0 0 rg 566.00 809.20 Td <0041> Tj ET\nQ\n");
  // A page turned a quarter: the layout space is 842 wide and 595 high.
  EXPECT_EQ(build_overlay_stream(Kind::Number, 0, 1, 90, a4, o),
            "% Tavlendo overlay:number\nq 0 1 -1 0 595 0 cm\nBT /TVOV 10 Tf 0 0 0 rg 418.50 24.00 Td <0031> Tj ET\nQ\n");
  // A turn of -90 acts as 270. The box does not start at the origin, so the matrix must carry its
  // offset: x 10, and y 20 + 200 = 220. The marker is 25 characters long, so the matrix line has
  // to follow it directly.
  EXPECT_EQ(build_overlay_stream(Kind::Number, 0, 1, -90, {10, 20, 100, 200}, o)->find("\nq 0 -1 1 0 10 220 cm\n"), 25u);
  EXPECT_EQ(build_overlay_stream(Kind::Number, 0, 1, 180, {10, 20, 100, 200}, o)->find("\nq -1 0 0 -1 110 220 cm\n"), 25u);
  EXPECT_EQ(build_overlay_stream(Kind::Watermark, 0, 1, 0, a4, o), std::nullopt);

  OverlayOptions w = watermark();
  w.watermark->angle = 0;
  // A rotation of 45 is no quarter turn and leaves the matrix as identity. "DRAFT" at size 60 is 5
  // × 30 = 150 wide, so x is 297.5 - 75 = 222.5; the baseline is 0.35 of the size below the
  // middle, 421 - 21 = 400.
  EXPECT_EQ(build_overlay_stream(Kind::Watermark, 0, 1, 45, a4, w),
            "% Tavlendo overlay:watermark\nq 1 0 0 1 0 0 cm\nq /TVGS gs BT /TVOV 60 Tf 0.8 0.1 0.1 rg 1.0000 0.0000 "
            "-0.0000 1.0000 222.50 400.00 Tm <00440052004100460054> Tj ET Q\nQ\n");
  OverlayOptions date = numbers("{date}");
  // With no date set the text expands to nothing, and a blank text gives no stream at all.
  EXPECT_EQ(build_overlay_stream(Kind::Number, 0, 1, 0, a4, date), std::nullopt);
}

TEST(ApplyOverlay, NumbersCountTheWholeDocumentAndOnlyChosenPagesAreStamped) {
  Parsed all(apply_overlay(pages(10), numbers()));
  EXPECT_NE(all.contents(2).back().find("<00330020002F002000310030>"), std::string::npos);  // "3 / 10"
  OverlayOptions some = numbers();
  // Page indices here count from 0, so 2 is the third page. Index 40 lies beyond the ten pages and
  // is ignored without an error.
  some.pages = std::vector<uint32_t>{2, 40};
  Parsed one(apply_overlay(pages(10), some));
  // A page that was not chosen keeps its single stream, without even the q/Q pair around it.
  EXPECT_EQ(one.contents(0).size(), 1u);
  EXPECT_EQ(one.count_kind("number", 2), 1u);
  EXPECT_NE(one.contents(2).back().find("<00330020002F002000310030>"), std::string::npos);
  OverlayOptions five = numbers();
  // The total moves with the start number: three pages from 5 are 5, 6 and 7, and the total is 7,
  // not 3.
  five.start_number = 5;
  Parsed shifted(apply_overlay(pages(3), five));
  EXPECT_NE(shifted.contents(2).back().find("<00370020002F00200037>"), std::string::npos);  // "7 / 7"
  // Resources and contents of a stamped page.
  QPDFObjectHandle res = all.page(0).getKey("/Resources");
  EXPECT_EQ(res.getKey("/Font").getKey("/TVOV").getKey("/BaseFont").getName(), "/KozGoPr6N-Regular");
  EXPECT_EQ(res.getKey("/ExtGState").getKey("/TVGS").getKey("/ca").getNumericValue(), 1.0);
  auto c = all.contents(0);
  // The page's own drawing is enclosed in q and Q, so graphics state it leaves behind cannot shift
  // or recolour the overlay that comes last.
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[0], "q\n");
  EXPECT_EQ(c[1], "0 0 m 1 1 l S");
  EXPECT_EQ(c[2], "Q\n");
}

TEST(ApplyOverlay, ASecondOverlayOfAKindReplacesTheFirst) {
  OverlayOptions first = numbers();
  first.texts.push_back({kHeader, TextAlign::Left, true, EdgeTextKind::Text});
  first.watermark = watermark().watermark;
  auto once = apply_overlay(pages(2), first);
  // The second request has only a page number, so just the number stream is replaced; the header
  // and watermark of the first pass must remain. The codes looked for below spell "- 1 -".
  Parsed twice(apply_overlay(once, numbers("- {page} -")));
  EXPECT_EQ(twice.count_kind("number"), 1u);
  EXPECT_EQ(twice.count_kind("watermark"), 1u);
  EXPECT_EQ(twice.count_kind("text"), 1u);
  EXPECT_NE(twice.contents().back().find("<002D002000310020002D>"), std::string::npos);
  // The watermark's graphics state stays translucent when only page numbers are added.
  EXPECT_NEAR(twice.page(0).getKey("/Resources").getKey("/ExtGState").getKey("/TVGS").getKey("/ca").getNumericValue(), 0.2, 1e-6);
  // A date text that comes out blank still removes the earlier headers.
  OverlayOptions date = numbers("{date}");
  // The kind, not the visible text, decides which older streams go. As Text the blank date clears
  // the header and leaves the page number alone.
  date.texts[0].kind = EdgeTextKind::Text;
  Parsed no_header(apply_overlay(once, date));
  EXPECT_EQ(no_header.count_kind("text"), 0u);
  EXPECT_EQ(no_header.count_kind("number"), 1u);
}

TEST(ApplyOverlay, OpacityLimits) {
  // Opacity is held between 0.02 and 1. The first pair fixes the element type for the braced
  // entries after it.
  for (auto [given, written] : {std::pair{0.01f, 0.02}, {3.0f, 1.0}, {0.5f, 0.5}}) {
    Parsed out(apply_overlay(pages(1), watermark(given)));
    auto gs = out.page(0).getKey("/Resources").getKey("/ExtGState").getKey("/TVGS");
    EXPECT_NEAR(gs.getKey("/ca").getNumericValue(), written, 1e-6);
    EXPECT_NEAR(gs.getKey("/CA").getNumericValue(), written, 1e-6);
  }
}

TEST(ApplyOverlay, OlderPageNumbersGoWithTheirLoneQAndLargeStreamsStay) {
  // An overlay without a marker line, recognised by its form. Its leading Q closes the lone q in
  // the first stream, so both must be removed together or the page's graphics state would be
  // unbalanced.
  std::string older = "Q\nq 1 0 0 1 0 0 cm BT /TVOV 10 Tf 0 0 0 rg 10 10 Td <0031> Tj ET Q\n";
  // Begins with a number marker but is 70026 bytes long, too large to be taken for an overlay, so
  // it has to survive.
  std::string large = "% Tavlendo overlay:number\n" + std::string(70000, ' ');
  auto doc = bytes_of(build_pdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents [4 0 R 5 0 R 6 0 R 7 0 R] >>",
      stream_object("", " q \n"),
      stream_object("", "0 0 m 1 1 l S"),
      stream_object("", older),
      stream_object("", large),
  }));
  // Adding a watermark replaces no page numbers, so all four old streams stay inside the new q/Q
  // pair.
  Parsed wm(apply_overlay(doc, watermark()));
  EXPECT_EQ(wm.contents().size(), 7u);  // q, the four old ones, Q, watermark
  Parsed out(apply_overlay(doc, numbers()));
  auto c = out.contents();
  ASSERT_EQ(c.size(), 5u);  // q, the drawing, the large stream, Q, numbers
  EXPECT_EQ(c[1], "0 0 m 1 1 l S");
  EXPECT_EQ(c[2].size(), large.size());
}

TEST(ApplyOverlay, Refusals) {
  // Returns the message key and the innermost text available, or "ok" when nothing was thrown, so
  // one comparison covers both the kind of refusal and its wording.
  auto error_of = [](const std::vector<uint8_t>& pdf, const OverlayOptions& o) {
    try {
      apply_overlay(pdf, o);
    } catch (const AppError& e) {
      return e.message_key() + " " + (e.inner() ? e.inner()->text() : e.text());
    }
    return std::string("ok");
  };
  auto garbage = bytes_of("not a pdf");
  // The input is not a PDF, yet the error is about the empty overlay: the options are checked
  // before the bytes are parsed.
  EXPECT_EQ(error_of(garbage, numbers(" ")), "native.pdf.emptyOverlay 追加する文字がありません");
  EXPECT_EQ(error_of(garbage, OverlayOptions{}), "native.pdf.emptyOverlay 追加する文字がありません");
  OverlayOptions blank_watermark = watermark();
  blank_watermark.watermark->text = " ";
  // A watermark that is present counts as something to add even when its text is blank.
  EXPECT_EQ(error_of(pages(1), blank_watermark), "ok");
  // Only the start is compared, because the rest is the parser's own message.
  EXPECT_EQ(error_of(garbage, numbers()).rfind("native.error.pdf PDFの解析に失敗しました: ", 0), 0u);
  // An empty user password lets the file open without asking, but it is still encrypted and is
  // refused like the other.
  for (const char* user : {"", "secret"}) {
    auto locked = testing::encrypted_pdf_bytes(testing::one_page_pdf(""), user, "owner");
    EXPECT_EQ(error_of(locked, numbers()), "native.pdf.encryptedOverlay 暗号化されたPDFには追加できません") << user;
  }
}

TEST(ApplyOverlay, NumbersOfTheRequestAreLimitedInTheContent) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  // A bottom-left text sits at (margin, margin); on A4 the margin goes up to half of 595.
  struct Edge {
    float font_size, margin;
    const char* drawn;
  };
  // Font size is held to 2..200 and the margin to 0..297.5. Infinities go to the nearer end and
  // not-a-number to the lower one. 3e38 is still a finite float, so testing for infinity alone
  // would not cover it.
  for (const auto& c : std::vector<Edge>{{10, 24, "BT /TVOV 10 Tf 0 0 0 rg 24.00 24.00 Td"},
                                         {3e38f, -3e38f, "BT /TVOV 200 Tf 0 0 0 rg 0.00 0.00 Td"},
                                         {1, 3e38f, "BT /TVOV 2 Tf 0 0 0 rg 297.50 297.50 Td"},
                                         {inf, inf, "BT /TVOV 200 Tf 0 0 0 rg 297.50 297.50 Td"},
                                         {-inf, -inf, "BT /TVOV 2 Tf 0 0 0 rg 0.00 0.00 Td"},
                                         {nan, nan, "BT /TVOV 2 Tf 0 0 0 rg 0.00 0.00 Td"}}) {
    OverlayOptions o;
    o.texts.push_back({"A", TextAlign::Left, false, EdgeTextKind::Text});
    o.font_size = c.font_size;
    o.margin = c.margin;
    std::string stream = Parsed(apply_overlay(pages(1), o)).contents().back();
    EXPECT_NE(stream.find(c.drawn), std::string::npos) << c.font_size << " " << c.margin << "\n" << stream;
  }
  struct Mark {
    float font_size, angle;
    std::array<float, 3> color;
    const char* drawn;
  };
  // An angle that is not finite becomes 0, which gives the unrotated matrix. Each colour part is
  // held to 0..1 with not-a-number as 0, so {nan, 5, -1} is written as "0 1 0".
  for (const auto& c : std::vector<Mark>{{3e38f, inf, {nan, 5, -1}, "/TVOV 200 Tf 0 1 0 rg 1.0000 0.0000 -0.0000 1.0000 "},
                                         {nan, -inf, {0.8f, 0.1f, 0.1f}, "/TVOV 2 Tf 0.8 0.1 0.1 rg 1.0000 0.0000 -0.0000 1.0000 "},
                                         {-3e38f, nan, {inf, -inf, 0.5f}, "/TVOV 2 Tf 1 0 0.5 rg 1.0000 0.0000 -0.0000 1.0000 "}}) {
    OverlayOptions o = watermark();
    o.watermark->font_size = c.font_size;
    o.watermark->angle = c.angle;
    o.watermark->color = c.color;
    std::string stream = Parsed(apply_overlay(pages(1), o)).contents().back();
    EXPECT_NE(stream.find(c.drawn), std::string::npos) << c.font_size << " " << c.angle << "\n" << stream;
    // PDF has no notation for these values, so neither word may appear anywhere in the stream.
    EXPECT_EQ(stream.find("inf"), std::string::npos) << stream;
    EXPECT_EQ(stream.find("nan"), std::string::npos) << stream;
  }
}

// The limit applies to the characters drawn on one page after placeholders are expanded, with all
// texts and the watermark added up. The cases sit in pairs around 4096 where they can.
TEST(ApplyOverlay, MoreTextThanAPageTakesIsRefused) {
  struct Case {
    const char* what;
    std::vector<std::string> texts;
    std::string date, watermark;
    uint32_t start_number;
    size_t page_count;
    bool refused;
  };
  const std::string limit(kMaxPageText, 'a'), over(kMaxPageText + 1, 'a');
  std::string kanji;
  // Three bytes per character: 4096 characters are 12288 bytes, which a limit on bytes would
  // refuse.
  for (uint64_t i = 0; i < kMaxPageText; ++i) kanji += "\xE6\x97\xA5";  // 日
  std::string many_dates;
  // The template is only 600 characters, but with a date of 41 it expands to 4100.
  for (int i = 0; i < 100; ++i) many_dates += "{date}";
  // Starting at 999, the second page prints 1000 of 1000, which is 8 digits beside 4088 letters,
  // exactly 4096. The first page has one digit fewer, so checking only that page would miss the
  // case one over. The two texts together are 2048 + 2049 = 4097.
  const std::vector<Case> cases{
      {"a date at the limit", {"{date}"}, limit, "", 1, 1, false},
      {"a date one over", {"{date}"}, over, "", 1, 1, true},
      {"characters, not bytes", {"{date}"}, kanji, "", 1, 1, false},
      {"a date repeated", {many_dates}, std::string(41, 'a'), "", 1, 1, true},
      {"the last page's numbers at the limit", {"{page}{total}" + limit.substr(8)}, "", "", 999, 2, false},
      {"the last page's numbers one over", {"{page}{total}" + over.substr(8)}, "", "", 999, 2, true},
      {"texts together", {limit.substr(2048), limit.substr(2047)}, "", "", 1, 1, true},
      {"the watermark counts", {"x"}, "", limit.substr(1), 1, 1, false},
      {"the watermark counts one over", {"x"}, "", limit, 1, 1, true},
  };
  for (const auto& c : cases) {
    OverlayOptions o;
    for (const auto& t : c.texts) o.texts.push_back({t, TextAlign::Left, true, EdgeTextKind::Text});
    o.date = c.date;
    o.start_number = c.start_number;
    if (!c.watermark.empty()) o.watermark = Watermark{c.watermark};
    try {
      apply_overlay(pages(c.page_count), o);
      EXPECT_FALSE(c.refused) << c.what;
    } catch (const AppError& e) {
      EXPECT_TRUE(c.refused) << c.what << ": " << e.fmt();
      // The whole serialised error is compared, so its code, key and parameter stay fixed along
      // with the text.
      EXPECT_EQ(e.serialize().dump(),
                R"({"code":"general","message":"1ページに入れる文字が多すぎます（4096文字まで）","messageKey":"native.pdf.overlayTooLong","messageParams":{"max":4096}})")
          << c.what;
    }
  }
}

TEST(ApplyOverlay, DrawsWhereExpectedInBothRenderers) {
  auto engine = testing::make_engine();
  ASSERT_TRUE(engine);
  for (const char* extra : {"/MediaBox [0 0 595 842]", "/MediaBox [0 0 595 842] /Rotate 90"}) {
    bool turned = std::string(extra).find("Rotate") != std::string::npos;
    // A quarter turn swaps the displayed sides; all regions below are measured on the displayed
    // page, with y running down from the top.
    uint32_t W = turned ? 842 : 595, H = turned ? 595 : 842;
    OverlayOptions o = numbers("{page}");
    o.font_size = 20;
    o.texts.push_back({kHeader, TextAlign::Left, true, EdgeTextKind::Text});
    // Stamped in two passes, so the pixels also show that the watermark survives the later texts.
    auto marked = apply_overlay(pages(1, extra), watermark());
    auto out = apply_overlay(marked, o);
    for (int renderer = 0; renderer < 2; ++renderer) {
      auto r = renderer == 0 ? testing::render_with_engine(*engine, out) : testing::render_with_pdftoppm(out);
      // One pixel per point is assumed by the regions below, so a different width makes them
      // meaningless and ends the test.
      ASSERT_EQ(r.width, W) << extra;
      // Page number at the bottom centre (baseline 24 from the displayed bottom).
      EXPECT_GT(r.dark(W / 2 - 15, H - 50, W / 2 + 15, H - 20), 10u) << extra << renderer;
      // The Japanese header at the top left.
      EXPECT_GT(r.dark(20, 20, 90, 50), 60u) << extra << renderer;
      // The watermark in the middle, light, and nothing dark there.
      EXPECT_GT(r.light(W / 2 - 100, H / 2 - 100, W / 2 + 100, H / 2 + 100), 300u) << extra << renderer;
      EXPECT_EQ(r.dark(W / 2 - 60, H / 2 - 60, W / 2 + 60, H / 2 + 60), 0u) << extra << renderer;
    }
    // Text must also be extractable, not just visible, which needs the font's codes to map back to
    // characters in both readers.
    std::string text = testing::text_with_pdftotext(out);
    EXPECT_NE(text.find(kHeader), std::string::npos) << text;
    auto doc = engine->open_bytes(out, std::nullopt);
    EXPECT_NE(doc.page(0).text().find(u"\u65E5\u672C\u8A9E"), std::u16string::npos);
  }
}

}  // namespace
}  // namespace tavlendo::pdf::overlay
