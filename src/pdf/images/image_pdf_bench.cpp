// images_to_pdf's builder on twenty 24-megapixel JPEGs and twenty 24-megapixel opaque PNGs made here,
// beside img2pdf on the same files in the same run. Both copy JPEG data unchanged; PNGs are decoded and
// Flate-compressed here, while img2pdf reuses their compressed data.
//
// img2pdf takes minutes for one such PNG, so its PNG run covers the first file only; compare the
// "s/file" counters.
//
// Run: build/image_pdf_bench   (needs img2pdf on the PATH)

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "bench/corpus.hpp"
#include "pdf/images/image_pdf.hpp"

namespace fs = std::filesystem;
using namespace tavlendo;

namespace {

// Only the first file is encoded; the others are copies of it, so all have the same content.
constexpr int kFiles = 20;

// A 6,000 × 4,000 picture like a photograph for the coders: smooth gradients with fine noise.
VipsImage* picture() {
  VipsImage *xyz = nullptr, *noise = nullptr, *x = nullptr, *y = nullptr, *r = nullptr, *g = nullptr, *b = nullptr;
  // The first band holds each pixel's x coordinate and the second its y coordinate, which serve as
  // the raw gradients.
  vips_xyz(&xyz, 6000, 4000, nullptr);
  vips_extract_band(xyz, &x, 0, nullptr);
  vips_extract_band(xyz, &y, 1, nullptr);
  vips_gaussnoise(&noise, 6000, 4000, "sigma", 6.0, "mean", 0.0, nullptr);
  VipsImage *xs = nullptr, *ys = nullptr, *sum = nullptr;
  // Scales 0 to 6000 across the width down to 0 to 255. Red rises from left to right, green from
  // top to bottom, and blue is 255 minus the red gradient.
  vips_linear1(x, &xs, 255.0 / 6000, 0, nullptr);
  vips_linear1(y, &ys, 255.0 / 4000, 0, nullptr);
  vips_add(xs, noise, &r, nullptr);
  vips_add(ys, noise, &g, nullptr);
  vips_linear1(xs, &sum, -1, 255, nullptr);
  vips_add(sum, noise, &b, nullptr);
  VipsImage* bands[3] = {r, g, b};
  VipsImage *joined = nullptr, *out = nullptr;
  vips_bandjoin(bands, &joined, 3, nullptr);
  // Noise can push values outside 0 to 255, and the cast clips them to the byte range.
  vips_cast(joined, &out, VIPS_FORMAT_UCHAR, nullptr);
  // The output holds its own references to the images it is computed from, so these can be dropped
  // here. The caller must release the returned image.
  for (VipsImage* i : {xyz, noise, x, y, r, g, b, xs, ys, sum, joined}) g_object_unref(i);
  return out;
}

// Makes the files for a suffix on first use and remembers their paths for later benchmarks in the
// same process. Files already on disk are reused, so a change to the picture or the encoder
// options takes effect only after the old files are deleted.
std::vector<fs::path> inputs(const std::string& suffix) {
  static std::map<std::string, std::vector<fs::path>> made;
  auto& paths = made[suffix];
  if (!paths.empty()) return paths;
  VIPS_INIT("image_pdf_bench");
  auto dir = bench::work_dir() / ("images" + suffix);
  fs::create_directories(dir);
  auto first = dir / ("0" + suffix);
  if (!fs::exists(first)) {
    VipsImage* image = picture();
    // libvips reads save options from brackets after the file name; they do not become part of the
    // name.
    std::string options = suffix == ".jpg" ? "[Q=90]" : "[compression=6]";
    if (vips_image_write_to_file(image, (first.string() + options).c_str(), nullptr) != 0) {
      throw std::runtime_error(vips_error_buffer());
    }
    g_object_unref(image);
  }
  for (int i = 0; i < kFiles; ++i) {
    auto p = dir / (std::to_string(i) + suffix);
    if (!fs::exists(p)) fs::copy_file(first, p);
    paths.push_back(p);
  }
  return paths;
}

double megabytes(const std::vector<fs::path>& paths) {
  double total = 0;
  for (const auto& p : paths) total += static_cast<double>(fs::file_size(p));
  return total / 1e6;
}

void builder(benchmark::State& state, const std::string& suffix) {
  // Runs before the timed loop, so making the input files is not measured.
  auto paths = inputs(suffix);
  auto out = bench::work_dir() / ("ours" + suffix + ".pdf");
  for (auto _ : state) {
    auto pdf = pdf::image_pdf::build_image_pdf(paths);
    // Writing the file belongs to the timed work, as img2pdf writes its output too.
    std::ofstream(out, std::ios::binary).write(pdf.bytes.data(), static_cast<std::streamsize>(pdf.bytes.size()));
  }
  state.counters["MB in"] = megabytes(paths);
  state.counters["MB out"] = static_cast<double>(fs::file_size(out)) / 1e6;
  state.counters["MB/s"] = benchmark::Counter(megabytes(paths), benchmark::Counter::kIsIterationInvariantRate);
  // The rate is files times iterations over elapsed time, and inverting it gives seconds per file:
  // 20 files in 3 iterations taking 6 s give 0.1.
  state.counters["s/file"] = benchmark::Counter(
      static_cast<double>(paths.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void img2pdf(benchmark::State& state, const std::string& suffix, size_t files) {
  auto paths = inputs(suffix);
  // Shortens a local copy; the remembered list keeps its full length.
  paths.resize(std::min(paths.size(), files));
  auto out = bench::work_dir() / ("img2pdf" + suffix + ".pdf");
  std::string cmd = "img2pdf -o '" + out.string() + "'";
  // Quotes keep paths with spaces as single shell arguments.
  for (const auto& p : paths) cmd += " '" + p.string() + "'";
  for (auto _ : state) {
    // The time includes starting the shell and the img2pdf process.
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("img2pdf failed");
  }
  state.counters["MB in"] = megabytes(paths);
  state.counters["MB out"] = static_cast<double>(fs::file_size(out)) / 1e6;
  state.counters["MB/s"] = benchmark::Counter(megabytes(paths), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["s/file"] = benchmark::Counter(
      static_cast<double>(paths.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Wall-clock time is used so that both sides compare: the CPU time of a child process would not
// show up in this one's. Fixed iteration counts limit the length of the run.
BENCHMARK_CAPTURE(builder, jpeg, std::string(".jpg"))->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(img2pdf, jpeg, std::string(".jpg"), kFiles)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(builder, png, std::string(".png"))->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK_CAPTURE(img2pdf, png_first_file, std::string(".png"), size_t{1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
