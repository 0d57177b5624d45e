#pragma once
// The Japanese text functions every writer of page text shares: the width model and line breaker, the
// PDF text-string decoder, the hexadecimal text form, the sixteen non-embedded Japanese CID fonts, the
// reader of an annotation's extra data, the embedding of an installed font's subset and the font-file
// presence test.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "platform/fonts.hpp"

namespace tavlendo::pdf {

// Every UTF-16 code unit of the UTF-8 text as four upper-case hexadecimal digits (a character above
// U+FFFF gives its surrogate pair, eight digits). Invalid UTF-8 counts as U+FFFD.
std::string utf16_hex(std::string_view text);

}  // namespace tavlendo::pdf

namespace tavlendo::pdf::freetext_ap {

// A PDF text string as UTF-8: UTF-16BE after FE FF (an odd last byte ignored, unpaired surrogates as
// U+FFFD), UTF-8 after EF BB BF (invalid sequences as U+FFFD), else every byte as the character of the
// same code.
std::string decode_text_string(std::string_view bytes);

// The width of the text at `size`: half the size for U+0020..U+007E and U+FF61..U+FF9F, the full size
// for every other character. Summed in 32-bit floats.
float text_width(std::string_view text, float size);

// The data compressed with zlib at the highest level; none when compressing fails.
std::optional<std::string> deflate_best(const std::string& data);

// Breaks the text into lines no wider than `max_width` (see the .cpp for the rules): paragraphs at
// CR LF, CR and LF; a run of ASCII letters and digits moves to the next line whole when a
// non-alphanumeric character stands before it; never an empty list.
std::vector<std::string> wrap_text_lines(std::string_view text, float max_width, float size);

// Serif and bold, as read from a standard font name.
struct FontStyle {
  bool serif = false;
  bool bold = false;
};

// The default family: its face follows the style.
inline constexpr uint8_t kDefaultFamily = 255;

// "…sans…" is never serif; "times…", "tiro…", "tibo…", "…mincho…", "…serif…" are; "…bold…" and a name
// ending in "bo" are bold (ASCII letters compared without case).
FontStyle classify_font_name(std::string_view name);

// The resource name of a font choice (family 0..11 or kDefaultFamily), "TVJP" … "TVJHG".
std::string font_resource_name(uint8_t family, FontStyle style);

// The numbers of one non-embedded Japanese CID font, for writers that build the font themselves. The
// metrics every face shares are the constants below.
struct CidFontFace {
  std::string font_name;  // without its slash
  int flags = 4;
  int stem_v = 70;
};
CidFontFace cid_font_face(uint8_t family, FontStyle style);
inline constexpr std::array<int, 4> kCidFontBBox{-538, -374, 1254, 1418};
inline constexpr std::array<int, 6> kCidFontWidths{1, 95, 500, 327, 389, 500};  // the /W array
inline constexpr int kCidFontDefaultWidth = 1000, kCidFontAscent = 880, kCidFontDescent = -120,
                     kCidFontCapHeight = 763, kCidFontSupplement = 6;

// The direct Type0 dictionary of a non-embedded Adobe-Japan1 font with the encoding UniJIS-UTF16-H, its
// CID font and descriptor nested as direct dictionaries. The caller adds it as an indirect object.
QPDFObjectHandle cid_font_object(uint8_t family, FontStyle style);

// The editor's extra data of an annotation: the direct string EPDFCustom, decoded as a PDF text
// string and parsed as JSON. None when missing, not a direct string or not JSON.
std::optional<nlohmann::json> read_custom_data(QPDFObjectHandle annotation);
// The family of the extra data's tvFont (one of the twelve keys, exactly), else kDefaultFamily.
uint8_t custom_font_index(QPDFObjectHandle annotation);
// True when the extra data is an object with the key tvFont, whatever its value.
bool has_custom_font(QPDFObjectHandle annotation);

// ---- the FreeText appearance fix ----

// A DA string read: the last font operator's name (without slashes) and size, the last grey or RGB
// colour. Size 12, black and no name when the text gives none.
struct DefaultAppearance {
  std::string font_name;
  float size = 12;
  std::array<float, 3> color{0, 0, 0};
};
DefaultAppearance parse_default_appearance(std::string_view da);

// An Integer or Real object as a 32-bit float; values beyond the float's range saturate.
float pdf_float(QPDFObjectHandle number);

// True when the annotation's normal appearance has a Type0 font among its font resources.
bool appearance_uses_type0_font(QPDFObjectHandle annotation);

// The dictionary at `index` of the Annots array held by `holder`: an array object, or a dictionary
// whose Annots is a direct array. None when there is none. Throws when the holder cannot be looked up.
std::optional<QPDFObjectHandle> annotation_ref_at(QPDF& doc, QPDFObjGen holder, size_t index);

struct FreeTextFix {
  std::string bytes;   // the whole document written anew
  uint64_t count = 0;  // appearances set
};

// Gives every FreeText that needs a Japanese-capable or editor font a new normal appearance drawn with
// a non-embedded Japanese CID font. None when the document is encrypted or nothing qualifies. Throws
// AppError (Pdf) when the bytes do not parse, a target cannot be looked up or writing fails.
std::optional<FreeTextFix> fix_freetext_appearances(std::string_view pdf);

// A subset of an installed font, embedded into a document.
struct EmbeddedFont {
  QPDFObjGen font;                   // the Type0 font object
  std::map<char32_t, uint16_t> glyphs;  // character → subset glyph id (= CID)
  bool bold = false;                 // the key asks for a bold face: fill and stroke the text
};

// Embeds the subset of the font file of `key` (one of the sixteen keys of the font table) that shows
// `text`, found by file name in `roots` and their subfolders: the key's Windows font when a folder holds
// it, else the first installed Linux face the table gives the key (IPA, IPAex or BIZ UD faces; none for
// the office fonts). Adds four objects to the document (font
// file, descriptor, ToUnicode map, Type0 font) and answers them; none, with the document unchanged,
// when the key is unknown, the file missing or unreadable, embedding or subsetting forbidden, a
// character missing from the font, the text holds no printable character, or the face has no
// TrueType outlines. Never throws.
std::optional<EmbeddedFont> embed_system_font(QPDF& doc, std::string_view text, std::string_view key,
                                              const std::vector<std::string>& roots = platform::default_font_roots());

// The glyph ids of the text's characters as four upper-case hexadecimal digits each; characters the
// map lacks are left out.
std::string encode_glyph_ids(const std::map<char32_t, uint16_t>& glyphs, std::string_view text);

// "TavlendoFont": the PostScript name of a font without a usable one.
std::string default_font_name();

// For each name: whether a font folder (or one of its subfolders) holds a file of that name; for the
// Windows file of a key of the font table, whether the embedding would find that file or one of the
// key's Linux faces. Empty names, names with "/", "\" or ":", "." and ".." answer false.
std::vector<bool> font_files_present(const std::vector<std::string>& names,
                                     const std::vector<std::string>& roots = platform::default_font_roots());

// The ToUnicode CMap text of the character map (exposed for tests).
std::string to_unicode_cmap(const std::map<char32_t, uint16_t>& glyphs);

// The six-letter subset tag of a text (exposed for tests).
std::string subset_tag(std::string_view text);

}  // namespace tavlendo::pdf::freetext_ap
