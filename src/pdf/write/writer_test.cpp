#include "pdf/write/writer.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "error/error.hpp"
#include "pdf/engine/test_support.hpp"

namespace tavlendo::pdf::writer {
namespace {

using error::AppError;

std::string syntax(const Object& o) {
  std::string out;
  write_object(o, out);
  return out;
}

TEST(PdfWriter, ObjectSyntax) {
  struct Case {
    Object object;
    std::string expected;
  } cases[] = {
      {nullptr, "null"},
      {true, "true"},
      {int64_t{-42}, "-42"},
      {Real::of(612.0f), "612.0"},
      {Real::of(595.28f), "595.28"},
      {Real::of(0.5), "0.5"},
      {Real::of(-0.0), "0.0"},
      {Real::of(1e20), "100000000000000000000.0"},
      {Name{"Type"}, "/Type"},
      {Name{"A B#(x)/é"}, "/A#20B#23#28x#29#2F#C3#A9"},
      {String{"a(b)\\c\r"}, "(a\\(b\\)\\\\c\\r)"},
      {String{"\x01\xff", true}, "<01FF>"},
      {Ref{12}, "12 0 R"},
      {Array{{1, Real::of(2.5), Name{"N"}}}, "[1 2.5 /N]"},
      {Dict{{"B", 1}, {"A", Dict{}}}, "<< /B 1 /A << >> >>"},
  };
  for (const auto& c : cases) EXPECT_EQ(syntax(c.object), c.expected);

  Dict d{{"K", 1}, {"L", 2}};
  d.set("K", 3);
  EXPECT_EQ(syntax(d), "<< /K 3 /L 2 >>") << "a key set again keeps its place";
}

TEST(PdfWriter, NonFiniteRealsAndTakenNumbersAreRefused) {
  for (double v : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    EXPECT_THROW(syntax(Real::of(v)), AppError);
  }
  Document doc;
  doc.add(1, nullptr);
  EXPECT_THROW(doc.add(1, nullptr), AppError);
  EXPECT_THROW(doc.add(0, nullptr), AppError);
}

// Object numbers stay as given, gaps become free entries, and qpdf reads the file without a warning.
TEST(PdfWriter, FixedNumbersWithGapsMakeAValidFile) {
  Document doc;
  doc.add(7, Dict{{"Type", Name{"Catalog"}}, {"Pages", Ref{3}}});
  doc.add(3, Dict{{"Type", Name{"Pages"}}, {"Kids", Array{{Ref{5}}}}, {"Count", 1}});
  doc.add(5, Dict{{"Type", Name{"Page"}},
                  {"Parent", Ref{3}},
                  {"MediaBox", Array{{0, 0, 200, 100}}},
                  {"Contents", Ref{6}}});
  doc.add_stream(6, Dict{}, "0 0 m 10 10 l S");
  doc.trailer().set("Root", Ref{7});
  std::string bytes = doc.serialise();

  EXPECT_EQ(bytes.rfind("%PDF-1.7\n", 0), 0u);
  EXPECT_NE(bytes.find("6 0 obj\n<< /Length 15 >>\nstream\n0 0 m 10 10 l S\nendstream\nendobj\n"), std::string::npos);
  auto xref = bytes.find("xref\n0 8\n");
  ASSERT_NE(xref, std::string::npos);
  // Free list: 0 -> 1 -> 2 -> 4 -> 0.
  EXPECT_EQ(bytes.substr(xref + 9, 60), "0000000001 65535 f \n0000000002 00000 f \n0000000004 00000 f \n");
  EXPECT_NE(bytes.find("trailer\n<< /Size 8 /Root 7 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n"),
            std::string::npos);

  testing::TempDir dir;
  auto file = dir.write("gaps.pdf", bytes);
  platform::FakeEnv env{{"TMPDIR", dir.str()}};
  qpdf::RunOptions options;
  options.env = &env;
  EXPECT_FALSE(qpdf::check_pdf(testing::qpdf_path(), file, std::nullopt, options).warnings);
}

}  // namespace
}  // namespace tavlendo::pdf::writer
