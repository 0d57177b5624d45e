/*
 * Assembles a PDF in memory and turns it into the bytes of a file. new_pdf_writer reserves the
 * page tree's number and stores the font; pages and outline entries are then collected in the
 * writer, and finish_document turns them into the page tree, outline, catalogue and information
 * dictionary before serialising. Reserving numbers first lets pages name their parent, and outline
 * entries their successors, before those objects exist.
 */
#include "xdw/pdfgen/writer.hpp"

#include <cstdio>
#include <cstdlib>

#include "error/error.hpp"
#include "pdf/fonts/freetext_ap.hpp"
#include "pdf/appearance/shape_ap.hpp"
#include "util/ids.hpp"
#include "util/text.hpp"

namespace tavlendo::xdw::pdfgen {

using model::Array;
using model::Dict;
using model::Name;
using model::Ref;

namespace {

Array int_array(const auto& values) {
  Array out;
  for (int v : values) out.items.emplace_back(v);
  return out;
}

}  // namespace

// The three dictionaries are moved into one another, so the font takes a single object number. Its
// encoding reads strings as UTF-16BE, which is the form text drawn with this font must have.
model::Dict japanese_font_dict() {
  namespace ft = pdf::freetext_ap;
  const ft::CidFontFace face = ft::cid_font_face(ft::kDefaultFamily, ft::FontStyle{});
  Dict descriptor{{"Type", Name{"FontDescriptor"}},
                  {"FontName", Name{face.font_name}},
                  {"Flags", face.flags},
                  {"FontBBox", int_array(ft::kCidFontBBox)},
                  {"ItalicAngle", 0},
                  {"Ascent", ft::kCidFontAscent},
                  {"Descent", ft::kCidFontDescent},
                  {"CapHeight", ft::kCidFontCapHeight},
                  {"StemV", face.stem_v}};
  Dict cid{{"Type", Name{"Font"}},
           {"Subtype", Name{"CIDFontType0"}},
           {"BaseFont", Name{face.font_name}},
           {"CIDSystemInfo", Dict{{"Registry", model::String{"Adobe"}},
                                  {"Ordering", model::String{"Japan1"}},
                                  {"Supplement", ft::kCidFontSupplement}}},
           {"FontDescriptor", std::move(descriptor)},
           {"DW", ft::kCidFontDefaultWidth},
           {"W", int_array(ft::kCidFontWidths)}};
  return Dict{{"Type", Name{"Font"}},
              {"Subtype", Name{"Type0"}},
              {"BaseFont", Name{face.font_name}},
              {"Encoding", Name{"UniJIS-UTF16-H"}},
              {"DescendantFonts", Array{{std::move(cid)}}}};
}

std::string format_pdf_date(const std::tm& local, long offset_seconds) {
  // Hours and minutes are taken from the absolute value and the sign is printed once. With -12600
  // seconds, 12600 / 3600 gives 3 and the remaining 1800 / 60 gives 30, so the result ends in
  // -03'30'.
  const long absolute = offset_seconds < 0 ? -offset_seconds : offset_seconds;
  char buf[64];
  // tm_year counts from 1900 and tm_mon from 0, so 125 and 0 are printed as 2025 and 01.
  std::snprintf(buf, sizeof buf, "D:%04d%02d%02d%02d%02d%02d%c%02ld'%02ld'", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, offset_seconds < 0 ? '-' : '+',
                absolute / 3600, absolute % 3600 / 60);
  return buf;
}

XdwPdfWriter new_pdf_writer(const std::string& author) {
  XdwPdfWriter writer;
  // The number must be reserved before the font is added; otherwise the font would become object
  // 1.
  writer.pages_id = Ref{writer.document.reserve()};
  writer.font_id = Ref{writer.document.add(japanese_font_dict())};
  // The first eight characters of a UUID come before its first hyphen, so they are hexadecimal
  // digits only.
  writer.run_id = util::new_uuid_v4().substr(0, 8);
  writer.author = author;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  writer.created = format_pdf_date(local, local.tm_gmtoff);
  return writer;
}

void add_outline_item(XdwPdfWriter& writer, const std::string& title, model::Ref page) {
  writer.outline.push_back(OutlineEntry{title, page});
}

// An AppError thrown while building or serialising becomes a Pdf error result; other exceptions
// pass through to the caller.
Result<std::string> finish_document(XdwPdfWriter writer, const std::optional<std::string>& title) {
  try {
    model::Document& doc = writer.document;
    Array kids;
    for (const Ref& page : writer.pages) kids.items.emplace_back(page);
    // Fills the number reserved by new_pdf_writer. Without pages this is still a valid node, with
    // empty /Kids and /Count 0.
    doc.add(writer.pages_id.number, Dict{{"Type", Name{"Pages"}},
                                         {"Kids", std::move(kids)},
                                         {"Count", static_cast<int64_t>(writer.pages.size())}});
    Dict catalog{{"Type", Name{"Catalog"}}, {"Pages", writer.pages_id}};
    if (!writer.outline.empty()) {
      const size_t n = writer.outline.size();
      // The root and every entry get their numbers before an entry is stored, because /Next points
      // forward. If the root is 6 and there are three entries, they are 7, 8 and 9, and entry 7
      // can already name 8.
      const uint32_t root = doc.reserve();
      std::vector<uint32_t> numbers(n);
      for (auto& number : numbers) number = doc.reserve();
      for (size_t i = 0; i < n; ++i) {
        Dict entry{{"Title", pdf_text_string(writer.outline[i].title)},
                   {"Parent", Ref{root}},
                   {"Dest", Array{{writer.outline[i].page, Name{"Fit"}}}}};
        // The first entry has no /Prev and the last no /Next; a single entry has neither.
        if (i > 0) entry.set("Prev", Ref{numbers[i - 1]});
        if (i + 1 < n) entry.set("Next", Ref{numbers[i + 1]});
        doc.add(numbers[i], std::move(entry));
      }
      doc.add(root, Dict{{"Type", Name{"Outlines"}},
                         {"First", Ref{numbers.front()}},
                         {"Last", Ref{numbers.back()}},
                         {"Count", static_cast<int64_t>(n)}});
      // Set only when there are entries, so a file without an outline does not ask the viewer to
      // open an empty outline panel.
      catalog.set("Outlines", Ref{root});
      catalog.set("PageMode", Name{"UseOutlines"});
    }
    const uint32_t catalog_id = doc.add(std::move(catalog));
    Dict info{{"Producer", pdf_text_string("Tavlendo RadEdized")},
              {"Creator", pdf_text_string("DocuWorks → Tavlendo (RadEdized)")},
              {"CreationDate", model::String{writer.created}},
              {"ModDate", model::String{writer.created}}};
    // No title leaves the key out, while an empty title is still written, as the byte order mark
    // alone.
    if (title) info.set("Title", pdf_text_string(*title));
    const uint32_t info_id = doc.add(std::move(info));
    doc.trailer().set("Root", Ref{catalog_id});
    doc.trailer().set("Info", Ref{info_id});
    return doc.serialise();
  } catch (const error::AppError& e) {
    return XdwError::pdf("PDFの書き出しに失敗しました: " + e.text());
  }
}

// Widening a float to double is exact, so the rounding works on the value the float really holds.
std::string format_number(float value) { return pdf::shape_ap::format_pdf_number(static_cast<double>(value)); }

std::string format_rgb(float red, float green, float blue) {
  return pdf::shape_ap::format_pdf_color(pdf::shape_ap::Color{red, green, blue});
}

// Characters beyond U+FFFF take two units: U+1F600 becomes D8 3D DE 00. The flag true selects the
// hexadecimal form.
model::String pdf_text_string(std::string_view text) {
  const std::u16string units = util::utf8_to_utf16(text);
  std::string bytes = "\xFE\xFF";
  bytes.reserve(2 + units.size() * 2);
  for (char16_t u : units) {
    bytes += static_cast<char>(u >> 8);
    bytes += static_cast<char>(u & 0xFF);
  }
  return model::String{std::move(bytes), true};
}

}  // namespace tavlendo::xdw::pdfgen
