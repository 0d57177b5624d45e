/*
 * Decodes image bytes to upright, 8-bit BGRA frames with libvips, and encodes RGBA pixels as PNG.
 * The first bytes choose the format, the format chooses the loader, and to_frame brings what the
 * loader yields to one pixel layout. libvips is set up once per process, before its first use
 * here. Inside, a failure travels as VipsFailure carrying the library's text; the public calls
 * turn it into an AppError, except image_resolution, which answers with no value. Loaders read
 * pixels on demand, so a damaged file may open well and fail only while rows are copied.
 */
#include "imaging/imaging.hpp"

#include <vips/vips.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>

#include "error/error.hpp"
#include "paths/validate.hpp"
#include "util/unicode.hpp"

namespace tavlendo::imaging {

using error::AppError;

namespace {

// The loaders that may run, one per format, in the buffer form the decoder calls. Every other loader
// (PDF, SVG, FITS, MATLAB, the rest of ImageMagick …) stays blocked, so content only ever reaches the
// loader of the format its first bytes name.
constexpr std::array kAllowedLoaders = {
    "VipsForeignLoadJpegBuffer",   "VipsForeignLoadPngBuffer",   "VipsForeignLoadTiffBuffer",
    "VipsForeignLoadWebpBuffer",   "VipsForeignLoadNsgifBuffer", "VipsForeignLoadHeifBuffer",
    "VipsForeignLoadMagickBuffer",
};

// libvips' description of the last failure, on one line without trailing white space.
std::string vips_text() {
  // Taking the copy also empties libvips' error buffer, so the next failure does not repeat this
  // text. The copy belongs to the caller and is released with g_free.
  char* copy = vips_error_buffer_copy();
  std::string text = copy ? copy : "";
  g_free(copy);
  std::replace(text.begin(), text.end(), '\n', ' ');
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  if (text.empty()) text = "unknown error";
  return text;
}

// A libvips failure inside the decoder; the public calls turn it into their error.
struct VipsFailure {
  std::string text;
};

// Call it straight after the libvips call that failed, since the message comes from the shared
// error buffer.
[[noreturn]] void fail() { throw VipsFailure{vips_text()}; }

void ensure_vips() {
  static std::once_flag once;
  static bool ok = false;
  // Runs once even when several threads arrive together; the others wait for it. If the setup
  // fails, ok stays false and each later call throws without trying again.
  std::call_once(once, [] {
    if (VIPS_INIT("tavlendo") != 0) return;
    // Nothing is kept between calls: every decode opens its own images.
    vips_cache_set_max(0);
    vips_cache_set_max_mem(0);
    vips_cache_set_max_files(0);
    // One worker thread a pipeline: with several, a loader's failure in one tile can be lost while
    // another thread completes the image (a truncated file then decodes "successfully" with a grey
    // band). Calls run in parallel on the blocking pool instead.
    vips_concurrency_set(1);
    vips_block_untrusted_set(TRUE);
    // The order matters: blocking the base class blocks every loader derived from it, and the loop
    // then reopens the listed ones. The other way round would leave all of them blocked.
    vips_operation_block_set("VipsForeignLoad", TRUE);
    for (const char* name : kAllowedLoaders) vips_operation_block_set(name, FALSE);
    // Set last, so the flag means that the limits and the loader list are in force.
    ok = true;
  });
  if (!ok) throw VipsFailure{"libvips could not be initialised"};
}

AppError imaging_error(const VipsFailure& f) {
  return AppError::general("画像を読み込めませんでした（" + f.text + "）");
}

AppError unknown_format_error() {
  return AppError::general("この形式の画像は読み込めません（HEICの読み込みはこのアプリに含まれています）");
}

AppError too_large_error() { return AppError::general("画像が大きすぎます"); }

// Owns one reference to a libvips image.
class Image {
 public:
  Image() = default;
  explicit Image(VipsImage* image) : image_(image) {}
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  // The source is left null, so the reference is dropped exactly once.
  Image(Image&& other) noexcept : image_(std::exchange(other.image_, nullptr)) {}
  Image& operator=(Image&& other) noexcept {
    // The old image moves into the right-hand object and is released when that one is destroyed.
    // For a temporary, as in apply, this is the end of the statement.
    std::swap(image_, other.image_);
    return *this;
  }
  ~Image() {
    if (image_) g_object_unref(image_);
  }
  VipsImage* get() const { return image_; }
  // Replaces the image by the result of `op`, which fills its out-parameter; throws the imaging error.
  template <typename F>
  void apply(F&& op) {
    VipsImage* out = nullptr;
    // On failure the exception leaves before the assignment, so this object still owns its old
    // image. On success the old reference can go, because libvips keeps a result's inputs alive
    // itself.
    if (op(image_, &out) != 0) fail();
    *this = Image(out);
  }

 private:
  VipsImage* image_ = nullptr;
};

// The class name of the format's loader (as vips_foreign_find_load_buffer answers it).
const char* loader_class(Format format) {
  // These names must match kAllowedLoaders and the calls in open_image; decode_scaled_frame
  // compares them with the loader libvips would pick.
  switch (format) {
    case Format::Jpeg: return "VipsForeignLoadJpegBuffer";
    case Format::Png: return "VipsForeignLoadPngBuffer";
    case Format::Tiff: return "VipsForeignLoadTiffBuffer";
    case Format::Webp: return "VipsForeignLoadWebpBuffer";
    case Format::Gif: return "VipsForeignLoadNsgifBuffer";
    case Format::Heif: return "VipsForeignLoadHeifBuffer";
    case Format::Bmp: return "VipsForeignLoadMagickBuffer";
    case Format::Unknown: break;
  }
  return "";
}

// Opens the content with its format's loader; only the header is read here, pixels on demand. `page`
// selects a TIFF page. The bytes must outlive the image.
Image open_image(Format format, std::span<const uint8_t> bytes, int page = 0) {
  ensure_vips();
  // The C interface takes a non-const pointer, though loading only reads the bytes.
  void* data = const_cast<uint8_t*>(bytes.data());
  size_t size = bytes.size();
  VipsImage* out = nullptr;
  int rc = -1;
  // Makes a cut-off file an error instead of a partly filled picture. The error may come only when
  // the missing rows are asked for, long after this function has returned.
  const VipsFailOn fail_on = VIPS_FAIL_ON_TRUNCATED;
  switch (format) {
    case Format::Jpeg: rc = vips_jpegload_buffer(data, size, &out, "fail_on", fail_on, nullptr); break;
    case Format::Png: rc = vips_pngload_buffer(data, size, &out, "fail_on", fail_on, nullptr); break;
    case Format::Tiff: rc = vips_tiffload_buffer(data, size, &out, "page", page, "fail_on", fail_on, nullptr); break;
    case Format::Webp: rc = vips_webpload_buffer(data, size, &out, "fail_on", fail_on, nullptr); break;
    case Format::Gif: rc = vips_gifload_buffer(data, size, &out, "fail_on", fail_on, nullptr); break;
    case Format::Heif: rc = vips_heifload_buffer(data, size, &out, "fail_on", fail_on, nullptr); break;
    case Format::Bmp: rc = vips_magickload_buffer(data, size, &out, "fail_on", fail_on, nullptr); break;
    case Format::Unknown: throw unknown_format_error();
  }
  if (rc != 0) fail();
  return Image(out);
}

void check_size(const Image& image) {
  // Negative sizes become 0 and are refused below. The product is formed in 64 bits: 65,536 ×
  // 65,536 is 2^32, which would wrap to 0 in 32 bits and pass the limit.
  uint64_t w = static_cast<uint64_t>(std::max(vips_image_get_width(image.get()), 0));
  uint64_t h = static_cast<uint64_t>(std::max(vips_image_get_height(image.get()), 0));
  if (w == 0 || h == 0 || w * h > kMaxPixels) throw too_large_error();
}

// Pixels per millimetre to dots per inch, rounded to a thousandth so that 300 dpi reads back as 300.
double to_dpi(double per_mm) { return std::round(per_mm * 25.4 * 1000) / 1000; }

// Upright, sRGB, 8-bit, four bands; then the pixels as straight-alpha BGRA.
DecodedFrame to_frame(Image image, bool rotate) {
  // Applies the orientation stored in the file, so width and height may change places; they are
  // read further down for that reason.
  if (rotate) image.apply([](VipsImage* in, VipsImage** out) { return vips_autorot(in, out, nullptr); });
  if (vips_image_get_typeof(image.get(), VIPS_META_ICC_NAME)) {
    VipsImage* out = nullptr;
    // Converts with the profile embedded in the file and yields 8-bit sRGB, so the plain
    // conversion below is then skipped.
    if (vips_icc_transform(image.get(), &out, "srgb", "embedded", TRUE, "depth", 8, nullptr) == 0) {
      image = Image(out);
    } else {
      vips_error_clear();  // a broken profile: fall back to the plain conversion below
    }
  }
  // Catches what is not yet 8-bit sRGB, such as grey, CMYK or 16-bit images without a usable
  // profile.
  if (vips_image_get_interpretation(image.get()) != VIPS_INTERPRETATION_sRGB ||
      vips_image_get_format(image.get()) != VIPS_FORMAT_UCHAR) {
    image.apply(
        [](VipsImage* in, VipsImage** out) { return vips_colourspace(in, out, VIPS_INTERPRETATION_sRGB, nullptr); });
  }
  if (vips_image_get_format(image.get()) != VIPS_FORMAT_UCHAR) {
    // With "shift" a 16-bit value keeps its upper byte, so 0xABCD becomes 0xAB. Without it,
    // everything above 255 would be clipped to white.
    image.apply(
        [](VipsImage* in, VipsImage** out) { return vips_cast(in, out, VIPS_FORMAT_UCHAR, "shift", TRUE, nullptr); });
  }
  // Three bands get an opaque alpha of 255, and more than four are cut to the first four. One or
  // two bands are refused, with a text such as "2 channels". The copy loop below relies on exactly
  // four bytes per pixel.
  int bands = vips_image_get_bands(image.get());
  if (bands == 3) {
    image.apply([](VipsImage* in, VipsImage** out) { return vips_bandjoin_const1(in, out, 255, nullptr); });
  } else if (bands > 4) {
    image.apply([](VipsImage* in, VipsImage** out) { return vips_extract_band(in, out, 0, "n", 4, nullptr); });
  } else if (bands != 4) {
    throw VipsFailure{std::to_string(bands) + " channels"};
  }

  DecodedFrame frame;
  frame.width = static_cast<uint32_t>(vips_image_get_width(image.get()));
  frame.height = static_cast<uint32_t>(vips_image_get_height(image.get()));
  frame.dpi_x = to_dpi(vips_image_get_xres(image.get()));
  frame.dpi_y = to_dpi(vips_image_get_yres(image.get()));
  // Straight into the frame, a band of rows at a time: the full picture exists only once, as BGRA.
  const size_t row_bytes = static_cast<size_t>(frame.width) * 4;
  // For 100 × 50 pixels a row takes 400 bytes and the frame 20,000. The widening to size_t above
  // keeps large products from overflowing.
  frame.pixels.resize(row_bytes * frame.height);
  // A plain pointer that nothing releases by itself, so both the failure path and the normal end
  // drop the reference.
  VipsRegion* region = vips_region_new(image.get());
  if (!region) fail();
  const int band = 64;
  for (int top = 0; top < static_cast<int>(frame.height); top += band) {
    // The last band is shorter when the height is no multiple of 64: 150 rows are read as 64, 64
    // and 22.
    VipsRect rect{0, top, static_cast<int>(frame.width), std::min(band, static_cast<int>(frame.height) - top)};
    // This is where pixels are really computed, so decoding errors such as a truncated file
    // surface here. The region is released first because fail() does not return.
    if (vips_region_prepare(region, &rect) != 0) {
      g_object_unref(region);
      fail();
    }
    for (int y = rect.top; y < rect.top + rect.height; ++y) {
      // The address is asked for anew on each row, since rows in a region need not follow one
      // another without gaps.
      const auto* rgba = reinterpret_cast<const uint8_t*>(VIPS_REGION_ADDR(region, 0, y));
      uint8_t* bgra = frame.pixels.data() + static_cast<size_t>(y) * row_bytes;
      for (size_t i = 0; i < row_bytes; i += 4) {
        // Swaps red and blue: RGBA 10, 20, 30, 255 is stored as 30, 20, 10, 255.
        bgra[i] = rgba[i + 2];
        bgra[i + 1] = rgba[i + 1];
        bgra[i + 2] = rgba[i];
        bgra[i + 3] = rgba[i + 3];
      }
    }
  }
  g_object_unref(region);
  return frame;
}

DecodedFrame first_frame(Format format, std::span<const uint8_t> bytes) {
  Image image = open_image(format, bytes);
  // Sits between opening and converting: the header already gives the dimensions, so an oversized
  // picture is refused before memory for its pixels is reserved.
  check_size(image);
  return to_frame(std::move(image), true);
}

bool starts_with(std::span<const uint8_t> bytes, size_t offset, std::string_view sig) {
  // The length test comes first and stops a short input from being read past its end: "WEBP" at
  // offset 8 needs at least 12 bytes.
  return bytes.size() >= offset + sig.size() && std::memcmp(bytes.data() + offset, sig.data(), sig.size()) == 0;
}

}  // namespace

Format sniff_format(std::span<const uint8_t> b) {
  using namespace std::string_view_literals;
  if (starts_with(b, 0, "\xFF\xD8\xFF"sv)) return Format::Jpeg;
  if (starts_with(b, 0, "\x89PNG\r\n\x1A\n"sv)) return Format::Png;
  // The sv suffix keeps the zero byte in the signature; as a C string "MM\0*" would end after two
  // letters. II and MM are the two byte orders, and "+" in place of "*" marks BigTIFF.
  if (starts_with(b, 0, "II*\0"sv) || starts_with(b, 0, "MM\0*"sv) || starts_with(b, 0, "II+\0"sv) ||
      starts_with(b, 0, "MM\0+"sv)) {
    return Format::Tiff;
  }
  // RIFF is a container for other content too, so the type at offset 8 must match as well; the
  // four bytes between hold a length.
  if (starts_with(b, 0, "RIFF"sv) && starts_with(b, 8, "WEBP"sv)) return Format::Webp;
  if (starts_with(b, 0, "GIF87a"sv) || starts_with(b, 0, "GIF89a"sv)) return Format::Gif;
  // HEIF shares this box layout with MP4 video, so only the listed brands count. Just the major
  // brand at offset 8 is looked at; with any other brand the content ends up as Unknown.
  if (starts_with(b, 4, "ftyp"sv)) {
    static constexpr std::array<std::string_view, 12> kBrands = {"heic", "heix", "hevc", "hevx", "heim", "heis",
                                                                 "hevm", "hevs", "mif1", "msf1", "avif", "avis"};
    for (auto brand : kBrands) {
      if (starts_with(b, 8, brand)) return Format::Heif;
    }
  }
  // Two letters alone would match ordinary text, so a minimum length is asked for too.
  if (starts_with(b, 0, "BM"sv) && b.size() >= 26) return Format::Bmp;
  return Format::Unknown;
}

bool is_supported_image_extension(std::string_view path) {
  static constexpr std::array<std::string_view, 13> kExtensions = {
      "jpeg", "jfif", "tiff", "webp", "heic", "heif", "jpg", "jpe", "png", "tif", "bmp", "gif", "dib"};
  // Only the part after the last slash is searched, so "/a.png/photo" has no extension. A leading
  // dot alone does not count either: ".png" is a hidden file. The comparison is exact, so callers
  // pass lower-case text.
  size_t slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string_view ext = name.substr(dot + 1);
  return std::find(kExtensions.begin(), kExtensions.end(), ext) != kExtensions.end();
}

std::filesystem::path next_image_path(std::string_view path) {
  // Validation comes first and its exception passes through; the extension is judged afterwards,
  // in lower case, so "A.PNG" is accepted.
  auto validated = paths::validate_path(path);
  if (!is_supported_image_extension(util::to_lower_unicode(path))) {
    throw AppError::general("画像のファイルではありません：" + std::string(path));
  }
  return validated;
}

std::optional<std::pair<double, double>> image_resolution(std::span<const uint8_t> bytes) {
  try {
    Format format = sniff_format(bytes);
    if (format == Format::Unknown) return std::nullopt;
    // Opening reads only the header, so the resolution is found without decoding pixels. 10 pixels
    // per millimetre, for example, gives 254 dpi.
    Image image = open_image(format, bytes);
    double x = to_dpi(vips_image_get_xres(image.get()));
    double y = to_dpi(vips_image_get_yres(image.get()));
    // Written as !(x > 0) so that NaN is refused along with zero and negative values.
    if (!(x > 0) || !(y > 0) || !std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    return std::pair{x, y};
  } catch (const VipsFailure&) {
    return std::nullopt;
  }
}

void for_each_frame(std::span<const uint8_t> bytes, const std::function<void(DecodedFrame&&)>& sink) {
  Format format = sniff_format(bytes);
  if (format == Format::Unknown) throw unknown_format_error();
  int pages = 1;
  try {
    Image first = open_image(format, bytes);
    // Only TIFF yields several frames; an animated GIF gives just its first one.
    if (format == Format::Tiff) pages = std::max(vips_image_get_n_pages(first.get()), 1);
    for (int page = 0; page < pages; ++page) {
      // Page 0 uses the image already opened for the page count; each later page is opened from
      // the bytes again.
      Image image = page == 0 ? std::move(first) : open_image(format, bytes, page);
      // Pages of one TIFF can differ in size, so each is checked.
      check_size(image);
      DecodedFrame frame = to_frame(std::move(image), true);
      // Handing frames over one by one keeps a single decoded page in memory here. If a later page
      // fails, the sink has already received the earlier ones.
      sink(std::move(frame));
    }
  } catch (const VipsFailure& f) {
    throw imaging_error(f);
  }
}

DecodedFrame decode_first_frame(std::span<const uint8_t> bytes) {
  Format format = sniff_format(bytes);
  if (format == Format::Unknown) throw unknown_format_error();
  try {
    return first_frame(format, bytes);
  } catch (const VipsFailure& f) {
    throw imaging_error(f);
  }
}

std::vector<DecodedFrame> decode_frames(std::span<const uint8_t> bytes) {
  std::vector<DecodedFrame> frames;
  // Holds all pages at once. When one fails, the exception discards the frames collected so far.
  for_each_frame(bytes, [&](DecodedFrame&& frame) { frames.push_back(std::move(frame)); });
  return frames;
}

DecodedFrame decode_scaled_frame(std::span<const uint8_t> bytes, uint32_t bound) {
  Format format = sniff_format(bytes);
  if (format == Format::Unknown) throw unknown_format_error();
  try {
    // Must run before the loader lookup below, which needs libvips set up and the loader list in
    // force.
    ensure_vips();
  } catch (const VipsFailure& f) {
    throw imaging_error(f);
  }
  // The thumbnail picks its loader itself: make sure it is the one the signature names.
  const char* loader = vips_foreign_find_load_buffer(bytes.data(), bytes.size());
  if (!loader || std::strcmp(loader, loader_class(format)) != 0) {
    // A failed lookup leaves a message in the error buffer, which would otherwise appear in the
    // text of a later failure.
    vips_error_clear();
    throw unknown_format_error();
  }
  // At least 1, and at most half of INT_MAX because the height passed below is twice this value
  // and must still fit an int.
  int width = static_cast<int>(std::clamp<uint32_t>(bound, 1, INT_MAX / 2));
  try {
    VipsImage* out = nullptr;
    // Fits the picture into a box of bound × 2·bound without enlarging it. With bound 200 the box
    // is 200 × 400: a 1000 × 3000 picture is limited by its height and becomes 133 × 400, while
    // 100 × 100 stays as it is. The truncation rule goes in the option string because the
    // thumbnail call opens the loader itself.
    if (vips_thumbnail_buffer(const_cast<uint8_t*>(bytes.data()), bytes.size(), &out, width, "height", 2 * width,
                              "size", VIPS_SIZE_DOWN, "option_string", "fail_on=truncated", nullptr) != 0) {
      fail();
    }
    // No rotation here, since the thumbnail call has already turned the picture upright.
    DecodedFrame frame = to_frame(Image(out), false);
    // The file's own resolution no longer describes the scaled pixels, so a fixed value replaces
    // it.
    frame.dpi_x = 96;
    frame.dpi_y = 96;
    return frame;
  } catch (const VipsFailure& f) {
    throw imaging_error(f);
  }
}

DecodedFrame decode_png(std::span<const uint8_t> bytes) {
  if (sniff_format(bytes) != Format::Png) throw AppError::general("invalid PNG signature");
  try {
    return first_frame(Format::Png, bytes);
  } catch (const VipsFailure& f) {
    // Passes on the bare libvips text, without the sentence that imaging_error puts around it.
    throw AppError::general(f.text);
  }
}

std::string encode_png(uint32_t width, uint32_t height, std::span<const uint8_t> rgba) {
  try {
    ensure_vips();
  } catch (const VipsFailure& f) {
    throw AppError::general(f.text);
  }
  size_t size = static_cast<size_t>(width) * height * 4;
  // Expects RGBA order, not the BGRA of a DecodedFrame. The image refers to the caller's memory
  // without copying it, so that memory must stay valid until the save below is done.
  Image image(vips_image_new_from_memory(rgba.data(), size, static_cast<int>(width), static_cast<int>(height), 4,
                                         VIPS_FORMAT_UCHAR));
  if (!image.get()) throw AppError::general(vips_text());
  void* buffer = nullptr;
  size_t length = 0;
  // Writes no metadata, so the PNG carries the pixels but no profile or comments.
  if (vips_pngsave_buffer(image.get(), &buffer, &length, "compression", 6, "interlace", FALSE, "strip", TRUE,
                          nullptr) != 0) {
    throw AppError::general(vips_text());
  }
  // libvips allocated the buffer, so the bytes are copied out and it is released with g_free.
  std::string png(static_cast<const char*>(buffer), length);
  g_free(buffer);
  return png;
}

}  // namespace tavlendo::imaging
