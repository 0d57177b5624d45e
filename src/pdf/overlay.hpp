#pragma once
// Page overlays: page numbers, headers, footers, a date and a diagonal watermark stamped into the
// content of pages. Each overlay stream starts with "% Tavlendo overlay:" and its kind word, so that a
// later run of the same kind replaces it.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "json/reader.hpp"
#include "pdf/qpdf_doc.hpp"

namespace tavlendo::pdf::overlay {

enum class TextAlign { Left, Center, Right };
enum class EdgeTextKind { Number, Text };

struct EdgeText {
  std::string text;  // may hold "{page}", "{total}", "{date}"
  TextAlign align = TextAlign::Left;
  bool top = false;
  EdgeTextKind kind = EdgeTextKind::Text;
};

struct Watermark {
  std::string text;
  float font_size = 60;
  float opacity = 0.2f;
  float angle = 45;  // degrees, counter-clockwise
  std::array<float, 3> color{0.8f, 0.1f, 0.1f};
};

// The request ("x-overlay").
struct OverlayOptions {
  std::vector<EdgeText> texts;
  std::optional<Watermark> watermark;
  float font_size = 10;
  float margin = 24;
  uint32_t start_number = 1;
  std::optional<std::vector<uint32_t>> pages;  // 0-based; none: every page
  std::string date;
};

enum class Kind { Watermark, Number, Text };

// Readers (object or array form, defaults applied); throw json::Error.
TextAlign read_edge_align(const json::Value& v);
EdgeTextKind read_edge_kind(const json::Value& v);
EdgeText deserialize_edge_text(const json::Value& v);
Watermark deserialize_watermark(const json::Value& v);
OverlayOptions deserialize_overlay_options(const json::Value& v);
void from_json_value(const json::Value& v, OverlayOptions& out);

// The most characters one page may carry: every edge text with its placeholders filled in (numbers as
// on the document's last page) and the watermark's text. Real headers, footers and watermarks stay
// far below it; the limit keeps placeholders repeated with a long date from multiplying the output.
inline constexpr uint64_t kMaxPageText = 4096;

// The text of one overlay stream of `kind` for the page (index 0-based), or none when it draws
// nothing there. The numbers of the request are limited first, as in text blocks: font sizes to 2..200
// (not a number: 2), the margin to 0..half the shorter side of the layout space (not a number: 0), the
// watermark's colour components to 0..1 (not a number: 0) and an angle that is not finite to 0.
std::optional<std::string> build_overlay_stream(Kind kind, uint32_t page_index, uint32_t page_count, int64_t rotation,
                                                const PlacementBox& box, const OverlayOptions& options);

// Stamps the overlays on the chosen pages and answers the whole document written anew. Errors: nothing
// to add ("native.pdf.emptyOverlay", checked first), unreadable PDF, encrypted
// ("native.pdf.encryptedOverlay"), more than kMaxPageText characters for a page
// ("native.pdf.overlayTooLong" {max}, before any page is stamped), writing.
std::vector<uint8_t> apply_overlay(std::span<const uint8_t> pdf, const OverlayOptions& options);

// See pdf::resource_subdictionary.
inline QPDFObjectHandle resource_subdictionary(QPDFObjectHandle resources, const std::string& key) {
  return pdf::resource_subdictionary(resources, key);
}

}  // namespace tavlendo::pdf::overlay
