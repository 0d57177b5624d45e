#pragma once
// The settings of one conversion, made from the command line by the bridge and read by the pipeline.

#include <cstdint>
#include <optional>
#include <string>

namespace tavlendo::xdw::convert {

struct ConvertOptions {
  // Author label of the written annotations; absent means "DocuWorks". Not settable on the command line.
  std::optional<std::string> authorLabel;
  // Requested resolution of the page images ("--dpi N", 50..1200).
  uint32_t dpi = 300;
  // Compression value of the page-to-image call.
  uint32_t compress = 2;
  // Largest number of pixels along the longer page side.
  uint32_t pixelBudget = 14000;
  // Colour (true) or monochrome ("--mono") page images.
  bool color = true;
  // Page images as JPEG pictures instead of PDF pages ("--jpeg").
  bool jpeg = false;
  // Allows rendering the annotation layer for annotations that can only be carried over as pictures.
  bool annotationsAsPdf = true;

  friend bool operator==(const ConvertOptions&, const ConvertOptions&) = default;
};

}  // namespace tavlendo::xdw::convert
