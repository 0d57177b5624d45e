#include "pdf/engine/validate.hpp"

#include <gtest/gtest.h>

#include "error/error.hpp"
#include "pdf/engine/test_support.hpp"
#include "pdf/engine/tools.hpp"

namespace tavlendo::pdf::validate {
namespace {

using error::AppError;
using namespace pdf::testing;

// A qpdf stand-in: answers --check with the given warnings flag and --show-npages with the given text,
// recording the argument lists.
struct FakeQpdf {
  bool warnings = false;
  std::string npages = "5\n";
  std::vector<std::vector<std::string>> calls;
  std::function<qpdf::QpdfOutput(const std::vector<std::string>&)> runner() {
    return [this](const std::vector<std::string>& args) {
      calls.push_back(args);
      if (args.front() == "--check") return qpdf::QpdfOutput{"ok", "", warnings};
      return qpdf::QpdfOutput{npages, "", false};
    };
  }
};

CountSources sources(FakeQpdf* q, std::optional<uint32_t> engine) {
  CountSources s;
  if (q) s.run_qpdf = q->runner();
  if (engine) s.engine_count = [n = *engine](const auto&, const auto&) { return n; };
  return s;
}

TEST(PageCountCheck, BothEnginesAgree) {
  FakeQpdf q;
  q.warnings = true;
  auto check = check_page_count(sources(&q, 5u), "/x.pdf", std::string("pw"));
  EXPECT_EQ(check.pages, 5u);
  EXPECT_TRUE(check.qpdf_warnings);
  ASSERT_EQ(q.calls.size(), 2u);
  EXPECT_EQ(q.calls[0], (std::vector<std::string>{"--check", "--password=pw", "/x.pdf"}));
  EXPECT_EQ(q.calls[1], (std::vector<std::string>{"--show-npages", "--password=pw", "/x.pdf"}));
}

TEST(PageCountCheck, MismatchIsAValidationError) {
  FakeQpdf q;
  q.npages = "4";
  try {
    (void)check_page_count(sources(&q, 5u), "/x.pdf", std::nullopt);
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e.message_key(), "native.pdf.engineCountMismatch");
    ASSERT_NE(e.inner(), nullptr);
    EXPECT_EQ(e.inner()->kind(), error::Kind::Validation);
    EXPECT_EQ(e.inner()->text(), "PDFium（5ページ）とQPDF（4ページ）の結果が一致しません");
    EXPECT_EQ(e.params().at("pdfium"), 5);
    EXPECT_EQ(e.params().at("qpdf"), 4);
  }
}

TEST(PageCountCheck, OneEngineAlone) {
  FakeQpdf q;
  q.npages = "12\n";
  auto only_qpdf = check_page_count(sources(&q, std::nullopt), "/x.pdf", std::nullopt);
  EXPECT_EQ(only_qpdf.pages, 12u);
  EXPECT_EQ(q.calls[0], (std::vector<std::string>{"--check", "/x.pdf"}));

  auto only_engine = check_page_count(sources(nullptr, 7u), "/x.pdf", std::nullopt);
  EXPECT_EQ(only_engine.pages, 7u);
  EXPECT_FALSE(only_engine.qpdf_warnings);

  q.npages = "many";
  try {
    (void)check_page_count(sources(&q, std::nullopt), "/x.pdf", std::nullopt);
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e.message_key(), "native.pdf.pageCountUnavailable");
  }
  // With PDFium present an unreadable qpdf count is not an error.
  EXPECT_EQ(check_page_count(sources(&q, 3u), "/x.pdf", std::nullopt).pages, 3u);

  try {
    (void)check_page_count(CountSources{}, "/x.pdf", std::nullopt);
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e.message_key(), "native.pdf.validationEngineMissing");
  }
}

TEST(PageCountCheck, ParsesQpdfCounts) {
  EXPECT_EQ(parse_page_count(" +12\n"), 12u);
  EXPECT_EQ(parse_page_count("4294967295"), 4294967295u);
  for (const char* bad : {"", " ", "4294967296", "-1", "1 2", "0x10", "++1"}) EXPECT_FALSE(parse_page_count(bad)) << bad;
}

TEST(PageCountCheck, RealEnginesOnAGeneratedFile) {
  TempDir dir;
  auto file = dir.write("three.pdf", pages_pdf({{""}, {""}, {""}}));
  PdfTools tools;
  tools.pdfium = std::make_shared<LockedEngine>(make_engine());
  tools.qpdf = std::filesystem::path(TAVLENDO_BINARY_DIR) / "binaries" / "qpdf";
  const PageCountValidator& validator = tools;
  auto check = validator.check_page_count(file, std::nullopt);
  EXPECT_EQ(check.pages, 3u);

  auto broken = dir.write("broken.pdf", "%PDF-1.4\nnothing here\n");
  EXPECT_THROW((void)validator.check_page_count(broken, std::nullopt), AppError);
  EXPECT_FALSE(tools.pdfium->poisoned());
}

}  // namespace
}  // namespace tavlendo::pdf::validate
