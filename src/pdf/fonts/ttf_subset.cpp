/*
 * Builds a smaller TrueType font by pulling whole tables through the reader, choosing glyphs and
 * writing a fresh file. Sizes are checked first, because the big-endian helpers index without
 * bounds checks. A growing glyph list then collects the requested glyphs and their components, and
 * only after it is complete are composites rewritten to the new numbers. The outline, offset and
 * metric tables are rebuilt in that numbering, and the directory and checksums come last, since
 * they depend on the final bytes.
 */
#include "pdf/fonts/ttf_subset.hpp"

#include <algorithm>
#include <map>

namespace tavlendo::pdf::ttf {

namespace {

uint16_t get16(const std::string& s, size_t at) {
  return static_cast<uint16_t>((uint8_t(s[at]) << 8) | uint8_t(s[at + 1]));
}
uint32_t get32(const std::string& s, size_t at) { return (uint32_t(get16(s, at)) << 16) | get16(s, at + 2); }
void put16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v >> 8);
  s[at + 1] = static_cast<char>(v & 0xFF);
}
void put32(std::string& s, size_t at, uint32_t v) {
  put16(s, at, static_cast<uint16_t>(v >> 16));
  put16(s, at + 2, static_cast<uint16_t>(v & 0xFFFF));
}
void append16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v >> 8));
  s.push_back(static_cast<char>(v & 0xFF));
}
void append32(std::string& s, uint32_t v) {
  append16(s, static_cast<uint16_t>(v >> 16));
  append16(s, static_cast<uint16_t>(v & 0xFFFF));
}

// Sums big-endian 32-bit words modulo 2^32, treating a short last word as padded with zeros: bytes
// 00 00 00 01 02 give 1 + 0x02000000 = 0x02000001.
uint32_t checksum(const std::string& data) {
  uint32_t sum = 0;
  for (size_t i = 0; i < data.size(); i += 4) {
    uint32_t word = 0;
    for (size_t k = 0; k < 4; ++k) word = (word << 8) | (i + k < data.size() ? uint8_t(data[i + k]) : 0);
    sum += word;
  }
  return sum;
}

constexpr uint16_t kArgsAreWords = 0x0001;
constexpr uint16_t kHaveScale = 0x0008;
constexpr uint16_t kMoreComponents = 0x0020;
constexpr uint16_t kHaveXYScale = 0x0040;
constexpr uint16_t kHaveTwoByTwo = 0x0080;

// Calls `visit(offset of the glyph index)` for each component of a composite glyph; false when the
// record runs past the glyph's end.
template <typename F>
bool for_each_component(const std::string& glyph, F&& visit) {
  // Component records start after the 10-byte glyph header. Flags 0x0021 mean word arguments with
  // another record to follow, so the next one starts at 10 + 4 + 4 = 18.
  size_t at = 10;
  while (true) {
    if (at + 4 > glyph.size()) return false;
    uint16_t flags = get16(glyph, at);
    visit(at + 2);
    at += 4 + ((flags & kArgsAreWords) ? 4 : 2);
    if (flags & kHaveScale) at += 2;
    else if (flags & kHaveXYScale) at += 4;
    else if (flags & kHaveTwoByTwo) at += 8;
    // Bytes left after the last record are allowed, as instructions may follow the components.
    if (!(flags & kMoreComponents)) return at <= glyph.size();
  }
}

}  // namespace

std::optional<std::string> subset_truetype(const TableReader& tables, const std::vector<uint16_t>& order) {
  auto head = tables(tag("head"));
  auto hhea = tables(tag("hhea"));
  auto maxp = tables(tag("maxp"));
  auto hmtx = tables(tag("hmtx"));
  auto loca = tables(tag("loca"));
  auto glyf = tables(tag("glyf"));
  if (!head || !hhea || !maxp || !hmtx || !loca || !glyf) return std::nullopt;
  // These minimum sizes cover the fixed offsets read and patched below: up to byte 51 in head, 35
  // in hhea and 5 in maxp.
  if (head->size() < 54 || hhea->size() < 36 || maxp->size() < 6 || order.empty() || order[0] != 0) return std::nullopt;
  const uint16_t num_glyphs = get16(*maxp, 4);
  const bool long_loca = get16(*head, 50) != 0;
  const uint16_t num_metrics = get16(*hhea, 34);
  if (num_metrics == 0 || hmtx->size() < size_t(num_metrics) * 4) return std::nullopt;
  // loca has one entry more than there are glyphs, so that the last glyph has an end offset too.
  if (loca->size() < (size_t(num_glyphs) + 1) * (long_loca ? 4 : 2)) return std::nullopt;

  auto glyph_data = [&](uint16_t gid) -> std::optional<std::string> {
    if (gid >= num_glyphs) return std::nullopt;
    // Short loca entries store half the byte offset: 10 and 25 select bytes 20 to 50 of glyf.
    // Equal offsets give an empty string, which is a valid glyph without an outline.
    size_t from = long_loca ? get32(*loca, gid * 4u) : size_t(get16(*loca, gid * 2u)) * 2;
    size_t to = long_loca ? get32(*loca, gid * 4u + 4) : size_t(get16(*loca, gid * 2u + 2)) * 2;
    if (to < from || to > glyf->size()) return std::nullopt;
    return glyf->substr(from, to - from);
  };

  // New numbering: the given order, then every component not yet numbered, breadth first.
  std::vector<uint16_t> glyphs;
  std::map<uint16_t, uint16_t> new_id;
  // A repeated glyph keeps its first number, so the order {0, 5, 5, 7} numbers glyph 7 as 2.
  auto number = [&](uint16_t gid) {
    if (new_id.count(gid)) return;
    new_id[gid] = static_cast<uint16_t>(glyphs.size());
    glyphs.push_back(gid);
  };
  for (uint16_t gid : order) number(gid);
  std::vector<std::string> data;
  // The list grows while it is walked, so components of components are reached as well. Each glyph
  // is numbered once, which ends the loop even when composites refer to each other in a circle.
  for (size_t i = 0; i < glyphs.size(); ++i) {
    if (glyphs.size() > 0xFFFF) return std::nullopt;
    auto g = glyph_data(glyphs[i]);
    if (!g) return std::nullopt;
    // A negative contour count marks a composite glyph; the size test keeps empty glyphs from
    // being read.
    if (g->size() >= 10 && static_cast<int16_t>(get16(*g, 0)) < 0) {
      bool ok = for_each_component(*g, [&](size_t at) { number(get16(*g, at)); });
      if (!ok) return std::nullopt;
    }
    data.push_back(std::move(*g));
  }
  // Composites now point at the new numbers.
  for (auto& g : data) {
    if (g.size() >= 10 && static_cast<int16_t>(get16(g, 0)) < 0) {
      // The lookup cannot fail, because the first pass numbered each component it visited here.
      for_each_component(g, [&](size_t at) { put16(g, at, new_id.at(get16(g, at))); });
    }
  }

  std::string new_glyf, new_loca, new_hmtx;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    append32(new_loca, static_cast<uint32_t>(new_glyf.size()));
    new_glyf += data[i];
    while (new_glyf.size() % 4) new_glyf.push_back('\0');
    uint16_t gid = glyphs[i];
    // Glyphs past the last full metric share its advance and have only a side bearing. With
    // num_metrics 3, glyph 5 takes its advance at byte 8 and its bearing at 12 + 2 × 2 = 16.
    uint16_t advance = get16(*hmtx, (gid < num_metrics ? gid : num_metrics - 1) * 4u);
    size_t lsb_at = gid < num_metrics ? gid * 4u + 2 : num_metrics * 4u + (gid - num_metrics) * 2u;
    uint16_t lsb = lsb_at + 2 <= hmtx->size() ? get16(*hmtx, lsb_at) : 0;
    // Each glyph gets a full four-byte entry, so the metric count in hhea can equal the glyph
    // count.
    append16(new_hmtx, advance);
    append16(new_hmtx, lsb);
  }
  append32(new_loca, static_cast<uint32_t>(new_glyf.size()));

  const uint16_t count = static_cast<uint16_t>(glyphs.size());
  std::string new_head = *head;
  // The field must be zero while the head checksum and the whole-file sum are taken.
  put32(new_head, 8, 0);  // checkSumAdjustment, set below
  put16(new_head, 50, 1);  // long loca
  std::string new_hhea = *hhea;
  put16(new_hhea, 34, count);
  std::string new_maxp = *maxp;
  put16(new_maxp, 4, count);
  std::string post;
  // Version 3 stores no glyph names, so none have to follow the renumbering.
  append32(post, 0x00030000);
  if (auto old_post = tables(tag("post")); old_post && old_post->size() >= 16) {
    post += old_post->substr(4, 12);  // italic angle, underline position and thickness, fixed pitch
  } else {
    post.append(12, '\0');
  }
  post.append(16, '\0');  // memory hints

  std::map<uint32_t, std::string> out{{tag("glyf"), std::move(new_glyf)}, {tag("loca"), std::move(new_loca)},
                                      {tag("head"), std::move(new_head)}, {tag("hhea"), std::move(new_hhea)},
                                      {tag("hmtx"), std::move(new_hmtx)}, {tag("maxp"), std::move(new_maxp)},
                                      {tag("post"), std::move(post)}};
  // Hinted glyphs call into these programs and read the control values.
  for (uint32_t t : {tag("cvt "), tag("fpgm"), tag("prep")}) {
    if (auto table = tables(t)) out[t] = std::move(*table);
  }

  const uint16_t num_tables = static_cast<uint16_t>(out.size());
  uint16_t power = 1, log2 = 0;
  // Finds the largest power of two not above the table count for the directory's search fields.
  // Ten tables give power 8 and log2 3, hence 128, 3 and 160 - 128 = 32.
  while (power * 2 <= num_tables) {
    power = static_cast<uint16_t>(power * 2);
    ++log2;
  }
  std::string font;
  append32(font, 0x00010000);
  append16(font, num_tables);
  append16(font, static_cast<uint16_t>(power * 16));
  append16(font, log2);
  append16(font, static_cast<uint16_t>(num_tables * 16 - power * 16));
  size_t offset = 12 + size_t(num_tables) * 16;
  std::string body;
  size_t head_at = 0;
  for (const auto& [t, table] : out) {  // std::map keeps the tags sorted, as the directory must be
    append32(font, t);
    append32(font, checksum(table));
    append32(font, static_cast<uint32_t>(offset + body.size()));
    // The directory holds the unpadded length, while the padding below keeps the next table on a
    // four-byte boundary.
    append32(font, static_cast<uint32_t>(table.size()));
    if (t == tag("head")) head_at = offset + body.size();
    body += table;
    while (body.size() % 4) body.push_back('\0');
  }
  font += body;
  // Makes the 32-bit sum of the finished file equal 0xB1B0AFBA, so it must be the last change to
  // the bytes.
  put32(font, head_at + 8, 0xB1B0AFBAu - checksum(font));
  return font;
}

}  // namespace tavlendo::pdf::ttf
