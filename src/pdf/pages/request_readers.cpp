/*
 * Reads two small JSON shapes, a colour triple and a choice from a list of names, and throws
 * json::Error with a position when the value does not fit. Both work on an already parsed value;
 * read_unit_variant leaves the name lookup to variant_index for its string and object forms alike.
 */
#include "pdf/pages/request_readers.hpp"

#include <string>

namespace tavlendo::pdf {

using json::Value;

std::array<float, 3> read_color(const Value& v) {
  if (v.type != Value::Type::Array) json::invalid_type(v, "an array of length 3");
  std::array<float, 3> out{};
  for (size_t k = 0; k < v.items.size(); ++k) {
    // Elements are read in order, so a bad value among the first three is reported ahead of a
    // surplus fourth.
    if (k == 3) throw json::Error("trailing characters", v.items[k].start);
    out[k] = json::read_f32(v.items[k]);
  }
  if (v.items.size() < 3) {
    throw json::Error("invalid length " + std::to_string(v.items.size()) + ", expected an array of length 3", v.end);
  }
  return out;
}

namespace {

// Matching is exact and case counts: Center does not find center.
size_t variant_index(const std::string& name, const std::vector<std::string_view>& names, json::Pos at) {
  for (size_t k = 0; k < names.size(); ++k) {
    if (name == names[k]) return k;
  }
  std::string expected;
  if (names.size() == 2) {
    expected = "`" + std::string(names[0]) + "` or `" + std::string(names[1]) + "`";
  } else {
    expected = "one of ";
    for (size_t k = 0; k < names.size(); ++k) expected += (k ? ", `" : "`") + std::string(names[k]) + "`";
  }
  throw json::Error("unknown variant `" + name + "`, expected " + expected, at);
}

}  // namespace

size_t read_unit_variant(const Value& v, const std::vector<std::string_view>& names) {
  if (v.type == Value::Type::String) return variant_index(v.string, names, v.end);
  if (v.type == Value::Type::Object) {
    if (v.members.empty()) throw json::Error("expected value", v.end);
    const auto& [key, value] = v.members.front();
    // The name is checked before its value, and the value before the number of keys: {"up":1}
    // reports the unknown up.
    size_t index = variant_index(key, names, value.start);
    if (!value.is_null()) json::invalid_type(value, "unit variant");
    if (v.members.size() > 1) throw json::Error("expected value", v.members[1].second.start);
    return index;
  }
  throw json::Error("expected value", v.start);
}

}  // namespace tavlendo::pdf
