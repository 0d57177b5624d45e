// PDF engine speed beside the poppler and qpdf command-line tools on the same files, in one run:
// - every page of a long real document (the corpus's 352-page book) rendered at 150 dpi, by PDFium, by
//   `mutool draw -r 150` (MuPDF, the fastest renderer at hand: the peer of the speed target) and by
//   `pdftoppm -r 150`; the tools write PPM files, mutool also once without any output;
// - the page count of a large file (about 100 MB, 1,800 pages) merged from the corpus with qpdf, by PDFium
//   (open + count + close) and by `qpdf --show-npages`.
// The corpus is ../../shared/corpus from the build folder, or TAVLENDO_CORPUS.
//
// Run: build/engine_bench  (on a shared machine add --benchmark_repetitions=3
//      --benchmark_enable_random_interleaving=true, so that the engines take turns under the same load)

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "bench/corpus.hpp"
#include "pdf/engine/engine.hpp"
#include "pdf/engine/pdfium_backend.hpp"
#include "qpdf/find.hpp"
#include "qpdf/runner.hpp"

namespace fs = std::filesystem;
using namespace tavlendo;

namespace {

using bench::corpus_dir;
using bench::long_runs;
using bench::work_dir;

// Every usable corpus file twice: about 100 MB and 1,800 pages.
fs::path merged_file() { return bench::merged_corpus(2); }

fs::path book() { return corpus_dir() / "pdfs" / "pdfjs" / "freeculture.pdf"; }

pdf::PdfEngine& engine() {
  static std::unique_ptr<pdf::PdfEngine> e = [] {
    auto loaded = pdf::pdfium_backend::load_pdfium(*pdf::pdfium_backend::bundled_library_path());
    if (auto* err = std::get_if<std::string>(&loaded)) {
      std::cerr << *err << "\n";
      std::exit(1);
    }
    return std::move(std::get<std::unique_ptr<pdf::PdfEngine>>(loaded));
  }();
  return *e;
}

int run_command(const std::string& cmd) { return std::system(cmd.c_str()); }

void BM_PdfiumRenderBook150dpi(benchmark::State& state) {
  auto& e = engine();
  uint32_t pages = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    auto doc = e.open_file(book(), std::nullopt);
    pages = doc.page_count();
    for (uint32_t i = 0; i < pages; ++i) {
      auto page = doc.page(i);
      auto [w, h] = page.size();
      auto bitmap = page.render(static_cast<uint32_t>(w * 150 / 72), static_cast<uint32_t>(h * 150 / 72), 0,
                                pdf::kRenderAnnotations);
      benchmark::DoNotOptimize(bitmap.bgra.data());
    }
  }
  std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - start;
  state.counters["pages"] = pages;
  state.counters["ms_per_page"] = ms.count() / (static_cast<double>(pages) * state.iterations());
}

// Times `command` drawing every page of the book, given a fresh folder `out` for its files.
void time_book_tool(benchmark::State& state, const std::string& tool, const std::function<std::string(const fs::path& out)>& command) {
  fs::path out = work_dir() / tool;
  fs::create_directories(out);
  std::chrono::duration<double, std::milli> ms{0};
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (run_command(command(out) + " 2>/dev/null") != 0) state.SkipWithError((tool + " failed").c_str());
    ms += std::chrono::steady_clock::now() - start;
    state.PauseTiming();
    fs::remove_all(out);
    fs::create_directories(out);
    state.ResumeTiming();
  }
  state.counters["pages"] = 352;
  state.counters["ms_per_page"] = ms.count() / (352.0 * state.iterations());
}

void BM_PdftoppmRenderBook150dpi(benchmark::State& state) {
  time_book_tool(state, "pdftoppm", [](const fs::path& out) { return "pdftoppm -r 150 '" + book().string() + "' '" + (out / "p").string() + "'"; });
}
void BM_MutoolRenderBook150dpi(benchmark::State& state) {
  time_book_tool(state, "mutool", [](const fs::path& out) { return "mutool draw -q -r 150 -o '" + (out / "p%d.ppm").string() + "' '" + book().string() + "'"; });
}
// The pages are drawn and dropped.
void BM_MutoolRenderBook150dpiNoOutput(benchmark::State& state) {
  time_book_tool(state, "mutool", [](const fs::path&) { return "mutool draw -q -r 150 '" + book().string() + "'"; });
}

void BM_PdfiumCountMerged(benchmark::State& state) {
  auto file = merged_file();
  auto& e = engine();
  uint32_t pages = 0;
  for (auto _ : state) pages = e.open_file(file, std::nullopt).page_count();
  state.counters["pages"] = pages;
  state.counters["MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
}

void BM_QpdfShowNpagesMerged(benchmark::State& state) {
  auto file = merged_file();
  std::string pages;
  for (auto _ : state) pages = qpdf::run_qpdf("/usr/bin/qpdf", {"--show-npages", file.string()}, long_runs()).stdout_text;
  state.counters["pages"] = std::stod(pages);
}

}  // namespace

BENCHMARK(BM_PdfiumRenderBook150dpi)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_MutoolRenderBook150dpi)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_MutoolRenderBook150dpiNoOutput)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PdftoppmRenderBook150dpi)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PdfiumCountMerged)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_QpdfShowNpagesMerged)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(work_dir(), ec);
  return 0;
}
