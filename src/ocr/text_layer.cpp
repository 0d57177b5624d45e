#include "ocr/text_layer.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include <qpdf/QPDF.hh>

#include "ipc/ipc.hpp"
#include "pdf/fonts/freetext_ap.hpp"
#include "util/text.hpp"

namespace tavlendo::ocr {

using error::AppError;

namespace {

constexpr size_t kMaxJson = 16'777'216;
constexpr size_t kMaxEntries = 10'000;
constexpr size_t kMaxWords = 50'000;
constexpr size_t kMaxWordBytes = 4'096;
constexpr float kMaxCoordinate = 1'000'000.0f;

bool valid_number(float v) { return std::isfinite(v) && std::fabs(v) < kMaxCoordinate; }

bool valid_entry(const PageText& entry, uint32_t page_count, std::unordered_set<uint32_t>& used) {
  if (entry.page_index >= page_count || !used.insert(entry.page_index).second) return false;
  if (entry.rotation != 0 && entry.rotation != 90 && entry.rotation != 180 && entry.rotation != 270) return false;
  if (entry.words.size() > kMaxWords) return false;
  for (const auto& w : entry.words) {
    if (w.text.size() > kMaxWordBytes) return false;
    if (!valid_number(w.x) || !valid_number(w.y) || !valid_number(w.width) || !valid_number(w.height)) return false;
    if (!(w.width > 0) || !(w.height > 0)) return false;
  }
  return true;
}

// A space follows words of Latin or Cyrillic script so that extracted text keeps them apart; Japanese
// words are joined without one.
bool wants_space(std::string_view text) {
  std::u32string cps = util::code_points(text);
  if (cps.empty() || util::is_white_space(cps.back())) return false;
  return std::any_of(cps.begin(), cps.end(), [](char32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x400 && c <= 0x52F);
  });
}

QPDFObjectHandle integer_array(std::initializer_list<long long> values) {
  QPDFObjectHandle a = QPDFObjectHandle::newArray();
  for (long long v : values) a.appendItem(QPDFObjectHandle::newInteger(v));
  return a;
}

// The layer's Type0 font (with its ToUnicode map, descriptor and descendant font) as indirect objects.
QPDFObjectHandle add_layer_font(QPDF& doc) {
  QPDFObjectHandle to_unicode = pdf::new_stream(doc, identity_to_unicode_cmap());

  QPDFObjectHandle descriptor = QPDFObjectHandle::newDictionary();
  descriptor.replaceKey("/Type", QPDFObjectHandle::newName("/FontDescriptor"));
  descriptor.replaceKey("/FontName", QPDFObjectHandle::newName("/Arial"));
  descriptor.replaceKey("/Flags", QPDFObjectHandle::newInteger(4));
  descriptor.replaceKey("/FontBBox", integer_array({0, -250, 1000, 1000}));
  descriptor.replaceKey("/ItalicAngle", QPDFObjectHandle::newInteger(0));
  descriptor.replaceKey("/Ascent", QPDFObjectHandle::newInteger(1000));
  descriptor.replaceKey("/Descent", QPDFObjectHandle::newInteger(-250));
  descriptor.replaceKey("/CapHeight", QPDFObjectHandle::newInteger(750));
  descriptor.replaceKey("/StemV", QPDFObjectHandle::newInteger(80));
  descriptor = doc.makeIndirectObject(descriptor);

  QPDFObjectHandle system_info = QPDFObjectHandle::newDictionary();
  system_info.replaceKey("/Registry", QPDFObjectHandle::newString("Adobe"));
  system_info.replaceKey("/Ordering", QPDFObjectHandle::newString("Identity"));
  system_info.replaceKey("/Supplement", QPDFObjectHandle::newInteger(0));
  QPDFObjectHandle descendant = QPDFObjectHandle::newDictionary();
  descendant.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
  descendant.replaceKey("/Subtype", QPDFObjectHandle::newName("/CIDFontType2"));
  descendant.replaceKey("/BaseFont", QPDFObjectHandle::newName("/Arial"));
  descendant.replaceKey("/CIDSystemInfo", system_info);
  descendant.replaceKey("/DW", QPDFObjectHandle::newInteger(1000));
  // The half-width ranges of the width model.
  descendant.replaceKey("/W", integer_array({32, 126, 500, 65377, 65439, 500}));
  descendant.replaceKey("/CIDToGIDMap", QPDFObjectHandle::newName("/Identity"));
  descendant.replaceKey("/FontDescriptor", descriptor);
  descendant = doc.makeIndirectObject(descendant);

  QPDFObjectHandle type0 = QPDFObjectHandle::newDictionary();
  type0.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
  type0.replaceKey("/Subtype", QPDFObjectHandle::newName("/Type0"));
  type0.replaceKey("/BaseFont", QPDFObjectHandle::newName("/Arial"));
  type0.replaceKey("/Encoding", QPDFObjectHandle::newName("/Identity-H"));
  type0.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray({descendant}));
  type0.replaceKey("/ToUnicode", to_unicode);
  return doc.makeIndirectObject(type0);
}

// Refuses the listed pages that already carry text, checked with the PDF engine.
void check_no_existing_text(pdf::LockedEngine& engine, std::span<const uint8_t> pdf,
                            const std::vector<PageText>& pages) {
  pdf::with_engine(engine, [&](pdf::PdfEngine& pdfium) {
    pdf::Document doc = pdfium.open_bytes(pdf, std::nullopt);
    for (const auto& entry : pages) {
      if (doc.page(entry.page_index).has_text()) throw existing_text_error();
    }
  });
}

}  // namespace

AppError invalid_text_layer_error() { return AppError::general("Invalid OCR text layer"); }

AppError text_layer_write_error(std::string_view what) { return pdf::write_failed(what); }

AppError encrypted_text_layer_error() {
  return AppError::localized(AppError::pdf("暗号化されたPDFには文字情報を追加できません"), "native.pdf.encryptedTextLayer");
}

AppError existing_text_error() {
  return AppError::localized(
      AppError::pdf("文字情報があるページは再認識できません。元の画像のみのPDFを使用してください。元の文書は変更していません。"),
      "native.ocr.existingText");
}

bool is_encrypted_document(std::span<const uint8_t> pdf) {
  try {
    pdf::load_document(pdf, encrypted_text_layer_error());
  } catch (const AppError& e) {
    return e.message_key() == "native.pdf.encryptedTextLayer";
  }
  return false;
}

std::string identity_to_unicode_cmap() {
  return "/CIDInit /ProcSet findresource begin\n"
         "12 dict begin\n"
         "begincmap\n"
         "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
         "/CMapName /TVOCR-UCS def\n"
         "/CMapType 2 def\n"
         "1 begincodespacerange\n"
         "<0000> <FFFF>\n"
         "endcodespacerange\n"
         "1 beginbfrange\n"
         "<0000> <FFFF> <0000>\n"
         "endbfrange\n"
         "endcmap\n"
         "CMapName currentdict /CMap defineresource pop\n"
         "end\n"
         "end\n";
}

std::string layer_font_name(QPDFObjectHandle fonts) {
  if (!fonts.hasKey("/TVOCR")) return "TVOCR";
  for (uint64_t n = 1;; ++n) {
    std::string name = "TVOCR" + std::to_string(n);
    if (!fonts.hasKey("/" + name)) return name;
  }
}

std::optional<std::string> word_line(const OcrWord& word, int32_t rotation, const pdf::PlacementBox& box,
                                     const std::string& name) {
  int r = ((rotation % 360) + 360) % 360;
  float size = std::max(word.height * 0.85f, 1.0f);
  float est = pdf::freetext_ap::text_width(word.text, size);
  if (!(est > 0)) return std::nullopt;
  float tz = std::clamp(word.width * 100.0f / est, 10.0f, 1000.0f);
  float yb = word.y + word.height * 0.12f;
  const char* matrix;
  float x, y;
  switch (r) {
    case 90:
      matrix = "0 1 -1 0";
      x = box.x0 + (box.width - yb);
      y = box.y0 + word.x;
      break;
    case 180:
      matrix = "-1 0 0 -1";
      x = box.x0 + (box.width - word.x);
      y = box.y0 + (box.height - yb);
      break;
    case 270:
      matrix = "0 -1 1 0";
      x = box.x0 + yb;
      y = box.y0 + (box.height - word.x);
      break;
    default:
      matrix = "1 0 0 1";
      x = box.x0 + word.x;
      y = box.y0 + yb;
      break;
  }
  std::string text = word.text;
  if (wants_space(text)) text += ' ';
  return "/" + name + " " + pdf::fixed_number(size, 2) + " Tf " + pdf::fixed_number(tz, 1) + " Tz " + matrix + " " +
         pdf::fixed_number(x, 2) + " " + pdf::fixed_number(y, 2) + " Tm <" + pdf::utf16_hex(text) + "> Tj\n";
}

std::vector<uint8_t> append_text_layer(pdf::LockedEngine& engine, std::span<const uint8_t> pdf,
                                       const std::vector<PageText>& pages) {
  auto loaded = pdf::load_document(pdf, encrypted_text_layer_error());
  check_no_existing_text(engine, pdf, pages);
  QPDF& doc = *loaded.qpdf;
  QPDFObjectHandle font = add_layer_font(doc);
  QPDFObjectHandle open = pdf::new_stream(doc, "q\n");
  for (const auto& entry : pages) {
    if (entry.page_index >= loaded.pages.size()) continue;
    QPDFObjectHandle page = loaded.pages[entry.page_index];
    pdf::PlacementBox box = pdf::page_box(page);
    QPDFObjectHandle resources = pdf::page_resources(page).value_or(QPDFObjectHandle::newDictionary());
    QPDFObjectHandle fonts = pdf::resource_subdictionary(resources, "/Font");
    std::string name = layer_font_name(fonts);
    fonts.replaceKey("/" + name, font);
    resources.replaceKey("/Font", fonts);

    std::string content = "Q\nq\nBT\n3 Tr\n";
    for (const auto& word : entry.words) {
      if (auto line = word_line(word, entry.rotation, box, name)) content += *line;
    }
    content += "ET\nQ\n";
    std::vector<QPDFObjectHandle> contents{open};
    for (auto& old : pdf::content_list(page)) contents.push_back(old);
    contents.push_back(pdf::new_stream(doc, content));
    pdf::set_page_content(page, resources, contents);
  }
  return pdf::write_document(doc);
}

std::vector<uint8_t> append_text_layer_request(pdf::LockedEngine& engine, std::span<const uint8_t> body) {
  if (body.size() < 9) throw invalid_text_layer_error();
  ipc::LengthPrefixed parts;
  if (!ipc::read_length_prefixed(body, parts) || parts.json_text.size() > kMaxJson) throw invalid_text_layer_error();
  std::vector<PageText> entries;
  try {
    entries = deserialize_page_texts(json::parse(parts.json_text));
  } catch (const json::Error&) {
    throw invalid_text_layer_error();
  }
  std::span<const uint8_t> pdf = parts.payload;
  static constexpr std::string_view kHeader = "%PDF-";
  if (pdf.size() < kHeader.size() || !std::equal(kHeader.begin(), kHeader.end(), pdf.begin()) ||
      entries.size() > kMaxEntries) {
    throw invalid_text_layer_error();
  }
  // The page count as the object model reads it; an encrypted document that opens without a password
  // passes here and is refused by the writer.
  size_t page_count = 0;
  try {
    QPDF doc;
    doc.setSuppressWarnings(true);
    doc.processMemoryFile("document.pdf", reinterpret_cast<const char*>(pdf.data()), pdf.size());
    page_count = doc.getAllPages().size();
  } catch (const std::exception&) {
    throw invalid_text_layer_error();
  }
  std::unordered_set<uint32_t> used;
  for (const auto& entry : entries) {
    if (!valid_entry(entry, static_cast<uint32_t>(std::min<size_t>(page_count, UINT32_MAX)), used)) {
      throw invalid_text_layer_error();
    }
  }
  return append_text_layer(engine, pdf, entries);
}

}  // namespace tavlendo::ocr
