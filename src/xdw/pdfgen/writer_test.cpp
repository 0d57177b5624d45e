/*
 * Checks the text forms of numbers, colours, strings and dates against tables, then finishes whole
 * documents and reads them back with qpdf. The document tests compare object numbers as well as
 * contents, so they fix the order in which finish_document assigns numbers. Values needed for
 * comparison are taken from the writer before it is moved away.
 */
#include "xdw/pdfgen/writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <qpdf/QPDF.hh>

#include "pdf/engine/test_support.hpp"
#include "xdw/pdfgen/page.hpp"

namespace tavlendo::xdw::pdfgen {
namespace {

std::string syntax(const model::Object& o) {
  std::string out;
  model::write_object(o, out);
  return out;
}

// The written file, read back strictly first.
struct Parsed : pdf::testing::ParsedPdf {
  // The base class takes over the string before this body runs, so the check uses its member; the
  // parameter has been moved from by then.
  explicit Parsed(std::string b) : ParsedPdf(std::move(b)) { EXPECT_EQ(read_back_error(bytes), std::nullopt); }
  QPDFObjectHandle object(int n) { return q.getObjectByID(n, 0); }
};

// EXPECT_TRUE records a failure but does not leave the function, so an error yields an empty
// string instead of a call to value() on a failed result.
std::string finish(XdwPdfWriter writer, std::optional<std::string> title = std::nullopt) {
  auto bytes = finish_document(std::move(writer), title);
  EXPECT_TRUE(bytes.ok());
  return bytes.ok() ? bytes.value() : std::string();
}

TEST(XdwPdfNumber, FormatTable) {
  // 0.0625 is an exact tie and goes to the even digit, 0.062. 0.1235 has no exact float; the
  // nearest one lies just below it, so it gives 0.123 where a tie would give 0.124. Small negative
  // values must lose their sign, and 1e30f prints every digit of the float's exact value.
  const std::vector<std::pair<float, std::string>> cases = {
      {12, "12"},       {100, "100"},       {1.5f, "1.5"},   {595.276f, "595.276"}, {-3.14159f, "-3.142"},
      {0.0001f, "0"},   {-0.0004f, "0"},    {0.1235f, "0.123"}, {0.0625f, "0.062"}, {-0.0f, "0"},
      {std::numeric_limits<float>::quiet_NaN(), "0"}, {std::numeric_limits<float>::infinity(), "0"},
      {-std::numeric_limits<float>::infinity(), "0"}, {1e30f, "1000000015047466219876688855040"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(format_number(value), text) << value;
  EXPECT_EQ(format_rgb(1, 0.5f, 0), "1 0.5 0");
}

TEST(XdwPdfTextString, Utf16BigEndianWithMark) {
  EXPECT_EQ(syntax(pdf_text_string("A")), "<FEFF0041>");
  EXPECT_EQ(syntax(pdf_text_string("")), "<FEFF>");
  // The second character lies beyond U+FFFF and must appear as the surrogate pair D83D DE00.
  EXPECT_EQ(syntax(pdf_text_string("日\xF0\x9F\x98\x80")), "<FEFF65E5D83DDE00>");
}

TEST(XdwPdfDate, ZoneOffsets) {
  std::tm t{};
  t.tm_year = 125;
  t.tm_mon = 0;
  t.tm_mday = 5;
  t.tm_hour = 12;
  t.tm_min = 30;
  EXPECT_EQ(format_pdf_date(t, 9 * 3600), "D:20250105123000+09'00'");
  EXPECT_EQ(format_pdf_date(t, 0), "D:20250105123000+00'00'");
  // The half hour in a negative offset shows that the minutes carry no sign of their own.
  EXPECT_EQ(format_pdf_date(t, -(3 * 3600 + 30 * 60)), "D:20250105123000-03'30'");
}

// With no pages and no outline the file has just four objects: page tree 1, font 2, catalogue 3
// and information dictionary 4. Adding another object to new_pdf_writer or finish_document would
// shift these numbers.
TEST(XdwPdfWriter, EmptyDocumentHeaderFontAndInfo) {
  XdwPdfWriter writer = new_pdf_writer("DocuWorks");
  ASSERT_EQ(writer.run_id.size(), 8u);
  EXPECT_EQ(writer.run_id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(writer.pages_id.number, 1u);
  EXPECT_EQ(writer.font_id.number, 2u);
  // Copied before the writer is moved, to be compared with both dates of the information
  // dictionary.
  const std::string created = writer.created;
  Parsed out(finish(std::move(writer)));
  EXPECT_EQ(out.bytes.substr(0, 15), "%PDF-1.7\n%\xBB\xAD\xC0\xDE\n");
  EXPECT_EQ(out.object(1).getKey("/Count").getIntValue(), 0);
  EXPECT_EQ(out.object(1).getKey("/Kids").getArrayNItems(), 0);
  // The font in the writer's key order, and the shared table's numbers.
  EXPECT_NE(out.bytes.find("2 0 obj\n<< /Type /Font /Subtype /Type0 /BaseFont /KozGoPr6N-Regular /Encoding "
                           "/UniJIS-UTF16-H /DescendantFonts [<< /Type /Font /Subtype /CIDFontType0 /BaseFont "
                           "/KozGoPr6N-Regular /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 6 "
                           ">> /FontDescriptor << /Type /FontDescriptor /FontName /KozGoPr6N-Regular /Flags 4 "
                           "/FontBBox [-538 -374 1254 1418] /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 763 "
                           "/StemV 70 >> /DW 1000 /W [1 95 500 327 389 500] >>] >>"),
            std::string::npos);
  auto catalog = out.q.getRoot();
  EXPECT_FALSE(catalog.hasKey("/Outlines"));
  EXPECT_FALSE(catalog.hasKey("/PageMode"));
  auto info = out.q.getTrailer().getKey("/Info");
  // Comparing the whole key set also shows that /Title is left out when no title is given.
  EXPECT_EQ(info.getKeys(), (std::set<std::string>{"/CreationDate", "/Creator", "/ModDate", "/Producer"}));
  EXPECT_EQ(info.getKey("/Producer").getUTF8Value(), "Tavlendo RadEdized");
  EXPECT_EQ(info.getKey("/Creator").getUTF8Value(), "DocuWorks → Tavlendo (RadEdized)");
  EXPECT_EQ(info.getKey("/CreationDate").getStringValue(), created);
  EXPECT_EQ(info.getKey("/ModDate").getStringValue(), created);
  // Catalogue 3, information 4.
  EXPECT_EQ(catalog.getObjectID(), 3);
  EXPECT_EQ(info.getObjectID(), 4);
}

// One entry covers the case where /First and /Last are the same object without neighbours; three
// entries add one with both /Prev and /Next.
TEST(XdwPdfWriter, OutlineChainAndTitle) {
  for (size_t n : {1u, 3u}) {
    XdwPdfWriter writer = new_pdf_writer("x");
    // Twelve bytes suffice, ending with the component count: height 2, width 3 and three
    // components. The page adds image 3, content stream 4 and page 5, hence the destination 5 0 R
    // below.
    auto page = add_jpeg_page(writer, std::string("\xFF\xD8\xFF\xC0\x00\x11\x08\x00\x02\x00\x03\x03", 12), 10, 20);
    ASSERT_TRUE(page.ok());
    for (size_t i = 0; i < n; ++i) add_outline_item(writer, "doc" + std::to_string(i), page.value());
    // The outline root takes the next free number when the document is finished, so it is read
    // before the writer is moved. With three entries the root is 6, the entries 7 to 9, the
    // catalogue 10 and the information dictionary 11.
    const uint32_t root = writer.document.next_number();
    Parsed out(finish(std::move(writer), "題名\xF0\x9F\x98\x80"));
    auto catalog = out.q.getRoot();
    EXPECT_EQ(catalog.getKey("/PageMode").getName(), "/UseOutlines");
    auto outlines = catalog.getKey("/Outlines");
    EXPECT_EQ(outlines.getObjectID(), static_cast<int>(root));
    EXPECT_EQ(outlines.getKey("/Count").getIntValue(), static_cast<long long>(n));
    EXPECT_EQ(outlines.getKey("/First").getObjectID(), static_cast<int>(root + 1));
    EXPECT_EQ(outlines.getKey("/Last").getObjectID(), static_cast<int>(root + n));
    for (size_t i = 0; i < n; ++i) {
      auto entry = out.object(static_cast<int>(root + 1 + i));
      EXPECT_EQ(entry.getKey("/Title").getUTF8Value(), "doc" + std::to_string(i));
      EXPECT_EQ(entry.getKey("/Parent").getObjectID(), static_cast<int>(root));
      EXPECT_EQ(entry.getKey("/Dest").unparse(), "[ 5 0 R /Fit ]");
      EXPECT_EQ(entry.hasKey("/Prev"), i > 0);
      EXPECT_EQ(entry.hasKey("/Next"), i + 1 < n);
      // The outline is flat, so only the root carries a count.
      EXPECT_FALSE(entry.hasKey("/Count"));
    }
    EXPECT_EQ(catalog.getObjectID(), static_cast<int>(root + n + 1));
    auto info = out.q.getTrailer().getKey("/Info");
    EXPECT_EQ(info.getObjectID(), static_cast<int>(root + n + 2));
    EXPECT_EQ(info.getKey("/Title").getUTF8Value(), "題名\xF0\x9F\x98\x80");
    // The decoded title above would look the same in another string encoding; searching the raw
    // bytes pins down the hexadecimal UTF-16BE form.
    EXPECT_NE(out.bytes.find("<FEFF984C540DD83DDE00>"), std::string::npos);
    EXPECT_EQ(read_back_error(out.bytes), std::nullopt);
  }
}

}  // namespace
}  // namespace tavlendo::xdw::pdfgen
