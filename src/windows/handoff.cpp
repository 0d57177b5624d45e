/*
 * Moves a document between windows by queueing it in the registry under the receiver's label and
 * holding the sending command until the receiver answers. open_doc_window checks the request, then
 * picks an existing window under the cursor or creates one. The receiver collects the document
 * with take_handoff and reports through finish_handoff; the id written into the meta tells it
 * which hand-off to answer. On both paths the document is queued before the receiver is notified
 * or created, so it is already there when the receiver asks.
 */
#include "windows/handoff.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "error/error.hpp"
#include "ipc/ipc.hpp"
#include "log/log.hpp"
#include "util/ids.hpp"

namespace tavlendo::windows {

using error::AppError;

namespace {

constexpr const char* kLog = "tavlendo::windows";
constexpr const char* kHeader = "x-window-meta";

AppError request_invalid() {
  return AppError::localized(AppError::general("文書を移す要求が正しくありません"), "windows.error.open");
}

// The JSON object model of the written meta: objects keep their keys in ascending byte order; of a key
// given twice the last one counts.
nlohmann::json to_model(const json::Value& v) {
  using T = json::Value::Type;
  switch (v.type) {
    case T::Null:
      return nullptr;
    case T::Bool:
      return v.boolean;
    case T::Integer:
      if (!v.negative) return v.magnitude;
      // The negation is done in unsigned arithmetic, where it wraps instead of overflowing:
      // magnitude 3 becomes 2^64 - 3, which converts to -3. This also covers 2^63, the magnitude
      // of the lowest int64_t, which has no positive counterpart. Larger magnitudes fall through
      // to the double.
      if (v.magnitude <= uint64_t{1} << 63) return static_cast<int64_t>(0 - v.magnitude);
      return v.number;
    case T::Float:
      return v.number;
    case T::String:
      return v.string;
    case T::Array: {
      nlohmann::json out = nlohmann::json::array();
      for (const auto& item : v.items) out.push_back(to_model(item));
      return out;
    }
    case T::Object: {
      nlohmann::json out = nlohmann::json::object();
      for (const auto& [key, value] : v.members) out[key] = to_model(value);
      return out;
    }
  }
  return nullptr;
}

// The match is exact and case-sensitive, so "Cursor" is refused. The error carries the start of
// the value in the JSON text.
WindowPlace read_place(const json::Value& v) {
  std::string text = json::read_string(v);
  if (text == "cursor") return WindowPlace::Cursor;
  if (text == "side") return WindowPlace::Side;
  throw json::Error("unknown variant `" + text + "`, expected `cursor` or `side`", v.start);
}

AppError wait_error(HandoffReceiver::Outcome outcome) {
  switch (outcome) {
    case HandoffReceiver::Outcome::NotOpened:
      return AppError::localized(AppError::general("移す先のウィンドウで文書を開けませんでした"), "windows.error.notOpened");
    case HandoffReceiver::Outcome::Closed:
      return AppError::localized(AppError::general("文書を開く前に、移す先のウィンドウが閉じられました"),
                                 "windows.error.closed");
    // Stands for TimedOut; the caller does not pass Opened.
    default:
      return AppError::localized(AppError::general("移す先のウィンドウで文書を開いたことを確かめられませんでした"),
                                 "windows.error.timeout");
  }
}

// Waits for the receiving window's answer. At the limit the hand-off is withdrawn; when finish_handoff
// took the waiter first, its answer is on the way and is awaited. When the registry cannot tell (a
// poisoned lock), the answer gets a short grace (5 s, or the limit when that is shorter) and the
// command then ends, so that it never waits without bound.
void wait_for_handoff(Windows& windows, const std::string& id, HandoffReceiver& receiver) {
  using Outcome = HandoffReceiver::Outcome;
  Outcome outcome = receiver.wait(std::chrono::steady_clock::now() + windows.wait_limit());
  if (outcome == Outcome::TimedOut) {
    switch (windows.cancel_handoff(id)) {
      // The waiter was still registered and is now withdrawn, so no answer can arrive any more and
      // the outcome stays TimedOut.
      case Windows::Cancelled::Waiter:
        break;
      case Windows::Cancelled::NoWaiter:
        // No deadline is needed here: whoever removed the waiter has settled the answer or is
        // about to. Reporting a timeout instead could tell the sender that a document failed to
        // open when the receiver has it.
        outcome = receiver.wait();
        break;
      case Windows::Cancelled::Unknown:
        // The duration type is spelled out because std::min needs both arguments in one type.
        outcome = receiver.wait(std::chrono::steady_clock::now() +
                                std::min<std::chrono::steady_clock::duration>(std::chrono::seconds(5), windows.wait_limit()));
        break;
    }
  }
  if (outcome != Outcome::Opened) throw wait_error(outcome);
}

}  // namespace

void from_json_value(const json::Value& v, WindowRequest& out) {
  json::read_struct(v, "WindowRequest",
                    {
                        {"meta", [&](const json::Value& x) { out.meta = x; }},
                        {"place", [&](const json::Value& x) { out.place = read_place(x); }},
                        {"id", [&](const json::Value& x) { out.id = json::read_string(x); }},
                    });
}

WindowRequest deserialize_window_request(std::string_view json_text) {
  WindowRequest request;
  from_json_value(json::parse(json_text), request);
  return request;
}

std::string to_json(const OpenWindowResult& result) {
  nlohmann::ordered_json out;
  out["label"] = result.label;
  out["merged"] = result.merged;
  return json::dump(out);
}

void validate_handoff_id(std::string_view id) {
  // Explicit ranges keep the check independent of the locale. Bytes of non-ASCII characters match
  // none of them, and the length limit counts bytes.
  bool ok = !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
    return c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
  if (!ok) throw request_invalid();
}

PendingHandoff build_handoff(const WindowRequest& request, std::vector<uint8_t> bytes) {
  validate_handoff_id(request.id);
  if (request.meta.type != json::Value::Type::Object) throw request_invalid();
  nlohmann::json meta = to_model(request.meta);
  // Replaces a "handoffId" the sender may have put into its meta, so the receiver always sees the
  // id under which the waiter is registered.
  meta["handoffId"] = request.id;
  // With the replace handler a string holding invalid UTF-8 is written with U+FFFD; the default
  // handler would throw. The size check comes afterwards because both the added id and such
  // replacements count towards the limit.
  std::string text = meta.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (text.size() > kMaxMetaBytes) {
    throw AppError::localized(AppError::general("文書の情報が大きすぎます"), "windows.error.metaTooLarge");
  }
  return {request.id, std::move(text), std::move(bytes)};
}

std::string new_window_label() {
  std::string hex;
  // A UUID has 32 hexadecimal digits once the dashes are gone. The first 12 come before the fixed
  // version digit, so all of them are random.
  for (char c : util::new_uuid_v4()) {
    if (c != '-') hex += c;
  }
  return "w-" + hex.substr(0, 12);
}

OpenWindowResult open_doc_window(wire::Shell& shell, Windows& windows, const std::string& caller, wire::Call& call) {
  std::vector<uint8_t> bytes = call.is_raw() ? call.take_raw() : std::vector<uint8_t>();
  auto request = ipc::read_json_header<WindowRequest>(call, kHeader);
  PendingHandoff handoff = build_handoff(request, std::move(bytes));
  // Copied now, because the hand-off is moved into the registry while the id is still needed for
  // logging, cancelling and waiting.
  std::string id = handoff.id;

  std::optional<wire::CursorPosition> cursor;
  // The cursor position is only a hint: without it, a request for the cursor goes on to open a new
  // window.
  try {
    cursor = shell.cursor_position();
  } catch (const std::exception& e) {
    log::info(kLog, "no cursor position: {}", e.what());
  }

  if (request.place == WindowPlace::Cursor && cursor) {
    if (auto target = window_at_cursor(shell, caller, cursor->x, cursor->y)) {
      // Queue first, notify second: the receiver may react to the event at once and must find the
      // document.
      HandoffReceiver receiver = windows.enqueue_handoff(*target, std::move(handoff));
      windows.set_focused(*target);
      try {
        shell.unminimize(*target);
        shell.focus(*target);
      } catch (const std::exception& e) {
        log::warn(kLog, "window {} not brought forward: {}", *target, e.what());
      }
      // A failed notification does not end the command; the wait below still has its limit.
      if (!shell.emit_to(*target, "tv-handoff", "null")) log::warn(kLog, "window {} not told of hand-off {}", *target, id);
      log::info(kLog, "hand-off {} from {} queued for window {}", id, caller, *target);
      wait_for_handoff(windows, id, receiver);
      return {*target, true};
    }
  }

  // The limit concerns new windows only. With all 8 open, a document can still be handed to an
  // existing window through the branch above.
  if (shell.window_labels().size() >= kMaxWindows) {
    throw AppError::localized(AppError::general("ウィンドウは " + std::to_string(kMaxWindows) +
                                                " 個まで開けます。使っていないウィンドウを閉じてください"),
                              "windows.error.limit")
        .with_param("max", uint64_t{kMaxWindows});
  }
  std::string label = new_window_label();
  // Queued before the window exists, so that its first request for a document already succeeds.
  HandoffReceiver receiver = windows.enqueue_handoff(label, std::move(handoff));
  try {
    open_document_window(shell, caller, label, request.place, cursor);
  } catch (...) {
    // Undoes the steps so far: the queued document and its waiter go first, then what the registry
    // holds for the label, then the window itself if creation got that far.
    windows.cancel_handoff(id);
    windows.forget(label);
    auto labels = shell.window_labels();
    if (std::find(labels.begin(), labels.end(), label) != labels.end()) {
      try {
        shell.destroy(label);
      } catch (const std::exception& e) {
        log::warn(kLog, "window {} not destroyed: {}", label, e.what());
      }
    }
    // Rethrows the error that stopped the opening; a failed destroy was handled in its own inner
    // block and does not replace it.
    throw;
  }
  windows.set_focused(label);
  log::info(kLog, "hand-off {} from {} queued for new window {}", id, caller, label);
  // This stands outside the try block, so a refusal or a timeout is reported to the sender but
  // does not destroy the new window.
  wait_for_handoff(windows, id, receiver);
  return {label, false};
}

std::vector<uint8_t> take_handoff(Windows& windows, const std::string& caller) {
  auto handoff = windows.take(caller);
  // An empty result is unambiguous: even a document without bytes yields its length prefix and
  // meta.
  if (!handoff) return {};
  return ipc::write_length_prefixed(handoff->meta, handoff->bytes);
}

bool finish_handoff(Windows& windows, const std::string& caller, const std::string& id, bool ok) {
  return windows.finish(caller, id, ok);
}

uint64_t other_window_count(wire::Shell& shell, const std::string& caller) {
  auto labels = shell.window_labels();
  return static_cast<uint64_t>(std::count_if(labels.begin(), labels.end(), [&](const auto& l) { return l != caller; }));
}

std::optional<std::string> files_target_window(wire::Shell& shell) {
  auto labels = shell.window_labels();
  auto exists = [&](const std::string& label) { return std::find(labels.begin(), labels.end(), label) != labels.end(); };
  if (auto registry = shell.managed<Windows>()) {
    // The registry's label may name a window that has since gone, so it counts only if the shell
    // still lists it.
    if (auto focused = registry->last_focused(); focused && exists(*focused)) return focused;
  }
  if (exists("main")) return std::string("main");
  if (!labels.empty()) return labels.front();
  return std::nullopt;
}

}  // namespace tavlendo::windows
