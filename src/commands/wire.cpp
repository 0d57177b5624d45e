/*
 * Turns a call's JSON body into typed arguments and fetches the parameters the shell injects. The
 * body is parsed once, when Args is built, and a parse error is kept until an argument is read.
 * The typed readers look a member up through `required` or `optional` and convert it inside
 * `read`. Failures on this path leave as a ShellRejection, which `answer` sends back as plain
 * text.
 */
#include "commands/wire.hpp"

namespace tavlendo::commands {

// Doesn't throw on malformed JSON, so the later rejection can name the argument that was wanted.
// Only a reference to the call is kept, so the call must outlive this object.
Args::Args(const wire::Call& call) : call_(call) {
  if (call.is_raw()) return;
  const auto& text = std::get<std::string>(call.body);
  try {
    // An empty body counts as an object without members: optional arguments are then absent and
    // required ones are reported missing.
    body_ = json::parse(text.empty() ? std::string_view("{}") : std::string_view(text));
  } catch (const json::Error& e) {
    body_error_ = e.what();
  }
}

// A command "finish_handoff" without "id" gives "invalid args `id` for command `finish_handoff`:
// command finish_handoff missing required key id".
void Args::reject(std::string_view name, const std::string& reason) const {
  throw ShellRejection("invalid args `" + std::string(name) + "` for command `" + call_.name + "`: " + reason);
}

// The raw check comes first because such a body was never parsed and has no error text to report.
// The pointer leads into body_ and is valid as long as this object.
const json::Value* Args::optional(std::string_view name) const {
  if (call_.is_raw()) {
    throw ShellRejection("command " + call_.name + " expected a value for key " + std::string(name) +
                         " but the IPC call used a bytes payload");
  }
  if (!body_) reject(name, body_error_);
  if (body_->type != json::Value::Type::Object) reject(name, "the arguments are not a JSON object");
  const json::Value* v = body_->find(name);
  if (v && v->is_null()) return nullptr;
  return v;
}

// An explicit null counts as missing, since `optional` returns nullptr for both.
const json::Value& Args::required(std::string_view name) const {
  const json::Value* v = optional(name);
  if (!v) reject(name, "command " + call_.name + " missing required key " + std::string(name));
  return *v;
}

// Converts a reader's json::Error into a rejection that names the argument. `reject` doesn't
// return, so the catch branch needs no value.
template <typename F>
auto Args::read(std::string_view name, const json::Value& v, F&& reader) const -> decltype(reader(v)) {
  try {
    return reader(v);
  } catch (const json::Error& e) {
    reject(name, e.what());
  }
}

std::string Args::string(std::string_view name) const {
  return read(name, required(name), [](const json::Value& v) { return json::read_string(v); });
}

bool Args::boolean(std::string_view name) const {
  return read(name, required(name), [](const json::Value& v) { return json::read_bool(v); });
}

// Only an absent or null member gives nullopt. A value the reader refuses is still rejected, as in
// the other optional readers.
std::optional<bool> Args::optional_boolean(std::string_view name) const {
  const json::Value* v = optional(name);
  if (!v) return std::nullopt;
  return read(name, *v, [](const json::Value& value) { return json::read_bool(value); });
}

std::optional<std::string> Args::optional_string(std::string_view name) const {
  const json::Value* v = optional(name);
  if (!v) return std::nullopt;
  return read(name, *v, [](const json::Value& value) { return json::read_string(value); });
}

uint64_t Args::u64(std::string_view name) const {
  return read(name, required(name), [](const json::Value& v) { return json::read_u64(v); });
}

int64_t Args::i64(std::string_view name) const {
  return read(name, required(name), [](const json::Value& v) { return json::read_i64(v); });
}

uint32_t Args::u32(std::string_view name) const {
  return read(name, required(name), [](const json::Value& v) { return json::read_u32(v); });
}

std::optional<uint32_t> Args::optional_u32(std::string_view name) const {
  const json::Value* v = optional(name);
  if (!v) return std::nullopt;
  return read(name, *v, [](const json::Value& value) { return json::read_u32(value); });
}

std::optional<double> Args::optional_f64(std::string_view name) const {
  const json::Value* v = optional(name);
  if (!v) return std::nullopt;
  return read(name, *v, [](const json::Value& value) { return json::read_f64(value); });
}

std::vector<std::string> Args::strings(std::string_view name) const {
  return read(name, required(name), [](const json::Value& v) { return json::read_string_list(v); });
}

// Returns a shared owner, so the state stays alive for as long as the body holds it.
std::shared_ptr<wire::AppState> require_state(const wire::Shell& shell, const wire::Call& call) {
  auto state = shell.state();
  if (!state) {
    throw ShellRejection("state not managed for field `state` on command `" + call.name +
                         "`. The application state is not registered yet");
  }
  return state;
}

// The reference points into the call and must not be kept beyond it.
const std::string& require_window(const wire::Call& call) {
  if (call.window.empty()) {
    throw ShellRejection("command " + call.name + " must be called from a window (parameter `window`)");
  }
  return call.window;
}

wire::Reply json_reply(const nlohmann::ordered_json& value) { return wire::Reply::json_text(json::dump(value)); }

}  // namespace tavlendo::commands
