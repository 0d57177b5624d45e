/*
 * Moves pictures between the platform clipboard and PNG bytes. Reading requests one of the listed
 * image types, decodes its first frame to BGRA, reorders the channels to RGBA and encodes the
 * result. Writing decodes the PNG only as a test, then hands over the original bytes. On reading,
 * an unreachable clipboard is thrown as an error, while a picture that cannot be used is logged
 * and answered with nothing.
 */
#include "clipboard/clipboard.hpp"

#include "error/error.hpp"
#include "imaging/imaging.hpp"
#include "log/log.hpp"

namespace tavlendo::clipboard {

using error::AppError;
using platform::ClipboardStatus;

namespace {

constexpr std::string_view kLog = "tavlendo::clipboard";

}  // namespace

std::vector<uint8_t> bgra_to_rgba_keeping_alpha(std::span<const uint8_t> pixels) {
  size_t count = pixels.size() / 4;
  std::vector<uint8_t> out(count * 4);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = &pixels[i * 4];
    uint8_t* q = &out[i * 4];
    q[0] = p[2];
    q[1] = p[1];
    q[2] = p[0];
    q[3] = p[3];
  }
  return out;
}

const std::vector<std::string>& image_types() {
  // Built on the first call and shared afterwards, so callers may hold the returned reference.
  static const std::vector<std::string> kTypes = {
      "image/png",  "image/bmp", "image/x-bmp", "image/x-ms-bmp", "image/tiff",
      "image/jpeg", "image/gif", "image/webp",  "image/heif",     "image/heic",
  };
  return kTypes;
}

std::vector<uint8_t> bgra_to_rgba(std::span<const uint8_t> pixels, bool white_to_transparent) {
  size_t count = pixels.size() / 4;
  std::vector<uint8_t> out(count * 4);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = &pixels[i * 4];
    uint8_t* q = &out[i * 4];
    q[0] = p[2];
    q[1] = p[1];
    q[2] = p[0];
    bool white = p[0] >= 250 && p[1] >= 250 && p[2] >= 250;
    q[3] = white_to_transparent && white ? 0 : 255;
  }
  return out;
}

void compose_over_white(std::vector<uint8_t>& bgra) {
  // Testing i + 3 against the size, rather than i against size - 3, keeps buffers shorter than one
  // pixel from wrapping the unsigned arithmetic. For channel 100 with alpha 1 the sum is (64770 +
  // 100) / 255, which gives 254.
  for (size_t i = 0; i + 3 < bgra.size(); i += 4) {
    unsigned alpha = bgra[i + 3];
    for (size_t c = 0; c < 3; ++c)
      bgra[i + c] = static_cast<uint8_t>((255 * (255 - alpha) + bgra[i + c] * alpha) / 255);
    bgra[i + 3] = 255;
  }
}

std::string encode_png(uint32_t width, uint32_t height, std::span<const uint8_t> rgba) {
  uint64_t needed = uint64_t{width} * height * 4;  // at most 2^66 / 2^2: checked against the span below
  // The product can wrap to a small value that would pass the length test: 2^31 × 2^31 × 4 is
  // 2^64, stored as 0. Dividing back then gives 0 instead of the width. A zero height is kept out
  // of the division.
  bool overflow = height != 0 && needed / height / 4 != width;
  if (overflow || needed > rgba.size()) {
    throw AppError::localized(AppError::general("画像の大きさが合いません"), "native.clipboard.invalidImageSize");
  }
  try {
    return imaging::encode_png(width, height, rgba.first(static_cast<size_t>(needed)));
  } catch (const AppError& e) {
    throw AppError::general("PNGを作れませんでした: " + e.text());
  }
}

std::optional<std::string> read_clipboard_image(platform::Clipboard& clipboard) {
  std::optional<platform::ClipboardData> data;
  // This stands outside the try block, so the error reaches the caller instead of becoming an
  // empty result.
  if (clipboard.read(image_types(), data) != ClipboardStatus::Ok) {
    throw AppError::localized(AppError::general("クリップボードを開けませんでした"), "native.clipboard.unavailable");
  }
  if (!data || data->bytes.empty()) return std::nullopt;
  try {
    // The span only borrows the clipboard bytes, so `data` must stay alive through decoding and
    // format sniffing.
    std::span bytes(reinterpret_cast<const uint8_t*>(data->bytes.data()), data->bytes.size());
    auto frame = imaging::decode_first_frame(bytes);
    // A Windows bitmap's fourth byte is padding as often as alpha (mostly 0): a bitmap is read opaque.
    // Every other format keeps its transparency as it was.
    bool bitmap = imaging::sniff_format(bytes) == imaging::Format::Bmp;
    auto rgba = bitmap ? bgra_to_rgba(frame.pixels, false) : bgra_to_rgba_keeping_alpha(frame.pixels);
    return encode_png(frame.width, frame.height, rgba);
  } catch (const AppError& e) {
    log::info(kLog, "The clipboard's {} picture is not usable: {}", data->type, e.fmt());
    return std::nullopt;
  }
}

void write_clipboard_image(platform::Clipboard& clipboard, std::span<const uint8_t> png) {
  try {
    imaging::decode_png(png);
  } catch (const AppError& e) {
    throw AppError::general("画像を読めませんでした: " + e.text());
  }
  // Only a throw tells the caller of a failure, so a new status needs its own case here.
  switch (clipboard.set_png(std::string(png.begin(), png.end()))) {
    case ClipboardStatus::Ok: return;
    case ClipboardStatus::Unavailable: throw AppError::general("クリップボードを開けませんでした");
    case ClipboardStatus::Refused: throw AppError::general("クリップボードに画像を入れられませんでした");
  }
}

}  // namespace tavlendo::clipboard
