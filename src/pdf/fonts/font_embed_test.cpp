/*
 * Embeds subsets of fixture fonts into an empty in-memory PDF and checks the objects, glyph
 * numbers and outlines that come out. Text and a font key go through the fixture to the embedder,
 * and the returned handle leads back to the Type0 font, from which the tests walk down to the
 * descriptor, the font program and the ToUnicode map. FreeType then opens the extracted program
 * beside the source font, so that glyphs are compared by outline and not just by number. The last
 * test covers the lookup of font files by name, which needs no document.
 */
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <gtest/gtest.h>

#include "pdf/fonts/font_fixtures.hpp"
#include "pdf/fonts/freetext_ap.hpp"
#include "pdf/fonts/ttf_subset.hpp"

namespace tavlendo::pdf::freetext_ap {
namespace {

// UTF-8 bytes: E3 81 82 decodes to U+3042 and E3 81 84 to U+3044, the code points expected in the
// glyph maps and the ToUnicode map below.
const std::string kA = "\xE3\x81\x82";  // あ
const std::string kI = "\xE3\x81\x84";  // い

// Owns the document that the embedded objects live in, so it must outlive the handles taken from
// it. Each fixture starts with a new document, which keeps object counts independent between
// cases.
struct Fixture {
  Fixture() { doc.emptyPDF(); }
  std::optional<EmbeddedFont> embed(std::string_view text, std::string_view key) {
    return embed_system_font(doc, text, key, testing::font_fixture_roots());
  }
  QPDF doc;
};

std::string base_font(QPDF& doc, const EmbeddedFont& f) { return doc.getObject(f.font).getKey("/BaseFont").getName(); }

TEST(EmbedSystemFont, KeysFacesAndPermissions) {
  struct Case {
    const char* key;
    std::optional<std::string> postscript;  // none: not embedded
    bool bold;
  };
  const Case cases[] = {
      {"gothic", "IPAGothic", false},   {"gothicBold", "IPAGothic", true}, {"msgothic", "IPAGothic", false},
      {"Gothic", std::nullopt, false},  {"mincho", "IPAMincho", false},    {"minchoBold", "IPAMincho", true},
      {"udgothic", "IPAGothic", false},  // second face of its collection
      {"meiryo", std::nullopt, false},   // fsType 2: restricted
      {"yumincho", "IPAGothic", false},  // fsType 4
      {"hgmaru", "IPAGothic", false},    // fsType 8, found in a subfolder
      {"hgsoei", std::nullopt, false},   // fsType 0x0100: no subsetting
      {"hgkaisho", "TavlendoFont", false},  // PostScript names on the Macintosh platform only
      {"yugothic", std::nullopt, false}, // CFF outlines
      {"udmincho", std::nullopt, false}, // no file
      {"", std::nullopt, false},
  };
  for (const auto& c : cases) {
    Fixture f;
    // An empty PDF already holds objects of its own, so the checks compare with this count and not
    // with zero.
    size_t before = f.doc.getObjectCount();
    auto font = f.embed(kA, c.key);
    ASSERT_EQ(font.has_value(), c.postscript.has_value()) << c.key;
    if (!font) {
      // A refused font must leave nothing behind in the document.
      EXPECT_EQ(f.doc.getObjectCount(), before) << c.key;
      continue;
    }
    std::string name = base_font(f.doc, *font);
    // The name has the form "/ABCDEF+IPAGothic": the slash is at index 0, the six-letter subset
    // tag at 1 to 6 and the plus sign at 7.
    EXPECT_EQ(name.substr(7), "+" + *c.postscript) << c.key;
    EXPECT_EQ(name.substr(1, 6), subset_tag(kA));
    EXPECT_EQ(font->bold, c.bold) << c.key;
    // Four indirect objects are added: font file, descriptor, ToUnicode map and Type0 font. The
    // descendant CID font is a direct object and adds none.
    EXPECT_EQ(f.doc.getObjectCount(), before + 4) << c.key;
  }
}

TEST(EmbedSystemFont, GlyphIdsWidthsAndObjects) {
  Fixture f;
  // The line break gets no glyph and the repeated character reuses its number, so the two distinct
  // characters become 1 and 2; 0 stays with .notdef.
  auto font = f.embed(kA + kI + "\n" + kA, "gothic");
  ASSERT_TRUE(font);
  EXPECT_EQ(font->glyphs, (std::map<char32_t, uint16_t>{{U'\u3042', 1}, {U'\u3044', 2}}));
  // Each glyph number is written as four hex digits, the two-byte codes that Identity-H reads: 1
  // and 2 give 0001 0002.
  EXPECT_EQ(encode_glyph_ids(font->glyphs, kA + kI), "00010002");

  QPDFObjectHandle type0 = f.doc.getObject(font->font);
  EXPECT_EQ(type0.getKey("/Subtype").getName(), "/Type0");
  EXPECT_EQ(type0.getKey("/Encoding").getName(), "/Identity-H");
  QPDFObjectHandle cid = type0.getKey("/DescendantFonts").getArrayItem(0);
  EXPECT_FALSE(cid.isIndirect());
  EXPECT_EQ(cid.getKey("/Subtype").getName(), "/CIDFontType2");
  EXPECT_EQ(cid.getKey("/CIDToGIDMap").getName(), "/Identity");
  EXPECT_EQ(cid.getKey("/CIDSystemInfo").getKey("/Ordering").getStringValue(), "Identity");
  EXPECT_EQ(cid.getKey("/W").unparse(), "[ 1 [ 1000 ] 2 [ 1000 ] ]");
  QPDFObjectHandle fd = cid.getKey("/FontDescriptor");
  EXPECT_TRUE(fd.isIndirect());
  EXPECT_EQ(fd.getKey("/Flags").getIntValue(), 4);
  EXPECT_EQ(fd.getKey("/StemV").getIntValue(), 80);
  EXPECT_EQ(fd.getKey("/FontName").getName(), type0.getKey("/BaseFont").getName());
  QPDFObjectHandle file = fd.getKey("/FontFile2");
  QPDFObjectHandle to_unicode = type0.getKey("/ToUnicode");
  // Created in the order font file, descriptor, ToUnicode map, Type0 font.
  EXPECT_LT(file.getObjectID(), fd.getObjectID());
  EXPECT_LT(fd.getObjectID(), to_unicode.getObjectID());
  EXPECT_LT(to_unicode.getObjectID(), type0.getObjectID());
  auto cmap = to_unicode.getStreamData(qpdf_dl_all);
  std::string cmap_text(reinterpret_cast<const char*>(cmap->getBuffer()), cmap->getSize());
  EXPECT_NE(cmap_text.find("2 beginbfchar\n<0001> <3042>\n<0002> <3044>\nendbfchar\n"), std::string::npos);
  auto program = file.getStreamData(qpdf_dl_all);
  // Length1 is the size of the font program before compression, hence the comparison with the
  // decoded stream.
  EXPECT_EQ(file.getDict().getKey("/Length1").getIntValue(), static_cast<long long>(program->getSize()));
  EXPECT_EQ(file.getDict().getKey("/Filter").getName(), "/FlateDecode");
}

TEST(EmbedSystemFont, MissingCharacterOrOnlyControlsGiveNone) {
  Fixture f;
  size_t before = f.doc.getObjectCount();
  // One missing character refuses the whole text, although the font has a glyph for the first one.
  EXPECT_FALSE(f.embed(kA + "\xF0\x9F\x98\x80", "gothic"));  // an emoji the font lacks
  EXPECT_FALSE(f.embed("\n\r\t", "gothic"));
  EXPECT_EQ(f.doc.getObjectCount(), before);
}

// Loads one face of a font program with FreeType; the subset's glyphs compared with the original's.
struct FtFace {
  // FreeType reads a memory face from the caller's buffer without copying it, so the data is kept
  // in a member that lives as long as the face.
  explicit FtFace(const std::string& data) : bytes(data) {
    FT_Init_FreeType(&lib);
    ok = FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(bytes.data()), static_cast<FT_Long>(bytes.size()), 0,
                            &face) == 0;
  }
  ~FtFace() {
    // The face goes before the library that it belongs to.
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(lib);
  }
  // Counts the outline points of a glyph, or gives -1 when it can't be loaded. Unscaled loading
  // needs no size to be set, and FreeType merges the components of a composite glyph, so a wrongly
  // renumbered component can show up in the count.
  int points(FT_UInt gid) {
    if (FT_Load_Glyph(face, gid, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return -1;
    return face->glyph->outline.n_points;
  }
  std::string bytes;
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  bool ok = false;
};

TEST(SubsetTrueType, CompositeComponentsFollowTheTextsGlyphs) {
  Fixture f;
  // The literal is split because a hex escape takes every hex digit that follows: unsplit, the
  // letter a would become part of \xA9.
  auto font = f.embed("\xC3\xA9" "a", "kyokasho");  // é is made of e and an accent in DejaVu Sans
  ASSERT_TRUE(font);
  EXPECT_EQ(font->glyphs, (std::map<char32_t, uint16_t>{{U'\u00E9', 1}, {U'a', 2}}));
  QPDFObjectHandle fd = f.doc.getObject(font->font).getKey("/DescendantFonts").getArrayItem(0).getKey("/FontDescriptor");
  auto program = fd.getKey("/FontFile2").getStreamData(qpdf_dl_all);
  FtFace subset(std::string(reinterpret_cast<const char*>(program->getBuffer()), program->getSize()));
  ASSERT_TRUE(subset.ok);
  EXPECT_GT(subset.face->num_glyphs, 3);  // .notdef, é, a and the components
  FtFace original(testing::file_bytes(testing::kDejaVuSans));
  EXPECT_EQ(subset.points(1), original.points(FT_Get_Char_Index(original.face, 0xE9)));
  // Rules out equality through two failed loads (-1) or two empty outlines.
  EXPECT_GT(subset.points(1), 0);
  EXPECT_EQ(subset.points(2), original.points(FT_Get_Char_Index(original.face, 'a')));
  EXPECT_EQ(subset.face->units_per_EM, original.face->units_per_EM);
}

TEST(SubsetTrueType, KeepsTheGivenOrder) {
  FtFace original(testing::file_bytes(testing::kIpaGothic));
  ASSERT_TRUE(original.ok);
  FT_UInt a = FT_Get_Char_Index(original.face, 0x3042), k = FT_Get_Char_Index(original.face, 0x6F22);
  // Hands out the source font's tables by tag. The first call, with no buffer, only asks for the
  // length; the second fills a string of that size. A table that can't be read gives none.
  auto reader = [&](uint32_t t) -> std::optional<std::string> {
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(original.face, t, 0, nullptr, &length) != 0) return std::nullopt;
    std::string table(length, '\0');
    FT_Load_Sfnt_Table(original.face, t, 0, reinterpret_cast<FT_Byte*>(table.data()), &length);
    return table;
  };
  // The position in the list becomes the new glyph number: .notdef stays 0, U+6F22 becomes 1 and
  // U+3042 becomes 2, the reverse of their code point order.
  auto font = ttf::subset_truetype(reader, {0, static_cast<uint16_t>(k), static_cast<uint16_t>(a)});
  ASSERT_TRUE(font);
  FtFace subset(*font);
  ASSERT_TRUE(subset.ok);
  EXPECT_EQ(subset.face->num_glyphs, 3);
  EXPECT_EQ(subset.points(1), original.points(k));
  EXPECT_EQ(subset.points(2), original.points(a));
  // A reader without any table yields no subset.
  EXPECT_FALSE(ttf::subset_truetype([](uint32_t) { return std::optional<std::string>(); }, {0}));
}

TEST(FontFilesPresent, NamesInFoldersAndSubfolders) {
  auto roots = testing::font_fixture_roots();
  // Answers match the names by position. Only the first two are found: separators, a drive prefix,
  // an empty name, folder names and a different letter case all give false.
  EXPECT_EQ(font_files_present({"msgothic.ttc", "HGRSMP.TTF", "a\\msgothic.ttc", "", "sub", "..", "c:msgothic.ttc",
                                "msgothic.TTC", "sub/HGRSMP.TTF"},
                               roots),
            (std::vector<bool>{true, true, false, false, false, false, false, false, false}));
  EXPECT_EQ(font_files_present({}, roots), std::vector<bool>{});
  // A font installed for the user only.
  tavlendo::testing::TempDir home;
  std::filesystem::create_directories(home / ".local/share/fonts/custom");
  // The content is no font at all; the file's presence under the home folder is enough.
  home.write(".local/share/fonts/custom/user-only.ttf", "x");
  platform::FakeEnv env{{"HOME", home.str()}};
  EXPECT_EQ(font_files_present({"user-only.ttf"}, platform::default_font_roots(env)), std::vector<bool>{true});
  EXPECT_EQ(font_files_present({"msgothic.ttc"}, {}), std::vector<bool>{false});
}

}  // namespace
}  // namespace tavlendo::pdf::freetext_ap
