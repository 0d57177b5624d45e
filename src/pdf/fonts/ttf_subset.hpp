#pragma once
// A TrueType (glyf/loca) subsetter that keeps the glyphs in the caller's order.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavlendo::pdf::ttf {

// The bytes of one table of a face by its tag ('glyf' …), or none when the face has no such table.
using TableReader = std::function<std::optional<std::string>(uint32_t tag)>;

constexpr uint32_t tag(const char (&t)[5]) {
  return (uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) | (uint32_t(uint8_t(t[2])) << 8) |
         uint32_t(uint8_t(t[3]));
}

// A font file holding the glyphs `order` of the face (order[0] must be 0, .notdef), numbered 0, 1, 2 …
// in that order; the components of composite glyphs follow, numbered after them, with the composites
// pointing at their new numbers. Tables: glyf, loca (long), head, hhea, hmtx, maxp, post (version 3),
// and cvt, fpgm, prep copied when present. None when the face has no glyf outlines or a table is
// malformed.
std::optional<std::string> subset_truetype(const TableReader& tables, const std::vector<uint16_t>& order);

}  // namespace tavlendo::pdf::ttf
