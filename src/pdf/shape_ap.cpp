#include "pdf/shape_ap.hpp"

namespace tavlendo::pdf::shape_ap {

AppearanceFix fix_annotation_appearances(const std::string&) { return {}; }

}  // namespace tavlendo::pdf::shape_ap
