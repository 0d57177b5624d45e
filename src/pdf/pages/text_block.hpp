#pragma once
// Text blocks: one block of wrapped text drawn straight into a page's content, with an embedded subset
// of an installed font when the block names one and it can be embedded, else the non-embedded Japanese
// font.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "error/error.hpp"
#include "json/reader.hpp"
#include "platform/fonts.hpp"

namespace tavlendo::pdf::text_block {

// The request ("x-text-block"). Coordinates in points, y downward from the top of the page box.
struct TextBlock {
  uint32_t page_index = 0;
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  std::string text;
  float font_size = 0;
  std::optional<float> baseline;  // one-line blocks: the baseline from the top of the page box
  std::array<float, 3> color{0, 0, 0};
  std::optional<std::string> font;  // a font key of the embeddable fonts
};

// Reads a TextBlock (object or array form); throws json::Error.
void from_json_value(const json::Value& v, TextBlock& out);

// Draws the block on page page_index + 1 and answers the whole document written anew. Blank text
// (Unicode White_Space only) answers the bytes unchanged without reading them. Errors: unreadable PDF
// (Pdf), encrypted ("native.pdf.encryptedEdit"), no such page (NotFound "ページ N"), writing (Pdf).
// `font_roots` are the folders searched for the font file.
std::vector<uint8_t> draw_text_block(std::span<const uint8_t> pdf, const TextBlock& block,
                                     const std::vector<std::string>& font_roots = platform::default_font_roots());

// Pdf "PDFの書き出しに失敗しました: " + the writer's text.
error::AppError write_failed_error(std::string_view what);

}  // namespace tavlendo::pdf::text_block
