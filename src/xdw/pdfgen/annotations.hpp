#pragma once
// What the annotation writers count and list during a conversion, the annotation raster they cut image
// annotations from, and the entry that writes the annotations of one page.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "xdw/convert/report.hpp"
#include "xdw/pdfgen/page.hpp"
#include "xdw/read/records.hpp"

namespace tavlendo::xdw::pdfgen {

struct AnnotationTally {
  std::map<std::string, uint64_t> converted;
  std::map<std::string, uint64_t> pdfAnnotations;
  uint64_t rasterized = 0;
  std::vector<convert::SkippedAnnotation> skipped;
  std::vector<std::string> warnings;
  std::vector<convert::WarningMessage> warningMessages;
};

// A page rendered with its annotations shown, and the page size in points its pixels cover.
struct AnnotationRaster {
  BmpImage image;
  float page_width = 0, page_height = 0;
};

// Writes the annotations of page `page_number` onto `page`. The kind writers are not part of this build
// yet: nothing is written and nothing counted. Does not fail.
void write_page_annotations(XdwPdfWriter& writer, model::Ref page, uint64_t page_number,
                            const std::vector<read::XdwAnnotation>& annotations, const AnnotationRaster* raster,
                            AnnotationTally& tally);

}  // namespace tavlendo::xdw::pdfgen
