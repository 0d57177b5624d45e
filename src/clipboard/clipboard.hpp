#pragma once
// The image clipboard: pictures between the program and other programs, as PNG on both sides.
// Reading answers the picture as a PNG with its transparency as it was (image/png when offered, else
// another image type the decoder reads; a bitmap is read opaque); writing offers the PNG bytes as
// received, once they decode.
// Both block the calling thread (a worker of the blocking pool) while the clipboard is reached.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/clipboard.hpp"

namespace tavlendo::clipboard {

// The clipboard types read, in order of preference.
const std::vector<std::string>& image_types();

// The PNG (RGBA) of the clipboard's picture with its alpha as decoded (a BMP's fourth byte is ignored:
// opaque), or nothing when it holds no usable one (no image, an image that does not decode, or one
// larger than imaging::kMaxPixels). Throws Localized
// "native.clipboard.unavailable" ("クリップボードを開けませんでした") when the clipboard cannot be reached.
std::optional<std::string> read_clipboard_image(platform::Clipboard& clipboard);

// Puts `png` on the clipboard. Throws General "画像を読めませんでした: " + the decoder's text when the bytes
// are no decodable PNG (the clipboard is not touched), "クリップボードを開けませんでした" when the
// clipboard cannot be reached, "クリップボードに画像を入れられませんでした" when it refuses the picture.
void write_clipboard_image(platform::Clipboard& clipboard, std::span<const uint8_t> png);

// Each whole 4-byte pixel from blue, green, red, alpha to red, green, blue and an alpha of 255, or of
// 0 when `white_to_transparent` is set and red, green and blue are all 250 or more. A trailing partial
// pixel is dropped; the source alpha is not used.
std::vector<uint8_t> bgra_to_rgba(std::span<const uint8_t> pixels, bool white_to_transparent);

// Each whole 4-byte pixel from blue, green, red, alpha to red, green, blue, alpha. A trailing partial
// pixel is dropped.
std::vector<uint8_t> bgra_to_rgba_keeping_alpha(std::span<const uint8_t> pixels);

// Composes straight-alpha BGRA pixels over white in place: each channel becomes
// (255 × (255 − alpha) + channel × alpha) / 255, truncated; alpha becomes 255.
void compose_over_white(std::vector<uint8_t>& bgra);

// PNG (RGBA, 8 bits) of width × height pixels; bytes beyond width × height × 4 are ignored. Throws
// Localized "native.clipboard.invalidImageSize" ("画像の大きさが合いません") when the pixels are fewer or
// the size overflows, General "PNGを作れませんでした: " + the encoder's text when encoding fails.
std::string encode_png(uint32_t width, uint32_t height, std::span<const uint8_t> rgba);

}  // namespace tavlendo::clipboard
