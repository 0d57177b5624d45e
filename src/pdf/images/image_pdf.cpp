/*
 * Turns image files into PDF pages and makes PNG thumbnails. Each file first becomes a list of
 * page entries, either by wrapping its JPEG bytes unchanged or by decoding its frames and
 * compressing their samples. Entries join the document only once their whole file has succeeded,
 * so a failure leaves a report line and no partial pages. The writer then numbers the objects in
 * one pass, consuming the entries as it goes. Page size and drawing matrix are worked out
 * separately, but both depend on the same turn: the size must already be that of the upright
 * picture.
 */
#include "pdf/images/image_pdf.hpp"

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>

#include "error/error.hpp"
#include "platform/fs.hpp"
#include "util/text.hpp"

namespace tavlendo::pdf::image_pdf {

using error::AppError;
using writer::Dict;
using writer::Name;
using writer::Ref;

namespace {

uint32_t be16(std::span<const uint8_t> b, size_t at) { return (uint32_t{b[at]} << 8) | b[at + 1]; }

// One page before numbering: its image, optional soft mask and placement.
struct PageEntry {
  ImageStream image;
  std::optional<ImageStream> soft_mask;
  uint32_t display_width = 0;
  uint32_t display_height = 0;
  double dpi_x = 96;
  double dpi_y = 96;
  // Keeps its value of 1 for decoded frames, which are drawn without a turn.
  int orientation = 1;
};

PageEntry jpeg_entry(std::string bytes, const EmbeddableJpeg& jpeg) {
  PageEntry entry;
  auto span = std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  auto dpi = imaging::image_resolution(span);
  entry.dpi_x = dpi ? dpi->first : 96;
  entry.dpi_y = dpi ? dpi->second : 96;
  entry.orientation = jpeg.orientation;
  // Orientations 6 and 8 are quarter turns, so a stored 4000 × 3000 image is shown as 3000 × 4000.
  // The image dictionary below still needs the stored size, since the JPEG data itself is not
  // turned.
  bool turned = jpeg.orientation == 6 || jpeg.orientation == 8;
  entry.display_width = turned ? jpeg.height : jpeg.width;
  entry.display_height = turned ? jpeg.width : jpeg.height;
  entry.image.dict = Dict{{"Type", Name{"XObject"}},
                          {"Subtype", Name{"Image"}},
                          {"Width", int64_t{jpeg.width}},
                          {"Height", int64_t{jpeg.height}},
                          {"ColorSpace", Name{jpeg.components == 1 ? "DeviceGray" : "DeviceRGB"}},
                          {"BitsPerComponent", 8},
                          {"Filter", Name{"DCTDecode"}}};
  // The span above points into these bytes, so they are moved only after its last use.
  entry.image.data = std::move(bytes);
  return entry;
}

// The entries of one file; throws on any failure, so that a file gives all its pages or none.
std::vector<PageEntry> file_entries(const std::filesystem::path& path) {
  std::string bytes;
  if (int rc = platform::read_file(platform::real_fs(), path, bytes); rc != 0) throw AppError::io(-rc);
  auto span = std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  std::vector<PageEntry> entries;
  if (auto jpeg = embeddable_jpeg(span)) {
    // The header facts are plain numbers with no view into the buffer, so they stay valid when the
    // bytes are moved.
    entries.push_back(jpeg_entry(std::move(bytes), *jpeg));
    return entries;
  }
  // One frame in memory at a time: each is split and compressed before the next is decoded.
  imaging::for_each_frame(span, [&](imaging::DecodedFrame&& frame) {
    PageEntry entry;
    auto split = split_alpha_channel(frame);
    entry.image = std::move(split.image);
    entry.soft_mask = std::move(split.soft_mask);
    entry.display_width = frame.width;
    entry.display_height = frame.height;
    entry.dpi_x = frame.dpi_x;
    entry.dpi_y = frame.dpi_y;
    entries.push_back(std::move(entry));
  });
  return entries;
}

std::string write_document(std::vector<PageEntry> entries) {
  writer::Document doc("1.7");
  writer::Array kids;
  // Number 1 is kept for the Pages object, which can be written only when its kids are known. A
  // first page with a mask takes 2 to 5, a second without one takes 6 to 8, and the Catalog gets
  // 9.
  uint32_t next = 2;
  for (auto& entry : entries) {
    std::optional<uint32_t> mask_number;
    if (entry.soft_mask) {
      mask_number = next++;
      doc.add_stream(*mask_number, std::move(entry.soft_mask->dict), std::move(entry.soft_mask->data));
    }
    uint32_t image_number = next++;
    // The mask reference has to be set before the dictionary is moved into the document.
    if (mask_number) entry.image.dict.set("SMask", Ref{*mask_number});
    doc.add_stream(image_number, std::move(entry.image.dict), std::move(entry.image.data));
    PageSize size = page_size(entry.display_width, entry.display_height, entry.dpi_x, entry.dpi_y);
    uint32_t content_number = next++;
    doc.add_stream(content_number, Dict{}, content_stream(size, entry.orientation));
    uint32_t page_number = next++;
    doc.add(page_number,
            Dict{{"Type", Name{"Page"}},
                 {"Parent", Ref{1}},
                 {"MediaBox", writer::Array{{0, 0, writer::Real::of(size.width), writer::Real::of(size.height)}}},
                 {"Resources", Dict{{"XObject", Dict{{"Im0", Ref{image_number}}}}}},
                 {"Contents", Ref{content_number}}});
    kids.items.push_back(Ref{page_number});
  }
  // Taken before the array is moved into the dictionary; the initialisers run left to right, so
  // reading the size in place would see a moved-from array.
  auto count = static_cast<int64_t>(kids.items.size());
  doc.add(1, Dict{{"Type", Name{"Pages"}}, {"Kids", std::move(kids)}, {"Count", count}});
  uint32_t catalog = next;
  doc.add(catalog, Dict{{"Type", Name{"Catalog"}}, {"Pages", Ref{1}}});
  doc.trailer().set("Root", Ref{catalog});
  try {
    return doc.serialise();
  } catch (const AppError& e) {
    // Gives a serialisation failure the Pdf kind while keeping its text.
    throw AppError::pdf(e.text());
  }
}

}  // namespace

bool is_supported_image_extension(std::string_view path) { return imaging::is_supported_image_extension(path); }

// Reads the byte order mark, follows the offset at byte 4 to the first directory and scans its
// 12-byte entries. With the directory at 8, the first entry starts at 10 and its value at 18. The
// value is returned without a range check, so callers must cope with numbers outside 1 to 8.
int exif_orientation(std::span<const uint8_t> t) {
  size_t n = t.size();
  if (n < 2) return 1;
  bool big = t[0] == 'M' && t[1] == 'M';
  if (!big && !(t[0] == 'I' && t[1] == 'I')) return 1;
  if (n < 8) return 1;
  auto u16 = [&](size_t at) -> uint32_t { return big ? be16(t, at) : (uint32_t{t[at + 1]} << 8) | t[at]; };
  auto u32 = [&](size_t at) -> uint64_t {
    return big ? (uint64_t{u16(at)} << 16) | u16(at + 2) : (uint64_t{u16(at + 2)} << 16) | u16(at);
  };
  // Offsets are 64-bit so that a huge value from the file cannot wrap around and pass the bounds
  // checks.
  uint64_t o = u32(4);
  if (o + 2 > n) return 1;
  // Limits the work on a damaged count; a tag after the first 200 entries is not found.
  uint32_t count = std::min<uint32_t>(u16(static_cast<size_t>(o)), 200);
  for (uint32_t k = 0; k < count; ++k) {
    uint64_t e = o + 2 + 12ull * k;
    // Ten bytes reach to the end of the two-byte value, so an entry cut off after that can still
    // be read.
    if (e + 10 > n) continue;
    if (u16(static_cast<size_t>(e)) == 0x0112) return static_cast<int>(u16(static_cast<size_t>(e + 8)));
  }
  return 1;
}

// Walks the marker segments up to the image data and keeps the frame header and EXIF orientation.
// A broken segment rejects the file at once, while running out of bytes just ends the walk and
// leaves the decision to the final checks.
std::optional<EmbeddableJpeg> embeddable_jpeg(std::span<const uint8_t> b) {
  size_t n = b.size();
  if (n <= 3 || b[0] != 0xFF || b[1] != 0xD8) return std::nullopt;
  int orientation = 1;
  bool sof_seen = false;
  uint32_t sof_marker = 0, precision = 0, height = 0, width = 0, components = 0;
  size_t p = 2;
  while (true) {
    if (p + 4 > n) break;
    if (b[p] != 0xFF) return std::nullopt;
    bool short_tail = false;
    // A marker may be preceded by extra 0xFF fill bytes; this stops on the last one, with the
    // marker code after it.
    while (b[p + 1] == 0xFF) {
      ++p;
      if (p + 4 > n) {
        short_tail = true;
        break;
      }
    }
    if (short_tail) break;
    uint32_t m = b[p + 1];
    // Stops at end of image or start of scan, as compressed data follows a scan header and is not
    // made of segments.
    if (m == 0xD9 || m == 0xDA) break;
    // The length counts its own two bytes: 17 means 15 bytes of payload and a next marker at p +
    // 19.
    uint32_t length = be16(b, p + 2);
    size_t next = p + 2 + length;
    if (length < 2 || next > n) return std::nullopt;
    auto payload = b.subspan(p + 4, length - 2);
    if (m == 0xE1 && payload.size() >= 6 && std::equal(payload.begin(), payload.begin() + 6, "Exif\0\0")) {
      orientation = exif_orientation(payload.subspan(6));
    }
    // C4, C8 and CC lie within the range of frame headers but are not frame headers.
    if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC && payload.size() >= 6) {
      sof_seen = true;
      sof_marker = m;
      precision = payload[0];
      height = be16(payload, 1);
      width = be16(payload, 3);
      components = payload[5];
    }
    p = next;
  }
  // Only baseline, extended and progressive Huffman JPEGs are copied; lossless, hierarchical and
  // arithmetic-coded ones are decoded, since most readers cannot show them.
  bool plain_process = sof_marker == 0xC0 || sof_marker == 0xC1 || sof_marker == 0xC2;
  // Mirrored orientations are left to the decoder, since the content stream has matrices for turns
  // only.
  bool upright_turn = orientation == 1 || orientation == 3 || orientation == 6 || orientation == 8;
  if (!sof_seen || !plain_process || (components != 1 && components != 3) || width == 0 || height == 0 ||
      precision != 8 || !upright_turn) {
    return std::nullopt;
  }
  return EmbeddableJpeg{width, height, static_cast<int>(components), orientation};
}

PageSize page_size(uint32_t w, uint32_t h, double dpi_x, double dpi_y) {
  float fw = static_cast<float>(w), fh = static_cast<float>(h);
  float width, height;
  // At 300 dpi, 3000 × 2000 pixels give 720 × 480 points. At exactly 100 dpi the picture is fitted
  // instead.
  if (dpi_x > 100 && dpi_y > 100) {
    width = fw * 72.0f / static_cast<float>(dpi_x);
    height = fh * 72.0f / static_cast<float>(dpi_y);
  } else {
    float box_w = w > h ? 842.0f : 595.0f;
    float box_h = w > h ? 595.0f : 842.0f;
    float sx = box_w / fw, sy = box_h / fh;
    // The smaller scale keeps the whole picture in the box: 4000 × 3000 in 842 × 595 uses 595 /
    // 3000, giving about 793 × 595.
    float s = std::isnan(sy) ? sx : std::min(sx, sy);
    width = fw * s;
    height = fh * s;
  }
  float longest = std::isnan(height) ? width : std::max(width, height);
  // One factor for both sides keeps the proportions: 28800 × 1440 points become 14400 × 720. The
  // floor of one point then applies to each side alone.
  float k = std::min(14400.0f / longest, 1.0f);
  return {std::max(width * k, 1.0f), std::max(height * k, 1.0f)};
}

std::string content_stream(PageSize page, int orientation) {
  float w = page.width, h = page.height;
  // The matrix maps the unit square of the image onto the page. For orientation 6 the stored top
  // left corner (0, 1) lands at (w, h), the top right; for 8 it lands at (0, 0), and for 3 at (w,
  // 0).
  float m[6] = {w, 0, 0, h, 0, 0};
  switch (orientation) {
    case 3: m[0] = -w, m[3] = -h, m[4] = w, m[5] = h; break;
    case 6: m[0] = 0, m[1] = -h, m[2] = w, m[3] = 0, m[5] = h; break;
    case 8: m[0] = 0, m[1] = h, m[2] = -w, m[3] = 0, m[4] = w; break;
    default: break;
  }
  return fmt::format("q {:.4f} {:.4f} {:.4f} {:.4f} {:.4f} {:.4f} cm /Im0 Do Q", m[0], m[1], m[2], m[3], m[4], m[5]);
}

ImageStream write_flate_image(std::string_view samples, uint32_t width, uint32_t height, std::string colour_space,
                              int bits) {
  // Holds the worst-case size going in and the actual compressed size coming out, which is why the
  // buffer is trimmed afterwards.
  uLongf bound = compressBound(static_cast<uLong>(samples.size()));
  std::string data(bound, '\0');
  if (compress2(reinterpret_cast<Bytef*>(data.data()), &bound, reinterpret_cast<const Bytef*>(samples.data()),
                static_cast<uLong>(samples.size()), 6) != Z_OK) {
    throw AppError::pdf("画像を圧縮できません");
  }
  data.resize(bound);
  return {Dict{{"Type", Name{"XObject"}},
               {"Subtype", Name{"Image"}},
               {"Width", int64_t{width}},
               {"Height", int64_t{height}},
               {"ColorSpace", Name{std::move(colour_space)}},
               {"BitsPerComponent", bits},
               {"Filter", Name{"FlateDecode"}}},
          std::move(data)};
}

// Scans the pixels once to choose the smallest format that loses nothing, then builds the planes.
// Pixels are four bytes in the order blue, green, red, alpha, and the buffer must hold width ×
// height of them. The colours of fully transparent pixels count in the choice as well.
SplitImage split_alpha_channel(const imaging::DecodedFrame& frame) {
  const auto& px = frame.pixels;
  size_t count = static_cast<size_t>(frame.width) * frame.height;
  bool opaque = true, colour = false, mid_grey = false;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = &px[i * 4];
    if (p[3] != 255) opaque = false;
    if (p[0] != p[1] || p[1] != p[2]) {
      colour = true;
    } else if (p[2] >= 1 && p[2] <= 254) {
      mid_grey = true;
    }
  }
  SplitImage out;
  std::string plane;
  if (colour) {
    plane.resize(count * 3);
    for (size_t i = 0; i < count; ++i) {
      plane[i * 3] = static_cast<char>(px[i * 4 + 2]);
      plane[i * 3 + 1] = static_cast<char>(px[i * 4 + 1]);
      plane[i * 3 + 2] = static_cast<char>(px[i * 4]);
    }
    out.image = write_flate_image(plane, frame.width, frame.height, "DeviceRGB", 8);
  } else if (mid_grey) {
    plane.resize(count);
    for (size_t i = 0; i < count; ++i) plane[i] = static_cast<char>(px[i * 4 + 2]);
    out.image = write_flate_image(plane, frame.width, frame.height, "DeviceGray", 8);
  } else {
    // Rows are padded to whole bytes, so a width of 10 takes 2 bytes.
    size_t row = (static_cast<size_t>(frame.width) + 7) / 8;
    plane.assign(row * frame.height, '\0');
    for (size_t y = 0; y < frame.height; ++y) {
      for (size_t x = 0; x < frame.width; ++x) {
        // The leftmost pixel is the highest bit, and a set bit is white: x = 10 sets 0x20 in the
        // row's second byte.
        if (px[(y * frame.width + x) * 4 + 2] == 255) plane[y * row + x / 8] |= static_cast<char>(0x80 >> (x % 8));
      }
    }
    out.image = write_flate_image(plane, frame.width, frame.height, "DeviceGray", 1);
  }
  if (!opaque) {
    std::string alpha(count, '\0');
    for (size_t i = 0; i < count; ++i) alpha[i] = static_cast<char>(px[i * 4 + 3]);
    out.soft_mask = write_flate_image(alpha, frame.width, frame.height, "DeviceGray", 8);
  }
  return out;
}

ImagePdf build_image_pdf(const std::vector<std::filesystem::path>& paths) {
  ImagePdf out;
  std::vector<PageEntry> pages;
  for (const auto& path : paths) {
    std::string name = util::lossy_utf8(path.filename().string());
    try {
      // Pages are appended only after this returns, so a file that fails on a later frame adds
      // none.
      auto entries = file_entries(path);
      for (auto& e : entries) pages.push_back(std::move(e));
      ++out.result.images;
    } catch (const AppError& e) {
      out.result.skipped.push_back(name + "：" + e.fmt());
    }
  }
  // Skipped files become an error only when no page is left; otherwise they are just reported in
  // the result.
  if (pages.empty()) {
    if (out.result.skipped.empty()) throw AppError::general("画像がありません");
    std::string text;
    for (size_t i = 0; i < out.result.skipped.size(); ++i) {
      if (i) text += '\n';
      text += out.result.skipped[i];
    }
    throw AppError::general(text);
  }
  // Counted before the entries are moved away. It can exceed the image count, as one file may hold
  // several frames.
  out.result.pages = pages.size();
  out.bytes = write_document(std::move(pages));
  return out;
}

nlohmann::ordered_json serialize_images_result(const ImagesToPdfResult& result) {
  nlohmann::ordered_json j;
  j["images"] = result.images;
  j["pages"] = result.pages;
  j["skipped"] = result.skipped;
  return j;
}

std::string render_image_thumbnail(const std::filesystem::path& path, uint32_t bound) {
  std::string bytes;
  if (int rc = platform::read_file(platform::real_fs(), path, bytes); rc != 0) throw AppError::io(-rc);
  auto frame =
      imaging::decode_scaled_frame(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), bound);
  auto& px = frame.pixels;
  // Swaps blue and red for the encoder, which expects RGBA. The loop bound handles whole pixels
  // only, so a short buffer is not overrun before the check below.
  for (size_t i = 0; i + 3 < px.size(); i += 4) std::swap(px[i], px[i + 2]);
  if (px.size() < static_cast<size_t>(frame.width) * frame.height * 4) throw AppError::general("画像を作れません");
  return imaging::encode_png(frame.width, frame.height, px);
}

}  // namespace tavlendo::pdf::image_pdf
