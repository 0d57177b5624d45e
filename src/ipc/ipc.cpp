/*
 * Turns request headers into JSON values and packs or splits bodies made of JSON text and raw
 * bytes. A header value passes a byte check, percent decoding and the JSON parser in that order,
 * and each stage has its own error. The body functions are independent of this and mirror each
 * other.
 */
#include "ipc/ipc.hpp"

#include "util/text.hpp"

namespace tavlendo::ipc {

using error::AppError;

namespace {

// Returns 0 to 15, or -1 for any other character, so signs and spaces are refused.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string percent_decode_utf8(std::string_view encoded) {
  std::string out;
  out.reserve(encoded.size());
  for (size_t i = 0; i < encoded.size(); ++i) {
    char c = encoded[i];
    if (c != '%') {
      out.push_back(c);
      continue;
    }
    // Guarantees that both digits exist before they are read: in "abc%4" only two characters
    // remain from the "%".
    if (encoded.size() - i < 3) {
      throw AppError::localized(AppError::general("URLエンコードが不正です"), "native.command.invalidUrlEncoding");
    }
    int hi = hex_value(encoded[i + 1]);
    int lo = hex_value(encoded[i + 2]);
    if (hi < 0 || lo < 0) throw AppError::general("invalid digit found in string");
    out.push_back(static_cast<char>(hi * 16 + lo));
    // Together with the loop's own step this passes the whole escape. Output is not scanned again,
    // so "%2541" gives "%41".
    i += 2;
  }
  std::string message;
  // Checked on the whole text, since one character may span several escapes.
  if (!util::is_valid_utf8(out, &message)) throw AppError::general(message);
  return out;
}

AppError header_missing(std::string_view name) {
  return AppError::localized(AppError::general(std::string(name) + " がありません"), "native.command.headerMissing")
      .with_param("name", std::string(name));
}

AppError header_invalid(std::string_view name, std::string_view reader_message) {
  return AppError::localized(AppError::general(std::string(name) + " が不正です: " + std::string(reader_message)),
                             "native.command.headerInvalid")
      .with_param("name", std::string(name));
}

json::Value read_json_header_value(const wire::Call& call, std::string_view name) {
  auto value = call.header(name);
  if (!value) throw header_missing(name);
  for (char c : *value) {
    unsigned char b = static_cast<unsigned char>(c);
    // Raw non-ASCII bytes are reported as a missing header; such text must arrive percent-encoded.
    if (!(b == 0x09 || (b >= 0x20 && b <= 0x7E))) throw header_missing(name);
  }
  std::string decoded = percent_decode_utf8(*value);
  try {
    return json::parse(decoded);
  } catch (const json::Error& e) {
    throw header_invalid(name, e.what());
  }
}

std::vector<uint8_t> write_length_prefixed(std::string_view json_text, std::span<const uint8_t> payload) {
  std::vector<uint8_t> out;
  out.reserve(4 + json_text.size() + payload.size());
  uint32_t n = static_cast<uint32_t>(json_text.size());
  // Lowest byte first: length 2 is written as 2, 0, 0, 0.
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(n >> (8 * k)));
  out.insert(out.end(), json_text.begin(), json_text.end());
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

bool read_length_prefixed(std::span<const uint8_t> body, LengthPrefixed& out) {
  if (body.size() < 4) return false;
  uint64_t n = uint64_t{body[0]} | uint64_t{body[1]} << 8 | uint64_t{body[2]} << 16 | uint64_t{body[3]} << 24;
  // Comparing with the remaining size avoids a sum that could overflow; the check above keeps the
  // subtraction from wrapping.
  if (n > body.size() - 4) return false;
  // Both parts are views into `body` and are valid only while its storage lives. On failure `out`
  // is left untouched.
  out.json_text = std::string_view(reinterpret_cast<const char*>(body.data()) + 4, n);
  out.payload = body.subspan(4 + n);
  return true;
}

}  // namespace tavlendo::ipc
