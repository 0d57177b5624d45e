/*
 * Turns text into forms a PDF can hold and describes the non-embedded Japanese fonts that show it.
 * Wrapping and measuring share one width per character, so a line that fits in `wrap_text_lines`
 * also has that size in `text_width`. The font choice of an annotation runs from
 * `read_custom_data` through the index of `custom_font_index` to `family_of`, which supplies both
 * the resource name and the face. Callers must pass the same family and style to
 * `font_resource_name` and `cid_font_object`, or name and font will not belong together. The
 * functions keep no state between calls.
 */
#include "pdf/fonts/freetext_ap.hpp"

#include <array>

#include "util/text.hpp"

namespace tavlendo::pdf {

namespace {

// Writes the low 16 bits only, highest digit first; larger values must be split into surrogates
// before the call.
void append_hex4(std::string& out, uint32_t unit) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kDigits[(unit >> shift) & 0xF]);
}

}  // namespace

std::string utf16_hex(std::string_view text) {
  std::string out;
  for (char32_t c : util::code_points(text)) {
    if (c > 0xFFFF) {
      // U+1F600 leaves 0xF600: the upper ten bits 0x3D give D83D, the lower ten 0x200 give DE00.
      uint32_t v = static_cast<uint32_t>(c) - 0x10000;
      append_hex4(out, 0xD800 + (v >> 10));
      append_hex4(out, 0xDC00 + (v & 0x3FF));
    } else {
      append_hex4(out, c);
    }
  }
  return out;
}

}  // namespace tavlendo::pdf

namespace tavlendo::pdf::freetext_ap {

std::string decode_text_string(std::string_view bytes) {
  std::string out;
  if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFE && static_cast<uint8_t>(bytes[1]) == 0xFF) {
    // Units are collected first so that the loop below can look one unit ahead for the second half
    // of a pair.
    std::vector<uint16_t> units;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      units.push_back(static_cast<uint16_t>((static_cast<uint8_t>(bytes[i]) << 8) | static_cast<uint8_t>(bytes[i + 1])));
    }
    for (size_t i = 0; i < units.size(); ++i) {
      uint32_t u = units[i];
      // The pair test must come before the lone-surrogate test, which would otherwise turn both
      // halves into U+FFFD. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
        util::append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
        ++i;
      } else if (u >= 0xD800 && u <= 0xDFFF) {
        util::append_utf8(out, 0xFFFD);
      } else {
        util::append_utf8(out, u);
      }
    }
    return out;
  }
  if (bytes.size() >= 3 && static_cast<uint8_t>(bytes[0]) == 0xEF && static_cast<uint8_t>(bytes[1]) == 0xBB &&
      static_cast<uint8_t>(bytes[2]) == 0xBF) {
    return util::lossy_utf8(bytes.substr(3));
  }
  // The cast keeps bytes from 0x80 up positive where char is signed: 0xE9 becomes U+00E9, two
  // bytes in UTF-8.
  for (char b : bytes) util::append_utf8(out, static_cast<uint8_t>(b));
  return out;
}

namespace {

bool is_half_width(char32_t c) { return (c >= 0x20 && c <= 0x7E) || (c >= 0xFF61 && c <= 0xFF9F); }

// Agrees with the font built below, whose /W gives 500 to 95 and 63 CIDs, as many as the two
// half-width ranges hold, against a /DW of 1000. Change both together, or measured and drawn
// widths drift apart.
float char_width(char32_t c, float size) { return is_half_width(c) ? 0.5f * size : size; }

bool is_ascii_alnum(char32_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

float width_of(std::u32string_view text, float size) {
  float w = 0;
  for (char32_t c : text) w += char_width(c, size);
  return w;
}

}  // namespace

float text_width(std::string_view text, float size) { return width_of(util::code_points(text), size); }

// Fills each line greedily and cuts before the character that would pass `max_width`. That
// character then starts the new line, after any letters and digits carried over with it. Spaces at
// a cut stay at the end of the upper line, so within a paragraph no character is dropped.
std::vector<std::string> wrap_text_lines(std::string_view text, float max_width, float size) {
  std::u32string all = util::code_points(text);
  // Line ends: CR LF, then a lone CR, become LF.
  std::u32string norm;
  norm.reserve(all.size());
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i] == U'\r') {
      norm.push_back(U'\n');
      if (i + 1 < all.size() && all[i + 1] == U'\n') ++i;
    } else {
      norm.push_back(all[i]);
    }
  }
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    size_t end = norm.find(U'\n', start);
    // When the text ends in LF, `start` equals the size here and the paragraph is empty, which
    // yields the final empty line.
    std::u32string_view paragraph(norm.data() + start, (end == std::u32string::npos ? norm.size() : end) - start);
    std::u32string line;
    float width = 0;
    for (char32_t c : paragraph) {
      float w = char_width(c, size);
      // The test for an empty line lets a character wider than `max_width` stand alone instead of
      // pushing an empty line before it.
      if (width + w > max_width && !line.empty()) {
        if (is_ascii_alnum(c)) {
          // Walks back to the start of the word that `c` continues. For "ab cd" at width 20 and
          // size 10, "ab c" is full when "d" comes; `run` is 3, "ab " is pushed and "c" stays to
          // become "cd". A `run` of 0 means the word fills the line and is cut where it stands.
          size_t run = line.size();
          while (run > 0 && is_ascii_alnum(line[run - 1])) --run;
          if (run > 0 && run < line.size()) {
            // Cut after the character before the run; the run moves on whole.
            lines.push_back(util::from_code_points(std::u32string_view(line).substr(0, run)));
            line.erase(0, run);
            // Summed anew from the characters kept, since the old width still counts the part just
            // pushed.
            width = width_of(line, size);
          } else {
            lines.push_back(util::from_code_points(line));
            line.clear();
            width = 0;
          }
        } else {
          lines.push_back(util::from_code_points(line));
          line.clear();
          width = 0;
        }
      }
      line.push_back(c);
      width += w;
    }
    // Pushed even when empty, so empty text gives one line and "a\n" gives two.
    lines.push_back(util::from_code_points(line));
    if (end == std::u32string::npos) break;
    start = end + 1;
  }
  return lines;
}

FontStyle classify_font_name(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  auto has = [&](std::string_view part) { return lower.find(part) != std::string::npos; };
  auto starts = [&](std::string_view part) { return lower.rfind(part, 0) == 0; };
  FontStyle style;
  if (!has("sans")) {
    style.serif = has("times") || starts("tiro") || starts("tibo") || has("mincho") || has("serif");
  }
  // The length test must come first: for a shorter name `size() - 2` wraps around and `compare`
  // throws.
  style.bold = has("bold") || (lower.size() >= 2 && lower.compare(lower.size() - 2, 2, "bo") == 0);
  return style;
}

namespace {

// `key` is what tvFont must equal, and the position in the table is the family number that callers
// pass around, so reordering the rows changes the meaning of those numbers. In `flags`, 6 is 4
// plus the Serif bit of a PDF font descriptor.
struct Family {
  const char* key;
  const char* resource;
  const char* font_name;
  int flags;
};

// The twelve named families, by index; the default family is chosen by style below.
constexpr std::array<Family, 12> kFamilies{{
    {"kyokasho", "TVJK", "UDDigiKyokashoN", 6},
    {"meiryo", "TVJY", "Meiryo", 4},
    {"udgothic", "TVJU", "BIZ-UDPGothic", 4},
    {"udmincho", "TVJUM", "BIZ-UDPMincho-Medium", 6},
    {"yugothic", "TVJYG", "YuGothic-Medium", 4},
    {"yumincho", "TVJYM", "YuMincho-Regular", 6},
    {"msgothic", "TVJSG", "MS-Gothic", 4},
    {"msmincho", "TVJSM", "MS-Mincho", 6},
    {"hgmaru", "TVJHR", "HGMaruGothicMPRO", 4},
    {"hgsoei", "TVJHS", "HGSoeiKakugothicUB", 4},
    {"hgkaisho", "TVJHK", "HGSeikaishotaiPRO", 6},
    {"hggyosho", "TVJHG", "HGGyoshotai", 6},
}};

// Any number past the table counts as the default family, not only `kDefaultFamily`. A named
// family ignores the style here, so its name and resource are the same for bold and regular.
Family family_of(uint8_t family, FontStyle style) {
  if (family < kFamilies.size()) return kFamilies[family];
  if (style.serif) {
    return style.bold ? Family{"", "TVJMB", "KozMinPr6N-Bold", 6} : Family{"", "TVJM", "KozMinPr6N-Regular", 6};
  }
  return style.bold ? Family{"", "TVJPB", "KozGoPr6N-Bold", 4} : Family{"", "TVJP", "KozGoPr6N-Regular", 4};
}

}  // namespace

std::string font_resource_name(uint8_t family, FontStyle style) { return family_of(family, style).resource; }

CidFontFace cid_font_face(uint8_t family, FontStyle style) {
  Family f = family_of(family, style);
  // Bold sets the ForceBold bit and a heavier stem, also for a named family whose font name does
  // not change: 6 becomes 0x40006.
  return CidFontFace{f.font_name, f.flags + (style.bold ? 0x40000 : 0), style.bold ? 180 : 70};
}

QPDFObjectHandle cid_font_object(uint8_t family, FontStyle style) {
  const CidFontFace face = cid_font_face(family, style);
  // Generic because the box and the width array have different lengths and so different types.
  auto ints = [](const auto& list) {
    std::string out = "[";
    for (int v : list) out += " " + std::to_string(v);
    return out + " ]";
  };
  // Goes into the PDF source unescaped in three places, so a name in the table may hold only
  // characters that a PDF name takes as they are.
  std::string name = "/" + face.font_name;
  std::string text = "<< /Type /Font /Subtype /Type0 /BaseFont " + name +
                     " /Encoding /UniJIS-UTF16-H /DescendantFonts [ << /Type /Font /Subtype /CIDFontType0 /BaseFont " +
                     name + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement " +
                     std::to_string(kCidFontSupplement) + " >> /FontDescriptor << /Type /FontDescriptor /FontName " +
                     name + " /Flags " + std::to_string(face.flags) + " /FontBBox " + ints(kCidFontBBox) +
                     " /ItalicAngle 0 /Ascent " + std::to_string(kCidFontAscent) + " /Descent " +
                     std::to_string(kCidFontDescent) + " /CapHeight " + std::to_string(kCidFontCapHeight) +
                     " /StemV " + std::to_string(face.stem_v) + " >> /DW " + std::to_string(kCidFontDefaultWidth) +
                     " /W " + ints(kCidFontWidths) + " >> ] >>";
  return QPDFObjectHandle::parse(text);
}

std::optional<nlohmann::json> read_custom_data(QPDFObjectHandle annotation) {
  if (!annotation.isDictionary()) return std::nullopt;
  QPDFObjectHandle value = annotation.getKey("/EPDFCustom");
  // The reference test is needed because `isString` looks through a reference to its target. A
  // missing key reads as null and fails the string test.
  if (value.isIndirect() || !value.isString()) return std::nullopt;
  // With exceptions off, bad JSON comes back as a discarded value, tested next.
  auto parsed = nlohmann::json::parse(decode_text_string(value.getStringValue()), nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

uint8_t custom_font_index(QPDFObjectHandle annotation) {
  auto data = read_custom_data(annotation);
  if (!data || !data->is_object()) return kDefaultFamily;
  auto it = data->find("tvFont");
  // `get_ref` throws on a value of another type, so numbers and null must leave here.
  if (it == data->end() || !it->is_string()) return kDefaultFamily;
  const std::string& key = it->get_ref<const std::string&>();
  for (size_t i = 0; i < kFamilies.size(); ++i) {
    if (key == kFamilies[i].key) return static_cast<uint8_t>(i);
  }
  return kDefaultFamily;
}

// Can be true while `custom_font_index` answers the default, as for an unknown key; callers can
// thus tell an unmatched choice from none.
bool has_custom_font(QPDFObjectHandle annotation) {
  auto data = read_custom_data(annotation);
  return data && data->is_object() && data->contains("tvFont");
}

}  // namespace tavlendo::pdf::freetext_ap
