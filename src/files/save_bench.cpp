// The save pipeline beside the two engines' own checks, on the same files in one run:
// - the largest corpus file that opens without a password;
// - an 80 MB file merged from the corpus with qpdf (streams stored uncompressed).
// For each file: the whole pipeline (save over an existing target, so a version is taken too), the
// page-count validation alone (PDFium's count plus qpdf --check and --show-npages), and `qpdf --check`.
// The pipeline's own cost is the first figure minus the second. The appearance rebuild alone on the
// 80 MB file (no own annotations: one parse and the key pre-check), and on that file with one own
// arrow added to every page, beside qpdf's own parse and full write of the same file.
//
// Run: build/save_bench   (the corpus is ../shared/corpus beside the source tree, or TAVLENDO_CORPUS)

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "bench/corpus.hpp"
#include "db/connection.hpp"
#include "files/save.hpp"
#include "pdf/appearance/shape_ap.hpp"
#include "pdf/engine/pdfium_backend.hpp"
#include "pdf/engine/tools.hpp"
#include "qpdf/find.hpp"
#include "qpdf/runner.hpp"

namespace fs = std::filesystem;
using namespace tavlendo;

namespace {

using bench::long_runs;
using bench::usable_files;
using bench::work_dir;

fs::path merged_80mb() { return bench::merged_corpus_of_at_least(80'000'000); }

fs::path largest_file() { return usable_files().front().path; }

struct Pipeline {
  std::shared_ptr<pdf::PdfTools> tools = pdf::PdfTools::load_bundled();
  std::shared_ptr<const paths::AppPaths> app_paths =
      std::make_shared<const paths::AppPaths>(paths::app_data_layout(work_dir() / "data"));
  db::DbPool pool = [&] {
    fs::create_directories(app_paths->jobs_dir);
    fs::create_directories(app_paths->history_dir);
    tools->qpdf_options = long_runs();
    return db::connection::open_database(app_paths->db_file);
  }();
};

Pipeline& pipeline() {
  static Pipeline p;
  return p;
}

std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The 80 MB file as its first save leaves it: its one foreign FreeText with Japanese text already
// rebuilt, so a save finds nothing to do (one parse and the key pre-check).
fs::path merged_80mb_saved_once() {
  static fs::path out = [] {
    fs::path dst = work_dir() / "merged-saved-once.pdf";
    auto fix = pdf::shape_ap::fix_annotation_appearances(read_bytes(merged_80mb()));
    std::ofstream(dst, std::ios::binary) << (fix.bytes ? *fix.bytes : read_bytes(merged_80mb()));
    return dst;
  }();
  return out;
}

fs::path input(int which) {
  return which == 0 ? largest_file() : which == 1 ? merged_80mb() : merged_80mb_saved_once();
}

void BM_SavePipeline(benchmark::State& state) {
  auto& p = pipeline();
  fs::path source = input(static_cast<int>(state.range(0)));
  std::string bytes = read_bytes(source);
  fs::path target = work_dir() / ("target-" + std::to_string(state.range(0)) + ".pdf");
  fs::copy_file(source, target, fs::copy_options::overwrite_existing);
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);  // the corpus is read-only
  for (auto _ : state) {
    files::save::SaveOptions options;
    options.targetPath = target.string();
    auto result = files::save::save_pdf({p.pool, p.app_paths, p.tools.get()}, bytes, options);
    benchmark::DoNotOptimize(result.pageCount);
  }
  state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}

void BM_PageCountValidation(benchmark::State& state) {
  auto& p = pipeline();
  fs::path source = input(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(p.tools->check_page_count(source, std::nullopt).pages);
}

// The same three reads one after the other, as the validation ran before they overlapped.
void BM_PageCountValidationInTurn(benchmark::State& state) {
  auto& p = pipeline();
  fs::path source = input(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto check = qpdf::run_qpdf(*p.tools->qpdf, {"--check", source.string()}, p.tools->qpdf_options);
    auto count = qpdf::run_qpdf(*p.tools->qpdf, {"--show-npages", source.string()}, p.tools->qpdf_options);
    auto pages = pdf::pdfium_backend::page_count_of_file(*p.tools->pdfium, source, std::nullopt);
    benchmark::DoNotOptimize(check.warnings);
    benchmark::DoNotOptimize(count.stdout_text);
    benchmark::DoNotOptimize(pages);
  }
}

void BM_QpdfCheck(benchmark::State& state) {
  fs::path source = input(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto out = qpdf::run_qpdf("/usr/bin/qpdf", {"--check", source.string()}, long_runs());
    benchmark::DoNotOptimize(out.warnings);
  }
}

// The 80 MB file with one own arrow (head scale 2) added to every page, written once per run.
fs::path arrows_on_every_page() {
  static fs::path out = [] {
    fs::path src = merged_80mb();
    fs::path dst = work_dir() / "arrows-on-every-page.pdf";
    QPDF q;
    q.setSuppressWarnings(true);
    q.processFile(src.c_str());
    for (QPDFObjectHandle page : q.getAllPages()) {
      QPDFObjectHandle arrow = q.makeIndirectObject(QPDFObjectHandle::parse(
          "<< /Type /Annot /Subtype /Line /Rect [40 40 200 60] /L [50 50 190 50] /LE [/None /OpenArrow]"
          " /C [1 0 0] /BS << /W 2 >> /EPDFCustom ({\"tvArrow\":2}) >>"));
      QPDFObjectHandle annots = page.getKey("/Annots");
      if (annots.isArray()) {
        annots.appendItem(arrow);
      } else {
        page.replaceKey("/Annots", QPDFObjectHandle::newArray({arrow}));
      }
    }
    QPDFWriter w(q, dst.c_str());
    w.setCompressStreams(false);
    w.setDecodeLevel(qpdf_dl_none);
    w.setObjectStreamMode(qpdf_o_preserve);
    w.write();
    return dst;
  }();
  return out;
}

// The whole appearance entry: 0 on the 80 MB file (no own annotations, one foreign FreeText to
// rebuild), 1 on the arrows file, 2 on the 80 MB file saved once (nothing to do).
void BM_AppearanceFix(benchmark::State& state) {
  std::string bytes = read_bytes(state.range(0) == 0   ? merged_80mb()
                                 : state.range(0) == 1 ? arrows_on_every_page()
                                                       : merged_80mb_saved_once());
  bool changed = false;
  uint64_t free_text = 0;
  for (auto _ : state) {
    auto fix = pdf::shape_ap::fix_annotation_appearances(bytes);
    changed = fix.bytes.has_value();
    free_text = fix.free_text_fixed;
    benchmark::DoNotOptimize(fix.bytes);
  }
  state.counters["changed"] = changed ? 1 : 0;
  state.counters["freeText"] = static_cast<double>(free_text);
  state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}

// The shape rebuild alone on the arrows file: one parse, an appearance per page, one full write.
void BM_ShapeRebuild(benchmark::State& state) {
  std::string bytes = read_bytes(arrows_on_every_page());
  uint64_t updated = 0;
  for (auto _ : state) {
    auto rebuilt = pdf::shape_ap::rebuild_shape_appearances(bytes);
    updated = rebuilt ? rebuilt->updated : 0;
    benchmark::DoNotOptimize(rebuilt);
  }
  state.counters["updated"] = static_cast<double>(updated);
}

// qpdf's own parse and full write of the arrows file, with the writer settings of the rebuild.
void BM_QpdfRewrite(benchmark::State& state) {
  fs::path source = arrows_on_every_page();
  fs::path out = work_dir() / "qpdf-rewrite.pdf";
  for (auto _ : state) {
    auto r = qpdf::run_qpdf("/usr/bin/qpdf",
                            {"--compress-streams=n", "--decode-level=none", "--object-streams=preserve",
                             source.string(), out.string()},
                            long_runs());
    benchmark::DoNotOptimize(r.warnings);
  }
}

// 0: the largest corpus file; 1: the 80 MB merged file; 2: that file saved once.
BENCHMARK(BM_SavePipeline)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PageCountValidation)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PageCountValidationInTurn)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_QpdfCheck)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_AppearanceFix)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ShapeRebuild)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_QpdfRewrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
