#pragma once
// The page organizer's commands.
// - store_page_clip: keeps copied pages (raw body, a PDF) as "page-clip-<uuid>.pdf" in the jobs folder and
//   answers the file's path as a JSON string; any window may later paste from it.
// - apply_page_ops: builds a new page sequence (raw body: the current document; header "x-page-ops":
//   PageOpsRequest) in a work folder "pages-<uuid>" of the jobs folder, removed whatever the outcome,
//   and answers the new PDF's bytes.

#include "wire/call.hpp"
#include "wire/shell.hpp"

namespace tavlendo::commands {

void store_page_clip_future(wire::Shell& shell, wire::Call call);
void apply_page_ops_future(wire::Shell& shell, wire::Call call);

}  // namespace tavlendo::commands
