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
    if (!count_ok || (cols[7] != "0" && cols[7] != "3") || cols[9] == "user-password") continue;
    files.push_back({corpus_dir() / cols[0], std::stoull(cols[4])});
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

// The usable corpus merged as often as it takes to reach `bytes`.
inline std::filesystem::path merged_corpus_of_at_least(uintmax_t bytes) {
  for (int passes = 1;; ++passes) {
    auto merged = merged_corpus(passes);
    if (std::filesystem::file_size(merged) >= bytes) return merged;
  }
}

}  // namespace tavlendo::bench
