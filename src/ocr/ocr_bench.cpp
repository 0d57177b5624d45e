// Recognition speed: a 10-page Japanese image-only document at 300 dpi through the document run
// (render, recognise, text layer), beside the tesseract command-line tool on the same pages as PNG
// files, one page after the other, in the same run. Both use the same OMP_THREAD_LIMIT (1 unless the
// caller sets it).
//
// Run: build/ocr_bench

#include <benchmark/benchmark.h>

#include <leptonica/allheaders.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "bench/corpus.hpp"
#include "ocr/run.hpp"
#include "ocr/scan_fixtures.hpp"
#include "pdf/engine/pdfium_backend.hpp"

namespace fs = std::filesystem;
using namespace tavlendo;

namespace {

constexpr int kPages = 10;

const std::vector<std::string> kText{
    "本契約は、甲と乙との間において締結される。",
    "第一条　目的",
    "甲は乙に対し、次の業務を委託する。",
    "一　書類の作成および整理に関する業務",
    "二　顧客からの問い合わせへの対応",
    "三　その他前各号に付随する業務",
    "第二条　契約期間",
    "本契約の有効期間は、令和六年四月一日から",
    "令和七年三月三十一日までとする。",
    "第三条　委託料",
    "甲は乙に対し、委託料として月額金五十万円を",
    "毎月末日までに支払うものとする。",
    "東京都千代田区丸の内一丁目",
    "株式会社東京商事　代表取締役",
};

// The library is loaded at the first call and then shared by the fixtures and the benchmark.
// load_pdfium yields an engine or an error text; with the text there is nothing to measure, so the
// program ends with status 1.
pdf::LockedEngine& engine() {
  static pdf::LockedEngine locked = [] {
    auto loaded = pdf::pdfium_backend::load_pdfium(*pdf::pdfium_backend::bundled_library_path());
    if (auto* err = std::get_if<std::string>(&loaded)) {
      std::cerr << *err << "\n";
      std::exit(1);
    }
    return pdf::LockedEngine(std::move(std::get<std::unique_ptr<pdf::PdfEngine>>(loaded)));
  }();
  return locked;
}

struct Input {
  std::vector<uint8_t> pdf;
  std::vector<fs::path> pngs;
};

// The scanned document, and each page's grey image as a PNG file.
const Input& input() {
  // Built once, at the first call; both benchmarks then read the same pages.
  static Input in = [] {
    Input out;
    std::vector<ocr::testing::ScanPage> pages;
    {
      auto guard = engine().lock();
      for (int i = 0; i < kPages; ++i) {
        // Drops i % 3 lines from the top, so the pages are not all alike: page 0 has all 14 lines,
        // page 1 has 13, page 2 has 12, page 3 has 14 again.
        std::vector<std::string> lines(kText.begin() + i % 3, kText.end());
        pages.push_back(ocr::testing::scan_of(**guard, lines));
      }
    }
    for (int i = 0; i < kPages; ++i) {
      ocr::GreyImage grey = ocr::grey_image(pages[i].image, 300);
      PIX* pix = pixCreate(static_cast<l_int32>(grey.width), static_cast<l_int32>(grey.height), 8);
      for (uint32_t y = 0; y < grey.height; ++y) {
        // Leptonica packs pixels into 32-bit words, so on a little-endian machine the grey rows
        // cannot simply be copied; pixSetPixel finds the right byte.
        for (uint32_t x = 0; x < grey.width; ++x) pixSetPixel(pix, x, y, grey.pixels[size_t{y} * grey.width + x]);
      }
      pixSetResolution(pix, 300, 300);
      auto path = bench::work_dir() / ("page-" + std::to_string(i) + ".png");
      pixWrite(path.c_str(), pix, IFF_PNG);
      pixDestroy(&pix);
      out.pngs.push_back(path);
    }
    std::string pdf = ocr::testing::image_pdf(pages);
    out.pdf.assign(pdf.begin(), pdf.end());
    return out;
  }();
  return in;
}

// The recogniser itself is created inside recognize_document, so the time includes loading the
// model once per document. The command-line tool below loads it once per page.
void BM_OcrDocument(benchmark::State& state) {
  const Input& in = input();
  auto recognizers = ocr::tesseract_recognizers(ocr::tessdata_dir(platform::process_env()));
  uint64_t words = 0;
  for (auto _ : state) {
    auto run = ocr::recognize_document(engine(), in.pdf, {}, *recognizers, [](const ocr::Progress&) {});
    words = run.summary.total_words;
  }
  state.counters["words"] = static_cast<double>(words);
  // kIsRate divides the pages by the elapsed time and kInvert turns that over: 2 iterations of 10
  // pages in 30 s give 30 / 20 = 1.5 s per page.
  state.counters["s/page"] = benchmark::Counter(static_cast<double>(kPages) * state.iterations(),
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Uses the same model and LSTM mode (--oem 1) as the library side. Each page writes to the same
// output name, so the results overwrite each other.
void BM_TesseractCli(benchmark::State& state) {
  const Input& in = input();
  for (auto _ : state) {
    for (const auto& png : in.pngs) {
      std::string cmd = "tesseract '" + png.string() + "' '" + (bench::work_dir() / "cli").string() +
                        "' -l jpn --oem 1 >/dev/null 2>&1";
      if (std::system(cmd.c_str()) != 0) state.SkipWithError("tesseract failed");
    }
  }
  state.counters["s/page"] = benchmark::Counter(static_cast<double>(kPages) * state.iterations(),
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Wall-clock time is needed because much of the work happens on other threads or in child
// processes, which the main thread's CPU time would miss.
BENCHMARK(BM_OcrDocument)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_TesseractCli)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  // Read by OpenMP when the recogniser first starts its threads; the CLI inherits it.
  setenv("OMP_THREAD_LIMIT", "1", 0);
  benchmark::Initialize(&argc, argv);
  // Builds the pages now, so that neither benchmark's timing contains it.
  input();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
