/*
 * Builds small PDFs from annotation source text, runs the FreeText fix on them and compares the
 * outcome with exact values. Most checks parse the returned bytes again, so they cover what was
 * written rather than objects in memory. A table tests default appearance parsing separately, and
 * another tests which annotations are rebuilt. The remaining tests follow the drawn content, the
 * sharing of fonts, annotations without an object number, and input that is encrypted or
 * unreadable.
 */
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>

#include "error/error.hpp"
#include "pdf/fonts/freetext_ap.hpp"
#include "pdf/engine/test_support.hpp"
#include "testing/annotation_fixtures.hpp"

namespace tavlendo::pdf::freetext_ap {
namespace {

using tavlendo::testing::annotated_pdf;
using tavlendo::testing::custom_entry;
using tavlendo::testing::text_entry;

// The rows cover the rules one by one: the last operator wins, size 0 keeps 12, repeated slashes
// are removed, and k is ignored. A bad size still leaves the font name, and operators without
// operands change nothing.
TEST(ParseDefaultAppearance, Table) {
  struct Case {
    const char* da;
    std::string font;
    float size;
    std::array<float, 3> color;
  } cases[] = {
      {"", "", 12, {0, 0, 0}},
      {"/Helv 0 Tf 0 g", "Helv", 12, {0, 0, 0}},
      {"0 0 1 rg /HeBo 10 Tf", "HeBo", 10, {0, 0, 1}},
      {"//F1  9.5\tTf\n0.5 g", "F1", 9.5f, {0.5f, 0.5f, 0.5f}},
      {"/A 8 Tf /B 7 Tf 1 0 0 rg 0.2 g", "B", 7, {0.2f, 0.2f, 0.2f}},
      {"0 0 0 1 k /Helv x Tf", "Helv", 12, {0, 0, 0}},
      {"Tf g rg", "", 12, {0, 0, 0}},
      {"1 x 0 rg", "", 12, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    DefaultAppearance da = parse_default_appearance(c.da);
    EXPECT_EQ(da.font_name, c.font) << c.da;
    // Exact comparison works because the parser yields floats too: "0.2" read as a float equals
    // 0.2f.
    EXPECT_EQ(da.size, c.size) << c.da;
    EXPECT_EQ(da.color, c.color) << c.da;
  }
  EXPECT_EQ(classify_font_name(parse_default_appearance("0 0 1 rg /HeBo 10 Tf").font_name).bold, true);
}

using Parsed = testing::ParsedPdf;

// The box is 100 by 40 with 12-unit text. The string ends in a space so that each case can append
// further keys.
const std::string kFreeText = "/Type /Annot /Subtype /FreeText /Rect [100 100 200 140] /DA (/Helv 12 Tf 0 g) ";

// Rows mostly differ in one key from a neighbour, so a failure points to one condition. The name
// is printed because the annotation text alone would be hard to tell apart.
TEST(FixFreeTextAppearances, WhichAnnotationsQualify) {
  struct Case {
    const char* name;
    std::string annotation;
    bool rebuilt;
  } cases[] = {
      {"ASCII without extra data", kFreeText + "/Contents (Hello)", false},
      {"ASCII in an own text box with a family", kFreeText + "/Contents (Hello) " + custom_entry(R"({"tvFont":"meiryo"})"), true},
      {"ASCII, tvFont null", kFreeText + "/Contents (Hello) " + custom_entry(R"({"tvFont":null})"), false},
      {"ASCII, tvFont null, border", kFreeText + "/Contents (Hello) /BS << /W 1 >> " + custom_entry(R"({"tvFont":null})"), true},
      {"ASCII, tvFont null, Border array", kFreeText + "/Contents (Hello) /Border [0 0 2] " + custom_entry(R"({"tvFont":null})"), true},
      {"ASCII, tvFont null, BS W 0 wins over Border", kFreeText + "/Contents (Hello) /BS << /W 0 >> /Border [0 0 2] " + custom_entry(R"({"tvFont":null})"), false},
      {"ASCII, tvFont null, background", kFreeText + "/Contents (Hello) /C [1 1 0] " + custom_entry(R"({"tvFont":null})"), true},
      {"ASCII, tvFont null, C of four", kFreeText + "/Contents (Hello) /C [0 0 0 1] " + custom_entry(R"({"tvFont":null})"), false},
      {"e acute alone", kFreeText + "/Contents (caf\xE9)", false},
      {"above U+00FF", kFreeText + text_entry("/Contents", "日本"), true},
      {"callout line", kFreeText + text_entry("/Contents", "日本") + " /CL [1 2 3 4]", false},
      {"callout intent", kFreeText + text_entry("/Contents", "日本") + " /IT /FreeTextCallout", false},
      {"no Contents", kFreeText + custom_entry(R"({"tvFont":"meiryo"})"), false},
      {"Rect of three", "/Type /Annot /Subtype /FreeText /Rect [1 2 3] " + text_entry("/Contents", "日本"), false},
      {"Rect with a name among four numbers", "/Type /Annot /Subtype /FreeText /Rect [1 /X 2 30 40] " + text_entry("/Contents", "日本"), true},
      {"a Type0 font already", kFreeText + text_entry("/Contents", "日本") + " /AP << /N 6 0 R >>", false},
      {"a Text annotation", "/Type /Annot /Subtype /Text /Rect [0 0 9 9] " + text_entry("/Contents", "日本"), false},
  };
  // The row with a Type0 font refers to this stream as object 6, and the stream to its font as
  // object 7. These numbers depend on how the fixture numbers its extra objects after a single
  // annotation.
  const std::string type0_appearance = tavlendo::testing::stream_object(
      "/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /Font << /F 7 0 R >> >>", "");
  for (const auto& c : cases) {
    auto fixed = fix_freetext_appearances(
        annotated_pdf({c.annotation}, {type0_appearance, "<< /Type /Font /Subtype /Type0 /BaseFont /X >>"}));
    EXPECT_EQ(fixed.has_value(), c.rebuilt) << c.name;
    if (fixed) {
      EXPECT_EQ(fixed->count, 1u) << c.name;
    }
  }
}

TEST(FixFreeTextAppearances, TextBoxContent) {
  auto fixed = fix_freetext_appearances(annotated_pdf(
      {kFreeText + text_entry("/Contents", "日本") + " /C [1 1 0.5] /Q 1 " + custom_entry(R"({"tvFont":"meiryo"})")}));
  ASSERT_TRUE(fixed);
  Parsed out(fixed->bytes);
  // Two full-width characters at size 12 are 24 wide, so centring gives x = (100 - 24) / 2 = 38.
  // The baseline is 40 - 1 - 0.97 * 12 = 27.36, with no offset at top alignment.
  EXPECT_EQ(out.appearance_content(0),
            "1 1 0.5 rg 0 0 100 40 re f\n"
            "q 0 0 100 40 re W n\n"
            "BT /TVJY 12 Tf 0 0 0 rg\n"
            "1 0 0 1 38.00 27.36 Tm <65E5672C> Tj\n"
            "ET Q\n");
  QPDFObjectHandle n = out.annotation(0).getKey("/AP").getKey("/N");
  EXPECT_FALSE(n.getDict().hasKey("/TVAP"));
  EXPECT_EQ(n.getDict().getKey("/BBox").unparse(), "[ 0 0 100 40 ]");
  QPDFObjectHandle font = n.getDict().getKey("/Resources").getKey("/Font").getKey("/TVJY");
  EXPECT_EQ(font.getKey("/Subtype").getName(), "/Type0");
  EXPECT_EQ(font.getKey("/BaseFont").getName(), "/Meiryo");
  // Once fixed, a second run has nothing to do.
  EXPECT_FALSE(fix_freetext_appearances(fixed->bytes));
}

TEST(FixFreeTextAppearances, BorderAndBottomAlignment) {
  const std::string box = "/Type /Annot /Subtype /FreeText /Rect [0 0 100 40] /DA (/Helv 12 Tf 0 g) ";
  auto bordered = fix_freetext_appearances(annotated_pdf({box + "/BS << /W 1.5 >> " + text_entry("/Contents", "日")}));
  ASSERT_TRUE(bordered);
  // Half of 1.5 is 0.75 for the corner, and the sides shrink by the full width: 100 - 1.5 = 98.5
  // and 40 - 1.5 = 38.5.
  EXPECT_NE(Parsed(bordered->bytes).appearance_content(0).find("0 0 0 RG 1.5 w 0.75 0.75 98.50 38.50 re S\n"), std::string::npos);

  const std::string tall = "/Type /Annot /Subtype /FreeText /Rect [0 0 100 100] /DA (/Helv 12 Tf 0 g) ";
  auto bottom = fix_freetext_appearances(annotated_pdf({tall + "/EPDF:VerticalAlignment 2 " + text_entry("/Contents", "日")}));
  ASSERT_TRUE(bottom);
  // One line is 1.18 * 12 = 14.16 high, which leaves 100 - 2 - 14.16 = 83.84 of slack. The
  // baseline is then 100 - 1 - 11.64 - 83.84 = 3.52.
  EXPECT_NE(Parsed(bottom->bytes).appearance_content(0).find("1 0 0 1 2.00 3.52 Tm <65E5> Tj\n"), std::string::npos)
      << Parsed(bottom->bytes).appearance_content(0);

  // An empty Contents that qualifies gives one empty line.
  auto empty = fix_freetext_appearances(annotated_pdf({box + "/Contents () /BS << /W 1 >> " + custom_entry(R"({"tvFont":null})")}));
  ASSERT_TRUE(empty);
  EXPECT_NE(Parsed(empty->bytes).appearance_content(0).find(" Tm <> Tj\n"), std::string::npos);
}

// Annotations written directly in the array have no object id, so they are found again by holder
// and index. The first document uses the page as holder, the second the array object.
TEST(FixFreeTextAppearances, DirectDictionariesAndSharedFonts) {
  const std::string text = "<< " + kFreeText + text_entry("/Contents", "日本") + " >>";
  auto fixed = fix_freetext_appearances(tavlendo::testing::pages_pdf(
      {tavlendo::testing::PageSpec("", "/MediaBox [0 0 612 792] /Annots [" + text + " " + text + "]")}));
  ASSERT_TRUE(fixed);
  EXPECT_EQ(fixed->count, 2u);
  Parsed out(fixed->bytes);
  QPDFObjectHandle f0 = out.annotation(0).getKey("/AP").getKey("/N").getDict().getKey("/Resources").getKey("/Font").getKey("/TVJP");
  QPDFObjectHandle f1 = out.annotation(1).getKey("/AP").getKey("/N").getDict().getKey("/Resources").getKey("/Font").getKey("/TVJP");
  // Equal object ids show that both appearances point to one font object, not to two equal copies.
  EXPECT_EQ(f0.getObjGen(), f1.getObjGen());
  // Inside an Annots array object.
  auto held = fix_freetext_appearances(tavlendo::testing::pages_pdf(
      {tavlendo::testing::PageSpec("", "/MediaBox [0 0 612 792] /Annots 5 0 R")}, {"[" + text + "]"}));
  ASSERT_TRUE(held);
  EXPECT_TRUE(Parsed(held->bytes).annotation(0).getKey("/AP").isDictionary());
}

TEST(FixFreeTextAppearances, NothingToDoAndErrors) {
  // This document would be rebuilt if it were not encrypted, so a missing result below comes from
  // the encryption alone. The empty user password shows that a file which opens without asking is
  // refused as well.
  std::string japanese = annotated_pdf({kFreeText + text_entry("/Contents", "日本")});
  EXPECT_FALSE(fix_freetext_appearances(annotated_pdf({kFreeText + "/Contents (plain)"})));
  EXPECT_FALSE(fix_freetext_appearances(testing::encrypted_pdf(japanese, "", "owner")));
  EXPECT_FALSE(fix_freetext_appearances(testing::encrypted_pdf(japanese, "user", "owner")));
  for (std::string bad : {std::string("garbage"), std::string()}) {
    try {
      fix_freetext_appearances(bad);
      // FAIL returns from the test and does not throw, so the handler below cannot swallow it.
      FAIL() << bad;
    } catch (const error::AppError& e) {
      EXPECT_EQ(e.kind(), error::Kind::Pdf);
      // Searching backwards from position 0 can match just at the start, so this checks the prefix
      // and leaves the library's detail after it open.
      EXPECT_EQ(e.text().rfind("PDFの解析に失敗しました: ", 0), 0u) << e.text();
    }
  }
}

}  // namespace
}  // namespace tavlendo::pdf::freetext_ap
