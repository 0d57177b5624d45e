// Page numbers and a watermark stamped on every page of an 80 MB file merged from the corpus (streams
// stored uncompressed), beside qpdf rewriting the same file the way the writer does (no stream
// compression, no decoding, object streams kept) in the same run.
//
// Run: build/overlay_bench   (the corpus is ../shared/corpus beside the source tree, or TAVLENDO_CORPUS)

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "bench/corpus.hpp"
#include "pdf/pages/overlay.hpp"

namespace fs = std::filesystem;
using namespace tavlendo;

namespace {

fs::path merged_80mb() { return bench::merged_corpus_of_at_least(80'000'000); }

void BM_ApplyOverlay(benchmark::State& state) {
  std::ifstream in(merged_80mb(), std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  pdf::overlay::OverlayOptions options;
  options.texts.push_back({"{page} / {total}", pdf::overlay::TextAlign::Center, false, pdf::overlay::EdgeTextKind::Number});
  options.watermark = pdf::overlay::Watermark{};
  options.watermark->text = "CONFIDENTIAL";
  size_t out_size = 0;
  for (auto _ : state) out_size = pdf::overlay::apply_overlay(bytes, options).size();
  state.counters["MB in"] = static_cast<double>(bytes.size()) / 1e6;
  state.counters["MB out"] = static_cast<double>(out_size) / 1e6;
}

void BM_QpdfRewrite(benchmark::State& state) {
  auto source = merged_80mb();
  auto out = bench::work_dir() / "rewritten.pdf";
  for (auto _ : state) {
    auto run = qpdf::run_qpdf("/usr/bin/qpdf",
                              {"--compress-streams=n", "--decode-level=none", "--object-streams=preserve",
                               source.string(), out.string()},
                              bench::long_runs());
    benchmark::DoNotOptimize(run.warnings);
  }
}

BENCHMARK(BM_ApplyOverlay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_QpdfRewrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
