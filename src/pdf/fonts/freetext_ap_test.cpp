/*
 * Pins the exact results of the text, font and annotation-data helpers, so a changed width,
 * resource name, flag or CMap line shows up as a failed comparison. Most tests run a table of
 * inputs through one loop and print the input or name when a case fails. The annotation tests
 * start from PDF source or a built dictionary, so parsing, string decoding and JSON reading are
 * exercised together. The tests share no state and can run in any order.
 */
#include "pdf/fonts/freetext_ap.hpp"

#include <gtest/gtest.h>

namespace tavlendo::pdf::freetext_ap {
namespace {

using Lines = std::vector<std::string>;

// At size 10 a half-width character takes 5 and a full-width one 10, so a width of 20 holds four
// or two of them; reaching the limit exactly still fits.
TEST(WrapTextLines, Table) {
  struct Case {
    std::string text;
    float max, size;
    Lines lines;
  };
  const std::string a = "\xE3\x81\x82";  // U+3042, full width
  // With width 25, "AB", the kana and "c" fill the line exactly; "d" would make 30, so the cut
  // falls after the kana and "cd" moves down whole. "abcdefgh" has nothing before its run and is
  // cut inside the word. The kana at width 5 is too wide for any line and still gets one.
  const Case cases[] = {
      {"", 20, 10, {""}},
      {"a\n", 20, 10, {"a", ""}},
      {"\r\n", 20, 10, {"", ""}},
      {"\r\r\n", 20, 10, {"", "", ""}},
      {"ab cd", 20, 10, {"ab ", "cd"}},
      {"abcdefgh", 20, 10, {"abcd", "efgh"}},
      {a + a + a, 20, 10, {a + a, a}},
      {"abcd", 20, 10, {"abcd"}},
      {a, 5, 10, {a}},
      {"AB" + a + "cd", 25, 10, {"AB" + a, "cd"}},
      {"x-yz12", 20, 10, {"x-", "yz12"}},
      {"\t\t\t", 20, 10, {"\t\t", "\t"}},
      {"ab.\n" + a, 20, 10, {"ab.", a}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wrap_text_lines(c.text, c.max, c.size), c.lines) << c.text;
  }
}

TEST(TextWidth, HalfAndFullWidth) {
  EXPECT_EQ(text_width("", 10), 0);
  // Exact comparison works because 5 and 10 have exact float values.
  EXPECT_EQ(text_width("ab", 10), 10);
  EXPECT_EQ(text_width("\xE3\x81\x82", 10), 10);
  EXPECT_EQ(text_width("\xEF\xBD\xB1", 10), 5);  // half-width katakana
  // Control characters lie outside the half-width ranges and so count as full width.
  EXPECT_EQ(text_width("\t", 10), 10);
  EXPECT_EQ(text_width("\xC3\xA9", 10), 10);  // é is full width in this model
}

TEST(Utf16Hex, Table) {
  EXPECT_EQ(utf16_hex("A"), "0041");
  EXPECT_EQ(utf16_hex("\xE3\x81\x82"), "3042");
  EXPECT_EQ(utf16_hex("\xF0\x9F\x98\x80"), "D83DDE00");
  EXPECT_EQ(utf16_hex(""), "");
  // Small values are padded to four digits, and the two UTF-8 bytes give one unit.
  EXPECT_EQ(utf16_hex("\xC3\xBF"), "00FF");
}

TEST(DecodeTextString, Table) {
  // The length is passed because the zero byte would otherwise end the string.
  EXPECT_EQ(decode_text_string(std::string("\xFE\xFF\x00\x41", 4)), "A");
  // The fifth byte has no partner and is dropped.
  EXPECT_EQ(decode_text_string(std::string("\xFE\xFF\x00\x41\x00", 5)), "A");
  // The literal is split because "\xBFA" would read as one longer hex escape.
  EXPECT_EQ(decode_text_string("\xEF\xBB\xBF" "A"), "A");
  EXPECT_EQ(decode_text_string("\xE9"), "\xC3\xA9");
  // A high surrogate at the end has no second half to join, so it becomes U+FFFD.
  EXPECT_EQ(decode_text_string(std::string("\xFE\xFF\xD8\x00", 4)), "\xEF\xBF\xBD");
  EXPECT_EQ(decode_text_string("\x85"), "\xC2\x85");  // C1 control, not PDFDocEncoding
  // After the UTF-8 mark a bad byte is replaced, not read as the character of the same code.
  EXPECT_EQ(decode_text_string("\xEF\xBB\xBF\xFF"), "\xEF\xBF\xBD");
  EXPECT_EQ(decode_text_string(std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6)), "\xF0\x9F\x98\x80");
  EXPECT_EQ(decode_text_string(""), "");
}

// The rules look at the words only: "KozMin…" names no serif word, so it reads as sans.
TEST(ClassifyFontName, Table) {
  struct Case {
    const char* name;
    bool serif, bold;
  };
  // "SansSerif" shows that "sans" overrules "serif", and "TiBo" that one name can set both marks.
  // "b" is shorter than the "bo" ending and must pass through without an exception.
  const Case cases[] = {{"Helv", false, false},          {"HeBo", false, true},           {"TiRo", true, false},
                        {"TiBo", true, true},            {"KozMinPr6N-Bold", false, true}, {"NotoSansJP-Bold", false, true},
                        {"", false, false},              {"Times-Roman", true, false},    {"NotoSerif", true, false},
                        {"SansSerif", false, false},     {"b", false, false}};
  for (const auto& c : cases) {
    auto s = classify_font_name(c.name);
    EXPECT_EQ(s.serif, c.serif) << c.name;
    EXPECT_EQ(s.bold, c.bold) << c.name;
  }
}

TEST(CidFontObject, ChoicesGiveNameFlagsAndStem) {
  struct Case {
    uint8_t family;
    FontStyle style;
    const char* resource;
    const char* name;
    int flags, stem;
  };
  // Bold adds 0x40000 to the flags of the family, so 4 becomes 0x40004 and 6 becomes 0x40006.
  // Family 3 keeps its name and resource in bold, and family 1 keeps flags 4 although the style
  // asks for serif: only the default family changes its face with the style.
  const Case cases[] = {
      {kDefaultFamily, {false, false}, "TVJP", "/KozGoPr6N-Regular", 4, 70},
      {kDefaultFamily, {false, true}, "TVJPB", "/KozGoPr6N-Bold", 0x40004, 180},
      {kDefaultFamily, {true, false}, "TVJM", "/KozMinPr6N-Regular", 6, 70},
      {kDefaultFamily, {true, true}, "TVJMB", "/KozMinPr6N-Bold", 0x40006, 180},
      {3, {false, true}, "TVJUM", "/BIZ-UDPMincho-Medium", 0x40006, 180},
      {3, {false, false}, "TVJUM", "/BIZ-UDPMincho-Medium", 6, 70},
      {1, {true, false}, "TVJY", "/Meiryo", 4, 70},
      {11, {false, false}, "TVJHG", "/HGGyoshotai", 6, 70},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(font_resource_name(c.family, c.style), c.resource);
    QPDFObjectHandle font = cid_font_object(c.family, c.style);
    // The caller adds the object to a document, so it must arrive direct.
    EXPECT_FALSE(font.isIndirect());
    EXPECT_EQ(font.getKey("/BaseFont").getName(), c.name);
    EXPECT_EQ(font.getKey("/Encoding").getName(), "/UniJIS-UTF16-H");
    QPDFObjectHandle cid = font.getKey("/DescendantFonts").getArrayItem(0);
    EXPECT_EQ(cid.getKey("/Subtype").getName(), "/CIDFontType0");
    EXPECT_EQ(cid.getKey("/CIDSystemInfo").getKey("/Ordering").getStringValue(), "Japan1");
    EXPECT_EQ(cid.getKey("/CIDSystemInfo").getKey("/Supplement").getIntValue(), 6);
    // The unparsed text also pins the order of the array: first CID, last CID, width, twice over.
    EXPECT_EQ(cid.getKey("/W").unparse(), "[ 1 95 500 327 389 500 ]");
    QPDFObjectHandle fd = cid.getKey("/FontDescriptor");
    EXPECT_EQ(fd.getKey("/Flags").getIntValue(), c.flags) << c.name;
    EXPECT_EQ(fd.getKey("/StemV").getIntValue(), c.stem) << c.name;
    EXPECT_EQ(fd.getKey("/FontBBox").unparse(), "[ -538 -374 1254 1418 ]");
    // None of the three font file keys may appear, since these fonts are named and not embedded.
    EXPECT_FALSE(fd.hasKey("/FontFile2") || fd.hasKey("/FontFile") || fd.hasKey("/FontFile3"));
  }
}

TEST(CustomData, FontKeyAndPresence) {
  struct Case {
    std::string entry;  // the EPDFCustom entry as PDF source, empty for none
    uint8_t family;
    bool has_font;
  };
  // The outer parentheses or angle brackets are PDF string syntax, not part of the JSON. Wrong
  // case, a trailing space, null and a number leave the family at the default while the key still
  // counts as present. An array is valid JSON but has no keys, so both answers are negative.
  const Case cases[] = {
      {"", kDefaultFamily, false},
      {"(not json)", kDefaultFamily, false},
      {"({\"tvFont\":\"meiryo\"})", 1, true},
      {"({\"tvFont\":\"Meiryo\"})", kDefaultFamily, true},
      {"({\"tvFont\":\"meiryo \"})", kDefaultFamily, true},
      {"({\"tvFont\":null})", kDefaultFamily, true},
      {"({\"tvFont\":3})", kDefaultFamily, true},
      {"({\"other\":1})", kDefaultFamily, false},
      {"([1,2])", kDefaultFamily, false},
      // UTF-16 with a byte-order mark: {"tvFont":"hggyosho"}
      {"<FEFF007B0022007400760046006F006E00740022003A00220068006700670079006F00730068006F0022007D>", 11, true},
      {"/Name", kDefaultFamily, false},
  };
  for (const auto& c : cases) {
    QPDFObjectHandle annot = QPDFObjectHandle::parse("<< /Subtype /FreeText " +
                                                     (c.entry.empty() ? std::string() : "/EPDFCustom " + c.entry) + " >>");
    EXPECT_EQ(custom_font_index(annot), c.family) << c.entry;
    EXPECT_EQ(has_custom_font(annot), c.has_font) << c.entry;
  }
}

// The string behind the reference would give family 1 if it were read, so the default proves that
// the reference stopped the lookup.
TEST(CustomData, AReferenceIsNotFollowed) {
  QPDF doc;
  doc.emptyPDF();
  QPDFObjectHandle str = doc.makeIndirectObject(QPDFObjectHandle::newString("{\"tvFont\":\"meiryo\"}"));
  QPDFObjectHandle annot = QPDFObjectHandle::newDictionary();
  annot.replaceKey("/EPDFCustom", str);
  EXPECT_EQ(read_custom_data(annot), std::nullopt);
  EXPECT_EQ(custom_font_index(annot), kDefaultFamily);
}

TEST(EncodeGlyphIds, SkipsCharactersTheMapLacks) {
  std::map<char32_t, uint16_t> glyphs{{U'\u3042', 1}, {U'\u3044', 2}};
  EXPECT_EQ(encode_glyph_ids(glyphs, "\xE3\x81\x82\xE3\x81\x84"), "00010002");
  // The line feed is not in the map and leaves no digits, so the glyphs around it stand side by
  // side.
  EXPECT_EQ(encode_glyph_ids(glyphs, "\xE3\x81\x82\n\xE3\x81\x82"), "00010001");
  EXPECT_EQ(encode_glyph_ids({}, "abc"), "");
}

TEST(ToUnicodeCmap, HeaderBlocksOfAHundredAndFooter) {
  std::map<char32_t, uint16_t> glyphs;
  // Glyph 1 belongs to U+4E01, not U+4E00, because the count starts at 1.
  for (uint16_t i = 1; i <= 150; ++i) glyphs[U'\u4E00' + i] = i;
  // Makes 151 entries, which split into blocks of 100 and 51, and adds a character that needs a
  // surrogate pair.
  glyphs[U'\U0001F600'] = 151;
  std::string cmap = to_unicode_cmap(glyphs);
  const std::string header =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo << /Registry (Adobe) /Ordering "
      "(UCS) /Supplement 0 >> def\n/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n<0000> "
      "<FFFF>\nendcodespacerange\n";
  const std::string footer = "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  // The two lengths guard the expected texts themselves against a slip in typing.
  EXPECT_EQ(header.size(), 238u);
  EXPECT_EQ(footer.size(), 62u);
  EXPECT_EQ(cmap.rfind(header, 0), 0u);
  EXPECT_EQ(cmap.substr(cmap.size() - footer.size()), footer);
  EXPECT_NE(cmap.find("100 beginbfchar\n<0001> <4E01>\n"), std::string::npos);
  // The second block starts at glyph 101, which is 0x65, and so at U+4E65; the last glyph, 151, is
  // 0x97.
  EXPECT_NE(cmap.find("51 beginbfchar\n<0065> <4E65>\n"), std::string::npos);
  EXPECT_NE(cmap.find("<0097> <D83DDE00>\nendbfchar\n"), std::string::npos);
}

TEST(SubsetTag, SixCapitalsFromTheWholeText) {
  std::string tag = subset_tag("\xE3\x81\x82\xE3\x81\x84");
  ASSERT_EQ(tag.size(), 6u);
  for (char c : tag) EXPECT_TRUE(c >= 'A' && c <= 'Z');
  EXPECT_EQ(subset_tag("\xE3\x81\x82\xE3\x81\x84"), tag);
  // One added line feed changes the tag, so unprintable characters count too.
  EXPECT_NE(subset_tag("\xE3\x81\x82\xE3\x81\x84\n"), tag);
  // FNV-1a over code points: "a" gives 0xE40C292C.
  uint32_t h = 0xE40C292Cu;
  std::string expected;
  // Each letter takes the hash shifted by five more bits, modulo 26: 3826002220 leaves 14, "O",
  // and after one shift 119562569 leaves 9, "J".
  for (int j = 0; j < 6; ++j) expected.push_back(static_cast<char>('A' + ((h >> (5 * j)) % 26)));
  EXPECT_EQ(subset_tag("a"), expected);
  EXPECT_EQ(default_font_name(), "TavlendoFont");
}

}  // namespace
}  // namespace tavlendo::pdf::freetext_ap
