#pragma once
// The PDF editing commands: each takes the window's document as raw PDF bytes, changes it on the
// blocking pool and answers the whole new document as raw bytes.
//   add_text_block: header "x-text-block" (TextBlock), draws one block of text on one page;
//   apply_overlay:  header "x-overlay" (OverlayOptions), stamps page numbers, edge texts, a watermark;
//   prepare_print:  no header, rebuilds the appearances of the editor's own annotations (never fails:
//                   a document it cannot rebuild comes back unchanged).

#include <cstdint>
#include <vector>

#include "pdf/pages/overlay.hpp"
#include "pdf/pages/text_block.hpp"
#include "wire/call.hpp"
#include "wire/shell.hpp"

namespace tavlendo::commands_tools {

// These commands take the document only as raw bytes: Localized "native.command.pdfBinaryRequired"
// otherwise. The check comes before the option header.
void require_raw(const wire::Call& call);

void add_text_block_future(wire::Shell& shell, wire::Call call);
void apply_overlay_future(wire::Shell& shell, wire::Call call);
void prepare_print_future(wire::Shell& shell, wire::Call call);

// The blocking bodies: the work on owned bytes and options.
std::vector<uint8_t> add_text_block_blocking(std::vector<uint8_t> pdf, pdf::text_block::TextBlock block);
std::vector<uint8_t> apply_overlay_blocking(std::vector<uint8_t> pdf, pdf::overlay::OverlayOptions options);
std::vector<uint8_t> prepare_print_blocking(std::vector<uint8_t> pdf);

}  // namespace tavlendo::commands_tools
