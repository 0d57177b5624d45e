/*
 * Draws text blocks into small PDFs and inspects the outcome at several levels: content streams
 * and font resources through qpdf, pixels through the engine and pdftoppm, and text and font lists
 * through pdftotext and pdffonts. block() and a4() build the input, draw_text_block answers a new
 * document, and Parsed opens it for inspection. Calls that pass no font folders end up with the
 * non-embedded Japanese font, while the fixture folders and the system's font folder supply faces
 * to embed.
 */
#include "pdf/pages/text_block.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <map>
#include <sstream>

#include "pdf/fonts/font_fixtures.hpp"
#include "pdf/fonts/freetext_ap.hpp"
#include "pdf/write/qpdf_doc.hpp"
#include "pdf/engine/test_support.hpp"

namespace tavlendo::pdf::text_block {
namespace {

using error::AppError;
using pdf::testing::bytes_of;
using pdf::testing::one_page_pdf;

const std::string kA = "\xE3\x81\x82";  // あ
const std::string kJapanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";  // 日本語

// Keeps an output and the QPDF that reads it together. processMemoryFile does not copy the buffer,
// so `bytes` has to stay alive and unchanged as long as `qpdf` is used; declaring it first also
// makes it the last of the two to be destroyed.
struct Parsed {
  explicit Parsed(std::vector<uint8_t> b) : bytes(std::move(b)) {
    qpdf.processMemoryFile("out.pdf", reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  QPDFObjectHandle page(size_t i = 0) { return qpdf.getAllPages().at(i); }
  // Expects /Contents to be an array, as it is once a block has been drawn on the page.
  std::vector<QPDFObjectHandle> contents(size_t i = 0) { return page(i).getKey("/Contents").getArrayAsVector(); }
  static std::string data(QPDFObjectHandle stream) {
    auto b = stream.getStreamData(qpdf_dl_all);
    return std::string(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
  }
  // Drawing appends after the page's own content, so the newest block is the last stream.
  std::string last(size_t i = 0) { return data(contents(i).back()); }
  QPDFObjectHandle fonts(size_t i = 0) { return page(i).getKey("/Resources").getKey("/Font"); }
  std::vector<uint8_t> bytes;
  QPDF qpdf;
};

// The defaults give a box from x 50 to 450 and from 100 to 120 points below the top, so its middle
// lies at 110.
TextBlock block(std::string text, float y = 100, float height = 20, float size = 10) {
  TextBlock b;
  b.x = 50;
  b.y = y;
  b.width = 400;
  b.height = height;
  b.text = std::move(text);
  b.font_size = size;
  return b;
}

// The page starts with a tiny line in its lower left corner, so that tests can see old content
// survive.
std::vector<uint8_t> a4(const std::string& extra = "/MediaBox [0 0 595 842]") {
  return bytes_of(one_page_pdf("0 0 m 1 1 l S", extra));
}

TEST(TextBlock, ContentStreamsByPlacement) {
  struct Case {
    std::string name;
    TextBlock block;
    std::string page_extra;
    std::string lines;  // the Tm lines and the size in Tf
  };
  TextBlock baseline = block(kA);
  baseline.baseline = 100;
  TextBlock narrow = block(kA + kA, 100, 20, 12);
  // Too narrow for one character at size 12, so the two characters land on a line each.
  narrow.width = 5;
  TextBlock colored = block("A");
  colored.color = {1, 0.5f, 0};
  // On a page 842 high, a given baseline of 100 is 842 - 100 = 742. A single line sits 0.36 of the
  // size below the box's middle: 842 - 110 - 3.6 = 728.40. Two lines start 0.88 of the size below
  // its top, 842 - 100 - 8.8 = 733.20, and step down by 1.2 times the size, here 12. The crop box
  // shifts x by 10 and puts the top at 800, which gives 60 and 800 - 108.8 = 691.20.
  const Case cases[] = {
      {"baseline", baseline, "/MediaBox [0 0 595 842]", " 10 Tf 0 0 0 rg\n1 0 0 1 50.00 742.00 Tm <3042> Tj\n"},
      {"centred", block(kA), "/MediaBox [0 0 595 842]", " 10 Tf 0 0 0 rg\n1 0 0 1 50.00 728.40 Tm <3042> Tj\n"},
      {"two lines", block(kA + "\n" + kA), "/MediaBox [0 0 595 842]",
       " 10 Tf 0 0 0 rg\n1 0 0 1 50.00 733.20 Tm <3042> Tj\n1 0 0 1 50.00 721.20 Tm <3042> Tj\n"},
      {"crop box origin", block(kA + "\n" + kA), "/MediaBox [0 0 595 842] /CropBox [10 20 600 800]",
       " 10 Tf 0 0 0 rg\n1 0 0 1 60.00 691.20 Tm <3042> Tj\n1 0 0 1 60.00 679.20 Tm <3042> Tj\n"},
      {"size 1 draws at 2", block("A", 100, 20, 1), "/MediaBox [0 0 595 842]",
       " 2 Tf 0 0 0 rg\n1 0 0 1 50.00 731.28 Tm <0041> Tj\n"},
      {"size 500 draws at 200", block("A", 100, 20, 500), "/MediaBox [0 0 595 842]",
       " 200 Tf 0 0 0 rg\n1 0 0 1 50.00 660.00 Tm <0041> Tj\n"},
      {"wraps at the size", narrow, "/MediaBox [0 0 595 842]",
       " 12 Tf 0 0 0 rg\n1 0 0 1 50.00 731.44 Tm <3042> Tj\n1 0 0 1 50.00 717.04 Tm <3042> Tj\n"},
      {"colour", colored, "/MediaBox [0 0 595 842]", " 10 Tf 1 0.5 0 rg\n1 0 0 1 50.00 728.40 Tm <0041> Tj\n"},
      // Text blocks place in the unrotated page: the dialog sends unrotated coordinates.
      {"rotated page", block(kA), "/MediaBox [0 0 595 842] /Rotate 90",
       " 10 Tf 0 0 0 rg\n1 0 0 1 50.00 728.40 Tm <3042> Tj\n"},
  };
  for (const auto& c : cases) {
    Parsed out(draw_text_block(a4(c.page_extra), c.block, {}));
    auto fonts = out.fonts();
    ASSERT_EQ(fonts.getKeys().size(), 1u) << c.name;
    // The resource name is generated, so it is taken from the page and put into the expected text.
    std::string name = *fonts.getKeys().begin();
    // The leading Q closes the q that stands in a stream of its own before the old content, so a
    // graphics state left behind by that content does not reach the block.
    EXPECT_EQ(out.last(), "Q\nq\nBT " + name + c.lines + "ET\nQ\n") << c.name;
    EXPECT_EQ(fonts.getKey(name).getKey("/BaseFont").getName(), "/KozGoPr6N-Regular");
    auto contents = out.contents();
    ASSERT_EQ(contents.size(), 3u);
    EXPECT_EQ(Parsed::data(contents[0]), "q\n");
    EXPECT_EQ(Parsed::data(contents[1]), "0 0 m 1 1 l S");
  }
}

TEST(TextBlock, EmbeddedBoldStrokesAndMissingFontFallsBack) {
  TextBlock b = block(kA, 100, 20, 12);
  b.font = "gothicBold";
  Parsed bold(draw_text_block(a4(), b, testing::font_fixture_roots()));
  std::string name = *bold.fonts().getKeys().begin();
  // Bold comes from filling and stroking the glyphs (2 Tr) in the text colour, with a line width
  // of 0.035 times the size: 0.42 at 12. <0001> is a glyph number within the subset, read through
  // Identity-H, where the non-embedded font above is given the character code 3042.
  EXPECT_EQ(bold.last(), "Q\nq\nBT " + name + " 12 Tf 0 0 0 rg\n2 Tr 0.42 w 0 0 0 RG\n1 0 0 1 50.00 727.68 Tm <0001> Tj\nET\nQ\n");
  EXPECT_EQ(bold.fonts().getKey(name).getKey("/Encoding").getName(), "/Identity-H");
  EXPECT_EQ(name.rfind("/TVTX", 0), 0u);  // the number is the font's before the write renumbered it

  // A known key without font folders and an unknown key end the same way: the other font, no
  // stroke and no error.
  for (const char* key : {"gothicBold", "nosuchkey"}) {
    b.font = key;
    Parsed fallback(draw_text_block(a4(), b, {}));
    std::string n = *fallback.fonts().getKeys().begin();
    EXPECT_EQ(fallback.last().find("2 Tr"), std::string::npos);
    EXPECT_EQ(fallback.fonts().getKey(n).getKey("/BaseFont").getName(), "/KozGoPr6N-Regular");
  }
}

TEST(TextBlock, TwoBlocksKeepTwoFontsAlsoAfterARewrite) {
  TextBlock b = block(kA);
  b.font = "gothic";
  auto once = draw_text_block(a4(), b, testing::font_fixture_roots());
  // A rewrite that renumbers and drops unreferenced objects (as a viewer's save does).
  QPDF q;
  q.processMemoryFile("once.pdf", reinterpret_cast<const char*>(once.data()), once.size());
  auto rewritten = write_document(q);
  // The second text shares no character with the first, so a mix-up of the two subsets would lose
  // one of the strings looked for below.
  b.text = kJapanese;
  b.y = 300;
  Parsed twice(draw_text_block(rewritten, b, testing::font_fixture_roots()));
  auto fonts = twice.fonts();
  ASSERT_EQ(fonts.getKeys().size(), 2u);
  // Two names could still lead to one font object, so the objects themselves are counted.
  std::set<QPDFObjGen> targets;
  for (const auto& k : fonts.getKeys()) targets.insert(fonts.getKey(k).getObjGen());
  EXPECT_EQ(targets.size(), 2u);
  EXPECT_EQ(twice.contents().size(), 5u);  // q, q, old, first block, second block
  std::string text = testing::text_with_pdftotext(twice.bytes);
  EXPECT_NE(text.find(kA), std::string::npos) << text;
  EXPECT_NE(text.find(kJapanese), std::string::npos) << text;
}

TEST(TextBlock, RefusalsAndBlankText) {
  auto error_of = [](const std::vector<uint8_t>& pdf, const TextBlock& b) {
    try {
      draw_text_block(pdf, b, {});
    } catch (const AppError& e) {
      return e.message_key() + " " + (e.inner() ? e.inner()->text() : e.text());
    }
    return std::string("ok");
  };
  auto garbage = bytes_of("not a pdf");
  // The text ends in U+3000, the ideographic space, which counts as blank too. Getting the garbage
  // back unchanged shows that the bytes were not parsed.
  EXPECT_EQ(draw_text_block(garbage, block("  \n\xE3\x80\x80"), {}), garbage);
  EXPECT_EQ(error_of(garbage, block("x")).rfind("native.error.pdf PDFの解析に失敗しました: ", 0), 0u);
  TextBlock far = block("x");
  // Index 1 asks for the second page of a one-page file, and the message counts from 1.
  far.page_index = 1;
  EXPECT_EQ(error_of(a4(), far), "native.error.notFound ページ 2");
  // With an empty user password the file opens without asking for one, yet editing is refused just
  // the same.
  for (const char* user : {"", "secret"}) {
    auto locked = testing::encrypted_pdf_bytes(one_page_pdf(""), user, "owner");
    EXPECT_EQ(error_of(locked, block("x")), "native.pdf.encryptedEdit 暗号化されたPDFは修正できません") << user;
    EXPECT_EQ(draw_text_block(locked, block("   "), {}), locked);
  }
}

TEST(TextBlock, JapaneseDrawsAndReadsBackEmbeddedAndNot) {
  auto engine = testing::make_engine();
  ASSERT_TRUE(engine);
  for (const char* key : {"", "gothic"}) {
    TextBlock b = block(kJapanese, 100, 40, 30);
    // The empty key leaves `font` unset, which takes the non-embedded path.
    if (*key) b.font = key;
    auto out = draw_text_block(a4(), b, testing::font_fixture_roots());
    auto r = testing::render_with_engine(*engine, out);
    // The block spans x 50..140, y 100..140 from the top.
    EXPECT_GT(r.dark(50, 100, 145, 145), 150u) << key;
    // This area is far from the block and from the old line in the lower left corner, so a dark
    // pixel here would be stray drawing.
    EXPECT_EQ(r.dark(200, 300, 595, 842), 0u) << key;
    auto p = testing::render_with_pdftoppm(out);
    ASSERT_EQ(p.width, 595u);
    EXPECT_GT(p.dark(50, 100, 145, 145), 150u) << key;
    EXPECT_EQ(p.dark(200, 300, 595, 842), 0u) << key;
    EXPECT_NE(testing::text_with_pdftotext(out).find(kJapanese), std::string::npos) << key;
    auto doc = engine->open_bytes(out, std::nullopt);
    EXPECT_NE(doc.page(0).text().find(u"\u65E5\u672C\u8A9E"), std::u16string::npos) << key;
  }
}


// pdffonts' line for each font of the file: the name, then whether it is embedded.
std::map<std::string, bool> fonts_with_pdffonts(const std::vector<uint8_t>& pdf) {
  tavlendo::testing::TempDir dir;
  auto in = dir.write("in.pdf", std::string(pdf.begin(), pdf.end()));
  std::map<std::string, bool> out;
  // Error output is dropped. A tool that cannot run leaves the map empty, which then fails the
  // caller's check for exactly one font.
  FILE* pipe = popen(("pdffonts '" + in.string() + "' 2>/dev/null").c_str(), "r");
  if (!pipe) return out;
  char line[512];
  for (int n = 0; std::fgets(line, sizeof line, pipe); ++n) {
    if (n < 2) continue;  // the heading and its rule
    std::istringstream words(line);
    std::vector<std::string> w{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
    // name type… encoding emb sub uni num gen
    if (w.size() >= 7) out[w[0]] = w[w.size() - 5] == "yes";
  }
  pclose(pipe);
  return out;
}

// The fonts the install step puts into the system's font folder, as they are: each key finds its
// Windows font or the Linux face that stands in for it, and poppler reads the subset back.
TEST(TextBlock, EachKeyEmbedsAnInstalledFace) {
  struct Case {
    const char* key;
    const char* face;  // the PostScript name of the installed face; empty: not embedded
  };
  const Case cases[] = {
      {"gothic", "IPAGothic"},      {"gothicBold", "IPAGothic"},     {"msgothic", "IPAGothic"},
      {"mincho", "IPAMincho"},      {"minchoBold", "IPAMincho"},     {"msmincho", "IPAMincho"},
      {"meiryo", "IPAexGothic"},    {"yugothic", "IPAexGothic"},     {"yumincho", "IPAexMincho"},
      {"kyokasho", "IPAMincho"},    {"udgothic", "BIZUDPGothic-Regular"}, {"udmincho", "BIZUDPMincho-Regular"},
      {"hgmaru", ""},  // an office font without its own file: no stand-in
  };
  // The test reads the machine's own fonts, so it fails where the faces listed above are not
  // installed.
  const std::vector<std::string> system_fonts{"/usr/share/fonts"};
  const std::string text = kJapanese + "\xE3\x81\x8B\xE3\x81\xAA Ab1";  // 日本語かな Ab1
  for (const auto& c : cases) {
    TextBlock b = block(text, 100, 40, 20);
    b.font = c.key;
    auto out = draw_text_block(a4(), b, system_fonts);
    auto fonts = fonts_with_pdffonts(out);
    ASSERT_EQ(fonts.size(), 1u) << c.key;
    const auto& [name, embedded] = *fonts.begin();
    if (*c.face) {
      // The name of an embedded subset starts with six letters and a plus sign, as in
      // ABCDEF+IPAGothic. The letters can differ, so the comparison begins at the plus.
      EXPECT_EQ(name.substr(6), std::string("+") + c.face) << c.key;
      EXPECT_TRUE(embedded) << c.key;
    } else {
      EXPECT_EQ(name, "KozGoPr6N-Regular") << c.key;
      EXPECT_FALSE(embedded) << c.key;
    }
    EXPECT_NE(testing::text_with_pdftotext(out).find(text), std::string::npos) << c.key;
  }
  // The answers come in the order of the names asked for. A Windows file name counts as present
  // when a Linux face stands in for it, which makes the first eight true; HGRSMP.TTF has none, in
  // line with the hgmaru row above.
  EXPECT_EQ(freetext_ap::font_files_present({"msgothic.ttc", "msmincho.ttc", "meiryo.ttc", "UDDigiKyokashoN-R.ttc",
                                             "BIZ-UDGothicR.ttc", "BIZ-UDMinchoM.ttc", "YuGothM.ttc", "yumin.ttf",
                                             "ipaexg.ttf", "HGRSMP.TTF"},
                                            system_fonts),
            (std::vector<bool>{true, true, true, true, true, true, true, true, true, false}));
}

}  // namespace
}  // namespace tavlendo::pdf::text_block
