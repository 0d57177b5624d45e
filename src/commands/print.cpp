/*
 * Prints a PDF by measuring its pages up front and drawing each one later, when the print
 * operation asks for it. The handler opens the document once in run_blocking to collect page
 * sizes, which also proves that the engine can read it, then gives the shell's printer a job with
 * those sizes, the bytes and a draw callback. The callback leads to draw_print_page, which opens
 * the bytes again for each page. Bytes and engine are therefore shared with the job, not owned by
 * the handler.
 */
#include "commands/print.hpp"

#include <algorithm>
#include <cmath>

#include "commands/wire.hpp"
#include "log/log.hpp"

namespace tavlendo::commands {

using error::AppError;

namespace {

// At 300 dpi this is reached by a side of 2,400 points (33.3 inches); longer sides are drawn at a
// lower resolution.
constexpr double kMaxSidePixels = 10000;

AppError pdf_required() {
  return AppError::localized(AppError::general("印刷する PDF がありません"), "native.print.pdfRequired");
}
AppError invalid_pdf(const std::string& detail) {
  return AppError::localized(AppError::pdf("印刷する PDF が正しくありません: " + detail), "native.print.invalidPdf");
}
AppError unavailable(const std::string& detail) {
  return AppError::localized(AppError::general("印刷を始められません: " + detail), "native.print.previewUnavailable");
}

}  // namespace

platform::PrintBitmap draw_print_page(pdf::LockedEngine& locked, const std::vector<uint8_t>& bytes, size_t index, double dpi) {
  // PDF sizes are in points, 72 to the inch, so 300 dpi gives a factor of about 4.17 and a 595 ×
  // 842 page becomes 2479 × 3508 pixels. The lower bound keeps a zero or negative dpi from giving
  // an empty picture.
  double scale = std::clamp(dpi, 1.0, kMaxPrintDpi) / 72.0;
  return pdf::with_engine(locked, [&](pdf::PdfEngine& engine) {
    auto document = engine.open_bytes(bytes, std::nullopt);
    auto page = document.page(static_cast<uint32_t>(index));
    auto [width, height] = page.size();
    double w = std::max(1.0, double(width) * scale), h = std::max(1.0, double(height) * scale);
    // One factor for both sides keeps the proportions: 3000 × 1000 points at 300 dpi is 12500 ×
    // 4167 pixels, the factor is 0.8, and 10000 × 3333 is drawn. The floor of 1 above keeps the
    // divisions from meeting zero.
    double shrink = std::min({1.0, kMaxSidePixels / w, kMaxSidePixels / h});
    // The floor is needed again, since shrinking a long, thin page can round its short side to 0.
    auto bitmap = page.render(static_cast<uint32_t>(std::max(1.0, std::round(w * shrink))),
                              static_cast<uint32_t>(std::max(1.0, std::round(h * shrink))), 0,
                              pdf::kRenderAnnotations | pdf::kRenderPrinting);
    return platform::PrintBitmap{bitmap.width, bitmap.height, bitmap.stride, std::move(bitmap.bgra)};
  });
}

void open_print_preview_invoke(wire::Shell& shell, wire::Call call) {
  spawn_command(shell, std::move(call), [](wire::Shell& shell, wire::Call& call) -> wire::Reply {
    auto state = require_state(shell, call);
    if (!call.is_raw()) throw pdf_required();
    auto bytes = std::make_shared<const std::vector<uint8_t>>(call.take_raw());
    if (bytes->empty()) throw pdf_required();
    auto tools = clone_state_for_task(*state).tools;
    if (!tools || !tools->pdfium) throw invalid_pdf("PDFiumを読み込めていません");
    auto engine = tools->pdfium;
    auto sizes = wire::run_blocking([bytes, engine] {
      try {
        return pdf::with_engine(*engine, [&](pdf::PdfEngine& pdfium) {
          auto document = pdfium.open_bytes(*bytes, std::nullopt);
          std::vector<platform::PrintPageSize> pages;
          uint32_t count = document.page_count();
          // Thrown inside the try block, so a document without pages is also reported as an
          // invalid PDF.
          if (count == 0) throw AppError::pdf("no pages");
          for (uint32_t i = 0; i < count; ++i) {
            auto [width, height] = document.page(i).size();
            pages.push_back({width, height});
          }
          return pages;
        });
      } catch (const AppError& e) {
        throw invalid_pdf(e.text());
      }
    });
    platform::PrintJob job;
    job.window = call.window;
    job.title = "Tavlendo";
    job.pages = std::move(sizes);
    job.document = bytes;
    // Captures both pointers by value because pages may be drawn after this handler has returned.
    job.draw = [engine, bytes](size_t index, double dpi) { return draw_print_page(*engine, *bytes, index, dpi); };
    try {
      shell.printer().start(std::move(job));
    } catch (const platform::PrintUnavailable& e) {
      log::error("tavlendo::commands::print", "Print operation failed to start: {}", e.what());
      throw unavailable(e.what());
    }
    return wire::Reply::null();
  });
}

}  // namespace tavlendo::commands
