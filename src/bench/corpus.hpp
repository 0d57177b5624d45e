#pragma once
// What the benchmarks share: the real-world corpus beside the source tree, a scratch folder, and large
// files merged from the corpus with qpdf. Header only, for *_bench.cpp files.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qpdf/find.hpp"
#include "qpdf/runner.hpp"
#include "testing/corpus.hpp"

namespace tavlendo::bench {

// ../shared/corpus beside the source tree (seen from the build folder), or TAVLENDO_CORPUS.
inline std::filesystem::path corpus_dir() {
  if (const char* c = std::getenv("TAVLENDO_CORPUS")) return c;
  return *qpdf::running_executable_dir() / ".." / ".." / "shared" / "corpus";
}

// A scratch folder for this process.
inline std::filesystem::path work_dir() {
  static std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("tavlendo-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

inline qpdf::RunOptions long_runs() {
  qpdf::RunOptions o;
  o.time_limit = std::chrono::minutes(10);
  return o;
}

struct CorpusFile {
  std::filesystem::path path;
  uintmax_t bytes = 0;
};

// The corpus files that open without a user password and whose pages qpdf counts cleanly, largest first.
inline std::vector<CorpusFile> usable_files() {
  std::vector<CorpusFile> files;
  for (const auto& entry : testing::read_corpus_manifest(corpus_dir())) {
    if (entry.usable()) files.push_back({corpus_dir() / entry.path, entry.bytes});
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.bytes > b.bytes; });
  return files;
}

// The usable corpus merged `passes` times into one file, streams uncompressed.
inline std::filesystem::path merged_corpus(int passes) {
  auto out = work_dir() / ("merged-" + std::to_string(passes) + ".pdf");
  if (std::filesystem::exists(out)) return out;
  std::vector<std::string> args{"--empty", "--stream-data=uncompress", "--pages"};
  for (int pass = 0; pass < passes; ++pass) {
    for (const auto& f : usable_files()) {
      args.push_back(f.path.string());
      args.push_back("1-z");
    }
  }
  args.push_back("--");
  args.push_back(out.string());
  qpdf::run_qpdf("/usr/bin/qpdf", args, long_runs());
  return out;
}

// The usable corpus merged as often as it takes to reach `bytes` (the 80 MB benchmark input).
inline std::filesystem::path merged_corpus_of_at_least(uintmax_t bytes) {
  for (int passes = 1;; ++passes) {
    auto merged = merged_corpus(passes);
    if (std::filesystem::file_size(merged) >= bytes) return merged;
  }
}

}  // namespace tavlendo::bench
