#pragma once
// Image files made by the tests (tests only): solid or striped pictures encoded by libvips' savers,
// and the formats whose details the tests set byte by byte (BMP, multi-page TIFF, a PNG header).

#include <vips/vips.h>
#include <zlib.h>

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "error/error.hpp"

namespace tavlendo::imaging::testing {

// The display text of the AppError that `f` throws, or "(no error)".
inline std::string error_text(const std::function<void()>& f) {
  try {
    f();
  } catch (const error::AppError& e) {
    return e.fmt();
  }
  return "(no error)";
}

// Pixels, `bands` bytes each, rows top to bottom.
struct Raster {
  int width = 0;
  int height = 0;
  int bands = 3;
  std::vector<uint8_t> data;

  static Raster solid(int w, int h, std::vector<uint8_t> colour) {
    Raster r{w, h, static_cast<int>(colour.size()), {}};
    for (int i = 0; i < w * h; ++i) r.data.insert(r.data.end(), colour.begin(), colour.end());
    return r;
  }
  // Rows of `first` above rows of `second` (same width and bands).
  static Raster stacked(const Raster& first, const Raster& second) {
    Raster r = first;
    r.height += second.height;
    r.data.insert(r.data.end(), second.data.begin(), second.data.end());
    return r;
  }
  void set(int x, int y, const std::vector<uint8_t>& colour) {
    std::copy(colour.begin(), colour.end(), data.begin() + (static_cast<size_t>(y) * width + x) * bands);
  }
};

struct Meta {
  int orientation = 0;  // EXIF orientation, 0 for none
  double dpi = 0;       // 0 for none
  bool cmyk = false;    // four bands meant as CMYK
  int page_height = 0;  // frames of this height (animated GIF or WebP)
};

// The raster encoded by the saver for `suffix` (".jpg", ".png", ".tif", ".gif", ".webp", ".heic", with
// options as libvips writes them: ".jpg[Q=95]").
inline std::string encode(const Raster& r, const std::string& suffix, const Meta& meta = {}) {
  if (VIPS_INIT("tavlendo-tests") != 0) throw std::runtime_error("vips init");
  VipsImage* mem =
      vips_image_new_from_memory_copy(r.data.data(), r.data.size(), r.width, r.height, r.bands, VIPS_FORMAT_UCHAR);
  VipsInterpretation kind = meta.cmyk      ? VIPS_INTERPRETATION_CMYK
                            : r.bands <= 2 ? VIPS_INTERPRETATION_B_W
                                           : VIPS_INTERPRETATION_sRGB;
  double res = meta.dpi > 0 ? meta.dpi / 25.4 : 72 / 25.4;
  VipsImage* img = nullptr;
  vips_copy(mem, &img, "interpretation", kind, "xres", res, "yres", res, nullptr);
  g_object_unref(mem);
  if (meta.orientation) vips_image_set_int(img, VIPS_META_ORIENTATION, meta.orientation);
  if (meta.page_height) vips_image_set_int(img, VIPS_META_PAGE_HEIGHT, meta.page_height);
  void* buf = nullptr;
  size_t len = 0;
  int rc = vips_image_write_to_buffer(img, suffix.c_str(), &buf, &len, nullptr);
  g_object_unref(img);
  if (rc != 0) throw std::runtime_error(std::string("encode: ") + vips_error_buffer());
  std::string out(static_cast<char*>(buf), len);
  g_free(buf);
  return out;
}

inline void put16le(std::string& s, uint32_t v) { s += char(v & 0xFF), s += char((v >> 8) & 0xFF); }
inline void put32le(std::string& s, uint32_t v) { put16le(s, v & 0xFFFF), put16le(s, v >> 16); }
inline void put32be(std::string& s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += char((v >> shift) & 0xFF);
}

// A 24-bit bottom-up BMP of a solid colour (blue, green, red order on disk).
inline std::string bmp(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  uint32_t stride = (w * 3 + 3) & ~3u;
  std::string s = "BM";
  put32le(s, 54 + stride * h);
  put32le(s, 0);
  put32le(s, 54);
  put32le(s, 40), put32le(s, w), put32le(s, h), put16le(s, 1), put16le(s, 24), put32le(s, 0);
  put32le(s, stride * h), put32le(s, 2835), put32le(s, 2835), put32le(s, 0), put32le(s, 0);
  for (int y = 0; y < h; ++y) {
    std::string row;
    for (int x = 0; x < w; ++x) row += char(b), row += char(g), row += char(r);
    row.resize(stride, '\0');
    s += row;
  }
  return s;
}

// An uncompressed 8-bit grey TIFF with one page of each size (little-endian), each page filled with
// its `grey` value. `break_page` (1-based) points that page's strip past the end of the file.
struct TiffPage {
  uint32_t width, height;
  uint8_t grey;
};
inline std::string tiff(const std::vector<TiffPage>& pages, size_t break_page = 0) {
  std::string s = "II*";
  s += '\0';
  put32le(s, 8);
  for (size_t i = 0; i < pages.size(); ++i) {
    const auto& p = pages[i];
    uint32_t ifd = static_cast<uint32_t>(s.size());
    const uint32_t entries = 9;
    uint32_t data = ifd + 2 + entries * 12 + 4;
    uint32_t size = p.width * p.height;
    uint32_t next = i + 1 < pages.size() ? data + size : 0;
    put16le(s, entries);
    auto entry = [&](uint16_t tag, uint16_t type, uint32_t value) {
      put16le(s, tag), put16le(s, type), put32le(s, 1);
      if (type == 3)
        put16le(s, value), put16le(s, 0);
      else
        put32le(s, value);
    };
    entry(256, 4, p.width);
    entry(257, 4, p.height);
    entry(258, 3, 8);
    entry(259, 3, 1);
    entry(262, 3, 1);
    entry(273, 4, break_page == i + 1 ? data + 100'000'000 : data);
    entry(277, 3, 1);
    entry(278, 4, p.height);
    entry(279, 4, size);
    put32le(s, next);
    s.append(size, static_cast<char>(p.grey));
  }
  return s;
}

// The signature and IHDR chunk of an 8-bit grey PNG of w × h pixels, then one IDAT chunk of zeros
// that holds far fewer rows than the header promises.
inline std::string png_header_only(uint32_t w, uint32_t h) {
  std::string s = "\x89PNG\r\n\x1A\n";
  auto chunk = [&](const std::string& type, const std::string& body) {
    put32be(s, static_cast<uint32_t>(body.size()));
    std::string typed = type + body;
    s += typed;
    put32be(s, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size())));
  };
  std::string ihdr;
  put32be(ihdr, w);
  put32be(ihdr, h);
  ihdr += '\x08', ihdr += '\x00', ihdr += '\x00', ihdr += '\x00', ihdr += '\x00';
  chunk("IHDR", ihdr);
  std::string raw(1000, '\0');
  uLongf len = compressBound(raw.size());
  std::string z(len, '\0');
  compress(reinterpret_cast<Bytef*>(z.data()), &len, reinterpret_cast<const Bytef*>(raw.data()), raw.size());
  z.resize(len);
  chunk("IDAT", z);
  chunk("IEND", "");
  return s;
}

inline std::span<const uint8_t> span_of(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

}  // namespace tavlendo::imaging::testing
