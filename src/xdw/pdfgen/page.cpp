/*
 * Turns page sources into objects of the writer's document, decodes BMP bitmaps and checks
 * finished files. A page PDF is read as bytes, parsed by QPDF, and its first page copied by
 * deep_copy_object, copy_direct and copy_objects, which call one another and share one IdMap so
 * that an indirect object is copied once. A JPEG page is built from new objects around the
 * picture. Both ways add to writer.pages only after the page object is stored, so the order of
 * calls is the order of the pages. The bitmap decoder and the read-back check use no writer.
 */
#include "xdw/pdfgen/page.hpp"

#include <cmath>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <qpdf/QPDFExc.hh>

namespace tavlendo::xdw::pdfgen {

using model::Array;
using model::Dict;
using model::Name;
using model::Object;
using model::Ref;

namespace {

// How many ancestors an inherited key is looked for in.
constexpr int kMaxAncestors = 33;

// Sets the hex flag of a copied string: a line break, a control byte or any byte above 0x7e makes
// copy_direct choose hex. The bytes themselves stay the same.
bool printable(const std::string& bytes) {
  for (unsigned char c : bytes) {
    if (c < 0x20 || c > 0x7e) return false;
  }
  return true;
}

// The copy of a value that is not itself followed as a reference.
Object copy_direct(QPDF& source, model::Document& target, QPDFObjectHandle value, IdMap& ids) {
  // Serves direct values and also the content of an indirect object whose number is already
  // reserved. Nested values go back through deep_copy_object, so references inside arrays and
  // dictionaries remain references.
  if (value.isBool()) return value.getBoolValue();
  if (value.isInteger()) return static_cast<int64_t>(value.getIntValue());
  if (value.isReal()) {
    const double v = std::strtod(value.getRealValue().c_str(), nullptr);
    // A number too large for a double parses as infinity, which has no PDF notation, so null takes
    // its place.
    return std::isfinite(v) ? Object(model::Real::of(v)) : Object(nullptr);
  }
  // QPDF names carry their leading slash while the model's names do not, hence the cut here and
  // for keys in copy_objects.
  if (value.isName()) return Name{value.getName().substr(1)};
  if (value.isString()) {
    std::string bytes = value.getStringValue();
    const bool hex = !printable(bytes);
    return model::String{std::move(bytes), hex};
  }
  if (value.isArray()) {
    Array out;
    for (auto& item : value.aitems()) out.items.push_back(deep_copy_object(source, target, item, ids));
    return out;
  }
  if (value.isDictionary()) return copy_objects(source, target, value, ids);
  return nullptr;  // null, and anything that is no value of a file (operators, inline images)
}

// The value of `key` on the nearest ancestor of `page` that holds it, at most kMaxAncestors up.
std::optional<QPDFObjectHandle> inherited(QPDFObjectHandle page, const std::string& key) {
  // Starts at the parent because the caller has already looked at the page itself. The bounded
  // loop also ends when a damaged file has a /Parent chain that runs in a circle.
  QPDFObjectHandle parent = page.getKey("/Parent");
  for (int i = 0; i < kMaxAncestors; ++i) {
    if (!parent.isIndirect() || !parent.isDictionary()) return std::nullopt;
    if (parent.hasKey(key)) return parent.getKey(key);
    parent = parent.getKey("/Parent");
  }
  return std::nullopt;
}

// Reads a box from the output document, following one reference to the array. Elements that are
// not numbers are passed over, so 0 0 /X 595 842 still counts as a box, but fewer or more than
// four numbers give none.
std::optional<std::array<float, 4>> box_numbers(const model::Document& doc, const Object* box) {
  if (!box) return std::nullopt;
  if (const auto* ref = std::get_if<Ref>(&box->value())) box = doc.find(ref->number);
  const auto* array = box ? std::get_if<Array>(&box->value()) : nullptr;
  if (!array) return std::nullopt;
  std::array<float, 4> out{};
  size_t n = 0;
  for (const Object& item : array->items) {
    float v;
    if (const auto* i = std::get_if<int64_t>(&item.value())) {
      v = static_cast<float>(*i);
    } else if (const auto* r = std::get_if<model::Real>(&item.value())) {
      v = static_cast<float>(r->value);
    } else {
      continue;
    }
    // Checked before the store, since a fifth number would be written past the end of the array.
    if (n == 4) return std::nullopt;
    out[n++] = v;
  }
  if (n != 4) return std::nullopt;
  return out;
}

Array box_array(const std::array<float, 4>& box) {
  Array out;
  for (float v : box) out.items.emplace_back(model::Real::of(round_box_value(v)));
  return out;
}

}  // namespace

// For example 595.2756 becomes 595.276. The drawing code rounds through this function as well, so
// boxes, annotation rectangles and colours share one precision.
float round_box_value(float value) { return std::round(value * 1000.0f) / 1000.0f; }

Object deep_copy_object(QPDF& source, model::Document& target, QPDFObjectHandle value, IdMap& ids) {
  if (!value.isIndirect()) return copy_direct(source, target, value, ids);
  const QPDFObjGen og = value.getObjGen();
  // A second meeting with the same source object, such as a font used by several resources, ends
  // here with the first copy's reference.
  if (auto it = ids.find(og); it != ids.end()) return it->second;
  // The number is reserved before the content is copied, so that an object reached again from
  // inside itself has something to point to. If 7 refers to 9 and 9 back to 7, the inner visit to
  // 7 finds this reference. Both branches below fill the reserved number.
  const Ref ref{target.reserve()};
  ids.emplace(og, ref);
  if (value.isStream()) {
    Dict dict = copy_objects(source, target, value.getDict(), ids);
    std::string data;
    {
      // The bytes are taken still encoded, which is why the copied filter entries continue to
      // describe them. The inner scope releases QPDF's buffer before the copy is stored.
      auto buffer = value.getRawStreamData();
      data.assign(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
    }
    target.add_stream(ref.number, std::move(dict), std::move(data));
  } else {
    target.add(ref.number, copy_direct(source, target, value, ids));
  }
  return ref;
}

Dict copy_objects(QPDF& source, model::Document& target, QPDFObjectHandle dict, IdMap& ids) {
  Dict out;
  for (auto& [key, value] : dict.ditems()) {
    // A stream's length is set from its bytes; an indirect length is not carried over.
    if (key == "/Length" && dict.isStream()) continue;
    out.set(key.substr(1), deep_copy_object(source, target, value, ids));
  }
  return out;
}

Result<ImportedPage> import_pdf_page(XdwPdfWriter& writer, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // errno is read at once, before another library call can change it.
  if (!in) return XdwError::pdf("ページPDFを読めません: " + std::string(std::strerror(errno)));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return XdwError::pdf("ページPDFを読めません: " + std::string(std::strerror(errno)));
  // The temporary string lives until the call returns, which is long enough because the callee
  // keeps nothing that points into it.
  return import_pdf_page_bytes(writer, text.str());
}

Result<ImportedPage> import_pdf_page_bytes(XdwPdfWriter& writer, std::string_view bytes) {
  // QPDF reads objects and stream data from the caller's bytes on demand, so both `bytes` and this
  // object must stay alive until the copying is done.
  QPDF source;
  std::vector<QPDFObjectHandle> pages;
  try {
    // Problems that QPDF can work around are accepted silently here, unlike in read_back_error,
    // where a single warning counts as failure.
    source.setSuppressWarnings(true);
    source.processMemoryFile("page.pdf", bytes.data(), bytes.size());
    pages = source.getAllPages();
  } catch (const std::exception& e) {
    return XdwError::pdf("ページPDFを読めません: " + std::string(e.what()));
  }
  if (pages.empty()) return XdwError::pdf("ページPDFにページがありません");
  // Copying needs its own handler because objects are resolved only when touched; damage deep in
  // the file may first throw here, after the page list was read successfully.
  try {
    QPDFObjectHandle page = pages.front();
    if (!page.isDictionary()) return XdwError::pdf("ページのオブジェクトが辞書ではありません");
    IdMap ids;
    Dict copy;
    for (auto& [key, value] : page.ditems()) {
      // Following /Parent would pull in the source's page tree and, with it, its other pages; the
      // writer's own page tree is entered below. /StructParents is an index into a structure tree
      // that is not copied.
      if (key == "/Parent" || key == "/Annots" || key == "/StructParents") continue;
      copy.set(key.substr(1), deep_copy_object(source, writer.document, value, ids));
    }
    for (const char* key : {"/Resources", "/MediaBox", "/CropBox", "/Rotate"}) {
      // The page's own entry wins over an inherited one. Adding 1 to the pointer skips the slash,
      // which QPDF keys have and the model's keys lack.
      if (copy.get(key + 1)) continue;
      if (auto value = inherited(page, key)) copy.set(key + 1, deep_copy_object(source, writer.document, *value, ids));
    }
    // Read from the copy, because the box may have become a reference that only the output
    // document can resolve. The entry is then replaced by a direct, rounded array, while the
    // caller receives the unrounded numbers.
    auto box = box_numbers(writer.document, copy.get("MediaBox"));
    if (!box) return XdwError::pdf("ページPDFにMediaBoxがありません");
    copy.set("Type", Name{"Page"});
    copy.set("Parent", writer.pages_id);
    copy.set("MediaBox", box_array(*box));
    const Ref ref{writer.document.add(std::move(copy))};
    // Done last, so a failure above leaves no half-built page in the list; objects copied up to
    // that point do remain in the document.
    writer.pages.push_back(ref);
    return ImportedPage{ref, *box};
  } catch (const std::exception& e) {
    return XdwError::pdf("ページPDFを読めません: " + std::string(e.what()));
  }
}

std::optional<JpegSize> read_jpeg_size(std::string_view jpeg) {
  const auto* d = reinterpret_cast<const uint8_t*>(jpeg.data());
  const size_t n = jpeg.size();
  if (n < 12 || d[0] != 0xFF || d[1] != 0xD8) return std::nullopt;
  auto be16 = [d](size_t at) { return static_cast<uint32_t>(d[at] << 8 | d[at + 1]); };
  size_t i = 2;
  // The furthest byte read in a step is i + 9, the component count of a frame header, so this
  // bound covers every access in the loop.
  while (i + 9 < n) {
    if (d[i] != 0xFF) {
      ++i;
      continue;
    }
    const uint8_t m = d[i + 1];
    if (m == 0xFF) {
      // The first of two FF bytes is padding and the second may begin the marker, so only one byte
      // is skipped.
      ++i;
    } else if (m == 0x01 || m == 0xD8 || (m >= 0xD0 && m <= 0xD7)) {
      // These markers stand alone without a length field; reading one would treat picture data as
      // a distance.
      i += 2;
    } else if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
      // After the marker come length (2 bytes), precision (1), height (2), width (2) and component
      // count (1). FF C0 00 11 08 01 E0 02 80 03 gives 640 by 480 with 3 components. C4, C8 and CC
      // lie in the same range but are no frame headers.
      return JpegSize{be16(i + 7), be16(i + 5), d[i + 9]};
    } else {
      // The length counts its own two bytes but not the marker: a length of 16 moves 18 bytes on.
      // Even a length of 0 advances by 2, so the loop always ends.
      i += 2 + be16(i + 2);
    }
  }
  return std::nullopt;
}

Result<model::Ref> add_jpeg_page(XdwPdfWriter& writer, std::string jpeg, float width, float height) {
  // The size must be read before the bytes are moved into the image stream below.
  const auto size = read_jpeg_size(jpeg);
  if (!size) return XdwError::pdf("JPEGの寸法を読めません");
  // Any count other than 1 or 4 is taken as RGB.
  const char* space = size->components == 1 ? "DeviceGray" : size->components == 4 ? "DeviceCMYK" : "DeviceRGB";
  model::Document& doc = writer.document;
  const Ref image{doc.add_stream(Dict{{"Type", Name{"XObject"}},
                                      {"Subtype", Name{"Image"}},
                                      {"Width", static_cast<int64_t>(size->width)},
                                      {"Height", static_cast<int64_t>(size->height)},
                                      {"ColorSpace", Name{space}},
                                      {"BitsPerComponent", 8},
                                      {"Filter", Name{"DCTDecode"}}},
                                 std::move(jpeg))};
  // An image is drawn into the unit square, so the matrix scales that square to the page's width
  // and height, stretching the picture if the proportions differ.
  const Ref content{doc.add_stream(
      Dict{}, "q " + format_number(width) + " 0 0 " + format_number(height) + " 0 0 cm /Im0 Do Q")};
  const Ref page{doc.add(Dict{{"Type", Name{"Page"}},
                              {"Parent", writer.pages_id},
                              {"MediaBox", box_array({0, 0, width, height})},
                              {"Resources", Dict{{"XObject", Dict{{"Im0", image}}}}},
                              {"Contents", content}})};
  writer.pages.push_back(page);
  return page;
}

std::optional<BmpImage> decode_bmp(std::string_view data) {
  const auto* d = reinterpret_cast<const uint8_t*>(data.data());
  const uint64_t n = data.size();
  // 54 bytes hold the 14-byte file header and a 40-byte info header, which covers every fixed
  // field read below, the last ending at byte 49.
  if (n < 54 || d[0] != 'B' || d[1] != 'M') return std::nullopt;
  auto u16 = [d](uint64_t at) { return static_cast<uint32_t>(d[at] | d[at + 1] << 8); };
  auto u32 = [d](uint64_t at) {
    return static_cast<uint32_t>(d[at]) | static_cast<uint32_t>(d[at + 1]) << 8 |
           static_cast<uint32_t>(d[at + 2]) << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
  };
  const uint64_t offset = u32(10);
  const uint64_t header = u32(14);
  const int32_t width = static_cast<int32_t>(u32(18));
  const int32_t height = static_cast<int32_t>(u32(22));
  const uint32_t bpp = u16(28);
  const uint32_t compression = u32(30);
  if (width <= 0 || height == 0 || (compression != 0 && compression != 3)) return std::nullopt;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return std::nullopt;
  const bool top_down = height < 0;
  // A negative height means rows stored from the top. It is widened before the sign change because
  // the smallest 32-bit value has no positive counterpart.
  const uint64_t rows = top_down ? -static_cast<int64_t>(height) : height;
  const uint64_t w = static_cast<uint64_t>(width);
  // Every size below stays far from 64-bit overflow: width and rows are below 2^31, bpp at most 32.
  const uint64_t row_size = (w * bpp + 31) / 32 * 4;
  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 15 bytes, stored as 16. This check has to
  // precede the allocation and the loop, as it bounds both the pixel buffer and each row pointer.
  if (n < row_size * rows + offset) return std::nullopt;
  uint64_t palette_entries = 0;
  const uint64_t palette_at = 14 + header;
  if (bpp <= 8) {
    palette_entries = u32(46);
    // A stored count of 0 stands for the full palette, 16 entries at 4 bits per pixel.
    if (palette_entries == 0) palette_entries = uint64_t{1} << bpp;
  }
  auto palette = [&](uint64_t index, char* out) {
    const uint64_t at = palette_at + index * 4;
    // An index beyond the palette, or an entry beyond the data, is black.
    if (index >= palette_entries || at + 3 > n) {
      out[0] = out[1] = out[2] = 0;
      return;
    }
    // Entries are stored as blue, green, red and a spare byte, so the order is reversed for RGB
    // output.
    out[0] = static_cast<char>(d[at + 2]);
    out[1] = static_cast<char>(d[at + 1]);
    out[2] = static_cast<char>(d[at]);
  };
  BmpImage image;
  image.width = static_cast<uint32_t>(w);
  image.height = static_cast<uint32_t>(rows);
  image.pixels.assign(w * rows * 3, '\0');
  for (uint64_t r = 0; r < rows; ++r) {
    // With rows stored from the bottom, output row 0 of a 3-row image comes from stored row 2.
    const uint8_t* row = d + offset + (top_down ? r : rows - 1 - r) * row_size;
    char* out = image.pixels.data() + r * w * 3;
    for (uint64_t x = 0; x < w; ++x, out += 3) {
      switch (bpp) {
        // The leftmost pixel is the highest bit: x = 10 reads bit 5 of byte 1. With 4 bits, even x
        // takes the upper half of the byte.
        case 1: palette((row[x / 8] >> (7 - x % 8)) & 1, out); break;
        case 4: palette(x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F, out); break;
        case 8: palette(row[x], out); break;
        default: {
          // The step is 3 or 4 bytes; the fourth byte of a 32-bit pixel is ignored.
          const uint8_t* p = row + x * (bpp / 8);
          out[0] = static_cast<char>(p[2]);
          out[1] = static_cast<char>(p[1]);
          out[2] = static_cast<char>(p[0]);
        }
      }
    }
  }
  return image;
}

std::optional<std::string> read_back_error(std::string_view bytes) {
  try {
    QPDF doc;
    doc.setSuppressWarnings(true);
    // With recovery on, QPDF would rebuild a broken cross-reference table and hide the very damage
    // being looked for. It has to be set before the parsing starts.
    doc.setAttemptRecovery(false);
    doc.processMemoryFile("output.pdf", bytes.data(), bytes.size());
    for (auto& object : doc.getAllObjects()) {
      (void)object.getTypeCode();  // resolves it
      // Fetching the raw bytes tests that a stream can be located and read at its stated length;
      // its filters are not run, so the compressed content itself is not examined.
      if (object.isStream()) (void)object.getRawStreamData();
    }
    (void)doc.getAllPages();
    // Warnings are problems the reader worked around: the file does not read cleanly.
    const auto warnings = doc.getWarnings();
    // Only the first warning is reported, and it is enough to reject the file.
    if (!warnings.empty()) return std::string(warnings.front().what());
    return std::nullopt;
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
}

}  // namespace tavlendo::xdw::pdfgen
