#pragma once
// Option headers (percent-encoded JSON in one request header), percent decoding and length-prefixed
// bodies.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.hpp"
#include "json/reader.hpp"
#include "wire/call.hpp"

namespace tavlendo::ipc {

// Decodes %XX escapes ("+" stays "+") and checks that the result is UTF-8. Throws AppError:
// "native.command.invalidUrlEncoding" for a "%" without two following bytes, General for a bad hex
// digit or invalid UTF-8.
std::string percent_decode_utf8(std::string_view encoded);

// Checks a header value's bytes (visible ASCII or TAB), percent-decodes it and parses one JSON value.
// Throws headerMissing when the header is absent or has other bytes, the decoding error as it is, and
// headerInvalid with the JSON reader's message when the text is not a valid T.
json::Value read_json_header_value(const wire::Call& call, std::string_view name);

error::AppError header_missing(std::string_view name);
error::AppError header_invalid(std::string_view name, std::string_view reader_message);

// Reads the option header `name` as T; T must provide `void from_json_value(const json::Value&, T&)`.
template <typename T>
T read_json_header(const wire::Call& call, std::string_view name) {
  json::Value value = read_json_header_value(call, name);
  T out{};
  try {
    from_json_value(value, out);
  } catch (const json::Error& e) {
    throw header_invalid(name, e.what());
  }
  return out;
}

// A length-prefixed body: 4 bytes little-endian N, N bytes of JSON text, then the payload.
std::vector<uint8_t> write_length_prefixed(std::string_view json_text, std::span<const uint8_t> payload);

struct LengthPrefixed {
  std::string_view json_text;
  std::span<const uint8_t> payload;
};
// Splits a body; false when it is shorter than 4 bytes or N reaches past its end.
bool read_length_prefixed(std::span<const uint8_t> body, LengthPrefixed& out);

}  // namespace tavlendo::ipc
