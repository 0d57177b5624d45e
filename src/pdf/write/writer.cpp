#include "pdf/write/writer.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "error/error.hpp"

namespace tavlendo::pdf::writer {

using error::AppError;

namespace {

bool is_regular_name_byte(unsigned char c) {
  if (c < 0x21 || c > 0x7e) return false;
  switch (c) {
    case '(': case ')': case '<': case '>': case '[': case ']': case '{': case '}': case '/': case '%': case '#':
      return false;
    default:
      return true;
  }
}

const char kHex[] = "0123456789ABCDEF";

void write_name(const std::string& text, std::string& out) {
  out += '/';
  for (unsigned char c : text) {
    if (is_regular_name_byte(c)) {
      out += static_cast<char>(c);
    } else {
      out += '#';
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    }
  }
}

void write_string(const String& s, std::string& out) {
  if (s.hex) {
    out += '<';
    for (unsigned char c : s.bytes) {
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    }
    out += '>';
    return;
  }
  out += '(';
  for (char c : s.bytes) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '(': out += "\\("; break;
      case ')': out += "\\)"; break;
      case '\r': out += "\\r"; break;  // a bare CR would be read back as LF
      default: out += c;
    }
  }
  out += ')';
}

// An indirect object's opening line up to "obj".
void open_object(uint32_t number, std::string& out) {
  out += std::to_string(number);
  out += " 0 obj\n";
}

}  // namespace

Dict::Dict(std::initializer_list<std::pair<std::string, Object>> entries) {
  for (const auto& [key, value] : entries) set(key, value);
}

Dict& Dict::set(std::string key, Object value) {
  for (auto& entry : entries_) {
    if (entry.first == key) {
      entry.second = std::move(value);
      return *this;
    }
  }
  entries_.emplace_back(std::move(key), std::move(value));
  return *this;
}

const Object* Dict::get(std::string_view key) const {
  for (const auto& entry : entries_) {
    if (entry.first == key) return &entry.second;
  }
  return nullptr;
}

Object* Dict::get(std::string_view key) {
  for (auto& entry : entries_) {
    if (entry.first == key) return &entry.second;
  }
  return nullptr;
}

void Dict::erase(std::string_view key) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->first == key) {
      entries_.erase(it);
      return;
    }
  }
}

std::string format_real(const Real& real) {
  if (!std::isfinite(real.value)) throw AppError::pdf("PDFに書けない数値です: " + std::to_string(real.value));
  if (real.value == 0) return "0.0";  // also for a negative zero
  char buf[400];  // a double's fixed form is at most about 330 characters
  auto result = real.single
                    ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(real.value), std::chars_format::fixed)
                    : std::to_chars(buf, buf + sizeof buf, real.value, std::chars_format::fixed);
  std::string text(buf, result.ptr);
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

void write_object(const Object& object, std::string& out) {
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::nullptr_t>) {
          out += "null";
        } else if constexpr (std::is_same_v<T, bool>) {
          out += v ? "true" : "false";
        } else if constexpr (std::is_same_v<T, int64_t>) {
          out += std::to_string(v);
        } else if constexpr (std::is_same_v<T, Real>) {
          out += format_real(v);
        } else if constexpr (std::is_same_v<T, Name>) {
          write_name(v.text, out);
        } else if constexpr (std::is_same_v<T, String>) {
          write_string(v, out);
        } else if constexpr (std::is_same_v<T, Ref>) {
          out += std::to_string(v.number);
          out += " 0 R";
        } else if constexpr (std::is_same_v<T, Array>) {
          out += '[';
          for (size_t i = 0; i < v.items.size(); ++i) {
            if (i) out += ' ';
            write_object(v.items[i], out);
          }
          out += ']';
        } else {
          out += "<<";
          for (const auto& [key, value] : v.entries()) {
            out += ' ';
            write_name(key, out);
            out += ' ';
            write_object(value, out);
          }
          out += " >>";
        }
      },
      object.value());
}

void Document::add(uint32_t number, Object object) {
  if (number == 0 || objects_.count(number)) {
    throw AppError::pdf("PDFのオブジェクト番号が不正です: " + std::to_string(number));
  }
  objects_.emplace(number, Entry{std::move(object), false, {}});
  if (number > highest_) highest_ = number;
}

uint32_t Document::add(Object object) {
  const uint32_t number = next_number();
  add(number, std::move(object));
  return number;
}

uint32_t Document::add_stream(Dict dict, std::string data) {
  const uint32_t number = next_number();
  add_stream(number, std::move(dict), std::move(data));
  return number;
}

Object* Document::find(uint32_t number) {
  auto it = objects_.find(number);
  return it == objects_.end() ? nullptr : &it->second.object;
}

const Object* Document::find(uint32_t number) const {
  auto it = objects_.find(number);
  return it == objects_.end() ? nullptr : &it->second.object;
}

void Document::add_stream(uint32_t number, Dict dict, std::string data) {
  dict.set("Length", static_cast<int64_t>(data.size()));
  add(number, std::move(dict));
  auto& entry = objects_.at(number);
  entry.stream = true;
  entry.data = std::move(data);
}

std::string Document::serialise() const {
  std::string out = "%PDF-" + version_ + "\n%" + marker_ + "\n";
  uint32_t highest = objects_.empty() ? 0 : objects_.rbegin()->first;
  // Room for the stream data up front: a file of large images is then written without regrowing.
  size_t expected = out.size() + 20 * (static_cast<size_t>(highest) + 1) + 256;
  for (const auto& [number, entry] : objects_) expected += entry.data.size() + 256;
  out.reserve(expected);
  std::vector<size_t> offsets(static_cast<size_t>(highest) + 1, 0);
  for (const auto& [number, entry] : objects_) {
    offsets[number] = out.size();
    open_object(number, out);
    write_object(entry.object, out);
    if (entry.stream) {
      out += "\nstream\n";
      out += entry.data;
      out += "\nendstream";
    }
    out += "\nendobj\n";
  }

  // One subsection from 0; free entries chain to the next free number, the last back to 0.
  size_t xref = out.size();
  out += "xref\n0 " + std::to_string(static_cast<uint64_t>(highest) + 1) + "\n";
  // The next free number after each one, found in one backward pass.
  std::vector<uint32_t> next_free(static_cast<size_t>(highest) + 1, 0);
  uint32_t following = 0;
  for (int64_t n = highest; n >= 0; --n) {
    next_free[static_cast<size_t>(n)] = following;
    if (n > 0 && offsets[static_cast<size_t>(n)] == 0) following = static_cast<uint32_t>(n);
  }
  char line[32];
  for (uint64_t n = 0; n <= highest; ++n) {
    if (n != 0 && offsets[n] != 0) {
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[n]);
    } else {
      std::snprintf(line, sizeof line, "%010u %05u f \n", next_free[n], n == 0 ? 65535u : 0u);
    }
    out += line;
  }

  Dict trailer;
  trailer.set("Size", static_cast<int64_t>(highest) + 1);
  for (const auto& [key, value] : trailer_.entries()) {
    if (key != "Size") trailer.set(key, value);
  }
  out += "trailer\n";
  write_object(trailer, out);
  out += "\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

}  // namespace tavlendo::pdf::writer
