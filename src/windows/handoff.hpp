#pragma once
// Handing a document from one window to another: the request of the sending window, the command that
// queues the document and waits for the receiving window, and the receiving window's commands.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/reader.hpp"
#include "wire/call.hpp"
#include "wire/shell.hpp"
#include "windows/placement.hpp"
#include "windows/registry.hpp"

namespace tavlendo::windows {

inline constexpr size_t kMaxMetaBytes = 65536;
inline constexpr size_t kMaxWindows = 8;

// The header "x-window-meta": {meta, place, id}, or the same three as an array. meta may be any JSON
// value here; the command accepts only an object.
struct WindowRequest {
  json::Value meta;
  WindowPlace place = WindowPlace::Side;
  std::string id;
};
void from_json_value(const json::Value& v, WindowRequest& out);
WindowRequest deserialize_window_request(std::string_view json_text);

struct OpenWindowResult {
  std::string label;
  bool merged = false;
};
std::string to_json(const OpenWindowResult& result);

// Throws "windows.error.open" unless the id is 1 to 64 characters of "-", ASCII digits and letters.
void validate_handoff_id(std::string_view id);

// The checked hand-off of a request: the meta object with "handoffId" set to the id, as compact JSON
// with sorted keys. Throws "windows.error.open" (id, meta not an object) or "windows.error.metaTooLarge".
PendingHandoff build_handoff(const WindowRequest& request, std::vector<uint8_t> bytes);

// A fresh label for a document window: "w-" and 12 lower-case hexadecimal digits.
std::string new_window_label();

// The sending window's command (on the async runtime): queues the document of `call` (raw body, header
// "x-window-meta") for the window under the cursor or for a new window, and waits for its answer.
OpenWindowResult open_doc_window(wire::Shell& shell, Windows& windows, const std::string& caller, wire::Call& call);

// The oldest document queued for `caller` in the length-prefixed form (meta length, meta, bytes); empty
// when nothing waits.
std::vector<uint8_t> take_handoff(Windows& windows, const std::string& caller);
// The receiving window's answer for hand-off `id`; true when it reached a command still waiting.
bool finish_handoff(Windows& windows, const std::string& caller, const std::string& id, bool ok);
// The number of open windows other than `caller`.
uint64_t other_window_count(wire::Shell& shell, const std::string& caller);

// The window that receives documents opened from outside: the last focused one while it exists, else
// "main", else any window; none when no window is open.
std::optional<std::string> files_target_window(wire::Shell& shell);

}  // namespace tavlendo::windows
