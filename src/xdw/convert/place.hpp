#pragma once
// One page of a conversion: the resolution by the pixel budget, the page rendered by DocuWorks as a page
// PDF (or a JPEG picture when that fails or was asked for) and placed as the next output page, the
// annotation geometry corrected when the placed page's size differs, the annotation layer where image
// annotations need it, and the page's annotations handed to the writer.

#include <cstdint>
#include <filesystem>
#include <string>

#include "xdw/api/calls.hpp"
#include "xdw/convert/options.hpp"
#include "xdw/convert/report.hpp"
#include "xdw/pdfgen/annotations.hpp"
#include "xdw/pdfgen/writer.hpp"
#include "xdw/read/records.hpp"

namespace tavlendo::xdw::convert {

struct ConversionContext {
  const api::XdwDocument& document;
  const std::filesystem::path& work_folder;
  const ConvertOptions& options;
  uint32_t fallback_dpi;
  bool annotations_flattened;
  bool layer_allowed;
  pdfgen::XdwPdfWriter& writer;
  pdfgen::AnnotationTally& tally;
  ConversionReport& report;
};

// Places one page and its annotations; an error ends the conversion.
Result<bool> place_page(ConversionContext& context, const read::XdwPageInfo& page);

// True when the record, or any of its children at any depth, is a bitmap or other annotation.
bool needs_raster(const read::XdwAnnotation& annotation);

// The resolution of a page of `width_mm` × `height_mm`: at most `pixel_budget` pixels along the longer
// side and at most `dpi`, but never below 72; `fallback` for a page without a positive size.
uint32_t choose_resolution(float width_mm, float height_mm, uint32_t dpi, uint32_t pixel_budget, uint32_t fallback);

// A float to unsigned 32 bits, saturating: negative and NaN give 0, values above the range its maximum.
uint32_t saturate_u32(float value);

// The size check: scales the records' rects and points by the placed page's size against the DocuWorks
// size when a ratio is off by more than 0.2 %; answers true when it is off by more than 2 % (a warning).
// A ratio that is not finite counts as no deviation.
bool scale_to_placed_page(std::vector<read::XdwAnnotation>& annotations, float placed_width, float placed_height,
                          float width_pt, float height_pt);

// A float with exactly one decimal ("595.3").
std::string one_decimal(float value);

}  // namespace tavlendo::xdw::convert
