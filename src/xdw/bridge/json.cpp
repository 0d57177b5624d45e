/*
 * Turns a JSON value into indented text and puts it into a newly created file. render_json starts
 * write_value at depth 0; it calls itself for members and elements, appends to one shared string
 * and hands strings and floats to their own writers. write_json_file has the whole text ready
 * before the file is opened, and turns a failure's errno into one printed line.
 */
#include "xdw/bridge/json.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>

#include "xdw/convert/errors.hpp"
#include "xdw/utf8.hpp"

namespace tavlendo::xdw::bridge {

namespace {

void write_string(std::string& out, const std::string& raw) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Invalid UTF-8 is replaced first, so the loop can copy bytes from 0x80 up unchanged.
  const std::string text = utf8::lossy(raw);
  out += '"';
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up are negative; without the cast they would pass the
    // test for less than 0x20 and be escaped.
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (u < 0x20) {
          out += "\\u00";
          out += kHex[u >> 4];
          out += kHex[u & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void write_float(std::string& out, double d) {
  // JSON has no notation for NaN or infinity.
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  std::string_view text(buf, static_cast<size_t>(end - buf));
  out += text;
  // The shortest form of 300.0 is "300", which would read back as an integer, so it becomes
  // "300.0". "1e+300" already shows that it is a float and stays.
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

void write_value(std::string& out, const nlohmann::json& v, int depth) {
  const auto indent = [&out](int level) { out.append(static_cast<size_t>(level) * 2, ' '); };
  switch (v.type()) {
    case nlohmann::json::value_t::object: {
      if (v.empty()) {
        out += "{}";
        return;
      }
      out += "{\n";
      bool first = true;
      for (const auto& [key, member] : v.items()) {
        if (!first) out += ",\n";
        first = false;
        indent(depth + 1);
        write_string(out, key);
        out += ": ";
        write_value(out, member, depth + 1);
      }
      out += '\n';
      indent(depth);
      out += '}';
      return;
    }
    case nlohmann::json::value_t::array: {
      if (v.empty()) {
        out += "[]";
        return;
      }
      out += "[\n";
      bool first = true;
      for (const auto& element : v) {
        if (!first) out += ",\n";
        first = false;
        indent(depth + 1);
        write_value(out, element, depth + 1);
      }
      out += '\n';
      indent(depth);
      out += ']';
      return;
    }
    case nlohmann::json::value_t::string: write_string(out, v.get_ref<const std::string&>()); return;
    case nlohmann::json::value_t::boolean: out += v.get<bool>() ? "true" : "false"; return;
    case nlohmann::json::value_t::number_unsigned: out += std::to_string(v.get<uint64_t>()); return;
    case nlohmann::json::value_t::number_integer: out += std::to_string(v.get<int64_t>()); return;
    case nlohmann::json::value_t::number_float: write_float(out, v.get<double>()); return;
    // Takes null itself and also the binary and discarded types, which have no JSON text.
    default: out += "null"; return;
  }
}

// Writes all of `text` to the new file `path`; answers 0 or the errno of the failure. Something already at
// the path, a link included (dangling or not), is never written through: the create fails instead.
int write_whole_file(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  size_t done = 0;
  while (done < text.size()) {
    // One call may take fewer bytes than asked, so the loop goes on from `done`.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Kept before close, which may overwrite errno.
      const int e = errno;
      ::close(fd);
      return e;
    }
    done += static_cast<size_t>(n);
  }
  // Some write errors surface only at close. EINTR counts as written: on Linux the descriptor is
  // already released, and closing again could hit one opened meanwhile.
  if (::close(fd) != 0 && errno != EINTR) return errno;
  return 0;
}

}  // namespace

std::string render_json(const nlohmann::json& value) {
  std::string out;
  write_value(out, value, 0);
  return out;
}

int write_json_file(const std::string& path, const nlohmann::json& value, std::ostream& err) {
  const int e = write_whole_file(path, render_json(value));
  if (e == 0) return 0;
  err << "結果を書き込めません: " << path << ": " << convert::io_error(e).text() << '\n';
  return 1;
}

}  // namespace tavlendo::xdw::bridge
