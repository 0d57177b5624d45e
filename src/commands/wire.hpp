#pragma once
// The mechanism every command body shares: reading named arguments and injected parameters from the
// call, answering it once with a value, raw bytes or an error, and running asynchronous bodies.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "error/error.hpp"
#include "json/reader.hpp"
#include "wire/call.hpp"
#include "wire/runtime.hpp"
#include "wire/shell.hpp"

namespace tavlendo::commands {

// A refusal detected by the shell itself (unreadable argument, state not registered): the call is
// rejected with this plain text as a JSON string, and the body does not run.
class ShellRejection : public std::exception {
 public:
  explicit ShellRejection(std::string text) : text_(std::move(text)) {}
  const char* what() const noexcept override { return text_.c_str(); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Reads the named arguments of a call's JSON body. Every reader throws ShellRejection naming the
// argument and the command, with the reader's reason.
class Args {
 public:
  explicit Args(const wire::Call& call);

  std::string string(std::string_view name) const;
  bool boolean(std::string_view name) const;
  // Absent or null: nothing.
  std::optional<bool> optional_boolean(std::string_view name) const;
  std::optional<std::string> optional_string(std::string_view name) const;
  uint64_t u64(std::string_view name) const;
  uint32_t u32(std::string_view name) const;
  int64_t i64(std::string_view name) const;
  std::optional<uint32_t> optional_u32(std::string_view name) const;
  std::optional<double> optional_f64(std::string_view name) const;
  std::vector<std::string> strings(std::string_view name) const;

 private:
  // The argument's value; rejects a raw body, a body that is not an object, a missing member or null.
  const json::Value& required(std::string_view name) const;
  const json::Value* optional(std::string_view name) const;
  [[noreturn]] void reject(std::string_view name, const std::string& reason) const;
  template <typename F>
  auto read(std::string_view name, const json::Value& v, F&& reader) const -> decltype(reader(v));

  const wire::Call& call_;
  std::optional<json::Value> body_;
  std::string body_error_;
};

// The injected parameters.
std::shared_ptr<wire::AppState> require_state(const wire::Shell& shell, const wire::Call& call);
const std::string& require_window(const wire::Call& call);

// Answers: a JSON value, null, raw bytes.
wire::Reply json_reply(const nlohmann::ordered_json& value);

// Runs `body` (returning a Reply) and answers the call with its result, its AppError's payload or the
// shell's plain-text rejection. Any other exception becomes a General error with its description.
template <typename F>
void answer(wire::Call& call, F&& body) {
  wire::Reply reply;
  try {
    reply = body();
  } catch (const ShellRejection& r) {
    reply = wire::Reply::shell_text(r.text());
  } catch (const error::AppError& e) {
    reply = wire::Reply::error(e);
  } catch (const std::exception& e) {
    reply = wire::Reply::error(error::AppError::general(e.what()));
  }
  call.resolver.answer(std::move(reply));
}

// Moves the call into a detached task on the async runtime; the task runs `body(shell, call)` and
// answers as `answer` does.
template <typename F>
void spawn_command(wire::Shell& shell, wire::Call call, F body) {
  auto owned = std::make_shared<wire::Call>(std::move(call));
  wire::spawn([&shell, owned, body = std::move(body)]() mutable {
    answer(*owned, [&] { return body(shell, *owned); });
  });
}

}  // namespace tavlendo::commands
