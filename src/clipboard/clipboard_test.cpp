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

TEST(ClipboardRead, AnyDecodableImageBecomesAnOpaquePng) {
  platform::FakeClipboard board;
  for (auto [type, bytes] : {std::pair{"image/bmp", imaging::testing::bmp(3, 2, 255, 0, 0)},
                             std::pair{"image/png", encode(Raster::solid(3, 2, {255, 0, 0, 0}), ".png")}}) {
    board.content = platform::ClipboardData{type, bytes};
    auto png = read_clipboard_image(board);
    ASSERT_TRUE(png) << type;
    auto frame = imaging::decode_png(span_of(*png));
    EXPECT_EQ(frame.width, 3u);
    EXPECT_EQ(frame.pixels[3], 255) << type;
  }
  // Composed over white: a fully transparent red pixel reads as white.
  auto frame = imaging::decode_png(span_of(*read_clipboard_image(board)));
  EXPECT_EQ((std::vector<int>{frame.pixels[0], frame.pixels[1], frame.pixels[2]}), (std::vector<int>{255, 255, 255}));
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
