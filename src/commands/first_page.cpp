/*
 * Draws page 1 of a PDF to fit a given room and packs it with the document's measurements into one
 * binary answer. The request handler checks the room, then opens and renders the document inside a
 * blocking step that holds the PDF engine. The scale comes from the widest and tallest sizes among
 * all pages, so page 1 may be drawn smaller than the room would allow it alone.
 */
#include "commands/first_page.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>

#include "commands/validate.hpp"
#include "commands/wire.hpp"
#include "pdf/engine/tools.hpp"

namespace tavlendo::commands {

using error::AppError;

namespace {

// Far beyond any screen: a larger picture is a wrong request, not a preview.
constexpr double kMaxRoom = 16384;
constexpr double kMaxPixelRatio = 4;

}  // namespace

// With a 1000 × 800 room and a largest page of 612 × 792, the ratios are 1.634 and 1.0101; the
// smaller one, if within the zoom limits, is cut to 1.010. Rounding down keeps a fitted page from
// overshooting the room. std::clamp needs min_zoom to be no greater than max_zoom, which the
// request handler checks.
double fit_page_scale(double max_width, double max_height, const FitRoom& room) {
  double fit = std::min(room.width / max_width, room.height / max_height);
  double bounded = std::clamp(fit, room.min_zoom, room.max_zoom);
  return std::floor(bounded * 1000) / 1000;
}

FirstPage render_first_page(pdf::PdfEngine& engine, const std::filesystem::path& path, const FitRoom& room) {
  auto doc = engine.open_file(path, std::nullopt);
  FirstPage out;
  out.page_count = doc.page_count();
  // Must precede the size tests and doc.page(0), which rely on a first page.
  if (out.page_count == 0) throw AppError::pdf("the document has no pages");
  for (uint32_t i = 0; i < out.page_count; ++i) {
    auto [w, h] = doc.page_size(i);
    if (i == 0) {
      out.page_width = w;
      out.page_height = h;
    }
    out.max_width = std::max(out.max_width, w);
    out.max_height = std::max(out.max_height, h);
    out.total_height += h;
  }
  // The negated comparisons also catch NaN, and they stand before the scale is computed because it
  // divides by the maxima.
  if (!(out.page_width > 0) || !(out.page_height > 0) || !(out.max_width > 0) || !(out.max_height > 0)) {
    throw AppError::pdf("page 1 has no size");
  }
  out.scale = fit_page_scale(out.max_width, out.max_height, room);
  double device = out.scale * room.pixel_ratio;
  // A 612-unit page at scale 1.01 and pixel ratio 2 gives 1236.24, so 1236 pixels. The lower bound
  // leaves a very thin page one pixel; the upper bound, 65536, keeps the cast within 32 bits.
  out.pixel_width = static_cast<uint32_t>(std::clamp(std::round(out.page_width * device), 1.0, kMaxRoom * kMaxPixelRatio));
  out.pixel_height = static_cast<uint32_t>(std::clamp(std::round(out.page_height * device), 1.0, kMaxRoom * kMaxPixelRatio));
  auto page = doc.page(0);
  out.page_rotation = page.rotation();
  auto bitmap = page.render(out.pixel_width, out.pixel_height, 0, 0);
  // The copy below uses raw pointers, so the bitmap's size, stride and buffer length are confirmed
  // first.
  if (bitmap.width != out.pixel_width || bitmap.height != out.pixel_height || bitmap.stride < bitmap.width * 4 ||
      bitmap.bgra.size() < static_cast<size_t>(bitmap.stride) * bitmap.height) {
    throw AppError::pdf("page 1 could not be drawn");
  }
  out.rgba.resize(static_cast<size_t>(bitmap.width) * bitmap.height * 4);
  for (uint32_t y = 0; y < bitmap.height; ++y) {
    // Source rows may carry padding, while the output is packed: at width 3 and stride 16, row 1
    // starts at byte 16 here and at byte 12 in the output.
    const uint8_t* src = bitmap.bgra.data() + static_cast<size_t>(y) * bitmap.stride;
    uint8_t* dst = out.rgba.data() + static_cast<size_t>(y) * bitmap.width * 4;
    for (uint32_t x = 0; x < bitmap.width; ++x) {
      dst[4 * x] = src[4 * x + 2];
      dst[4 * x + 1] = src[4 * x + 1];
      dst[4 * x + 2] = src[4 * x];
      dst[4 * x + 3] = 255;
    }
  }
  return out;
}

std::vector<uint8_t> first_page_answer(FirstPage page) {
  nlohmann::ordered_json header;
  header["pageCount"] = page.page_count;
  header["scale"] = page.scale;
  header["pageWidth"] = page.page_width;
  header["pageHeight"] = page.page_height;
  header["pageRotation"] = page.page_rotation;
  header["maxWidth"] = page.max_width;
  header["maxHeight"] = page.max_height;
  header["totalHeight"] = page.total_height;
  header["pixelWidth"] = page.pixel_width;
  header["pixelHeight"] = page.pixel_height;
  std::string text = header.dump();
  std::vector<uint8_t> out(4 + text.size() + page.rgba.size());
  auto length = static_cast<uint32_t>(text.size());
  // The header's length comes first, lowest byte first: 300 is written as 44, 1, 0, 0. The JSON
  // text and then the pixels follow without padding.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(length >> (8 * i));
  std::memcpy(out.data() + 4, text.data(), text.size());
  if (!page.rgba.empty()) std::memcpy(out.data() + 4 + text.size(), page.rgba.data(), page.rgba.size());
  return out;
}

void first_page_preview_future(wire::Shell& shell, wire::Call call) {
  spawn_command(shell, std::move(call), [](wire::Shell& shell, wire::Call& call) -> wire::Reply {
    auto state = require_state(shell, call);
    Args args(call);
    auto path = validate_pdf_path(args.string("path"));
    FitRoom room;
    // A missing width or height becomes 0 and fails the range check below, so both are in effect
    // required.
    room.width = args.optional_f64("width").value_or(0);
    room.height = args.optional_f64("height").value_or(0);
    room.min_zoom = args.optional_f64("minZoom").value_or(room.min_zoom);
    room.max_zoom = args.optional_f64("maxZoom").value_or(room.max_zoom);
    room.pixel_ratio = args.optional_f64("pixelRatio").value_or(1);
    // Written as conditions that must hold, so a NaN makes the test false and is refused as well.
    bool sane = room.width >= 1 && room.width <= kMaxRoom && room.height >= 1 && room.height <= kMaxRoom &&
                room.min_zoom > 0 && room.min_zoom <= room.max_zoom && room.max_zoom <= 100 &&
                room.pixel_ratio > 0 && room.pixel_ratio <= kMaxPixelRatio;
    if (!sane) throw AppError::validation("first_page_preview: the room to fit the page into is out of range");
    auto tools = state->tools;
    auto page = wire::run_blocking([&] {
      if (!tools || !tools->pdfium) throw AppError::pdf("PDFiumを読み込めていません");
      // The returned page owns its pixels, so it stays valid after the document and the engine are
      // released.
      return pdf::with_engine(*tools->pdfium, [&](pdf::PdfEngine& engine) { return render_first_page(engine, path, room); });
    });
    return wire::Reply::raw(first_page_answer(std::move(page)));
  });
}

}  // namespace tavlendo::commands
