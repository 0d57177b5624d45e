/*
 * Builds PDFs from small synthetic pictures and checks the finished bytes, the page geometry, the
 * colour planes and the list of skipped files. Most tests write pictures into a TempDir, pass the
 * paths to build_image_pdf and read the result back with QPDF by object number, so they depend on
 * the fixed order in which objects are written. Others call the page size, content stream, JPEG,
 * EXIF and alpha helpers directly. The last PDF test renders pages with two independent renderers,
 * which ties the expected matrices to what a reader shows.
 */
#include "pdf/images/image_pdf.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>

#include "error/error.hpp"
#include "imaging/test_images.hpp"
#include "pdf/engine/test_support.hpp"
#include "testing/testing.hpp"

namespace tavlendo::pdf::image_pdf {
namespace {

using error::AppError;
using imaging::testing::encode;
using imaging::testing::error_text;
using imaging::testing::Meta;
using imaging::testing::Raster;
using tavlendo::testing::TempDir;

// Compared in full after the file name and a full-width colon, so a change of this wording in the
// program has to be made here too.
const std::string kUnknown = "この形式の画像は読み込めません（HEICの読み込みはこのアプリに含まれています）";

// Keeps the PDF bytes next to the QPDF object because processMemoryFile does not copy its buffer:
// streams are read from it later, when a test asks for them.
struct Parsed {
  std::shared_ptr<QPDF> pdf = std::make_shared<QPDF>();
  std::string bytes;
  // The object, or a stream's dictionary.
  QPDFObjectHandle object(int n) {
    auto o = pdf->getObjectByID(n, 0);
    return o.isStream() ? o.getDict() : o;
  }
  // Gives the stream as stored, before any filter is undone, so a JPEG can be compared byte for
  // byte with its source file.
  std::string raw(int n) {
    auto data = pdf->getObjectByID(n, 0).getRawStreamData();
    return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
  }
  // Works only for streams whose single filter is Flate. The output must fit in 1 MiB, otherwise
  // uncompress does not return Z_OK and the expectation fails.
  std::string inflated(int n) {
    std::string z = raw(n);
    std::string out(1 << 20, '\0');
    uLongf len = out.size();
    EXPECT_EQ(
        uncompress(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(z.data()), z.size()),
        Z_OK);
    out.resize(len);
    return out;
  }
};

Parsed parse(std::string bytes) {
  Parsed p;
  p.bytes = std::move(bytes);
  // The pointer handed over belongs to p.bytes, not to the parameter, so it stays valid for as
  // long as the returned Parsed keeps its string.
  p.pdf->processMemoryFile("images.pdf", p.bytes.data(), p.bytes.size());
  return p;
}

// A stored 40 × 20 picture, left half red and right half blue.
Raster halves() {
  // Raster takes red, green, blue, while the decoded frames further down hold blue first; the same
  // triple means different colours in the two.
  Raster r = Raster::solid(40, 20, {0, 0, 255});
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) r.set(x, y, {255, 0, 0});
  return r;
}

// Orientation 6 swaps the sides, so the page is laid out for 3000 × 4000. At 72 dpi it is fitted
// into A4: the scale is min(595 / 3000, 842 / 4000) = 0.19833, giving 595 × 793.33 points.
TEST(ImagesToPdf, JpegWithOrientationSixAt72Dpi) {
  TempDir dir;
  std::string jpeg = encode(Raster::solid(4000, 3000, {90, 120, 150}), ".jpg", Meta{.orientation = 6, .dpi = 72});
  auto out = build_image_pdf({dir.write("photo.jpg", jpeg)});
  EXPECT_EQ(out.result.images, 1u);
  EXPECT_EQ(out.result.pages, 1u);
  auto pdf = parse(out.bytes);
  EXPECT_TRUE(out.bytes.starts_with("%PDF-1.7\n"));
  // A picture without transparency has no soft mask object, so the image is object 2, its content
  // stream 3 and its Page 4.
  EXPECT_EQ(pdf.raw(3), "q 0.0000 -793.3334 595.0000 0.0000 0.0000 793.3334 cm /Im0 Do Q");
  auto image = pdf.object(2);
  // Width and height remain those of the stored pixels; the turn is made only by the matrix in the
  // content stream.
  EXPECT_EQ(image.getKey("/Width").getIntValue(), 4000);
  EXPECT_EQ(image.getKey("/Height").getIntValue(), 3000);
  EXPECT_EQ(image.getKey("/Filter").getName(), "/DCTDecode");
  EXPECT_EQ(image.getKey("/ColorSpace").getName(), "/DeviceRGB");
  EXPECT_EQ(pdf.raw(2), jpeg);  // copied, never decoded
  auto box = pdf.object(4).getKey("/MediaBox");
  EXPECT_EQ(box.getArrayItem(2).getNumericValue(), 595);
  EXPECT_NEAR(box.getArrayItem(3).getNumericValue(), 793.3334, 1e-4);

  // Above 100 dpi the physical size is used instead: 3000 / 300 × 72 = 720 and 4000 / 300 × 72 =
  // 960 points.
  std::string at300 = encode(Raster::solid(4000, 3000, {90, 120, 150}), ".jpg", Meta{.orientation = 6, .dpi = 300});
  auto fine = parse(build_image_pdf({dir.write("fine.jpg", at300)}).bytes);
  EXPECT_EQ(fine.raw(3), "q 0.0000 -960.0000 720.0000 0.0000 0.0000 960.0000 cm /Im0 Do Q");
}

// A wide picture gets A4 on its side, 842 × 595. The width limits the scale: 842 / 100 = 8.42, so
// the height is 50 × 8.42 = 421. Small pictures are thus enlarged, not only reduced.
TEST(ImagesToPdf, SmallPngFillsLandscapeA4) {
  TempDir dir;
  auto out =
      build_image_pdf({dir.write("wide.png", encode(Raster::solid(100, 50, {1, 2, 3}), ".png", Meta{.dpi = 96}))});
  EXPECT_EQ(parse(out.bytes).raw(3), "q 842.0000 0.0000 0.0000 421.0000 0.0000 0.0000 cm /Im0 Do Q");
}

// Covers both sides of the 100 dpi threshold and the cap of 14,400 points. The cap scales both
// sides alike: 18,000 × 12,000 times 0.8 is 14,400 × 9,600. A square is bounded by the short side
// of A4, hence 595 × 595.
TEST(ImagesToPdf, PageSizes) {
  struct Case {
    uint32_t w, h;
    double dpi;
    float want_w, want_h;
  } cases[] = {
      {30000, 20000, 150, 14400, 9600},     // physical size, the cap not reached
      {30000, 20000, 100, 842, 561.3333f},  // 100 dpi is not above 100: fitted into A4
      {30000, 20000, 120, 14400, 9600},     // 18,000 × 12,000, then capped
      {3000, 4000, 300, 720, 960},         {100, 50, 96, 842, 421}, {1, 1, 72, 595, 595},
  };
  for (const auto& c : cases) {
    auto size = page_size(c.w, c.h, c.dpi, c.dpi);
    EXPECT_FLOAT_EQ(size.width, c.want_w) << c.w << "x" << c.h << "@" << c.dpi;
    EXPECT_FLOAT_EQ(size.height, c.want_h) << c.w << "x" << c.h << "@" << c.dpi;
  }
}

// The page size passed in is that of the upright page, already swapped for 6 and 8. The matrix
// places the unit square in which PDF draws an image, with the stored top row at y = 1. For
// orientation 6 that row runs from (100, 50) down to (100, 0), the right edge, which is a
// clockwise quarter turn; for 8 it lands on the left edge.
TEST(ImagesToPdf, ContentStreamPerOrientation) {
  PageSize page{100, 50};
  EXPECT_EQ(content_stream(page, 1), "q 100.0000 0.0000 0.0000 50.0000 0.0000 0.0000 cm /Im0 Do Q");
  EXPECT_EQ(content_stream(page, 3), "q -100.0000 0.0000 0.0000 -50.0000 100.0000 50.0000 cm /Im0 Do Q");
  EXPECT_EQ(content_stream(page, 6), "q 0.0000 -50.0000 100.0000 0.0000 0.0000 50.0000 cm /Im0 Do Q");
  EXPECT_EQ(content_stream(page, 8), "q 0.0000 50.0000 -100.0000 0.0000 100.0000 0.0000 cm /Im0 Do Q");
}

// An empty result means that the JPEG cannot be copied as it is. That holds for the mirrored
// orientation 5 and for CMYK, while a plain turn such as 8 is accepted and reported for the
// content stream to apply.
TEST(ImagesToPdf, JpegTest) {
  auto jpeg = [](const Raster& r, Meta m = {}) { return encode(r, ".jpg", m); };
  auto span = imaging::testing::span_of;
  std::string plain = jpeg(Raster::solid(30, 20, {1, 2, 3}));
  auto info = embeddable_jpeg(span(plain));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->width, 30u);
  EXPECT_EQ(info->components, 3);
  EXPECT_EQ(embeddable_jpeg(span(jpeg(Raster::solid(8, 8, {77}))))->components, 1);
  EXPECT_EQ(embeddable_jpeg(span(jpeg(Raster::solid(8, 8, {1, 2, 3}), Meta{.orientation = 8})))->orientation, 8);
  EXPECT_EQ(embeddable_jpeg(span(jpeg(Raster::solid(8, 8, {1, 2, 3}), Meta{.orientation = 5}))), std::nullopt);
  EXPECT_EQ(embeddable_jpeg(span(jpeg(Raster::solid(8, 8, {0, 255, 255, 0}), Meta{.cmyk = true}))), std::nullopt);
  // Arithmetic coding (SOF9) and a broken segment length are decoded instead.
  std::string arithmetic = plain;
  // FF C0 is the marker of a baseline frame. Changing only its second byte leaves the rest of the
  // file intact, so the refusal must come from the marker.
  size_t sof = arithmetic.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  arithmetic[sof + 1] = '\xC9';
  EXPECT_EQ(embeddable_jpeg(span(arithmetic)), std::nullopt);
  std::string broken = plain;
  // Bytes 0 and 1 are the start marker and 2 and 3 the first segment's marker, so 4 and 5 hold its
  // big-endian length. FF FF claims 65,535 bytes, far more than this tiny picture has.
  broken[4] = '\xFF', broken[5] = '\xFF';  // the first segment now runs past the end
  EXPECT_EQ(embeddable_jpeg(span(broken)), std::nullopt);

  // EXIF blocks in both byte orders; entries beyond the block are passed over.
  std::vector<uint8_t> be = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0};
  // The block is an 8-byte header, a count of one entry and the entry itself: tag 0x0112, type 3
  // (a 16-bit number), count 1 and the value. A 16-bit value sits in the first two bytes of its
  // 4-byte field in either byte order.
  EXPECT_EQ(exif_orientation(be), 6);
  std::vector<uint8_t> le = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 3, 0, 0, 0};
  EXPECT_EQ(exif_orientation(le), 3);
  // The whole block is 8 + 2 + 12 = 22 bytes. Cut to 19 it ends in the middle of the value, and
  // the answer falls back to 1, upright.
  EXPECT_EQ(exif_orientation(std::span(le).first(19)), 1);
  EXPECT_EQ(exif_orientation(std::vector<uint8_t>{'X', 'X', 0, 0, 0, 0, 0, 0}), 1);
}

TEST(ImagesToPdf, ColourPlanes) {
  // Makes a frame one row high from pixels given as blue, green, red, alpha.
  auto frame = [](std::vector<std::array<uint8_t, 4>> px) {
    imaging::DecodedFrame f;
    f.width = static_cast<uint32_t>(px.size());
    f.height = 1;
    for (auto p : px) f.pixels.insert(f.pixels.end(), p.begin(), p.end());
    return f;
  };
  auto inflate = [](const std::string& z) {
    // 64 bytes are ample, since the largest plane in this test has six.
    std::string out(64, '\0');
    uLongf len = out.size();
    uncompress(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(z.data()), z.size());
    out.resize(len);
    return out;
  };
  // Returns a reference into the dictionary, which must outlive it. Names have no leading slash
  // here, unlike the keys read through QPDF, and a missing key throws, which fails the test.
  auto key = [](const writer::Dict& d, const std::string& k) -> const writer::Object& {
    for (const auto& [name, value] : d.entries())
      if (name == k) return value;
    throw std::runtime_error("no key " + k);
  };
  auto name_of = [&](const writer::Dict& d, const std::string& k) {
    return std::get<writer::Name>(key(d, k).value()).text;
  };
  auto int_of = [&](const writer::Dict& d, const std::string& k) { return std::get<int64_t>(key(d, k).value()); };

  // Black and white only: 1 bit a pixel, white set, rows padded to whole bytes.
  auto bw = split_alpha_channel(frame({{0, 0, 0, 255},
                                       {255, 255, 255, 255},
                                       {0, 0, 0, 255},
                                       {0, 0, 0, 255},
                                       {0, 0, 0, 255},
                                       {0, 0, 0, 255},
                                       {0, 0, 0, 255},
                                       {0, 0, 0, 255},
                                       {255, 255, 255, 255}}));
  EXPECT_EQ(name_of(bw.image.dict, "ColorSpace"), "DeviceGray");
  EXPECT_EQ(int_of(bw.image.dict, "BitsPerComponent"), 1);
  // Nine pixels need two bytes, first pixel in the highest bit. Only the second and ninth are
  // white: 01000000 is 0x40, and 1 followed by seven padding bits is 0x80.
  EXPECT_EQ(inflate(bw.image.data), std::string("\x40\x80", 2));
  EXPECT_FALSE(bw.soft_mask);

  auto grey = split_alpha_channel(frame({{128, 128, 128, 255}, {0, 0, 0, 255}}));
  EXPECT_EQ(name_of(grey.image.dict, "ColorSpace"), "DeviceGray");
  // A single grey that is neither black nor white is enough to rule out 1 bit a pixel.
  EXPECT_EQ(int_of(grey.image.dict, "BitsPerComponent"), 8);
  // The explicit length matters: the data contains a zero byte, at which a plain literal would
  // end.
  EXPECT_EQ(inflate(grey.image.data), std::string("\x80\x00", 2));

  // One pixel with alpha below 255 makes a soft mask for the whole frame. The colours are written
  // red first and are not multiplied by alpha: 9, 9, 9 stays as it is beside alpha 64.
  auto rgb = split_alpha_channel(frame({{1, 2, 3, 255}, {9, 9, 9, 64}}));
  EXPECT_EQ(name_of(rgb.image.dict, "ColorSpace"), "DeviceRGB");
  EXPECT_EQ(inflate(rgb.image.data), std::string("\x03\x02\x01\x09\x09\x09", 6));
  ASSERT_TRUE(rgb.soft_mask);
  EXPECT_EQ(name_of(rgb.soft_mask->dict, "ColorSpace"), "DeviceGray");
  EXPECT_EQ(inflate(rgb.soft_mask->data), std::string("\xFF\x40", 2));
  // Fixes the order of the keys, not only their presence. SMask is absent although a soft mask
  // exists, because the split does not know object numbers yet; the finished PDF has the
  // reference.
  std::vector<std::string> keys;
  for (const auto& [k, v] : rgb.image.dict.entries()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"Type", "Subtype", "Width", "Height", "ColorSpace", "BitsPerComponent",
                                            "Filter"}));
}

// 1 Pages, then each page's soft mask, image, content and Page, the Catalog last.
TEST(ImagesToPdf, FixedObjectNumbers) {
  // The transparent PNG takes four objects, 2 to 5, and the opaque JPEG three, 6 to 8, so the
  // Catalog is 9 and the trailer's Size, the highest number plus one, is 10.
  TempDir dir;
  auto png = dir.write("clear.png", encode(Raster::solid(6, 4, {10, 20, 30, 100}), ".png"));
  auto jpg = dir.write("photo.jpg", encode(Raster::solid(8, 8, {10, 20, 30}), ".jpg"));
  auto pdf = parse(build_image_pdf({png, jpg}).bytes);
  EXPECT_EQ(pdf.object(1).getKey("/Type").getName(), "/Pages");
  EXPECT_EQ(pdf.object(1).getKey("/Count").getIntValue(), 2);
  EXPECT_EQ(pdf.object(1).getKey("/Kids").getArrayItem(0).getObjectID(), 5);
  EXPECT_EQ(pdf.object(1).getKey("/Kids").getArrayItem(1).getObjectID(), 8);
  EXPECT_EQ(pdf.object(3).getKey("/SMask").getObjectID(), 2);  // the soft mask one below its image
  EXPECT_EQ(pdf.object(2).getKey("/ColorSpace").getName(), "/DeviceGray");
  EXPECT_EQ(pdf.object(3).getKey("/Filter").getName(), "/FlateDecode");
  // One alpha byte a pixel: 6 × 4 = 24 bytes of 100, which is 0x64.
  EXPECT_EQ(pdf.inflated(2), std::string(24, '\x64'));
  EXPECT_EQ(pdf.object(5).getKey("/Resources").getKey("/XObject").getKey("/Im0").getObjectID(), 3);
  EXPECT_EQ(pdf.object(5).getKey("/Contents").getObjectID(), 4);
  EXPECT_EQ(pdf.object(6).getKey("/Filter").getName(), "/DCTDecode");
  EXPECT_EQ(pdf.object(8).getKey("/Parent").getObjectID(), 1);
  EXPECT_EQ(pdf.object(9).getKey("/Type").getName(), "/Catalog");
  EXPECT_EQ(pdf.pdf->getTrailer().getKey("/Root").getObjectID(), 9);
  EXPECT_EQ(pdf.pdf->getTrailer().getKey("/Size").getIntValue(), 10);
}

// A file that cannot be used is reported and passed over, while the others still go in. Here one
// PNG page and three TIFF pages make two images but four pages, and the skipped list follows the
// order of the input.
TEST(ImagesToPdf, SkippedFilesAndTiffPages) {
  TempDir dir;
  auto png = dir.write("a.png", encode(Raster::solid(6, 4, {10, 20, 30}), ".png"));
  auto broken = dir.write("broken.jpg", "not an image at all");
  auto tiff = dir.write("scan.tif", imaging::testing::tiff({{30, 20, 10}, {50, 10, 128}, {7, 70, 250}}));
  auto bad_tiff = dir.write("bad.tif", imaging::testing::tiff({{30, 20, 10}, {50, 10, 128}}, 2));
  auto missing = dir / "missing.png";

  auto out = build_image_pdf({png, broken, tiff, bad_tiff, missing});
  EXPECT_EQ(out.result.images, 2u);
  EXPECT_EQ(out.result.pages, 4u);
  ASSERT_EQ(out.result.skipped.size(), 3u);
  EXPECT_EQ(out.result.skipped[0], "broken.jpg：" + kUnknown);
  EXPECT_TRUE(out.result.skipped[1].starts_with("bad.tif：画像を読み込めませんでした（")) << out.result.skipped[1];
  EXPECT_TRUE(out.result.skipped[2].starts_with("missing.png：ファイル操作エラー: ")) << out.result.skipped[2];
  // Comparing the dumped text also pins the order of the keys, since ordered_json keeps them as
  // inserted.
  EXPECT_EQ(serialize_images_result(out.result).dump(),
            nlohmann::ordered_json({{"images", 2}, {"pages", 4}, {"skipped", out.result.skipped}}).dump());
  // The first page of the failed TIFF left nothing behind: the numbering runs on without a gap.
  auto pdf = parse(out.bytes);
  EXPECT_EQ(pdf.object(1).getKey("/Count").getIntValue(), 4);
  // Four opaque pages use three objects each after object 1, so the last Page is 1 + 4 × 3 = 13.
  EXPECT_EQ(pdf.object(13).getKey("/Type").getName(), "/Page");
  EXPECT_EQ(pdf.object(14).getKey("/Type").getName(), "/Catalog");

  // When not one file is usable there is no PDF: the messages of the skipped files, joined by line
  // breaks, become the error.
  EXPECT_EQ(error_text([&] {
              build_image_pdf({broken, missing});
            }),
            "broken.jpg：" + kUnknown + "\n" + out.result.skipped[2]);
  EXPECT_EQ(error_text([&] { build_image_pdf({}); }), "画像がありません");
}

// Both the engine and poppler show the pages as the pictures look: upright, colours in place.
TEST(ImagesToPdf, ReadersShowThePictures) {
  TempDir dir;
  // Orientation 6 turns the stored left half to the top, so the upright picture is red above blue.
  auto turned = dir.write("turned.jpg", encode(halves(), ".jpg[Q=95]", Meta{.orientation = 6}));
  auto flat = dir.write("flat.png", encode(halves(), ".png", Meta{.dpi = 144}));
  auto out = build_image_pdf({turned, flat});
  std::vector<uint8_t> bytes(out.bytes.begin(), out.bytes.end());
  auto engine = pdf::testing::make_engine();
  ASSERT_TRUE(engine);
  // Loose limits leave room for JPEG loss and for differences between the renderers.
  auto red = [](const pdf::testing::Raster& r, uint32_t x, uint32_t y) {
    const uint8_t* p = &r.rgb[(size_t(y) * r.width + x) * 3];
    return p[0] > 200 && p[1] < 60 && p[2] < 60;
  };
  auto blue = [](const pdf::testing::Raster& r, uint32_t x, uint32_t y) {
    const uint8_t* p = &r.rgb[(size_t(y) * r.width + x) * 3];
    return p[0] < 60 && p[1] < 60 && p[2] > 200;
  };
  for (int renderer = 0; renderer < 2; ++renderer) {
    SCOPED_TRACE(renderer == 0 ? "engine" : "pdftoppm");
    auto page = [&](uint32_t i) {
      // The engine counts pages from 0, pdftoppm from 1.
      return renderer == 0 ? pdf::testing::render_with_engine(*engine, bytes, i)
                           : pdf::testing::render_with_pdftoppm(bytes, i + 1);
    };
    auto first = page(0);  // 20 × 40 upright, fitted into portrait A4: 421 × 842
    // An assertion, not an expectation: the samples below index the pixel buffer from the width
    // and would read outside it on a smaller page.
    ASSERT_EQ(first.width, 421u);
    ASSERT_EQ(first.height, 842u);
    EXPECT_TRUE(red(first, 210, 200));
    EXPECT_TRUE(blue(first, 210, 640));
    auto second = page(1);  // 40 × 20 at 144 dpi: 20 × 10 points
    // 40 / 144 × 72 = 20 points at one pixel a point; a renderer may round the edge by a pixel.
    ASSERT_NEAR(second.width, 20, 1);
    EXPECT_TRUE(red(second, 4, 5));
    EXPECT_TRUE(blue(second, 15, 5));
  }
}

// The longer side is brought to 200, a factor of 0.05, so 3000 becomes 150.
TEST(ImageThumbnail, RgbaPngInTheBox) {
  TempDir dir;
  auto path = dir.write("big.jpg", encode(Raster::solid(4000, 3000, {220, 20, 20}), ".jpg"));
  std::string png = render_image_thumbnail(path, 200);
  auto frame = imaging::decode_png(imaging::testing::span_of(png));
  EXPECT_EQ(frame.width, 200u);
  EXPECT_EQ(frame.height, 150u);
  // Decoded pixels are blue first, so index 2 is red and index 0 is blue. Swapped channels in the
  // PNG would fail both checks.
  EXPECT_GT(frame.pixels[2], 200);  // red stays red
  EXPECT_LT(frame.pixels[0], 50);
  EXPECT_EQ(error_text([&] { render_image_thumbnail(dir / "none.png", 200); }).rfind("ファイル操作エラー: ", 0), 0u);
}

}  // namespace
}  // namespace tavlendo::pdf::image_pdf
