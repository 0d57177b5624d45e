// Desk speed beside command-line tools on the same files, in one run:
// - cold thumbnails at 240 px of 100 corpus PDFs beside `pdftoppm -f 1 -l 1 -scale-to-x 240 -scale-to-y -1
//   -png`, and of 100 generated photos (3,000 × 2,000 JPEGs) beside `vipsthumbnail -s 240x480`, one file
//   after the other;
// - warm thumbnails (answered from the cache) beside plain reads of the cached files;
// - the listing of a folder of 10,000 files beside `find DIR -maxdepth 1 -printf '%y %s %T@ %f\n'`.
// The corpus is ../../shared/corpus from the build folder, or TAVLENDO_CORPUS.
//
// Run: build/desk_bench

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <chrono>
#include <filesystem>
#include <iostream>

#include "bench/corpus.hpp"
#include "desk/listing.hpp"
#include "desk/thumbnail.hpp"
#include "pdf/engine/pdfium_backend.hpp"
#include "platform/fs.hpp"
#include "testing/run.hpp"

namespace fs = std::filesystem;
using namespace tavlendo;

namespace {

constexpr uint32_t kWidth = 240;

// Loads the library on the first call and hands back the same locked engine from then on, because
// a function-level static is initialised once. A load that yields an error text ends the run with
// status 1.
pdf::LockedEngine& engine() {
  static pdf::LockedEngine locked = [] {
    auto loaded = pdf::pdfium_backend::load_pdfium(*pdf::pdfium_backend::bundled_library_path());
    // The result holds either an error text or the engine. The text has to be ruled out first,
    // since std::get throws when the variant holds the other type.
    if (auto* err = std::get_if<std::string>(&loaded)) {
      std::cerr << *err << "\n";
      std::exit(1);
    }
    return pdf::LockedEngine(std::move(std::get<std::unique_ptr<pdf::PdfEngine>>(loaded)));
  }();
  return locked;
}

// 100 corpus PDFs (those whose first page renders without a password, smallest first, repeated under new names when there are fewer).
const std::vector<fs::path>& pdfs() {
  static std::vector<fs::path> files = [] {
    auto usable = bench::usable_files();
    // The order decides which files make the cut: the copy loop below takes them from the front
    // and stops at 100.
    std::reverse(usable.begin(), usable.end());
    // Only files whose first page both the engine and pdftoppm (within 10 s) render without a password.
    fs::path probe = bench::work_dir() / "probe";
    // Drops a file when the engine throws or the command ends with a nonzero status, which is also
    // how `timeout` reports a run it cut off. Both sides are then timed on files that both can
    // finish.
    std::erase_if(usable, [&](const bench::CorpusFile& f) {
      try {
        pdf::with_engine(engine(), [&](pdf::PdfEngine& e) { return desk::render_pdf_thumbnail(e, f.path, 64); });
      } catch (const std::exception&) {
        return true;
      }
      return testing::run_program({"timeout", "10", "pdftoppm", "-f", "1", "-l", "1", "-scale-to-x", "64",
                                   "-scale-to-y", "-1", "-png", f.path.string(), probe.string()}) != 0;
    });
    // The copy loop takes indices modulo usable.size(), so an empty list has to end the run before
    // it.
    if (usable.empty()) {
      std::cerr << "no corpus at " << bench::corpus_dir() << "\n";
      std::exit(1);
    }
    fs::path dir = bench::work_dir() / "pdfs";
    fs::create_directories(dir);
    std::vector<fs::path> out;
    // Wraps round the usable files until 100 copies exist: with 30 of them, 30.pdf is a copy of
    // usable[0] again and 99.pdf a copy of usable[9].
    for (size_t i = 0; out.size() < 100; ++i) {
      fs::path copy = dir / (std::to_string(out.size()) + ".pdf");
      fs::copy_file(usable[i % usable.size()].path, copy, fs::copy_options::overwrite_existing);
      out.push_back(copy);
    }
    return out;
  }();
  return files;
}

// 100 photos: 3,000 × 2,000 noise over a gradient, JPEG quality 90.
const std::vector<fs::path>& photos() {
  static std::vector<fs::path> files = [] {
    if (VIPS_INIT("desk_bench") != 0) std::exit(1);
    fs::path dir = bench::work_dir() / "photos";
    fs::create_directories(dir);
    std::vector<fs::path> out;
    for (int i = 0; i < 100; ++i) {
      fs::path path = dir / ("photo" + std::to_string(i) + ".jpg");
      VipsImage *noise = nullptr, *grey = nullptr, *rgb = nullptr, *bands[3] = {};
      // The spread of the noise cycles through 20 to 29, so photo13.jpg gets a sigma of 23.
      vips_gaussnoise(&noise, 3000, 2000, "mean", 128.0, "sigma", 20.0 + i % 10, nullptr);
      // The noise has floating-point samples; the cast brings them to the 8 bits a JPEG stores.
      vips_cast_uchar(noise, &grey, nullptr);
      // The same grey image serves as all three bands, so noise is generated once per photo. The
      // array only borrows the pointer, which is why grey is released once below.
      bands[0] = bands[1] = bands[2] = grey;
      vips_bandjoin(bands, &rgb, 3, nullptr);
      if (vips_jpegsave(rgb, path.c_str(), "Q", 90, nullptr) != 0) std::exit(1);
      g_object_unref(rgb);
      g_object_unref(grey);
      g_object_unref(noise);
      out.push_back(path);
    }
    return out;
  }();
  return files;
}

// Empties the folder as well as creating it. The cold benchmarks rely on this: a thumbnail left
// from an earlier run could otherwise be answered from the cache.
fs::path fresh_dir(const std::string& name) {
  fs::path dir = bench::work_dir() / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Runs `work` once per iteration and reports its wall time per file.
template <typename F>
void per_file(benchmark::State& state, size_t files, F&& work) {
  // Adds up the time of all iterations, then divides by iterations and files: 1,500 ms for one
  // iteration over 100 files is reported as 15.
  double ms = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    work();
    ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["ms/file"] = ms / static_cast<double>(state.iterations()) / static_cast<double>(files);
}

// The file list is prepared before timing starts. Clearing the cache folder happens inside the
// timed work, as clearing the output folder does on the pdftoppm side.
void BM_ColdThumbnailsPdf(benchmark::State& state) {
  auto& files = pdfs();
  per_file(state, files.size(), [&] {
    fs::path cache = fresh_dir("cache-pdf");
    for (const auto& f : files) benchmark::DoNotOptimize(desk::thumbnail(engine(), cache, f, kWidth));
  });
}

// Starts one process per file, so process start-up is part of the figure.
void BM_PdftoppmPdf(benchmark::State& state) {
  auto& files = pdfs();
  per_file(state, files.size(), [&] {
    fs::path out = fresh_dir("pdftoppm");
    for (size_t i = 0; i < files.size(); ++i) {
      testing::run_program({"pdftoppm", "-f", "1", "-l", "1", "-scale-to-x", "240", "-scale-to-y", "-1", "-png",
                            files[i].string(), (out / std::to_string(i)).string()});
    }
  });
}

// Photos go through the same thumbnail() call as the PDFs, engine argument included.
void BM_ColdThumbnailsPhoto(benchmark::State& state) {
  auto& files = photos();
  per_file(state, files.size(), [&] {
    fs::path cache = fresh_dir("cache-photo");
    for (const auto& f : files) benchmark::DoNotOptimize(desk::thumbnail(engine(), cache, f, kWidth));
  });
}

// The 240x480 box limits a 3,000 × 2,000 photo by its width, so the result is 240 × 160.
void BM_VipsthumbnailPhoto(benchmark::State& state) {
  auto& files = photos();
  per_file(state, files.size(), [&] {
    fs::path out = fresh_dir("vipsthumbnail");
    for (size_t i = 0; i < files.size(); ++i) {
      testing::run_program({"vipsthumbnail", files[i].string(), "-s", "240x480", "-o",
                            (out / (std::to_string(i) + ".png")).string()});
    }
  });
}

// Takes a copy of the PDF list on purpose: appending to the reference would add the photos to the
// static list that the PDF benchmarks share.
std::vector<fs::path> all_files() {
  auto files = pdfs();
  files.insert(files.end(), photos().begin(), photos().end());
  return files;
}

// The first pass fills the cache and stays outside per_file, so only the second pass over the same
// files is timed.
void BM_WarmThumbnails(benchmark::State& state) {
  auto files = all_files();
  fs::path cache = fresh_dir("cache-warm");
  for (const auto& f : files) desk::thumbnail(engine(), cache, f, kWidth);
  per_file(state, files.size(), [&] {
    for (const auto& f : files) benchmark::DoNotOptimize(desk::thumbnail(engine(), cache, f, kWidth));
  });
}

// Reads the folder that BM_WarmThumbnails fills, so that benchmark has to run first. The divisor
// is the number of files found in the cache, not the number of source files.
void BM_ReadCachedFiles(benchmark::State& state) {
  fs::path cache = bench::work_dir() / "cache-warm";
  std::vector<fs::path> cached;
  for (const auto& e : fs::directory_iterator(cache)) cached.push_back(e.path());
  per_file(state, cached.size(), [&] {
    for (const auto& f : cached) {
      std::string bytes;
      platform::read_file(platform::real_fs(), f, bytes);
      benchmark::DoNotOptimize(bytes);
    }
  });
}

// Built once and shared by both listing benchmarks, so they look at the same 10,000 files.
fs::path big_folder() {
  static fs::path dir = [] {
    fs::path d = fresh_dir("ten-thousand");
    for (int i = 0; i < 10000; ++i) {
      // The prefix goes by i % 3 and the extension by i % 4, which mixes kinds and scripts for the
      // sort: 0 gives "Scan 0.pdf" and 5 gives "写真_5.jpg".
      std::string name = (i % 3 == 0 ? "Scan " : i % 3 == 1 ? "report-" : "写真_") + std::to_string(i) +
                         (i % 4 == 0 ? ".pdf" : i % 4 == 1 ? ".jpg" : i % 4 == 2 ? ".xdw" : ".txt");
      platform::write_file(platform::real_fs(), d / name, "x");
    }
    return d;
  }();
  return dir;
}

void BM_ListFolder10k(benchmark::State& state) {
  fs::path dir = big_folder();
  for (auto _ : state) benchmark::DoNotOptimize(desk::list_folder(dir));
}

// Type, size, time and name are asked for because list_folder gathers the same facts, so both
// sides have to read each file's metadata.
void BM_Find10k(benchmark::State& state) {
  fs::path dir = big_folder();
  for (auto _ : state) {
    testing::run_program({"find", dir.string(), "-maxdepth", "1", "-printf", "%y %s %T@ %f\n"});
  }
}

}  // namespace

// One iteration is a whole batch. Real time is used because the command-line tools work in child
// processes, whose CPU time would not count. Benchmarks run in the order registered here, which
// puts BM_WarmThumbnails before BM_ReadCachedFiles.
BENCHMARK(BM_ColdThumbnailsPdf)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PdftoppmPdf)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColdThumbnailsPhoto)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VipsthumbnailPhoto)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WarmThumbnails)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadCachedFiles)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListFolder10k)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Find10k)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
