// Sweep over the shared corpus: every file that opens without a user password and whose pages qpdf
// counts, with its pages reversed and each turned a quarter through the page operations, keeps its page
// count and opens in the engine again (or, where the engine refuses the original as well, in qpdf);
// nothing hangs (each qpdf run is limited).

#include <gtest/gtest.h>

#include <chrono>

#include "error/error.hpp"
#include "pdf/pages/page_ops.hpp"
#include "pdf/engine/test_support.hpp"
#include "testing/corpus.hpp"

namespace tavlendo::pdf::page_ops {
namespace {

using error::AppError;
namespace fs = std::filesystem;

TEST(PageOpsCorpus, ReversedAndRotatedKeepTheirPagesAndReopen) {
  const fs::path corpus = fs::path(TAVLENDO_SOURCE_DIR) / ".." / "shared" / "corpus";
  auto entries = tavlendo::testing::read_corpus_manifest(corpus);
  ASSERT_GT(entries.size(), 100u) << "corpus not found at " << corpus;
  auto engine = testing::make_engine();
  ASSERT_NE(engine, nullptr);
  testing::TempDir tmp;
  platform::FakeEnv env{{"TMPDIR", tmp.str()}};
  qpdf::RunOptions options;
  options.env = &env;
  options.time_limit = std::chrono::seconds(60);

  size_t done = 0, refused = 0, engine_refuses_original = 0;
  std::vector<std::string> faults;
  for (const auto& entry : entries) {
    if (!entry.usable()) continue;
    SCOPED_TRACE(entry.path);
    uint32_t pages = *entry.pages();
    PageOpsRequest request;
    for (uint32_t i = pages; i-- > 0;) request.pages.push_back({{PageSource::Current{}}, i, 90});
    auto body = testing::bytes_of(tavlendo::testing::read_text(corpus / entry.path));
    auto work = tmp / ("pages-" + std::to_string(done + refused));
    bool original_opens = true;
    try {
      (void)engine->open_bytes(body, std::nullopt).page_count();
    } catch (const AppError&) {
      original_opens = false;
    }
    try {
      auto result = apply_page_operations(testing::qpdf_path(), work, body, request, options);
      uint32_t count = 0;
      if (original_opens) {
        count = engine->open_bytes(result, std::nullopt).page_count();
      } else {
        // The engine refuses the original too (encryption it does not read): qpdf counts the result.
        auto out = work / "result.pdf";
        tavlendo::testing::write_text(out, std::string(result.begin(), result.end()));
        count = static_cast<uint32_t>(
            std::stoul(qpdf::run_qpdf(testing::qpdf_path(), {"--show-npages", out.string()}, options).stdout_text));
        ++engine_refuses_original;
      }
      if (count != pages) {
        faults.push_back(entry.path + ": " + std::to_string(count) + " pages, expected " + std::to_string(pages));
      }
      ++done;
    } catch (const AppError& e) {
      // qpdf may refuse a damaged file in the composition (a page it counted but cannot copy): a clear
      // error, never a hang or a broken result.
      EXPECT_EQ(e.base_kind(), error::Kind::Sidecar) << e.fmt();
      EXPECT_EQ(e.message_key(), "native.error.sidecar") << e.fmt();
      ++refused;
    }
    fs::remove_all(work);
  }
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
  EXPECT_GT(done, 90u);
  EXPECT_LT(engine_refuses_original, 5u);
  std::cout << "page operations over the corpus: " << done << " files rebuilt (" << engine_refuses_original
            << " of them counted by qpdf, as the engine refuses the original), " << refused << " refused by qpdf\n";
}

}  // namespace
}  // namespace tavlendo::pdf::page_ops
