/*
 * Runs the image module against pictures built in memory and checks the size, pixels, resolution
 * or error text that come back. Most tests take the same path: a Raster is encoded to a byte
 * string, span_of lends those bytes to a decode function, and pixel reads one BGRA value out of
 * the resulting frame. Raster colours are written red first, so the expected values list the same
 * numbers with red and blue swapped. Lossless formats are compared exactly, lossy ones within a
 * tolerance. Failures are compared by message through error_text.
 */
#include "imaging/imaging.hpp"

#include <gtest/gtest.h>

#include "error/error.hpp"
#include "imaging/test_images.hpp"

namespace tavlendo::imaging {
namespace {

using error::AppError;
using testing::encode;
using testing::error_text;
using testing::Meta;
using testing::Raster;
using testing::span_of;

// The full message for content that no accepted signature matches. It is compared whole, so
// rewording it in the module means rewording it here.
const std::string kUnknown = "この形式の画像は読み込めません（HEICの読み込みはこのアプリに含まれています）";

// The BGRA pixel at (x, y).
std::array<int, 4> pixel(const DecodedFrame& f, uint32_t x, uint32_t y) {
  // Four bytes a pixel without row padding: (4, 3) in a frame 8 wide starts at byte (3 × 8 + 4) ×
  // 4 = 112. x and y must lie inside the frame.
  const uint8_t* p = &f.pixels[(static_cast<size_t>(y) * f.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// Takes both colours in BGRA order. A tolerance of 0 demands equality, and a failing channel does
// not stop the others from being reported.
void expect_near(std::array<int, 4> got, std::array<int, 4> want, int tolerance, const std::string& what) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << " channel " << i;
}

TEST(ImageExtensions, PathCheck) {
  // Upper-case letters pass because only the extension check lower-cases; the returned path keeps
  // its spelling.
  for (std::string ok : {"/x/photo.JPG", "/x/scan.Tiff", "/x/x.HEIF", "/x/a.jfif", "/x/b.dib", "/x/c.jpe"}) {
    EXPECT_EQ(next_image_path(ok), std::filesystem::path(ok)) << ok;
  }
  // "/x/.png" is a name with a leading dot and so has no extension, and in "image.png.bak" only
  // "bak" counts.
  for (std::string bad : {"/x/notes.txt", "/x/noext", "/x/.png", "/x/image.png.bak", "/x/doc.pdf"}) {
    EXPECT_EQ(error_text([&] { next_image_path(bad); }), "画像のファイルではありません：" + bad) << bad;
  }
  // The extension is supported here, so the error has to come from the path check, which runs
  // first. Its key is compared because that error is localized.
  try {
    next_image_path("relative.png");
    ADD_FAILURE() << "a relative path passed";
  } catch (const AppError& e) {
    EXPECT_EQ(e.message_key(), "native.command.invalidPath");
  }
}

// Every format behind the thirteen extensions decodes to one upright BGRA frame of its picture.
TEST(ImageDecoding, EachFormat) {
  // Three different channel values and unequal sides make swapped channels or swapped sizes
  // visible.
  Raster red = Raster::solid(8, 6, {200, 30, 40});
  std::string jpeg = encode(red, ".jpg[Q=95]");
  std::string heic = encode(red, ".heic[Q=90]");
  std::string bmp = testing::bmp(8, 6, 200, 30, 40);
  std::string tiff = encode(red, ".tif");
  struct Case {
    std::string extension, bytes;
    // The largest difference allowed per channel: 0 where the file keeps exact values, more for
    // JPEG and HEIF compression and for the GIF palette.
    int tolerance;
  } cases[] = {
      {"jpg", jpeg, 6},
      {"jpeg", jpeg, 6},
      {"jpe", jpeg, 6},
      {"jfif", jpeg, 6},
      {"png", encode(red, ".png"), 0},
      {"tif", tiff, 0},
      {"tiff", tiff, 0},
      {"bmp", bmp, 0},
      {"dib", bmp, 0},
      {"gif", encode(red, ".gif"), 8},
      {"webp", encode(red, ".webp[lossless]"), 0},
      {"heic", heic, 12},
      {"heif", heic, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extension);
    EXPECT_TRUE(is_supported_image_extension("/x/a." + c.extension));
    auto frames = decode_frames(span_of(c.bytes));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].width, 8u);
    EXPECT_EQ(frames[0].height, 6u);
    // Stops the case if the buffer is not 192 bytes, since the next line reads bytes 112 to 115
    // without a check of its own.
    ASSERT_EQ(frames[0].pixels.size(), 8u * 6 * 4);
    // Red 200, green 30, blue 40 come back as 40, 30, 200; the sources have no alpha band, so
    // alpha must be filled in as 255.
    expect_near(pixel(frames[0], 4, 3), {40, 30, 200, 255}, c.tolerance, c.extension);
  }
}

TEST(ImageDecoding, EveryTiffPageInOrder) {
  // Each page has its own size and grey, so a wrong order or a size carried over from the first
  // page would show.
  std::string tiff = testing::tiff({{30, 20, 10}, {50, 10, 128}, {7, 70, 250}});
  auto frames = decode_frames(span_of(tiff));
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(std::make_pair(frames[0].width, frames[0].height), std::make_pair(30u, 20u));
  EXPECT_EQ(std::make_pair(frames[1].width, frames[1].height), std::make_pair(50u, 10u));
  EXPECT_EQ(std::make_pair(frames[2].width, frames[2].height), std::make_pair(7u, 70u));
  // The single grey value is repeated in blue, green and red, with opaque alpha.
  EXPECT_EQ(pixel(frames[1], 0, 0), (std::array<int, 4>{128, 128, 128, 255}));

  // One frame at a time: the second page fails after the first was handed over.
  std::string broken = testing::tiff({{30, 20, 10}, {50, 10, 128}}, 2);
  // Page 2 keeps a readable header but its strip offset points far past the end, so the failure
  // comes from that page alone and the count stays at 1.
  int handed = 0;
  std::string text = error_text([&] { for_each_frame(span_of(broken), [&](DecodedFrame&&) { ++handed; }); });
  EXPECT_TRUE(text.starts_with("画像を読み込めませんでした（")) << text;
  EXPECT_EQ(handed, 1);
}

TEST(ImageDecoding, AnimationsGiveTheirFirstFrame) {
  // A 10 × 8 raster cut at page height 4 becomes two frames, red then blue. Height 8 would mean
  // that both were decoded as one picture, and a blue pixel that the wrong frame was taken.
  Raster frames = Raster::stacked(Raster::solid(10, 4, {255, 0, 0}), Raster::solid(10, 4, {0, 0, 255}));
  for (std::string suffix : {".gif", ".webp[lossless]"}) {
    SCOPED_TRACE(suffix);
    std::string bytes = encode(frames, suffix, Meta{.page_height = 4});
    auto decoded = decode_frames(span_of(bytes));
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_EQ(decoded[0].height, 4u);
    expect_near(pixel(decoded[0], 5, 2), {0, 0, 255, 255}, 8, suffix);
  }
}

TEST(ImageDecoding, ExifOrientationSixComesOutUpright) {
  // Stored 40 × 20, left half red and right half blue; turned, the red half is on top.
  Raster stored = Raster::solid(40, 20, {0, 0, 255});
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) stored.set(x, y, {255, 0, 0});
  // Orientation 6 asks for a quarter turn clockwise, so stored (x, y) lands at (19 - y, x). The
  // pixel checked at (10, 5) was stored at (5, 9), in the red half, and (10, 35) at (35, 9), in
  // the blue one. Both lie well away from the edge at row 20, where JPEG blurs the colours.
  std::string jpeg = encode(stored, ".jpg[Q=95]", Meta{.orientation = 6});
  auto frame = decode_first_frame(span_of(jpeg));
  EXPECT_EQ(frame.width, 20u);
  EXPECT_EQ(frame.height, 40u);
  expect_near(pixel(frame, 10, 5), {0, 0, 255, 255}, 10, "top");
  expect_near(pixel(frame, 10, 35), {255, 0, 0, 255}, 10, "bottom");
}

TEST(ImageDecoding, CmykJpegBecomesSrgb) {
  // No cyan or black with full magenta and yellow is red. Read with inverted ink values it would
  // be black, which the bound on r catches. Bounds are used because the exact result depends on
  // the colour conversion.
  std::string jpeg = encode(Raster::solid(16, 16, {0, 255, 255, 0}), ".jpg[Q=95]", Meta{.cmyk = true});
  auto frame = decode_first_frame(span_of(jpeg));
  auto [b, g, r, a] = pixel(frame, 8, 8);
  EXPECT_GT(r, 180);
  EXPECT_LT(g, 90);
  EXPECT_LT(b, 90);
  EXPECT_EQ(a, 255);
}

TEST(ImageDecoding, StraightAlphaKept) {
  std::string png = encode(Raster::solid(4, 4, {255, 0, 0, 128}), ".png");
  auto frame = decode_first_frame(span_of(png));
  // Premultiplied pixels would show red near 128 here instead of 255.
  EXPECT_EQ(pixel(frame, 1, 1), (std::array<int, 4>{0, 0, 255, 128}));
}

// The size is checked on the header, before any pixel is decoded: the header of 20,000 × 12,500 passes
// (and decoding the few rows present then fails), one more row is refused at once.
TEST(ImageDecoding, PixelLimitOnTheHeader) {
  // 20,000 × 12,500 is exactly 250,000,000, which is still allowed; 12,501 rows make 250,020,000.
  std::string at_limit = testing::png_header_only(20000, 12500);
  std::string over = testing::png_header_only(20000, 12501);
  // Only the start is compared, because the decoder's own text follows the bracket.
  EXPECT_TRUE(error_text([&] { decode_frames(span_of(at_limit)); }).starts_with("画像を読み込めませんでした（"));
  EXPECT_EQ(error_text([&] { decode_frames(span_of(over)); }), "画像が大きすぎます");
  EXPECT_EQ(error_text([&] { decode_png(span_of(over)); }), "画像が大きすぎます");
}

TEST(ImageDecoding, ContentThatIsNoImage) {
  std::string text = "just some notes\n";
  std::string svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10"/></svg>)";
  // Plain text, a well-formed SVG and empty content must all be refused with the same message.
  for (const auto& bytes : {text, svg, std::string()}) {
    EXPECT_EQ(error_text([&] { decode_frames(span_of(bytes)); }), kUnknown);
    EXPECT_EQ(error_text([&] { decode_scaled_frame(span_of(bytes), 100); }), kUnknown);
    // The resolution query reports the same content as an empty result, not as an exception.
    EXPECT_FALSE(image_resolution(span_of(bytes)));
  }
  // The loaders outside the list are blocked in libvips itself, not only by our sniffing.
  encode_png(1, 1, std::vector<uint8_t>(4));  // sets libvips up as every call of the module does
  VipsImage* out = nullptr;
  EXPECT_NE(vips_svgload_buffer(svg.data(), svg.size(), &out, nullptr), 0);
  // The word "blocked" tells a refused loader from one that ran and failed on the content.
  EXPECT_NE(std::string(vips_error_buffer()).find("blocked"), std::string::npos) << vips_error_buffer();
  // libvips appends to one shared error buffer, so this expected text would otherwise turn up in
  // later messages.
  vips_error_clear();
}

TEST(ImageDecoding, TruncatedFilesFail) {
  Raster noise = Raster::solid(64, 64, {0, 0, 0});
  // Varied bytes compress poorly, so much of the file is picture data and the cut below removes
  // some of it. The first values are 0, 138 and 25.
  for (size_t i = 0; i < noise.data.size(); ++i) noise.data[i] = static_cast<uint8_t>(i * 7919 % 251);
  for (std::string suffix : {".jpg", ".png"}) {
    std::string bytes = encode(noise, suffix);
    // The first half still holds the signature and the header, so the format is recognised and the
    // failure comes from decoding.
    bytes.resize(bytes.size() / 2);
    std::string text = error_text([&] { decode_frames(span_of(bytes)); });
    EXPECT_TRUE(text.starts_with("画像を読み込めませんでした（")) << suffix << ": " << text;
  }
}

TEST(ImageDecoding, Resolution) {
  std::string jpeg = encode(Raster::solid(8, 8, {1, 2, 3}), ".jpg", Meta{.dpi = 300});
  auto dpi = image_resolution(span_of(jpeg));
  ASSERT_TRUE(dpi);
  EXPECT_DOUBLE_EQ(dpi->first, 300);
  EXPECT_DOUBLE_EQ(dpi->second, 300);
  // 150 dpi is 5,905.5 pixels per metre; rounded to 5,906 it reads back as about 150.012, inside
  // the tolerance. The temporary string lives until the end of the statement, so the span stays
  // valid during the call.
  auto frame = decode_first_frame(span_of(encode(Raster::solid(8, 8, {1, 2, 3}), ".png", Meta{.dpi = 150})));
  EXPECT_NEAR(frame.dpi_x, 150, 0.05);  // PNG stores whole pixels per metre
}

TEST(ImageThumbnails, FitTheBoxAndNeverEnlarge) {
  struct Case {
    int w, h;
    // Bound 200 gives a box of 200 × 400. 4000 × 3000 is limited by its width (a twentieth), 1000
    // × 4000 by its height (a tenth), and 120 × 80 already fits.
    uint32_t want_w, want_h;
  } cases[] = {{4000, 3000, 200, 150}, {1000, 4000, 100, 400}, {120, 80, 120, 80}};
  for (const auto& c : cases) {
    std::string jpeg = encode(Raster::solid(c.w, c.h, {10, 200, 30}), ".jpg");
    auto frame = decode_scaled_frame(span_of(jpeg), 200);
    EXPECT_EQ(frame.width, c.want_w) << c.w << "x" << c.h;
    EXPECT_EQ(frame.height, c.want_h) << c.w << "x" << c.h;
    // The file itself states 72 dpi, so 96 shows that its resolution is not carried over.
    EXPECT_EQ(frame.dpi_x, 96);
    expect_near(pixel(frame, frame.width / 2, frame.height / 2), {30, 200, 10, 255}, 8, "colour");
  }
  // Every format's own loader does the shrinking.
  Raster wide = Raster::solid(400, 100, {200, 30, 40});
  // The box is 100 × 200, so 400 × 100 shrinks by four to 100 × 25.
  for (const auto& bytes : {encode(wide, ".png"), encode(wide, ".tif"), encode(wide, ".webp"), encode(wide, ".gif"),
                            encode(wide, ".heic"), testing::bmp(400, 100, 200, 30, 40)}) {
    auto small = decode_scaled_frame(span_of(bytes), 100);
    EXPECT_EQ(std::make_pair(small.width, small.height), std::make_pair(100u, 25u))
        << static_cast<int>(sniff_format(span_of(bytes)));
  }
  // Turned by its EXIF orientation before it is fitted.
  std::string turned = encode(Raster::solid(400, 100, {0, 0, 0}), ".jpg", Meta{.orientation = 6});
  // Upright the picture is 100 × 400, which fits 50 × 100 as 25 × 100. Fitting before turning
  // would leave it only 50 high.
  auto frame = decode_scaled_frame(span_of(turned), 50);
  EXPECT_EQ(std::make_pair(frame.width, frame.height), std::make_pair(25u, 100u));
}

TEST(PngEncoder, RoundTrip) {
  // Opaque red, half-transparent green, fully transparent blue and opaque grey, in RGBA order.
  // Green and grey read the same in BGRA, so the two checks below cover position and alpha.
  std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 9, 9, 9, 255};
  std::string png = encode_png(2, 2, rgba);
  auto frame = decode_png(span_of(png));
  ASSERT_EQ(frame.width, 2u);
  EXPECT_EQ(pixel(frame, 1, 0), (std::array<int, 4>{0, 255, 0, 128}));
  EXPECT_EQ(pixel(frame, 1, 1), (std::array<int, 4>{9, 9, 9, 255}));
  // A valid JPEG is refused too, with the PNG decoder's own text instead of the unknown-format
  // message.
  EXPECT_EQ(error_text([&] {
              decode_png(span_of(encode(Raster::solid(2, 2, {1, 2, 3}), ".jpg")));
            }),
            "invalid PNG signature");
}

}  // namespace
}  // namespace tavlendo::imaging
