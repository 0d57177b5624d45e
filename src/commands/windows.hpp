#pragma once
// The window commands: handing a document to another window and the receiving window's side of it.

#include "wire/call.hpp"
#include "wire/shell.hpp"

namespace tavlendo::commands {

// open_doc_window (raw body, header "x-window-meta"): asynchronous; answers {label, merged} once the
// receiving window confirmed the document.
void open_doc_window_future(wire::Shell& shell, wire::Call call);
// take_handoff: the oldest document queued for the calling window, length-prefixed; zero bytes when
// nothing waits.
void take_handoff_invoke(wire::Shell& shell, wire::Call call);
// finish_handoff {id, ok}: the receiving window's answer; true when it reached the waiting sender.
void finish_handoff_invoke(wire::Shell& shell, wire::Call call);
// other_window_count: the number of open windows besides the calling one.
void other_window_count_invoke(wire::Shell& shell, wire::Call call);

}  // namespace tavlendo::commands
