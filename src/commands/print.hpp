#pragma once
// Printing PDF bytes with the desktop's print dialog.

#include <cstddef>
#include <memory>
#include <vector>

#include "pdf/engine/tools.hpp"
#include "platform/printer.hpp"
#include "wire/call.hpp"
#include "wire/shell.hpp"

namespace tavlendo::commands {

// The highest resolution pages are drawn at for printing.
inline constexpr double kMaxPrintDpi = 300;

// open_print_preview: raw body = the PDF to print. Checks that the engine opens it, then starts the
// shell's print operation for the calling window and answers null once its dialog is shown; the pages
// are drawn by the engine when the print runs. An empty body fails with "native.print.pdfRequired",
// bytes the engine cannot open with "native.print.invalidPdf", an operation that cannot start with
// "native.print.previewUnavailable".
void open_print_preview_invoke(wire::Shell& shell, wire::Call call);

// Draws page `index` of `bytes` for printing (annotations and print-only content included) at
// min(dpi, kMaxPrintDpi), each side at most 10,000 pixels. Takes the engine lock for the one page.
platform::PrintBitmap draw_print_page(pdf::LockedEngine& engine, const std::vector<uint8_t>& bytes, size_t index, double dpi);

}  // namespace tavlendo::commands
