#pragma once
// The rebuild of the appearance streams of the editor's own annotations, run on every save.

#include <cstdint>
#include <optional>
#include <string>

namespace tavlendo::pdf::shape_ap {

struct AppearanceFix {
  std::optional<std::string> bytes;  // the rebuilt document, or none when nothing changed
  uint64_t free_text_fixed = 0;      // FreeText appearances rebuilt
};

// Never fails. Until the annotation appearance builders exist this keeps the document as it is.
AppearanceFix fix_annotation_appearances(const std::string& pdf);

}  // namespace tavlendo::pdf::shape_ap
