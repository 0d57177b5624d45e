#pragma once
// Readers shared by the text-block and overlay requests: colours and unit enumerations.

#include <array>
#include <string_view>
#include <vector>

#include "json/reader.hpp"

namespace tavlendo::pdf {

// Exactly three numbers [r, g, b] as 32-bit floats, range unchecked. Not an array: invalid type; fewer
// than three: invalid length; a fourth: trailing characters.
std::array<float, 3> read_color(const json::Value& v);

// A unit enumeration: a string naming a variant, or an object whose one key names it with null as
// its value. Answers the variant's index in `names`.
size_t read_unit_variant(const json::Value& v, const std::vector<std::string_view>& names);

}  // namespace tavlendo::pdf
