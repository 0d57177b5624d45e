#pragma once
// One command call as the shell hands it to the dispatcher: the name, the calling window, the body
// (JSON arguments or raw bytes), the request headers and a one-shot resolver.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "error/error.hpp"

namespace tavlendo::wire {

// The answer of a call: JSON text (null included), raw bytes, or a rejection whose body is a JSON value
// (an ErrorPayload object, or a plain string for the shell's own refusals).
struct Reply {
  enum class Kind { Json, Raw, Reject };
  Kind kind = Kind::Json;
  std::string json;            // Json and Reject: the JSON text
  std::vector<uint8_t> bytes;  // Raw

  static Reply json_text(std::string text) { return {Kind::Json, std::move(text), {}}; }
  static Reply null() { return json_text("null"); }
  static Reply raw(std::vector<uint8_t> bytes) { return {Kind::Raw, {}, std::move(bytes)}; }
  static Reply error(const error::AppError& e);
  // A rejection with the shell's own text, sent as a JSON string.
  static Reply shell_text(std::string_view text);
};

// The one-shot means of answering a call. The first answer goes to the sink; any later one is dropped.
// Copies share the same shot, so the call may move between threads; whoever holds it last answers.
class Resolver {
 public:
  Resolver() = default;
  explicit Resolver(std::function<void(Reply)> sink);
  // Sends the answer when none was sent yet; returns whether this call sent it.
  bool answer(Reply reply) const;
  bool answered() const;
  explicit operator bool() const { return static_cast<bool>(shot_); }

 private:
  struct Shot;
  std::shared_ptr<Shot> shot_;
};

using Header = std::pair<std::string, std::string>;

struct Call {
  std::string name;
  // Label of the window whose web view sent the call ("main", "w-…"); empty when the view is no window's.
  std::string window;
  // JSON arguments as text (an empty text counts as "{}"), or raw bytes.
  std::variant<std::string, std::vector<uint8_t>> body = std::string();
  std::vector<Header> headers;
  Resolver resolver;

  bool is_raw() const { return std::holds_alternative<std::vector<uint8_t>>(body); }
  // The first value of a header, the name compared ignoring ASCII case.
  std::optional<std::string_view> header(std::string_view name) const;
  // Moves the raw body out (empty when the body is JSON).
  std::vector<uint8_t> take_raw();
};

}  // namespace tavlendo::wire
