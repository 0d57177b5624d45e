#include "xdw/pdfgen/annotations.hpp"

namespace tavlendo::xdw::pdfgen {

void write_page_annotations(XdwPdfWriter& /*writer*/, model::Ref /*page*/, uint64_t /*page_number*/,
                            const std::vector<read::XdwAnnotation>& /*annotations*/,
                            const AnnotationRaster* /*raster*/, AnnotationTally& /*tally*/) {}

}  // namespace tavlendo::xdw::pdfgen
