// apply_page_ops through the command table beside the same composition as one plain qpdf command, in the
// same run, on the usable corpus merged to at least 80 MB (streams uncompressed):
// - the command: every page in reverse order, each turned a quarter (the page list in its header, the
//   document as its body): body written to the work folder, composition pass, rotation pass, answer read
//   back, work folder removed;
// - `qpdf in.pdf --pages in.pdf z-1 -- --rotate=+90 out.pdf`.
// Both use the qpdf beside the executable.
//
// Run: build/page_ops_bench   (the corpus is ../shared/corpus beside the source tree, or TAVLENDO_CORPUS)

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "bench/corpus.hpp"
#include "lib/dispatch.hpp"
#include "pdf/engine/tools.hpp"
#include "qpdf/find.hpp"
#include "wire/shell.hpp"

namespace fs = std::filesystem;
using namespace tavlendo;

namespace {

fs::path input() {
  static fs::path merged = bench::merged_corpus_of_at_least(80'000'000);
  return merged;
}

fs::path bundled_qpdf() { return *qpdf::running_executable_dir() / "binaries" / "qpdf"; }

uint32_t page_count(const fs::path& file) {
  auto out = qpdf::run_qpdf(bundled_qpdf(), {"--show-npages", file.string()}, bench::long_runs());
  return static_cast<uint32_t>(std::stoul(out.stdout_text));
}

std::vector<uint8_t> read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// "[{"source":{"kind":"current"},"index":n-1,"rotate":90}, …]" percent-encoded as the front end sends it.
std::string reversed_and_rotated_header(uint32_t pages) {
  std::string json = "{\"pages\":[";
  for (uint32_t i = pages; i-- > 0;) {
    json += "{\"source\":{\"kind\":\"current\"},\"index\":" + std::to_string(i) + ",\"rotate\":90}";
    if (i) json += ',';
  }
  json += "]}";
  std::string out;
  for (char c : json) {
    if (c == '{' || c == '}' || c == '"' || c == ':' || c == ',' || c == '[' || c == ']') {
      static const char* hex = "0123456789ABCDEF";
      out += '%';
      out += hex[static_cast<unsigned char>(c) >> 4];
      out += hex[c & 15];
    } else {
      out += c;
    }
  }
  return out;
}

void BM_ApplyPageOpsCommand(benchmark::State& state) {
  wire::FakeShell shell;
  auto app = std::make_shared<wire::AppState>();
  app->paths = std::make_shared<const paths::AppPaths>(paths::app_data_layout(bench::work_dir() / "data"));
  fs::create_directories(app->paths->jobs_dir);
  app->tools = std::make_shared<pdf::PdfTools>();
  app->tools->qpdf = bundled_qpdf();
  app->tools->qpdf_options = bench::long_runs();
  shell.manage_state(app);

  const auto body = read_bytes(input());
  const uint32_t pages = page_count(input());
  const std::string header = reversed_and_rotated_header(pages);
  size_t answer = 0;
  for (auto _ : state) {
    state.PauseTiming();
    wire::Call call;
    call.name = "apply_page_ops";
    call.window = "main";
    call.body = body;  // the front end's bytes arrive as the call's own buffer
    call.headers.push_back({"x-page-ops", header});
    std::promise<wire::Reply> done;
    call.resolver = wire::Resolver([&](wire::Reply r) { done.set_value(std::move(r)); });
    state.ResumeTiming();
    lib::invoke_handler(shell, std::move(call));
    auto reply = done.get_future().get();
    if (reply.kind != wire::Reply::Kind::Raw) {
      state.SkipWithError(reply.json.c_str());
      break;
    }
    answer = reply.bytes.size();
  }
  state.counters["MB in"] = static_cast<double>(body.size()) / 1e6;
  state.counters["MB out"] = static_cast<double>(answer) / 1e6;
  state.counters["pages"] = pages;
}

void BM_QpdfOneCommand(benchmark::State& state) {
  const auto in = input().string();
  const auto out = (bench::work_dir() / "one-command.pdf").string();
  for (auto _ : state) {
    auto result = qpdf::run_qpdf(bundled_qpdf(), {in, "--pages", in, "z-1", "--", "--rotate=+90", out}, bench::long_runs());
    benchmark::DoNotOptimize(result.warnings);
  }
  state.counters["MB out"] = static_cast<double>(fs::file_size(out)) / 1e6;
}

BENCHMARK(BM_ApplyPageOpsCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_QpdfOneCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
