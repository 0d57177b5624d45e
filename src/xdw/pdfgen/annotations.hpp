#pragma once
// What the annotation writers count and list during a conversion, the annotation raster they cut image
// annotations from, the entry that writes the annotations of one page, and the writer of each kind.

#include <cstdint>
#include <map>
#include <string>
#include <variant>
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

// The stored annotation, or the reason it was not written (nothing stored then).
using KindResult = std::variant<model::Ref, std::string>;

// Writes the annotations of page `page_number` onto `page` and sets the page's Annots (none when nothing
// was written). Records that cannot be written go to the tally's skipped list. Does not fail.
void write_page_annotations(XdwPdfWriter& writer, model::Ref page, uint64_t page_number,
                            const std::vector<read::XdwAnnotation>& annotations, const AnnotationRaster* raster,
                            AnnotationTally& tally);

// One record under the index path `path` ("2", "2.1"), and the children of groups and sticky notes.
void write_annotation(XdwPdfWriter& writer, const read::XdwAnnotation& record, model::Ref page, uint64_t page_number,
                      const std::string& path, const AnnotationRaster* raster, AnnotationTally& tally,
                      std::vector<model::Ref>& written);

// converted[kind name] + 1.
void count_pdf_annotation(AnnotationTally& tally, read::AnnotationKind kind);

// The kind writers. Each stores its appearance (an image first for the image writer) and then its
// annotation under the next object numbers.
KindResult write_line_annotation(XdwPdfWriter& writer, const read::XdwAnnotation& record, model::Ref page,
                                 const std::string& identifier);
KindResult write_ink_annotation(XdwPdfWriter& writer, const read::XdwAnnotation& record, model::Ref page,
                                const std::string& identifier);
model::Ref write_square_circle_annotation(XdwPdfWriter& writer, const read::XdwAnnotation& record, model::Ref page,
                                          const std::string& identifier, bool circle);
KindResult write_polygon_annotation(XdwPdfWriter& writer, const read::XdwAnnotation& record, model::Ref page,
                                    const std::string& identifier);
model::Ref write_freetext_annotation(XdwPdfWriter& writer, const read::XdwAnnotation& record, model::Ref page,
                                     const std::string& identifier);
// A URI action only for type 2 or 4 targets that begin with http:, https: or mailto: (any case); every
// other link keeps its look and adds a warning to the tally.
model::Ref write_link_annotation(XdwPdfWriter& writer, const read::XdwAnnotation& record, model::Ref page,
                                 const std::string& identifier, AnnotationTally& tally, uint64_t page_number);
model::Ref write_stamp_annotation(XdwPdfWriter& writer, const read::XdwAnnotation& record, model::Ref page,
                                  const std::string& identifier);
KindResult write_image_annotation(XdwPdfWriter& writer, const read::XdwAnnotation& record, model::Ref page,
                                  const std::string& identifier, const AnnotationRaster& raster);

}  // namespace tavlendo::xdw::pdfgen
