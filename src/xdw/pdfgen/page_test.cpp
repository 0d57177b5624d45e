/*
 * Feeds small PDFs, JPEG headers and BMP files, built as strings, to the page importer, the JPEG
 * page builder, the BMP decoder and the read-back check, and compares the results with exact PDF
 * syntax or pixel bytes. A new writer has numbers 1 and 2 taken by the page tree and the font, so
 * the object numbers expected here start at 3 and follow the order in which objects are numbered.
 * finish_document consumes the writer, so checks on its objects and page list come before that
 * call.
 */
#include "xdw/pdfgen/page.hpp"

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>

#include "testing/pdf_fixtures.hpp"

namespace tavlendo::xdw::pdfgen {
namespace {

using testing::build_pdf;
using testing::stream_object;

// For a stream object the text holds only its dictionary, so stream bytes have to be looked for in
// the finished file.
std::string syntax(const model::Object& o) {
  std::string out;
  model::write_object(o, out);
  return out;
}

// The written page dictionary of an import.
std::string page_syntax(XdwPdfWriter& writer, const ImportedPage& page) {
  // The result of find is dereferenced unchecked, so the page must already be stored in the
  // writer's document.
  return syntax(*writer.document.find(page.page.number));
}

// The import renumbers what it copies: content stream 6 becomes 3, the font becomes 4 and the page
// comes last as 5. /Rotate is inherited from the root like the resources, /Parent is redirected to
// the writer's page tree, and /Annots and /StructParents are left out.
TEST(XdwImport, InheritedBoxAndResourcesTwoLevelsUp) {
  // Page 5 under node 3 under root 2: MediaBox on 3, Resources on 2.
  const std::string pdf = build_pdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources << /Font << /F1 4 0 R >> >> /Rotate 90 >>",
      "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R] /Count 1 /MediaBox [0 0 595.2756 841.8898] >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /Page /Parent 3 0 R /Contents 6 0 R /Annots [7 0 R] /StructParents 0 >>",
      stream_object("/Filter /FlateDecode", "raw-bytes"),
      "<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] >>",
  });
  XdwPdfWriter writer = new_pdf_writer("x");
  auto page = import_pdf_page_bytes(writer, pdf);
  ASSERT_TRUE(page.ok()) << page.error().text();
  // The returned box keeps the full float values; only the written dictionary shows them rounded,
  // to 595.276 and 841.89.
  EXPECT_EQ(page.value().media_box, (std::array<float, 4>{0, 0, 595.2756f, 841.8898f}));
  EXPECT_EQ(page_syntax(writer, page.value()),
            "<< /Contents 3 0 R /Type /Page /Resources << /Font << /F1 4 0 R >> >> /MediaBox [0.0 0.0 595.276 841.89] "
            "/Rotate 90 /Parent 1 0 R >>");
  // The content stream keeps its filter and its raw bytes.
  EXPECT_EQ(syntax(*writer.document.find(3)), "<< /Filter /FlateDecode /Length 9 >>");
  // The import itself registers the page, so a caller must not push it to the list again.
  EXPECT_EQ(writer.pages, (std::vector<model::Ref>{page.value().page}));
  auto bytes = finish_document(std::move(writer), std::nullopt);
  ASSERT_TRUE(bytes.ok());
  // The nine bytes are labelled as deflate data but are not valid deflate data, so finding them
  // unchanged shows that the import does not decode and re-encode the stream.
  EXPECT_NE(bytes.value().find("stream\nraw-bytes\nendstream"), std::string::npos);
  EXPECT_EQ(read_back_error(bytes.value()), std::nullopt);
}

// Object 4 refers to itself and to 5, which refers back. The copy ends only if an object gets its
// new number before its contents are followed: 4 becomes 3, 5 becomes 4, and the references back
// resolve to those numbers.
TEST(XdwImport, ReferenceCycleCopiedOnceEach) {
  const std::string pdf = build_pdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /A 4 0 R >> >>",
      "<< /Other 5 0 R /Self 4 0 R >>",
      "<< /Back 4 0 R >>",
  });
  XdwPdfWriter writer = new_pdf_writer("x");
  auto page = import_pdf_page_bytes(writer, pdf);
  ASSERT_TRUE(page.ok());
  EXPECT_EQ(syntax(*writer.document.find(3)), "<< /Other 4 0 R /Self 3 0 R >>");
  EXPECT_EQ(syntax(*writer.document.find(4)), "<< /Back 3 0 R >>");
  // The page is numbered after everything it refers to, so it follows 3 and 4.
  EXPECT_EQ(page.value().page.number, 5u);
}

// Entries that are not numbers are skipped, so the first box still yields four values, while three
// numbers are refused. The third case reaches the array through an indirect reference, and the
// last has no box on the page or on its parent.
TEST(XdwImport, MediaBoxCases) {
  struct Case {
    std::string box;
    bool ok;
  };
  for (const Case& c : std::vector<Case>{{"/MediaBox [0 0 /Foo 612 792]", true},
                                         {"/MediaBox [0 0 612]", false},
                                         {"/MediaBox 4 0 R", true},
                                         {"", false}}) {
    const std::string pdf = build_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R " + c.box + " >>",
        "[0 0 612 792]",
    });
    XdwPdfWriter writer = new_pdf_writer("x");
    auto page = import_pdf_page_bytes(writer, pdf);
    ASSERT_EQ(page.ok(), c.ok) << c.box;
    if (c.ok) {
      EXPECT_EQ(page.value().media_box, (std::array<float, 4>{0, 0, 612, 792}));
    } else {
      EXPECT_EQ(page.error().text(), "ページPDFにMediaBoxがありません");
      // A refused import must not leave a page behind that finish_document would list in the page
      // tree.
      EXPECT_TRUE(writer.pages.empty());
    }
  }
}

// One writer serves all three failures. The text after the prefix comes from the reader and is not
// pinned down; rfind with position 0 matches only at the start of the message.
TEST(XdwImport, UnreadableAndPagelessFiles) {
  XdwPdfWriter writer = new_pdf_writer("x");
  auto garbage = import_pdf_page_bytes(writer, "not a pdf");
  ASSERT_FALSE(garbage.ok());
  EXPECT_EQ(garbage.error().text().rfind("ページPDFを読めません: ", 0), 0u);
  auto none = import_pdf_page_bytes(writer, build_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                                       "<< /Type /Pages /Kids [] /Count 0 >>"}));
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().text(), "ページPDFにページがありません");
  auto missing = import_pdf_page(writer, "/nonexistent/page1.pdf");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text().rfind("ページPDFを読めません: ", 0), 0u);
}

TEST(XdwImport, TwoPagesCarryTheirOwnFonts) {
  const std::string pdf = testing::labelled_pages_pdf({{"A"}});
  XdwPdfWriter writer = new_pdf_writer("x");
  ASSERT_TRUE(import_pdf_page_bytes(writer, pdf).ok());
  const size_t after_one = writer.document.object_count();
  ASSERT_TRUE(import_pdf_page_bytes(writer, pdf).ok());
  // Before the first import only the writer's font is stored, as the page tree number is merely
  // reserved. The first import therefore adds after_one - 1 objects, and the second must add just
  // as many because nothing is remembered between calls.
  EXPECT_EQ(writer.document.object_count() - after_one, after_one - 1);  // the font object is not shared
}

// Builds a JPEG only as far as its frame header: start marker, optional segments, frame marker,
// then length 17, precision 8, height 0x012C, width 0x00C8 and the component count. With nothing
// before the frame it is 20 bytes long, the /Length that the page test expects.
std::string jpeg_with(const std::string& before_frame, uint8_t sof, uint8_t components) {
  std::string out = "\xFF\xD8" + before_frame;
  out += "\xFF";
  out += static_cast<char>(sof);
  // The explicit length keeps the zero bytes, which would otherwise end the literal at its first
  // character.
  out += std::string("\x00\x11\x08\x01\x2C\x00\xC8", 7);  // height 300, width 200
  out += static_cast<char>(components);
  out += std::string(8, '\0');
  return out;
}

TEST(XdwJpeg, SizeScanTable) {
  // The marker C4 lies in the same range as the frame markers, and its payload holds C0 bytes. A
  // scan that accepts the whole range, or searches for C0 instead of skipping by the segment
  // length, would go wrong here.
  const std::string dht = std::string("\xFF\xC4\x00\x04\xC0\xC0", 6);  // a Huffman table before the frame
  const std::string app0 = std::string("\xFF\xE0\x00\x03\x00", 5);
  struct Case {
    std::string data;
    std::optional<uint32_t> components;
  };
  // The table also covers fill bytes (extra FF before a marker), a restart marker D0, which has no
  // length field and must be stepped over alone, a file that ends inside a marker, and a wrong
  // first byte.
  const std::vector<Case> cases = {
      {jpeg_with("", 0xC0, 3), 3u},
      {jpeg_with(dht, 0xC2, 1), 1u},
      {jpeg_with(app0 + "\xFF\xFF", 0xC1, 4), 4u},
      {jpeg_with(std::string("\xFF\xD0", 2), 0xC0, 3), 3u},
      {jpeg_with("", 0xC8, 3), std::nullopt},  // not a frame marker: read as a segment
      {"\xFF\xD8\xFF", std::nullopt},
      {std::string("\x00\xD8", 2) + std::string(20, '\0'), std::nullopt},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    auto size = read_jpeg_size(cases[i].data);
    // Stops the test on a mismatch, so the dereferences below run only when both the size and the
    // expected count exist.
    ASSERT_EQ(size.has_value(), cases[i].components.has_value()) << i;
    if (!size) continue;
    EXPECT_EQ(size->width, 200u);
    EXPECT_EQ(size->height, 300u);
    EXPECT_EQ(size->components, *cases[i].components);
  }
}

// The component count selects the colour space, and a count of 2 falls back to /DeviceRGB. The
// image is numbered 3, its content stream 4 and the page 5.
TEST(XdwJpeg, PageLayout) {
  for (auto [components, space] : std::vector<std::pair<uint8_t, std::string>>{
           {1, "/DeviceGray"}, {3, "/DeviceRGB"}, {4, "/DeviceCMYK"}, {2, "/DeviceRGB"}}) {
    XdwPdfWriter writer = new_pdf_writer("x");
    auto page = add_jpeg_page(writer, jpeg_with("", 0xC0, components), 595.276f, 841.89f);
    ASSERT_TRUE(page.ok());
    EXPECT_EQ(syntax(*writer.document.find(3)),
              "<< /Type /XObject /Subtype /Image /Width 200 /Height 300 /ColorSpace " + space +
                  " /BitsPerComponent 8 /Filter /DCTDecode /Length 20 >>");
    EXPECT_EQ(syntax(*writer.document.find(page.value().number)),
              "<< /Type /Page /Parent 1 0 R /MediaBox [0.0 0.0 595.276 841.89] /Resources << /XObject << /Im0 3 0 R "
              ">> >> /Contents 4 0 R >>");
    auto bytes = finish_document(std::move(writer), std::nullopt);
    ASSERT_TRUE(bytes.ok());
    // An image fills the unit square in PDF, so the matrix scales it to the page size, whatever
    // the pixel proportions: 200 by 300 pixels are stretched to 595.276 by 841.89.
    EXPECT_NE(bytes.value().find("stream\nq 595.276 0 0 841.89 0 0 cm /Im0 Do Q\nendstream"), std::string::npos);
  }
  XdwPdfWriter writer = new_pdf_writer("x");
  auto bad = add_jpeg_page(writer, "nope", 1, 1);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().text(), "JPEGの寸法を読めません");
  EXPECT_TRUE(writer.pages.empty());
}

// A BMP file: header fields, optional palette, then the pixel rows as given.
std::string bmp(int32_t width, int32_t height, uint16_t bpp, uint32_t compression, const std::string& palette,
                uint32_t palette_count, const std::string& rows) {
  // 54 bytes are the 14-byte file header and the 40-byte information header; fields not set below
  // stay zero.
  std::string out(54, '\0');
  // Stores the low byte first, as BMP fields require: put(10, 62, 4) writes 3E 00 00 00.
  auto put = [&out](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  out[0] = 'B';
  out[1] = 'M';
  // The offset of the pixel rows moves with the palette: two entries of four bytes give 62.
  put(10, static_cast<uint32_t>(54 + palette.size()), 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(width), 4);
  // A negative height keeps its two's complement bits in the cast; that sign marks rows stored
  // from the top down.
  put(22, static_cast<uint32_t>(height), 4);
  put(26, 1, 2);
  put(28, bpp, 2);
  put(30, compression, 4);
  put(46, palette_count, 4);
  return out + palette + rows;
}

TEST(XdwBmp, DecoderTable) {
  // 3 × 2, 24 bits, bottom-up: the stored first row is the image's bottom row.
  const std::string rows24 = std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\0\0\0", 12) +
                             std::string("\x0A\x0B\x0C\x0D\x0E\x0F\x10\x11\x12\0\0\0", 12);
  // Each row has 9 bytes of pixels and 3 of padding up to a multiple of four. Pixels are stored
  // blue first, so 0A 0B 0C, the start of the second stored row, becomes 0C 0B 0A at the start of
  // the output.
  auto up = decode_bmp(bmp(3, 2, 24, 0, "", 0, rows24));
  ASSERT_TRUE(up);
  EXPECT_EQ(up->width, 3u);
  EXPECT_EQ(up->height, 2u);
  EXPECT_EQ(up->pixels, std::string("\x0C\x0B\x0A\x0F\x0E\x0D\x12\x11\x10\x03\x02\x01\x06\x05\x04\x09\x08\x07", 18));
  // The same rows with height -2 are no longer flipped, so the first stored pixel comes first.
  // Compression 3 is accepted here too.
  auto down = decode_bmp(bmp(3, -2, 24, 3, "", 0, rows24));
  ASSERT_TRUE(down);
  EXPECT_EQ(down->pixels.substr(0, 3), std::string("\x03\x02\x01", 3));
  // 4 bits with two palette entries: indices 2..15 are black.
  const std::string palette = std::string("\x00\x00\xFF\x00\xFF\x00\x00\x00", 8);  // red, blue
  // The high nibble is the left pixel: 01 gives indices 0 and 1, and F0 gives index 15, which lies
  // past the two palette entries.
  auto nibbles = decode_bmp(bmp(3, 1, 4, 0, palette, 2, std::string("\x01\xF0\0\0", 4)));
  ASSERT_TRUE(nibbles);
  EXPECT_EQ(nibbles->pixels, std::string("\xFF\x00\x00\x00\x00\xFF\x00\x00\x00", 9));
  // 1 bit, default palette size 2, most significant bit first.
  auto bits = decode_bmp(bmp(2, 1, 1, 0, palette, 0, std::string("\x40\0\0\0", 4)));
  ASSERT_TRUE(bits);
  // 0x40 is 01000000, so the first pixel takes entry 0 and the second entry 1.
  EXPECT_EQ(bits->pixels, std::string("\xFF\x00\x00\x00\x00\xFF", 6));
  // 32 bits ignore the fourth byte.
  auto deep = decode_bmp(bmp(1, 1, 32, 0, "", 0, std::string("\x01\x02\x03\x04", 4)));
  ASSERT_TRUE(deep);
  EXPECT_EQ(deep->pixels, std::string("\x03\x02\x01", 3));
  // Refused: 16 bits, RLE, too short, width 0, rows past the data.
  EXPECT_FALSE(decode_bmp(bmp(1, 1, 16, 0, "", 0, std::string(4, '\0'))));
  // The palette is complete with 256 entries of four bytes, so the compression value is what gets
  // this file refused.
  EXPECT_FALSE(decode_bmp(bmp(1, 1, 8, 1, std::string(1024, '\0'), 0, std::string(4, '\0'))));
  EXPECT_FALSE(decode_bmp("BM"));
  EXPECT_FALSE(decode_bmp(bmp(0, 1, 24, 0, "", 0, std::string(4, '\0'))));
  // Two rows need 24 bytes and only 20 are there.
  EXPECT_FALSE(decode_bmp(bmp(3, 2, 24, 0, "", 0, rows24.substr(0, 20))));
  // The row size, 0x7FFFFFFF times 4, does not fit in 32 bits; the size check must refuse the file
  // before pixels are allocated or read.
  EXPECT_FALSE(decode_bmp(bmp(0x7FFFFFFF, -0x7FFFFFFF, 32, 0, "", 0, "")));
}

TEST(XdwReadBack, RefusesDamagedFiles) {
  XdwPdfWriter writer = new_pdf_writer("x");
  auto bytes = finish_document(std::move(writer), std::nullopt);
  ASSERT_TRUE(bytes.ok());
  // The intact file has to pass first, so that the failure below can only come from the change.
  EXPECT_EQ(read_back_error(bytes.value()), std::nullopt);
  // The replacement has the same length as the text it replaces, so the cross-reference offsets
  // stay right and only this object is damaged.
  std::string broken = bytes.value();
  // Object 2 is referenced by nothing, so only resolving every object finds it broken.
  broken.replace(broken.find("2 0 obj"), 7, "2 0 obx");
  EXPECT_NE(read_back_error(broken), std::nullopt);
  EXPECT_NE(read_back_error("%PDF-1.7\n"), std::nullopt);
}

}  // namespace
}  // namespace tavlendo::xdw::pdfgen
