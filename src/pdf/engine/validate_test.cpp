#include "pdf/engine/validate.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "error/error.hpp"
#include "pdf/engine/test_support.hpp"
#include "pdf/engine/tools.hpp"

namespace tavlendo::pdf::validate {
namespace {

using error::AppError;
using namespace pdf::testing;

// A qpdf stand-in: answers --check with the given warnings flag and --show-npages with the given text,
// or fails either run with a Sidecar error naming it; records the argument lists. The check runs both
// at once, so the record is guarded.
struct FakeQpdf {
  bool warnings = false;
  std::string npages = "5\n";
  bool check_fails = false;
  bool count_fails = false;
  std::mutex mutex;
  std::vector<std::vector<std::string>> calls;
  std::function<qpdf::QpdfOutput(const std::vector<std::string>&)> runner() {
    return [this](const std::vector<std::string>& args) {
      {
        std::lock_guard lock(mutex);
        calls.push_back(args);
      }
      if (args.front() == "--check") {
        if (check_fails) throw AppError::sidecar("check failed");
        return qpdf::QpdfOutput{"ok", "", warnings};
      }
      if (count_fails) throw AppError::sidecar("count failed");
      return qpdf::QpdfOutput{npages, "", false};
    };
  }
  // The recorded argument list that starts with `first`.
  std::vector<std::string> call(const std::string& first) {
    std::lock_guard lock(mutex);
    for (const auto& c : calls)
      if (c.front() == first) return c;
    return {};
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
  EXPECT_EQ(q.call("--check"), (std::vector<std::string>{"--check", "--password=pw", "/x.pdf"}));
  EXPECT_EQ(q.call("--show-npages"), (std::vector<std::string>{"--show-npages", "--password=pw", "/x.pdf"}));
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
  EXPECT_EQ(q.call("--check"), (std::vector<std::string>{"--check", "/x.pdf"}));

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

// Several reads fail at once: the one reported is the first in the order structure check, qpdf's
// count, PDFium's count, count mismatch, whichever finished first.
TEST(PageCountCheck, FirstFailureInOrderIsReported) {
  struct Case {
    const char* name;
    bool check_fails, count_fails, engine_fails;
    std::string npages;
    std::string expected;  // the error's text
  };
  const std::vector<Case> cases{
      {"all fail", true, true, true, "5", "check failed"},
      {"check and engine", true, false, true, "4", "check failed"},
      {"count and engine", false, true, true, "5", "count failed"},
      {"count alone, counts would differ", false, true, false, "4", "count failed"},
      {"engine and a differing count", false, false, true, "4", "engine failed"},
      {"engine alone", false, false, true, "5", "engine failed"},
      {"counts differ", false, false, false, "4", "PDFium（5ページ）とQPDF（4ページ）の結果が一致しません"},
  };
  for (const auto& c : cases) {
    FakeQpdf q;
    q.check_fails = c.check_fails;
    q.count_fails = c.count_fails;
    q.npages = c.npages;
    CountSources s = sources(&q, 5u);
    if (c.engine_fails) s.engine_count = [](const auto&, const auto&) -> uint32_t { throw AppError::pdf("engine failed"); };
    try {
      (void)check_page_count(s, "/x.pdf", std::nullopt);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const AppError& e) {
      const AppError& shown = e.inner() ? *e.inner() : e;
      EXPECT_EQ(shown.text(), c.expected) << c.name;
    }
    // Both qpdf runs have ended by the time the check answers, also when it fails.
    EXPECT_EQ(q.calls.size(), 2u) << c.name;
  }
}

// The structure check, qpdf's count and PDFium's count overlap: each waits until the other two have
// started (bounded, so a check that runs them one after the other fails instead of hanging).
TEST(PageCountCheck, ReadsRunAtOnce) {
  std::mutex mutex;
  std::condition_variable changed;
  int started = 0;
  bool all_met = true;
  auto meet = [&] {
    std::unique_lock lock(mutex);
    ++started;
    changed.notify_all();
    if (!changed.wait_for(lock, std::chrono::seconds(20), [&] { return started == 3; })) all_met = false;
  };
  CountSources s;
  s.run_qpdf = [&](const std::vector<std::string>& args) {
    meet();
    return args.front() == "--check" ? qpdf::QpdfOutput{"ok", "", true} : qpdf::QpdfOutput{"6", "", false};
  };
  s.engine_count = [&](const auto&, const auto&) {
    meet();
    return 6u;
  };
  auto check = check_page_count(s, "/x.pdf", std::nullopt);
  EXPECT_TRUE(all_met);
  EXPECT_EQ(check.pages, 6u);
  EXPECT_TRUE(check.qpdf_warnings);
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
