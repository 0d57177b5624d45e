#include "pdf/text_block.hpp"

#include <algorithm>

#include "pdf/freetext_ap.hpp"
#include "pdf/qpdf_doc.hpp"
#include "pdf/request_readers.hpp"
#include "util/text.hpp"

namespace tavlendo::pdf::text_block {

using error::AppError;
using json::Presence;
using json::Value;

void from_json_value(const Value& v, TextBlock& out) {
  json::read_struct(
      v, "TextBlock",
      {
          {"pageIndex", [&](const Value& x) { out.page_index = json::read_u32(x); }},
          {"x", [&](const Value& x) { out.x = json::read_f32(x); }},
          {"y", [&](const Value& x) { out.y = json::read_f32(x); }},
          {"width", [&](const Value& x) { out.width = json::read_f32(x); }},
          {"height", [&](const Value& x) { out.height = json::read_f32(x); }},
          {"text", [&](const Value& x) { out.text = json::read_string(x); }},
          {"fontSize", [&](const Value& x) { out.font_size = json::read_f32(x); }},
          {"baseline",
           [&](const Value& x) {
             if (x.is_null()) out.baseline.reset();
             else out.baseline = json::read_f32(x);
           },
           Presence::Defaulted},
          {"color", [&](const Value& x) { out.color = read_color(x); }, Presence::Defaulted},
          {"font",
           [&](const Value& x) {
             if (x.is_null()) out.font.reset();
             else out.font = json::read_string(x);
           },
           Presence::Defaulted},
      });
}

AppError write_failed_error(std::string_view what) { return write_failed(what); }

namespace {

// The first name "TVTX<n>" from the font's own number upward that the page's fonts do not hold yet:
// numbers change when the document is written, so an earlier block may already carry this one.
std::string free_font_name(QPDFObjectHandle fonts, int number) {
  for (int n = number;; ++n) {
    std::string name = "/TVTX" + std::to_string(n);
    if (!fonts.hasKey(name)) return name;
  }
}

}  // namespace

std::vector<uint8_t> draw_text_block(std::span<const uint8_t> pdf, const TextBlock& block,
                                     const std::vector<std::string>& font_roots) {
  if (util::is_blank(block.text)) return std::vector<uint8_t>(pdf.begin(), pdf.end());
  auto doc = load_document(pdf, AppError::localized(AppError::pdf("暗号化されたPDFは修正できません"), "native.pdf.encryptedEdit"));
  if (block.page_index >= doc.pages.size()) {
    throw AppError::not_found("ページ " + std::to_string(uint64_t{block.page_index} + 1));
  }
  QPDF& q = *doc.qpdf;
  QPDFObjectHandle page = doc.pages[block.page_index];
  PlacementBox box = page_box(page);
  float size = limited_font_size(block.font_size);
  float wrap = std::max(block.width, size);
  auto lines = freetext_ap::wrap_text_lines(block.text, wrap, size);

  std::optional<freetext_ap::EmbeddedFont> embedded;
  if (block.font) embedded = freetext_ap::embed_system_font(q, block.text, *block.font, font_roots);
  QPDFObjectHandle font = embedded ? q.getObject(embedded->font)
                                   : q.makeIndirectObject(freetext_ap::cid_font_object(freetext_ap::kDefaultFamily, {}));

  QPDFObjectHandle resources = page_resources(page).value_or(QPDFObjectHandle::newDictionary());
  QPDFObjectHandle fonts = resource_subdictionary(resources, "/Font");
  std::string name = free_font_name(fonts, font.getObjectID());

  const auto& c = block.color;
  std::string rgb = plain_number(c[0]) + " " + plain_number(c[1]) + " " + plain_number(c[2]);
  std::string content = "Q\nq\nBT " + name + " " + plain_number(size) + " Tf " + rgb + " rg\n";
  if (embedded && embedded->bold) content += "2 Tr " + fixed_number(size * 0.035f, 2) + " w " + rgb + " RG\n";
  float top = box.y0 + box.height;
  float y0;
  if (lines.size() == 1 && block.baseline) {
    y0 = top - *block.baseline;
  } else if (lines.size() == 1) {
    y0 = (top - block.y) - 0.5f * block.height - 0.36f * size;
  } else {
    y0 = (top - block.y) - 0.88f * size;
  }
  float x = box.x0 + block.x;
  for (size_t i = 0; i < lines.size(); ++i) {
    float yi = static_cast<float>(i) * size * -1.2f + y0;
    std::string hex = embedded ? freetext_ap::encode_glyph_ids(embedded->glyphs, lines[i]) : utf16_hex(lines[i]);
    content += "1 0 0 1 " + fixed_number(x, 2) + " " + fixed_number(yi, 2) + " Tm <" + hex + "> Tj\n";
  }
  content += "ET\nQ\n";

  QPDFObjectHandle open = new_stream(q, "q\n");
  QPDFObjectHandle stream = new_stream(q, content);
  fonts.replaceKey(name, font);
  resources.replaceKey("/Font", fonts);
  std::vector<QPDFObjectHandle> contents{open};
  for (auto& old : content_list(page)) contents.push_back(old);
  contents.push_back(stream);
  set_page_content(page, resources, contents);
  return write_document(q);
}

}  // namespace tavlendo::pdf::text_block
