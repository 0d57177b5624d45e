/*
 * Turns JSON text into a Value tree in one left-to-right pass, then converts such trees into typed
 * C++ data, throwing Error with a line and column at the first problem. The recursive descent
 * starts in run() and comes back to value() for each array item and object member, while i_ and
 * pos_ advance together in bump(). The typed readers work on the finished tree and use the
 * positions stored in it, so they need neither the text nor the parser. read_struct() matches a
 * tree node against a list of Field entries and hands the members to their callbacks.
 */
#include "json/reader.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "util/text.hpp"

namespace tavlendo::json {
namespace {

// Good for one run(), since the cursor is not reset. The text must stay alive until run() returns;
// the tree owns copies of its strings.
class Parser {
 public:
  Parser(std::string_view text, ParseOptions options) : text_(text), options_(options) {}

  Value run() {
    skip_ws();
    Value v = value(0);
    skip_ws();
    if (i_ < text_.size()) fail_here_next("trailing characters");
    return v;
  }

 private:
  std::string_view text_;
  ParseOptions options_;
  size_t i_ = 0;
  // The column counts the bytes consumed on the current line, so it is 0 before the first one and
  // a three-byte UTF-8 character moves it by 3.
  Pos pos_{1, 0};

  Pos here() const { return pos_; }
  // Position of the next character (for errors about it).
  Pos next_pos() const { return {pos_.line, pos_.column + 1}; }

  [[noreturn]] void fail(const std::string& what, Pos at) { throw Error(what, at); }
  [[noreturn]] void fail_here_next(const std::string& what) { fail(what, next_pos()); }
  [[noreturn]] void eof(const std::string& what) { fail(what, here()); }

  bool at_end() const { return i_ >= text_.size(); }
  char peek() const { return text_[i_]; }
  // The only place that moves i_, which keeps pos_ in step with it. Advancing i_ anywhere else
  // would make later error positions wrong.
  char bump() {
    char c = text_[i_++];
    if (c == '\n') {
      ++pos_.line;
      pos_.column = 0;
    } else {
      ++pos_.column;
    }
    return c;
  }

  void skip_ws() {
    while (!at_end()) {
      char c = peek();
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        bump();
      } else {
        break;
      }
    }
  }

  // Parses the value at the cursor; the caller has already skipped whitespace. depth is the number
  // of arrays and objects open around it, so run() passes 0 and a container gets depth + 1.
  Value value(size_t depth) {
    if (at_end()) eof("EOF while parsing a value");
    Value v;
    v.start = next_pos();
    char c = peek();
    switch (c) {
      case 'n': literal("null"); v.type = Value::Type::Null; break;
      case 't': literal("true"); v.type = Value::Type::Bool; v.boolean = true; break;
      case 'f': literal("false"); v.type = Value::Type::Bool; v.boolean = false; break;
      case '"': v.type = Value::Type::String; v.string = string(); break;
      case '[': array(v, depth + 1); break;
      case '{': object(v, depth + 1); break;
      default:
        if (c == '-' || (c >= '0' && c <= '9')) {
          number(v);
        } else {
          fail_here_next("expected value");
        }
    }
    v.end = here();
    return v;
  }

  // Matches letter by letter and does not look past the word: for `nullx` it succeeds, and the
  // caller then refuses the `x`.
  void literal(std::string_view word) {
    for (char expected : word) {
      if (at_end()) eof("EOF while parsing a value");
      if (peek() != expected) fail_here_next("expected ident");
      bump();
    }
  }

  // Bounds the recursion of value(), array() and object(), and so the stack that nested input can
  // use. With max_depth 128, the 128th nested bracket passes and the 129th throws.
  void check_depth(size_t depth) {
    if (depth > options_.max_depth) fail(("recursion limit exceeded"), here());
  }

  void array(Value& v, size_t depth) {
    check_depth(depth);
    v.type = Value::Type::Array;
    bump();  // [
    skip_ws();
    if (at_end()) eof("EOF while parsing a list");
    if (peek() == ']') {
      bump();
      return;
    }
    for (;;) {
      v.items.push_back(value(depth));
      skip_ws();
      if (at_end()) eof("EOF while parsing a list");
      char c = peek();
      if (c == ',') {
        bump();
        skip_ws();
        if (at_end()) eof("EOF while parsing a value");
        if (peek() == ']') fail_here_next("trailing comma");
      } else if (c == ']') {
        bump();
        return;
      } else {
        fail_here_next("expected `,` or `]`");
      }
    }
  }

  void object(Value& v, size_t depth) {
    check_depth(depth);
    v.type = Value::Type::Object;
    bump();  // {
    skip_ws();
    if (at_end()) eof("EOF while parsing an object");
    if (peek() == '}') {
      bump();
      return;
    }
    for (;;) {
      if (at_end()) eof("EOF while parsing an object");
      if (peek() != '"') fail_here_next("key must be a string");
      std::string key = string();
      skip_ws();
      if (at_end()) eof("EOF while parsing an object");
      if (peek() != ':') fail_here_next("expected `:`");
      bump();
      skip_ws();
      Value member = value(depth);
      // Appended without looking for an equal key: repeated keys stay in the list, and find() or
      // read_struct() decides what they mean.
      v.members.emplace_back(std::move(key), std::move(member));
      skip_ws();
      if (at_end()) eof("EOF while parsing an object");
      char c = peek();
      if (c == ',') {
        bump();
        skip_ws();
        if (at_end()) eof("EOF while parsing a value");
        if (peek() == '}') fail_here_next("trailing comma");
      } else if (c == '}') {
        bump();
        return;
      } else {
        fail_here_next("expected `,` or `}`");
      }
    }
  }

  // Builds the number from the highest digit down, 4 bits at a time. A wrong character is already
  // consumed when it is refused, hence here() and not next_pos().
  uint32_t hex4() {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      if (at_end()) eof("EOF while parsing a string");
      char c = bump();
      v <<= 4;
      if (c >= '0' && c <= '9') v |= static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') v |= static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= static_cast<uint32_t>(c - 'A' + 10);
      else fail("invalid escape", here());
    }
    return v;
  }

  // Length of a valid UTF-8 sequence starting at i_, or 0.
  size_t utf8_length() const {
    auto b = [&](size_t k) { return static_cast<unsigned char>(text_[i_ + k]); };
    unsigned char c = b(0);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // The length is checked before the further bytes are read, so a sequence cut off by the end of
    // the text is not read past it.
    if (n == 0 || i_ + n > text_.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
      if ((b(k) & 0xC0) != 0x80) return 0;
    }
    uint32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (b(k) & 0x3F);
    // Refuses overlong forms, where a code point takes more bytes than needed: C0 80 decodes to 0,
    // below the 0x80 that two bytes must reach. Values above 0x10FFFF go too.
    if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
    return n;
  }

  std::string string() {
    bump();  // opening quote
    std::string out;
    for (;;) {
      if (at_end()) eof("EOF while parsing a string");
      unsigned char c = static_cast<unsigned char>(peek());
      if (c == '"') {
        bump();
        return out;
      }
      if (c < 0x20) fail_here_next("control character (\\u0000-\\u001F) found while parsing a string");
      if (c == '\\') {
        bump();
        if (at_end()) eof("EOF while parsing a string");
        char e = bump();
        switch (e) {
          case '"': out.push_back('"'); break;
          case '\\': out.push_back('\\'); break;
          case '/': out.push_back('/'); break;
          case 'b': out.push_back('\b'); break;
          case 'f': out.push_back('\f'); break;
          case 'n': out.push_back('\n'); break;
          case 'r': out.push_back('\r'); break;
          case 't': out.push_back('\t'); break;
          case 'u': {
            uint32_t cp = hex4();
            if (cp >= 0xDC00 && cp <= 0xDFFF) fail("lone leading surrogate in hex escape", here());
            if (cp >= 0xD800 && cp <= 0xDBFF) {
              if (i_ + 1 >= text_.size() || text_[i_] != '\\' || text_[i_ + 1] != 'u') {
                fail("unexpected end of hex escape", here());
              }
              bump();
              bump();
              uint32_t low = hex4();
              if (low < 0xDC00 || low > 0xDFFF) fail("lone leading surrogate in hex escape", here());
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            }
            util::append_utf8(out, cp);
            break;
          }
          default: fail("invalid escape", here());
        }
        continue;
      }
      size_t n = utf8_length();
      if (n == 0) fail_here_next("invalid unicode code point");
      for (size_t k = 0; k < n; ++k) out.push_back(bump());
    }
  }

  // Checks the JSON grammar by hand while moving the cursor, then converts the matched slice. An
  // integer that fits is stored exactly as sign and magnitude; the rest goes through strtod as
  // Float.
  void number(Value& v) {
    size_t begin = i_;
    bool negative = false;
    if (peek() == '-') {
      negative = true;
      bump();
    }
    if (at_end()) eof("EOF while parsing a value");
    if (peek() == '0') {
      bump();
      if (!at_end() && peek() >= '0' && peek() <= '9') fail_here_next("invalid number");
    } else if (peek() >= '1' && peek() <= '9') {
      while (!at_end() && peek() >= '0' && peek() <= '9') bump();
    } else {
      fail_here_next("invalid number");
    }
    bool is_float = false;
    if (!at_end() && peek() == '.') {
      is_float = true;
      bump();
      if (at_end()) eof("EOF while parsing a value");
      if (!(peek() >= '0' && peek() <= '9')) fail_here_next("invalid number");
      while (!at_end() && peek() >= '0' && peek() <= '9') bump();
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      is_float = true;
      bump();
      if (!at_end() && (peek() == '+' || peek() == '-')) bump();
      if (at_end()) eof("EOF while parsing a value");
      if (!(peek() >= '0' && peek() <= '9')) fail_here_next("invalid number");
      while (!at_end() && peek() >= '0' && peek() <= '9') bump();
    }
    std::string literal(text_.substr(begin, i_ - begin));
    if (!is_float) {
      std::string_view digits(literal);
      if (negative) digits.remove_prefix(1);
      uint64_t magnitude = 0;
      bool overflow = false;
      for (char d : digits) {
        uint64_t digit = static_cast<uint64_t>(d - '0');
        // Tests before multiplying, since unsigned arithmetic would wrap silently. At magnitude
        // 1844674407370955161 a next digit 5 still fits and gives the 64-bit maximum; a 6 lowers
        // the limit to 1844674407370955160 and overflows.
        if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
          overflow = true;
          break;
        }
        magnitude = magnitude * 10 + digit;
      }
      // "-0" and integers beyond 64 bits are read as floating point numbers.
      bool fits = !overflow && !(negative && magnitude == 0) &&
                  !(negative && magnitude > uint64_t{1} << 63);
      if (fits) {
        v.type = Value::Type::Integer;
        v.negative = negative;
        v.magnitude = magnitude;
        v.number = negative ? -static_cast<double>(magnitude) : static_cast<double>(magnitude);
        return;
      }
    }
    errno = 0;
    double d = std::strtod(literal.c_str(), nullptr);
    // strtod returns infinity when the number is too large, as for `1e999`. One too small for a
    // double is not refused and becomes zero or a tiny value.
    if (std::isinf(d)) fail("number out of range", here());
    v.type = Value::Type::Float;
    v.number = d;
  }
};

// Integers are printed from the magnitude, so all 64 bits survive. Floats are printed from the
// parsed value, not the source text, so `1e2` appears as `100.0`.
std::string short_number(const Value& v) {
  if (v.type == Value::Type::Integer) {
    return (v.negative ? "-" : "") + std::to_string(v.magnitude);
  }
  std::string s = nlohmann::json(v.number).dump();
  return s;
}

}  // namespace

// Goes on after a match, so the later of two equal keys wins. The pointer leads into members and
// is valid only while this Value lives and that list is unchanged.
const Value* Value::find(std::string_view key) const {
  const Value* found = nullptr;
  for (const auto& [k, v] : members) {
    if (k == key) found = &v;
  }
  return found;
}

std::string Value::describe() const {
  switch (type) {
    case Type::Null: return "null";
    case Type::Bool: return boolean ? "boolean `true`" : "boolean `false`";
    case Type::Integer: return "integer `" + short_number(*this) + "`";
    case Type::Float: return "floating point `" + short_number(*this) + "`";
    case Type::String: return "string " + dump(nlohmann::ordered_json(string));
    case Type::Array: return "sequence";
    case Type::Object: return "map";
  }
  return "value";
}

Value parse(std::string_view text, ParseOptions options) { return Parser(text, options).run(); }

void invalid_type(const Value& v, std::string_view expected) {
  throw Error("invalid type: " + v.describe() + ", expected " + std::string(expected), v.end);
}

static void invalid_value(const Value& v, std::string_view expected) {
  throw Error("invalid value: " + v.describe() + ", expected " + std::string(expected), v.end);
}

std::string read_string(const Value& v) {
  if (v.type != Value::Type::String) invalid_type(v, "a string");
  return v.string;
}

bool read_bool(const Value& v) {
  if (v.type != Value::Type::Bool) invalid_type(v, "a boolean");
  return v.boolean;
}

template <typename T>
static T read_integer(const Value& v, std::string_view name) {
  if (v.type != Value::Type::Integer) invalid_type(v, name);
  if (v.negative) {
    if constexpr (std::is_unsigned_v<T>) {
      invalid_value(v, name);
    } else {
      // The lower bound lies one further from zero than the upper: for int32_t, magnitudes up to
      // 2147483648 pass.
      if (v.magnitude > static_cast<uint64_t>(std::numeric_limits<T>::max()) + 1) invalid_value(v, name);
      // Negating 2^63 directly would overflow int64_t, so 1 is taken off before and again after:
      // -(2147483648 - 1) - 1 = -2147483648. The magnitude is at least 1 here, because the parser
      // reads `-0` as Float.
      return static_cast<T>(-static_cast<int64_t>(v.magnitude - 1) - 1);
    }
  }
  if (v.magnitude > static_cast<uint64_t>(std::numeric_limits<T>::max())) invalid_value(v, name);
  return static_cast<T>(v.magnitude);
}

uint32_t read_u32(const Value& v) { return read_integer<uint32_t>(v, "u32"); }
int32_t read_i32(const Value& v) { return read_integer<int32_t>(v, "i32"); }
uint64_t read_u64(const Value& v) { return read_integer<uint64_t>(v, "u64"); }
int64_t read_i64(const Value& v) { return read_integer<int64_t>(v, "i64"); }

double read_f64(const Value& v) {
  if (v.type != Value::Type::Integer && v.type != Value::Type::Float) invalid_type(v, "f64");
  return v.number;
}

float read_f32(const Value& v) {
  if (v.type != Value::Type::Integer && v.type != Value::Type::Float) invalid_type(v, "f32");
  return static_cast<float>(v.number);
}

std::vector<std::string> read_string_list(const Value& v) {
  return read_list<std::string>(v, [](const Value& item) { return read_string(item); });
}

// Object members are read in input order, and missing fields are looked for last. When it throws,
// readers that already ran have stored their results, so the target may be half filled.
void read_struct(const Value& v, std::string_view type_name, const std::vector<Field>& fields) {
  std::vector<bool> seen(fields.size(), false);
  if (v.type == Value::Type::Object) {
    for (const auto& [key, member] : v.members) {
      size_t index = fields.size();
      for (size_t k = 0; k < fields.size(); ++k) {
        if (fields[k].name == key) {
          index = k;
          break;
        }
      }
      if (index == fields.size()) continue;  // unknown key: skipped
      if (seen[index]) throw Error("duplicate field `" + key + "`", member.start);
      // Set before the null test, so a null counts as given: a second `c` after `"c":null` is a
      // duplicate.
      seen[index] = true;
      if (member.is_null() && fields[index].presence == Presence::OptionalOrNull) continue;
      fields[index].read(member);
    }
    for (size_t k = 0; k < fields.size(); ++k) {
      if (!seen[k] && fields[k].presence == Presence::Required) {
        throw Error("missing field `" + std::string(fields[k].name) + "`", v.end);
      }
    }
    return;
  }
  if (v.type == Value::Type::Array) {
    for (size_t k = 0; k < v.items.size(); ++k) {
      if (k >= fields.size()) throw Error("trailing characters", v.items[k].start);
      const Value& item = v.items[k];
      if (item.is_null() && fields[k].presence == Presence::OptionalOrNull) continue;
      fields[k].read(item);
    }
    for (size_t k = v.items.size(); k < fields.size(); ++k) {
      // Only Defaulted fields may be left off the end. With fields Required, Defaulted,
      // OptionalOrNull, `[1]` fails on the third and `[1,2,null]` reads.
      if (fields[k].presence != Presence::Defaulted) {
        throw Error("invalid length " + std::to_string(v.items.size()) + ", expected struct " +
                        std::string(type_name) + " with " + std::to_string(fields.size()) + " elements",
                    v.end);
      }
    }
    return;
  }
  invalid_type(v, "struct " + std::string(type_name));
}

std::string dump(const nlohmann::ordered_json& value) {
  // -1 asks for output on one line and false keeps non-ASCII text as UTF-8. With the replace
  // handler, invalid bytes become U+FFFD instead of making dump() throw.
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace tavlendo::json
