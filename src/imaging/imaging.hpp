#pragma once
// Image decoding on libvips. Every call sniffs the format from the first bytes and hands the content to
// that format's loader alone (JPEG, PNG, TIFF, WebP, GIF, HEIF; BMP and DIB through ImageMagick); every
// other loader libvips knows (PDF, SVG, FITS, ImageMagick for anything else …) is blocked. Frames come
// out upright (EXIF orientation applied), in sRGB, 8 bits a channel, straight-alpha BGRA.
//
// All calls are synchronous and thread-safe; nothing is kept between calls (libvips' operation cache is
// off). Every failure is a General AppError whose text is the message alone.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavlendo::imaging {

// The largest frame decoded at full size: width × height ≤ 250,000,000.
inline constexpr uint64_t kMaxPixels = 250'000'000;

// One decoded picture: width × height × 4 bytes, blue, green, red, alpha (straight), rows top to bottom
// without padding; sizes after the orientation; resolution in pixels per inch.
struct DecodedFrame {
  std::vector<uint8_t> pixels;
  double dpi_x = 96;
  double dpi_y = 96;
  uint32_t width = 0;
  uint32_t height = 0;
};

enum class Format { Unknown, Jpeg, Png, Tiff, Webp, Gif, Heif, Bmp };

// The format named by the content's first bytes (signatures only; nothing is decoded).
Format sniff_format(std::span<const uint8_t> bytes);

// True when the extension of the last path component (the text after its last ".", a leading dot not
// counting) is one of jpeg, jfif, tiff, webp, heic, heif, jpg, jpe, png, tif, bmp, gif, dib. Compares
// exactly: the caller lower-cases the text.
bool is_supported_image_extension(std::string_view path);

// The path check of image commands: paths::validate_path (its Localized error stands), then a supported
// extension after full Unicode lower-casing, else General "画像のファイルではありません：" + the path as given.
std::filesystem::path next_image_path(std::string_view path);

// The resolution (dpi_x, dpi_y) of the first frame, or nothing when the content cannot be opened or
// states no usable resolution. Never throws.
std::optional<std::pair<double, double>> image_resolution(std::span<const uint8_t> bytes);

// Decodes every page of a TIFF and the first frame of any other format, handing each frame to `sink` as
// soon as it is decoded (one frame in memory at a time). Each frame's header is checked against
// kMaxPixels before its pixels are decoded ("画像が大きすぎます"). The first failing frame throws; frames
// already handed over stay with the caller.
void for_each_frame(std::span<const uint8_t> bytes, const std::function<void(DecodedFrame&&)>& sink);

// The first frame only (the first page of a TIFF), with the header check of for_each_frame.
DecodedFrame decode_first_frame(std::span<const uint8_t> bytes);

// for_each_frame collected into a list.
std::vector<DecodedFrame> decode_frames(std::span<const uint8_t> bytes);

// The first frame shrunk (on load where the format allows) to fit a box of bound × (2 × bound) pixels,
// never enlarged; dpi 96 × 96.
DecodedFrame decode_scaled_frame(std::span<const uint8_t> bytes, uint32_t bound);

// Decodes content that must be a PNG (any other content is refused) into one frame, with the header
// check of for_each_frame.
DecodedFrame decode_png(std::span<const uint8_t> bytes);

// Encodes width × height RGBA pixels (8 bits a channel, rows top to bottom) as a non-interlaced PNG.
// The caller checks that `rgba` holds at least width × height × 4 bytes. Throws General with the
// encoder's text.
std::string encode_png(uint32_t width, uint32_t height, std::span<const uint8_t> rgba);

}  // namespace tavlendo::imaging
