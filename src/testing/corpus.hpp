#pragma once
// The shared corpus of real-world PDFs (../shared/corpus beside the source tree): its manifest, one entry
// per file. Header only, for tests and benchmarks.

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tavlendo::testing {

struct CorpusEntry {
  std::string path;        // relative to the corpus folder
  uintmax_t bytes = 0;
  std::string qpdf_pages;  // `qpdf --show-npages`, or "error"
  std::string qpdf_check;  // exit code of `qpdf --check` ("0", "3", "2", "139", "timeout")
  std::string encrypted;   // "no", "yes" (empty user password) or "user-password"
  std::string notes;

  // The page count qpdf gave, when it gave one.
  std::optional<uint32_t> pages() const {
    if (qpdf_pages.empty() || qpdf_pages.size() > 5 || qpdf_pages.find_first_not_of("0123456789") != std::string::npos)
      return std::nullopt;
    return static_cast<uint32_t>(std::stoul(qpdf_pages));
  }
  // Opens without a user password, has pages, and qpdf reads it cleanly or repairs it.
  bool usable() const {
    auto n = pages();
    return n && *n > 0 && (qpdf_check == "0" || qpdf_check == "3") && encrypted != "user-password";
  }
  // "needs password: abc (user)" in the notes gives the user password.
  std::optional<std::string> user_password() const {
    const std::string marker = "needs password: ";
    auto at = notes.find(marker);
    if (at == std::string::npos) return std::nullopt;
    auto end = notes.find(" (user", at);
    if (end == std::string::npos) return std::nullopt;
    return notes.substr(at + marker.size(), end - at - marker.size());
  }
};

// The entries of `corpus`/manifest.tsv (tab-separated, one header line); empty when it is missing.
inline std::vector<CorpusEntry> read_corpus_manifest(const std::filesystem::path& corpus) {
  std::vector<CorpusEntry> entries;
  std::ifstream in(corpus / "manifest.tsv");
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::vector<std::string> cols;
    std::stringstream ss(line);
    std::string col;
    while (std::getline(ss, col, '\t')) cols.push_back(col);
    if (cols.size() == 11) cols.emplace_back();  // empty notes
    if (cols.size() < 12) continue;
    CorpusEntry e;
    e.path = cols[0];
    e.bytes = std::stoull(cols[4]);
    e.qpdf_pages = cols[6];
    e.qpdf_check = cols[7];
    e.encrypted = cols[9];
    e.notes = cols[11];
    entries.push_back(std::move(e));
  }
  return entries;
}

}  // namespace tavlendo::testing
