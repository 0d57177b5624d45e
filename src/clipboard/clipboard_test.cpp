#include "clipboard/clipboard.hpp"

#include <gtest/gtest.h>

#include "error/error.hpp"
#include "imaging/imaging.hpp"
#include "imaging/test_images.hpp"

namespace tavlendo::clipboard {
namespace {

using error::AppError;
using imaging::testing::encode;
using imaging::testing::Raster;
using imaging::testing::span_of;

TEST(ClipboardPixels, ComposeOverWhite) {
  // blue, green, red, alpha
  std::vector<uint8_t> px = {0, 0, 255, 128, 10, 20, 30, 255, 10, 20, 30, 0, 100, 100, 100, 1};
  compose_over_white(px);
  EXPECT_EQ(px, (std::vector<uint8_t>{127, 127, 255, 255, 10, 20, 30, 255, 255, 255, 255, 255, 254, 254, 254, 255}));
}

TEST(ClipboardPixels, BgraToRgba) {
  std::vector<uint8_t> px = {250, 250, 250, 7, 250, 250, 249, 7, 1, 2, 3, 0, 9};
  EXPECT_EQ(bgra_to_rgba(px, true), (std::vector<uint8_t>{250, 250, 250, 0, 249, 250, 250, 255, 3, 2, 1, 255}));
  EXPECT_EQ(bgra_to_rgba(px, false), (std::vector<uint8_t>{250, 250, 250, 255, 249, 250, 250, 255, 3, 2, 1, 255}));
}

TEST(ClipboardPixels, EncoderSizeRule) {
  std::vector<uint8_t> px(2 * 2 * 4 + 3, 200);  // extra bytes are ignored
  auto frame = imaging::decode_png(span_of(encode_png(2, 2, px)));
  EXPECT_EQ(frame.width, 2u);
  for (auto [w, h] : {std::pair{3u, 2u}, std::pair{0x40000000u, 0x40000000u}}) {
    try {
      encode_png(w, h, px);
      ADD_FAILURE() << w << "x" << h;
    } catch (const AppError& e) {
      EXPECT_EQ(e.message_key(), "native.clipboard.invalidImageSize");
      EXPECT_EQ(e.fmt(), "画像の大きさが合いません");
    }
  }
}

// A 32-bit bottom-up BMP of a solid colour whose fourth byte is 0, as many programs write it.
std::string bmp32(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  std::string s = "BM";
  imaging::testing::put32le(s, 54 + 4 * w * h);
  imaging::testing::put32le(s, 0);
  imaging::testing::put32le(s, 54);
  imaging::testing::put32le(s, 40), imaging::testing::put32le(s, w), imaging::testing::put32le(s, h);
  imaging::testing::put16le(s, 1), imaging::testing::put16le(s, 32), imaging::testing::put32le(s, 0);
  imaging::testing::put32le(s, 4 * w * h);
  for (int k = 0; k < 4; ++k) imaging::testing::put32le(s, 0);
  for (int i = 0; i < w * h; ++i) s += char(b), s += char(g), s += char(r), s += '\0';
  return s;
}

// A PNG keeps its transparency as it was (a logo's transparent background stays transparent); a
// bitmap's fourth byte is not taken as alpha, and a JPEG has none: both read opaque.
TEST(ClipboardRead, PngKeepsItsTransparencyOtherFormatsStayAsTheyAre) {
  Raster logo = Raster::solid(4, 2, {255, 0, 0, 255});
  for (int y = 0; y < 2; ++y) {
    logo.set(2, y, {0, 0, 255, 0});    // the right half transparent
    logo.set(3, y, {0, 255, 0, 128});  // ... and half transparent
  }
  struct Case {
    const char* type;
    std::string bytes;
    std::vector<int> left, right;  // RGBA of the first and the last pixel of the first row
  };
  const Case cases[] = {
      {"image/png", encode(logo, ".png"), {255, 0, 0, 255}, {0, 255, 0, 128}},
      {"image/bmp", imaging::testing::bmp(4, 2, 255, 0, 0), {255, 0, 0, 255}, {255, 0, 0, 255}},
      {"image/bmp", bmp32(4, 2, 0, 0, 255), {0, 0, 255, 255}, {0, 0, 255, 255}},
      {"image/jpeg", encode(Raster::solid(4, 2, {0, 0, 0}), ".jpg[Q=95]"), {0, 0, 0, 255}, {0, 0, 0, 255}},
  };
  platform::FakeClipboard board;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    board.content = platform::ClipboardData{c.type, c.bytes};
    auto png = read_clipboard_image(board);
    ASSERT_TRUE(png);
    auto frame = imaging::decode_png(span_of(*png));  // BGRA
    ASSERT_EQ(frame.width, 4u);
    ASSERT_EQ(frame.height, 2u);
    auto rgba = [&](size_t i) {
      const uint8_t* p = &frame.pixels[i * 4];
      return std::vector<int>{p[2], p[1], p[0], p[3]};
    };
    EXPECT_EQ(rgba(0), c.left);
    EXPECT_EQ(rgba(3), c.right);
    if (c.type == std::string("image/png")) EXPECT_EQ(rgba(2)[3], 0) << "transparent, not white";
  }
}

TEST(ClipboardRead, NothingUsable) {
  platform::FakeClipboard board;
  EXPECT_EQ(read_clipboard_image(board), std::nullopt);
  board.content = platform::ClipboardData{"text/plain", "hello"};
  EXPECT_EQ(read_clipboard_image(board), std::nullopt);
  board.content = platform::ClipboardData{"image/png", "not a png"};
  EXPECT_EQ(read_clipboard_image(board), std::nullopt);
  // Larger than the decoder's limit: no image, and nothing is allocated for it.
  board.content = platform::ClipboardData{"image/png", imaging::testing::png_header_only(20000, 12501)};
  EXPECT_EQ(read_clipboard_image(board), std::nullopt);
}

TEST(ClipboardWrite, TooLargeFailsWithTheDecoderText) {
  platform::FakeClipboard board;
  std::string big = imaging::testing::png_header_only(20000, 12501);
  try {
    write_clipboard_image(board, span_of(big));
    ADD_FAILURE();
  } catch (const AppError& e) {
    EXPECT_EQ(e.fmt(), "画像を読めませんでした: 画像が大きすぎます");
  }
  EXPECT_EQ(board.writes, 0);
}

}  // namespace
}  // namespace tavlendo::clipboard
