// Sweep over the shared corpus of real-world PDFs (many broken, encrypted or unusual on purpose): the
// engine must neither crash nor hang on any of them, and where both PDFium and qpdf can count a file's
// pages, the counts must agree (except on the few files whose page tree the two engines read
// differently, listed below with the reason).

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "error/error.hpp"
#include "pdf/engine/geometry.hpp"
#include "pdf/engine/test_support.hpp"
#include "pdf/engine/validate.hpp"
#include "qpdf/runner.hpp"
#include "testing/corpus.hpp"

namespace tavlendo::pdf {
namespace {

using error::AppError;
using namespace testing;

const std::filesystem::path kCorpus = std::filesystem::path(TAVLENDO_SOURCE_DIR) / ".." / "shared" / "corpus";

// Files whose page tree is damaged in a way the two engines resolve differently: qpdf trusts the tree's
// /Count, PDFium walks the tree (or the reverse). The validator rightly refuses to trust such a file.
const std::set<std::string> kKnownDisagreements = {
    "pdfs/pdfjs/issue21436.pdf",     // /Count 0 with one page in the tree: PDFium 1, qpdf 0
    "pdfs/qpdf/pages-is-page.pdf",   // the catalog's /Pages is a page: PDFium 1, qpdf 0
};

TEST(CorpusSweep, NoCrashNoHangAndCountsAgree) {
  auto entries = tavlendo::testing::read_corpus_manifest(kCorpus);
  ASSERT_GT(entries.size(), 100u) << "corpus not found at " << kCorpus;
  auto engine = make_engine();
  ASSERT_NE(engine, nullptr);
  TempDir tmp;
  platform::FakeEnv env{{"TMPDIR", tmp.path().string()}};
  qpdf::RunOptions options;
  options.env = &env;
  options.time_limit = std::chrono::seconds(60);
  const auto qpdf_path = std::filesystem::path(TAVLENDO_BINARY_DIR) / "binaries" / "qpdf";

  size_t both = 0, engine_only = 0, engine_failed = 0;
  std::vector<std::string> disagreements;
  for (const auto& entry : entries) {
    SCOPED_TRACE(entry.path);
    auto file = kCorpus / entry.path;
    auto password = entry.user_password();

    std::optional<uint32_t> pdfium_count;
    try {
      auto doc = engine->open_file(file, password);
      pdfium_count = doc.page_count();
      // Touch every page the way the program does: size, boxes, text, a small render; the geometry walk
      // on the first page. A page that does not load is skipped (damaged page trees).
      for (uint32_t index = 0; index < *pdfium_count && index < 500; ++index) {
        std::optional<Page> page;
        try {
          page.emplace(doc.page(index));
        } catch (const AppError&) {
          continue;
        }
        auto [w, h] = page->size();
        (void)page->crop_box();
        (void)page->media_box();
        (void)page->has_text();
        uint32_t pw = std::clamp<uint32_t>(static_cast<uint32_t>(w / 4), 1, 400);
        uint32_t ph = std::clamp<uint32_t>(static_cast<uint32_t>(h / 4), 1, 400);
        (void)page->render(pw, ph);
        if (index == 0) {
          geometry::SegmentList list;
          for (uint32_t i = 0; i < page->object_count() && !list.full(); ++i)
            geometry::collect_path_segments(page->object(i), Matrix{}, list);
        }
      }
    } catch (const AppError& e) {
      // A refusal or a recovered fault is fine; what matters is that the process is still here.
      if (!pdfium_count) ++engine_failed;
    }

    std::optional<uint32_t> qpdf_count;
    try {
      std::vector<std::string> args{"--show-npages"};
      if (password) args.push_back("--password=" + *password);
      args.push_back(file.string());
      qpdf_count = validate::parse_page_count(qpdf::run_qpdf(qpdf_path, args, options).stdout_text);
    } catch (const AppError&) {
    }

    if (pdfium_count && qpdf_count) {
      ++both;
      if (*pdfium_count != *qpdf_count) {
        if (!kKnownDisagreements.count(entry.path))
          disagreements.push_back(entry.path + ": PDFium " + std::to_string(*pdfium_count) + ", qpdf " +
                                  std::to_string(*qpdf_count));
      }
    } else if (pdfium_count) {
      ++engine_only;
    }
  }
  EXPECT_TRUE(disagreements.empty()) << ::testing::PrintToString(disagreements);
  EXPECT_GT(both, 100u);
  // Engine must still work after the whole sweep.
  EXPECT_EQ(engine->open_bytes(bytes_of(pages_pdf({{""}})), std::nullopt).page_count(), 1u);
  std::cout << "corpus: " << entries.size() << " files, both engines counted " << both << ", PDFium only "
            << engine_only << ", PDFium refused " << engine_failed << ", engine restarts after faults "
            << engine->restarts() << "\n";
}

}  // namespace
}  // namespace tavlendo::pdf
