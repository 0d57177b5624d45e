// Embedding of installed font subsets and the font-file presence test.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H
#include <zlib.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <span>

#include "pdf/fonts/freetext_ap.hpp"
#include "pdf/fonts/ttf_subset.hpp"
#include "util/text.hpp"

namespace tavlendo::pdf::freetext_ap {

namespace {

// One candidate file with the index of the font inside it. The index matters for collections
// (.ttc), which hold several fonts, and goes to FreeType unchanged.
struct FontFile {
  const char* file;
  int face;
};

// The bold flag plays no part in choosing a file; it is handed back to the caller in EmbeddedFont.
// The list must not be empty, because its first file stands for the whole row in
// font_files_present.
struct KeyRow {
  const char* key;
  bool bold;
  std::span<const FontFile> files;
};

// Each key's files in the order they are tried: the Windows font first, then the installed Linux
// faces that fit it best (fixed-pitch IPA faces for the fixed-pitch MS fonts, proportional ones for the
// proportional keys). The office fonts have no stand-in: the font picker offers them only when their
// own file is there, so another face would show a font that is not installed under its name.
constexpr FontFile kMsGothic[] = {{"msgothic.ttc", 0}, {"ipag.ttf", 0}, {"ipaexg.ttf", 0}};
constexpr FontFile kMsMincho[] = {{"msmincho.ttc", 0}, {"ipam.ttf", 0}, {"ipaexm.ttf", 0}};

constexpr FontFile kMeiryo[] = {{"meiryo.ttc", 0}, {"ipaexg.ttf", 0}, {"ipagp.ttf", 0}};
constexpr FontFile kKyokasho[] = {{"UDDigiKyokashoN-R.ttc", 0}, {"ipam.ttf", 0}, {"ipaexm.ttf", 0}};
constexpr FontFile kUdGothic[] = {{"BIZ-UDGothicR.ttc", 1}, {"BIZUDPGothic-Regular.ttf", 0}, {"ipagp.ttf", 0}, {"ipaexg.ttf", 0}};
constexpr FontFile kUdMincho[] = {{"BIZ-UDMinchoM.ttc", 1}, {"BIZUDPMincho-Regular.ttf", 0}, {"ipamp.ttf", 0}, {"ipaexm.ttf", 0}};
constexpr FontFile kYuGothic[] = {{"YuGothM.ttc", 0}, {"ipaexg.ttf", 0}, {"ipagp.ttf", 0}};
constexpr FontFile kYuMincho[] = {{"yumin.ttf", 0}, {"ipaexm.ttf", 0}, {"ipamp.ttf", 0}};
constexpr FontFile kHgMaru[] = {{"HGRSMP.TTF", 0}};
constexpr FontFile kHgSoei[] = {{"HGRSGU.TTC", 0}};
constexpr FontFile kHgKaisho[] = {{"HGRSKP.TTF", 0}};
constexpr FontFile kHgGyosho[] = {{"HGRGY.TTC", 0}};

// Rows that share a first file also share the whole list, so it does not matter which of them
// font_files_present meets last. Keys must stay unique, since embed_system_font keeps the last
// match.
constexpr KeyRow kFontKeys[] = {
    {"gothic", false, kMsGothic},     {"gothicBold", true, kMsGothic},  {"msgothic", false, kMsGothic},
    {"mincho", false, kMsMincho},     {"minchoBold", true, kMsMincho},  {"msmincho", false, kMsMincho},
    {"meiryo", false, kMeiryo},       {"kyokasho", false, kKyokasho},   {"udgothic", false, kUdGothic},
    {"udmincho", false, kUdMincho},   {"yugothic", false, kYuGothic},   {"yumincho", false, kYuMincho},
    {"hgmaru", false, kHgMaru},       {"hgsoei", false, kHgSoei},       {"hgkaisho", false, kHgKaisho},
    {"hggyosho", false, kHgGyosho},
};

struct Found {
  std::filesystem::path path;
  int face;
};

// The first of the files that some font folder holds.
std::optional<Found> find_key_file(std::span<const FontFile> files, const std::vector<std::string>& roots) {
  // File order outranks folder order: msgothic.ttc is looked for under the given roots before
  // ipag.ttf is tried at all.
  for (const auto& f : files) {
    if (auto path = platform::find_font_file(roots, f.file)) return Found{*path, f.face};
  }
  return std::nullopt;
}

// FreeType's library and face, released in reverse order.
struct Face {
  // Both handles start as null so that the destructor copes with a setup that stopped halfway. The
  // struct must not be copied, as two copies would release the same handles.
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~Face() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return data;
}

// fsType rules: restricted licence (by the OS/2 version's reading of the low bits) and no subsetting
// forbid what we do.
bool embedding_allowed(const TT_OS2& os2) {
  uint16_t t = os2.fsType;
  uint16_t v = os2.version;
  uint16_t low = t & 0xF;
  // From version 3 on the low bits are read as one value, so just exactly 2 is refused here.
  // Before that they may be combined and the mildest wins: 6 (2 and 4) passes, 2 alone does not.
  if (v >= 3 && low == 2) return false;
  if (v < 3 && low != 0 && !(low & 4) && !(low & 8)) return false;
  if (v >= 2 && (t & 0x0100)) return false;
  return true;
}

// Platform 0 counts with any encoding. On platform 3, encoding 1 covers the basic plane and
// encoding 10 the full range, the latter accepted in formats 12 and 13 alone.
bool is_unicode_map(FT_CharMap map) {
  if (map->platform_id == 0) return true;
  if (map->platform_id == 3 && map->encoding_id == 1) return true;
  if (map->platform_id == 3 && map->encoding_id == 10) {
    long format = FT_Get_CMap_Format(map);
    return format == 12 || format == 13;
  }
  return false;
}

// The first map, in the font's order, that holds the character; 0 when none does.
FT_UInt glyph_of(FT_Face face, const std::vector<FT_CharMap>& maps, char32_t c) {
  for (FT_CharMap map : maps) {
    // FreeType refuses to select a variation-selector map (format 14), which can get in through
    // platform 0; such a map is skipped.
    if (FT_Set_Charmap(face, map) != 0) continue;
    if (FT_UInt gid = FT_Get_Char_Index(face, c)) return gid;
  }
  return 0;
}

// PDF measures glyphs in thousandths of an em: 1024 of 2048 units become 500. The divisor must not
// be zero, which embed_system_font checks before its first call.
long to_units(long value, long units_per_em) {
  return std::lround(static_cast<double>(value) * 1000.0 / static_cast<double>(units_per_em));
}

// The default name stays when no usable record exists or its UTF-16 does not decode. The final
// filter leaves ASCII letters, digits and hyphens, so the result can be joined into PDF source
// text without escaping.
std::string postscript_name(FT_Face face) {
  std::string name = default_font_name();
  FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName rec;
    if (FT_Get_Sfnt_Name(face, i, &rec) != 0 || rec.name_id != 6) continue;
    // Name records are sorted by platform, so a Macintosh record stands before the Unicode ones: the
    // first record of a Unicode platform counts.
    bool utf16 = rec.platform_id == 0 || (rec.platform_id == 3 && (rec.encoding_id == 0 || rec.encoding_id == 1));
    if (!utf16) continue;
    if (rec.string_len % 2 == 0) {
      std::string decoded;
      bool ok = true;
      for (FT_UInt k = 0; k + 1 < rec.string_len && ok; k += 2) {
        uint32_t u = (uint32_t(rec.string[k]) << 8) | rec.string[k + 1];
        // A high surrogate with two more bytes to read: D840 DC0B gives 0x10000 + 0x10000 + 0x0B =
        // U+2000B. The extra step of 2 skips the low half. A high surrogate at the very end falls
        // to the next branch and ends the decoding.
        if (u >= 0xD800 && u <= 0xDBFF && k + 3 < rec.string_len) {
          uint32_t lo = (uint32_t(rec.string[k + 2]) << 8) | rec.string[k + 3];
          if (lo < 0xDC00 || lo > 0xDFFF) ok = false;
          else util::append_utf8(decoded, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
          k += 2;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
          ok = false;
        } else {
          util::append_utf8(decoded, u);
        }
      }
      if (ok) name = decoded;
    }
    break;  // only the first record of ID 6 counts
  }
  std::string kept;
  for (char c : name) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') kept.push_back(c);
  }
  return kept;
}

std::string hex4(uint32_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFF);
  return buf;
}

}  // namespace

// compressBound gives the worst-case size, so one call is enough. The size variable goes in as the
// buffer's capacity and comes back as the bytes written, hence the resize afterwards.
std::optional<std::string> deflate_best(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) != Z_OK) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

std::string default_font_name() { return "TavlendoFont"; }

// Hashes the code points with 32-bit wraparound, so the same text gives the same tag on each run.
// Every letter takes the hash shifted 5 bits further, modulo 26: for no code points 2166136261
// leaves 3, and the tag begins with D.
std::string subset_tag(std::string_view text) {
  uint32_t h = 2166136261u;
  for (char32_t c : util::code_points(text)) h = (h ^ static_cast<uint32_t>(c)) * 16777619u;
  std::string tag;
  for (int j = 0; j < 6; ++j) tag.push_back(static_cast<char>('A' + ((h >> (5 * j)) % 26)));
  return tag;
}

std::string to_unicode_cmap(const std::map<char32_t, uint16_t>& glyphs) {
  std::vector<std::pair<uint16_t, char32_t>> entries;
  for (const auto& [c, gid] : glyphs) entries.emplace_back(gid, c);
  // The input is ordered by character, but the CMap is written by glyph id, so the pairs are
  // turned round and sorted.
  std::sort(entries.begin(), entries.end());
  std::string out =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo << /Registry (Adobe) /Ordering "
      "(UCS) /Supplement 0 >> def\n/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n<0000> "
      "<FFFF>\nendcodespacerange\n";
  // A bfchar block may hold at most 100 entries, so 250 glyphs become blocks of 100, 100 and 50.
  for (size_t i = 0; i < entries.size(); i += 100) {
    size_t n = std::min<size_t>(100, entries.size() - i);
    out += std::to_string(n) + " beginbfchar\n";
    for (size_t k = i; k < i + n; ++k) {
      std::string ch;
      util::append_utf8(ch, entries[k].second);
      out += "<" + hex4(entries[k].first) + "> <" + utf16_hex(ch) + ">\n";
    }
    out += "endbfchar\n";
  }
  out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return out;
}

// Gives four hex digits per character, the two-byte codes that Identity-H expects. The map must
// come from the embedding of the same font, as its ids are valid in that subset alone. Characters
// not in the map, such as line breaks, are dropped.
std::string encode_glyph_ids(const std::map<char32_t, uint16_t>& glyphs, std::string_view text) {
  std::string out;
  for (char32_t c : util::code_points(text)) {
    auto it = glyphs.find(c);
    if (it != glyphs.end()) out += hex4(it->second);
  }
  return out;
}

// Finds the font by key, checks its licence bits, collects the text's glyphs, cuts the subset and
// builds the PDF objects. Any obstacle gives nullopt, and the document is not touched until the
// subset exists.
std::optional<EmbeddedFont> embed_system_font(QPDF& doc, std::string_view text, std::string_view key,
                                              const std::vector<std::string>& roots) {
  try {
    const KeyRow* entry = nullptr;
    for (const auto& k : kFontKeys) {
      if (key == k.key) entry = &k;
    }
    if (!entry) return std::nullopt;
    auto found = find_key_file(entry->files, roots);
    if (!found) return std::nullopt;
    auto file = read_file(found->path);
    if (!file) return std::nullopt;

    // FreeType reads from the file buffer without copying it, so the buffer is declared before the
    // face and outlives it.
    Face f;
    if (FT_Init_FreeType(&f.library) != 0) return std::nullopt;
    if (FT_New_Memory_Face(f.library, reinterpret_cast<const FT_Byte*>(file->data()), static_cast<FT_Long>(file->size()),
                           found->face, &f.face) != 0) {
      return std::nullopt;
    }
    FT_Face face = f.face;
    // FreeType reports version 0xFFFF for a font without an OS/2 table. Such a font states no
    // embedding permission and is turned down.
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (!os2 || os2->version == 0xFFFF || !embedding_allowed(*os2)) return std::nullopt;
    long upem = face->units_per_EM;
    if (upem <= 0) return std::nullopt;

    std::vector<FT_CharMap> maps;
    for (FT_Int i = 0; i < face->num_charmaps; ++i) {
      if (is_unicode_map(face->charmaps[i])) maps.push_back(face->charmaps[i]);
    }
    std::map<char32_t, uint16_t> glyphs;
    std::map<FT_UInt, uint16_t> subset_ids;
    // Slot 0 is kept for the missing glyph, so real glyphs start at id 1. The order and widths
    // vectors grow together: widths[id] belongs to the glyph order[id].
    std::vector<uint16_t> order{0};
    std::vector<long> widths{0};
    for (char32_t c : util::code_points(text)) {
      if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || glyphs.count(c)) continue;
      FT_UInt gid = glyph_of(face, maps, c);
      // One character without a glyph gives up the whole embedding rather than leaving a gap in
      // the text. Ids above 0xFFFF would not fit the 16-bit lists.
      if (gid == 0 || gid > 0xFFFF) return std::nullopt;
      // Characters that map to the same glyph share one subset id: if the first gets 1, the second
      // gets 1 too and nothing is added to the lists.
      auto [it, added] = subset_ids.emplace(gid, static_cast<uint16_t>(order.size()));
      if (added) {
        order.push_back(static_cast<uint16_t>(gid));
        FT_Fixed advance = 0;
        // Unscaled loading returns font units, so no character size has to be set on the face. An
        // unreadable advance counts as width 0.
        if (FT_Get_Advance(face, gid, FT_LOAD_NO_SCALE, &advance) != 0) advance = 0;
        widths.push_back(to_units(advance, upem));
      }
      glyphs[c] = it->second;
    }
    if (glyphs.empty()) return std::nullopt;

    auto subset = ttf::subset_truetype(
        [face](uint32_t t) -> std::optional<std::string> {
          FT_ULong length = 0;
          // The call without a buffer just asks for the table's length; the second call fills a
          // string of that size.
          if (FT_Load_Sfnt_Table(face, t, 0, nullptr, &length) != 0) return std::nullopt;
          std::string table(length, '\0');
          if (FT_Load_Sfnt_Table(face, t, 0, reinterpret_cast<FT_Byte*>(table.data()), &length) != 0) {
            return std::nullopt;
          }
          return table;
        },
        order);
    if (!subset) return std::nullopt;

    std::string base_font = subset_tag(text) + "+" + postscript_name(face);
    std::string name = "/" + base_font;

    // 1. Font file, compressed when that saves more than a trailer's worth of bytes.
    QPDFObjectHandle file_stream = QPDFObjectHandle::newStream(&doc);
    auto packed = deflate_best(*subset);
    // With a subset of 1000 bytes, the packed form is used up to 980 bytes; from 981 on the plain
    // bytes are stored.
    if (packed && packed->size() + 19 < subset->size()) {
      file_stream.replaceStreamData(*packed, QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
    } else {
      file_stream.replaceStreamData(*subset, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    }
    // Length1 is the size of the font program after decoding, so it takes the subset's size even
    // when the stream is compressed.
    file_stream.getDict().replaceKey("/Length1", QPDFObjectHandle::newInteger(static_cast<long long>(subset->size())));

    // 2. Descriptor.
    long cap = os2->version >= 2 ? os2->sCapHeight : face->ascender;
    // The cap height field exists from OS/2 version 2 on; for older tables the ascender takes its
    // place. The font file is added after parsing, because the source text cannot carry a stream
    // handle.
    QPDFObjectHandle descriptor = QPDFObjectHandle::parse(
        "<< /Type /FontDescriptor /FontName " + name + " /Flags 4 /FontBBox [ " +
        std::to_string(to_units(face->bbox.xMin, upem)) + " " + std::to_string(to_units(face->bbox.yMin, upem)) + " " +
        std::to_string(to_units(face->bbox.xMax, upem)) + " " + std::to_string(to_units(face->bbox.yMax, upem)) +
        " ] /ItalicAngle 0 /Ascent " + std::to_string(to_units(face->ascender, upem)) + " /Descent " +
        std::to_string(to_units(face->descender, upem)) + " /CapHeight " + std::to_string(to_units(cap, upem)) +
        " /StemV 80 >>");
    descriptor.replaceKey("/FontFile2", file_stream);
    descriptor = doc.makeIndirectObject(descriptor);

    // 3. ToUnicode.
    QPDFObjectHandle to_unicode = QPDFObjectHandle::newStream(&doc, to_unicode_cmap(glyphs));

    // 4. Type0 font over the CID font.
    std::string w;
    // Widths of 500 and 1000 for ids 1 and 2 give "1 [ 500 ] 2 [ 1000 ] ". Id 0 is left out and
    // falls under the default width.
    for (size_t id = 1; id < widths.size(); ++id) w += std::to_string(id) + " [ " + std::to_string(widths[id]) + " ] ";
    // The identity map holds because the text codes, the width entries and the subset's glyph
    // order use the same numbering.
    QPDFObjectHandle cid = QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont " + name +
        " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 1000 /W [ " + w +
        "] /CIDToGIDMap /Identity >>");
    cid.replaceKey("/FontDescriptor", descriptor);
    QPDFObjectHandle type0 = QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type0 /BaseFont " + name +
                                                     " /Encoding /Identity-H >>");
    type0.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray({cid}));
    type0.replaceKey("/ToUnicode", to_unicode);
    type0 = doc.makeIndirectObject(type0);
    // The glyph map is moved out here, so it must not be needed after this point; the ToUnicode
    // stream was built from it earlier.
    return EmbeddedFont{type0.getObjGen(), std::move(glyphs), entry->bold};
  } catch (const std::exception&) {
    // Building the objects does not fail in practice; should it, the text falls back to the
    // non-embedded font, as for every other obstacle. (Objects made so far stay unreferenced.)
    return std::nullopt;
  }
}

// The result has one entry per name, in the same order, also for names that are refused.
std::vector<bool> font_files_present(const std::vector<std::string>& names, const std::vector<std::string>& roots) {
  std::vector<bool> out;
  out.reserve(names.size());
  for (const auto& name : names) {
    // A name must be a bare file name. Separators, a drive colon or dot entries could lead out of
    // the font folders, so they count as absent without a lookup.
    bool bad = name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos;
    if (bad) {
      out.push_back(false);
      continue;
    }
    // A file of the key table counts as present when the lookup finds it or one of its stand-ins.
    std::span<const FontFile> files;
    // Just the first file stands for its row: meiryo.ttc is present when ipaexg.ttf alone is
    // installed, while ipag.ttf is looked up as itself.
    for (const auto& k : kFontKeys) {
      if (name == k.files.front().file) files = k.files;
    }
    const FontFile own[] = {{name.c_str(), 0}};
    if (files.empty()) files = own;
    out.push_back(find_key_file(files, roots).has_value());
  }
  return out;
}

}  // namespace tavlendo::pdf::freetext_ap
