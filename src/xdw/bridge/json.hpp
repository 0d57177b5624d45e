#pragma once
// The bridge's JSON files: generic values whose objects are sorted by key, pretty-printed with two spaces.

#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

namespace tavlendo::xdw::bridge {

// The value as UTF-8 text: two-space indentation, one member or element per line, "{}" and "[]" for
// empty containers, keys in ascending byte order (nlohmann::json keeps objects sorted), control
// characters escaped (short escapes or \u00xx), other text as UTF-8 with invalid sequences replaced by
// U+FFFD, floats in their shortest round-trip form always with a fraction or exponent (non-finite: null).
// No final line feed.
std::string render_json(const nlohmann::json& value);

// Writes render_json(value) to the new file `path` (created exclusively, a link at the path never
// followed: anything already there makes it fail). Answers 0 when
// written; otherwise prints "結果を書き込めません: {path}: {error}" on `err` and answers 1.
int write_json_file(const std::string& path, const nlohmann::json& value, std::ostream& err);

}  // namespace tavlendo::xdw::bridge
