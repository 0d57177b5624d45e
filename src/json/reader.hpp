#pragma once
// A strict JSON reader for request types and command arguments.
//
// parse() builds a tree that keeps every object member in order (repeated keys included) and the line
// and column where each value starts and ends, so that the typed readers below can report what was wrong
// and where. Typed reading follows one set of rules: a struct may come as an object (keys in any order,
// unknown keys skipped, a known key given twice refused, required fields checked when the object closes)
// or as an array (fields in declaration order); integers must be written without fraction or exponent
// and fit their width; every message ends with " at line L column C".

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavlendo::json {

struct Pos {
  size_t line = 1;
  size_t column = 0;
};

class Error : public std::runtime_error {
 public:
  Error(const std::string& what, Pos pos)
      : std::runtime_error(what + " at line " + std::to_string(pos.line) + " column " + std::to_string(pos.column)),
        pos_(pos) {}
  Pos pos() const { return pos_; }

 private:
  Pos pos_;
};

struct Value {
  enum class Type { Null, Bool, Integer, Float, String, Array, Object };
  Type type = Type::Null;
  bool boolean = false;
  // Integer: negative tells the sign; magnitude holds |value| (fits 64 bits unsigned).
  bool negative = false;
  uint64_t magnitude = 0;
  double number = 0;  // Float (and Integer, converted)
  std::string string;
  std::vector<Value> items;
  std::vector<std::pair<std::string, Value>> members;
  Pos start;  // the value's first character
  Pos end;    // just after its last character

  bool is_null() const { return type == Type::Null; }
  // The last member of that name, or null.
  const Value* find(std::string_view key) const;
  // A short description for messages: "string \"abc\"", "integer `5`", "map", ...
  std::string describe() const;
};

struct ParseOptions {
  size_t max_depth = 128;
};

// Parses exactly one JSON value; whitespace (space, TAB, LF, CR) may stand around it. Throws json::Error.
Value parse(std::string_view text, ParseOptions options = {});

// Typed readers. Each throws json::Error naming what was found and what was expected.
std::string read_string(const Value& v);
bool read_bool(const Value& v);
uint32_t read_u32(const Value& v);
int32_t read_i32(const Value& v);
uint64_t read_u64(const Value& v);
int64_t read_i64(const Value& v);
float read_f32(const Value& v);
double read_f64(const Value& v);
std::vector<std::string> read_string_list(const Value& v);
template <typename T, typename F>
std::vector<T> read_list(const Value& v, F&& element);

[[noreturn]] void invalid_type(const Value& v, std::string_view expected);

// How a field of a struct may be missing.
enum class Presence {
  // Must be given (in the array form: at its place).
  Required,
  // May be absent from an object and keeps its default; null is handed to the reader like any value.
  // The array form must still give it (as null, say).
  Optional,
  // Like Optional, and null also counts as absent.
  OptionalOrNull,
  // Has an explicit default: may be absent from an object and may also be left off the end of the
  // array form.
  Defaulted,
};

// One field of a struct, for read_struct.
struct Field {
  std::string_view name;
  // Reads a present value (null included unless the field takes null as absent).
  std::function<void(const Value&)> read;
  Presence presence = Presence::Required;
};

// Reads a struct in object or array form into `fields`. `type_name` names the type in messages.
void read_struct(const Value& v, std::string_view type_name, const std::vector<Field>& fields);

// Serialization helper: compact JSON text, invalid UTF-8 replaced.
std::string dump(const nlohmann::ordered_json& value);

template <typename T, typename F>
std::vector<T> read_list(const Value& v, F&& element) {
  if (v.type != Value::Type::Array) invalid_type(v, "a sequence");
  std::vector<T> out;
  out.reserve(v.items.size());
  for (const auto& item : v.items) out.push_back(element(item));
  return out;
}

}  // namespace tavlendo::json
