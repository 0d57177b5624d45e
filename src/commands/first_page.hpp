#pragma once
// first_page_preview: page 1 of a PDF file drawn by the back end's engine at the scale the viewer will
// fit the document to, so that the window shows the page before the viewer holds the whole file.
// Arguments {path, width, height, minZoom, maxZoom, pixelRatio}: width and height are the room the viewer
// fits pages into (its viewport less the gaps), in CSS pixels; minZoom and maxZoom are the viewer's
// bounds. The answer (raw): a little-endian 32-bit length, a JSON header of that length
// {pageCount, scale, pageWidth, pageHeight, pageRotation, maxWidth, maxHeight, totalHeight, pixelWidth,
// pixelHeight}, then pixelWidth × pixelHeight RGBA pixels. Sizes are in points, read as the viewer's engine
// reads them (EmbedPDF's normalised page size); pageRotation is page 1's /Rotate in quarter turns.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "pdf/engine/engine.hpp"
#include "wire/call.hpp"
#include "wire/shell.hpp"

namespace tavlendo::commands {

struct FitRoom {
  double width = 0;
  double height = 0;
  double min_zoom = 0.1;
  double max_zoom = 10;
  double pixel_ratio = 1;
};

// The zoom that fits the largest page width and the largest page height into the room, as the viewer
// computes it: bounded by the zoom limits, then cut to three decimals.
double fit_page_scale(double max_width, double max_height, const FitRoom& room);

struct FirstPage {
  uint32_t page_count = 0;
  double scale = 0;
  float page_width = 0, page_height = 0;
  int page_rotation = 0;
  float max_width = 0, max_height = 0;
  double total_height = 0;
  uint32_t pixel_width = 0, pixel_height = 0;
  std::vector<uint8_t> rgba;
};

// Opens the file (the engine keeps its one descriptor, so a file replaced meanwhile is read as the
// version it opened), reads every page's size and draws page 1. Errors: the engine's (Pdf).
FirstPage render_first_page(pdf::PdfEngine& engine, const std::filesystem::path& path, const FitRoom& room);

// The raw answer: length-prefixed JSON header, then the pixels.
std::vector<uint8_t> first_page_answer(FirstPage page);

void first_page_preview_future(wire::Shell& shell, wire::Call call);

}  // namespace tavlendo::commands
