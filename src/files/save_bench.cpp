// The save pipeline beside the two engines' own checks, on the same files in one run:
// - the largest corpus file that opens without a password;
// - an 80 MB file merged from the corpus with qpdf (streams stored uncompressed).
// For each file: the whole pipeline (save over an existing target, so a version is taken too), the
// page-count validation alone (PDFium's count plus qpdf --check and --show-npages), and `qpdf --check`.
// The pipeline's own cost is the first figure minus the second.
//
// Run: build/save_bench   (the corpus is ../shared/corpus beside the source tree, or TAVLENDO_CORPUS)

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "db/connection.hpp"
#include "files/save.hpp"
#include "pdf/tools.hpp"
#include "qpdf/find.hpp"
#include "qpdf/runner.hpp"

namespace fs = std::filesystem;
using namespace tavlendo;

namespace {

fs::path corpus_dir() {
  if (const char* c = std::getenv("TAVLENDO_CORPUS")) return c;
  return *qpdf::running_executable_dir() / ".." / ".." / "shared" / "corpus";
}

fs::path work_dir() {
  static fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("tavlendo-save-bench-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

struct CorpusFile {
  fs::path path;
  uintmax_t bytes;
};

// Corpus files that open without a password and whose pages qpdf counts cleanly, largest first.
std::vector<CorpusFile> usable_files() {
  std::ifstream manifest(corpus_dir() / "manifest.tsv");
  std::string line;
  std::getline(manifest, line);
  std::vector<CorpusFile> files;
  while (std::getline(manifest, line)) {
    std::vector<std::string> cols;
    std::stringstream ss(line);
    std::string col;
    while (std::getline(ss, col, '\t')) cols.push_back(col);
    if (cols.size() < 10) continue;
    bool count_ok = !cols[6].empty() && cols[6].find_first_not_of("0123456789") == std::string::npos &&
                    cols[6].size() < 6 && std::stoi(cols[6]) > 0;
    if (!count_ok || (cols[7] != "0" && cols[7] != "3") || cols[9] != "no") continue;
    files.push_back({corpus_dir() / cols[0], std::stoull(cols[4])});
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.bytes > b.bytes; });
  return files;
}

qpdf::RunOptions long_runs() {
  qpdf::RunOptions o;
  o.time_limit = std::chrono::minutes(10);
  return o;
}

fs::path largest_file() { return usable_files().front().path; }

// The usable corpus merged once per pass until the result reaches 80 MB.
fs::path merged_80mb() {
  static fs::path merged = [] {
    auto files = usable_files();
    for (int passes = 1;; ++passes) {
      fs::path out = work_dir() / ("merged-" + std::to_string(passes) + ".pdf");
      std::vector<std::string> args{"--empty", "--stream-data=uncompress", "--pages"};
      for (int pass = 0; pass < passes; ++pass) {
        for (const auto& f : files) {
          args.push_back(f.path.string());
          args.push_back("1-z");
        }
      }
      args.push_back("--");
      args.push_back(out.string());
      qpdf::run_qpdf("/usr/bin/qpdf", args, long_runs());
      if (fs::file_size(out) >= 80'000'000) return out;
      fs::remove(out);
    }
  }();
  return merged;
}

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

fs::path input(int which) { return which == 0 ? largest_file() : merged_80mb(); }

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

void BM_QpdfCheck(benchmark::State& state) {
  fs::path source = input(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto out = qpdf::run_qpdf("/usr/bin/qpdf", {"--check", source.string()}, long_runs());
    benchmark::DoNotOptimize(out.warnings);
  }
}

// 0: the largest corpus file; 1: the 80 MB merged file.
BENCHMARK(BM_SavePipeline)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PageCountValidation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_QpdfCheck)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
