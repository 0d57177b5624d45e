/*
 * Page sequences are turned into qpdf command lines, and the resulting file is read back into
 * memory. A request is first reduced to runs of consecutive pages from one file, with blank pages
 * generated as small PDFs; one qpdf call composes the runs and a second, only when needed, rotates
 * the composed pages. Merging uses a single call over whole files. The passes share nothing but
 * files in the work folder, so their order matters: each reads what the one before wrote.
 */
#include "pdf/pages/page_ops.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <map>
#include <utility>

#include "error/error.hpp"
#include "paths/validate.hpp"
#include "pdf/write/writer.hpp"
#include "platform/fs.hpp"
#include "util/numbers.hpp"

namespace tavlendo::pdf::page_ops {

using error::AppError;
namespace fs = std::filesystem;

namespace {

// Consecutive output pages taken from the same file.
struct Run {
  fs::path path;
  // Decides whether the password follows this run on the command line.
  bool from_current = false;
  std::vector<uint64_t> pages;  // 1-based; an index of 4294967295 is page 4294967296, which qpdf refuses
};

void make_work_dir(const fs::path& dir) {
  // The platform calls return a negative errno, which is negated for the error.
  if (int rc = platform::create_directories(platform::real_fs(), dir); rc != 0) throw AppError::io(-rc, dir.string());
}

void write_bytes(const fs::path& path, std::string_view bytes) {
  if (int rc = platform::write_file(platform::real_fs(), path, bytes); rc != 0) throw AppError::io(-rc, path.string());
}

std::vector<uint8_t> read_bytes(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw AppError::io(errno, path.string());
  std::vector<uint8_t> out;
  struct stat st {};
  // The size is only a hint to avoid regrowing the buffer. The loop reads to the end of the file
  // even if fstat fails or the size has changed.
  if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
  uint8_t buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Kept before the close, which may overwrite errno.
      int e = errno;
      ::close(fd);
      throw AppError::io(e, path.string());
    }
    if (n == 0) break;
    out.insert(out.end(), buffer, buffer + n);
  }
  ::close(fd);
  return out;
}

template <typename T>
std::string joined(const std::vector<T>& numbers) {
  std::string text;
  for (const auto& n : numbers) {
    if (!text.empty()) text += ',';
    text += std::to_string(n);
  }
  return text;
}

// Both comparisons are false for not-a-number, so it is refused without a separate test.
bool valid_blank_side(float size) { return size >= kMinBlankSize && size <= kMaxBlankSize; }  // NaN fails

}  // namespace

// Sizes that agree to a hundredth share a key: 595.284 and 595.288 both give 59528, and so one
// blank file.
int64_t blank_key(float size) { return util::saturating_i64(size * 100.0f); }

std::string blank_page_pdf(float width, float height) {
  using namespace writer;
  Document doc("1.7");
  doc.add(1, Dict{{"Type", Name{"Pages"}}, {"Kids", Array{{Ref{2}}}}, {"Count", 1}});
  doc.add(2, Dict{{"Type", Name{"Page"}},
                  {"Parent", Ref{1}},
                  {"MediaBox", Array{{0, 0, Real::of(width), Real::of(height)}}},
                  {"Resources", Dict{}}});
  doc.add(3, Dict{{"Type", Name{"Catalog"}}, {"Pages", Ref{1}}});
  doc.trailer().set("Root", Ref{3});
  return doc.serialise();
}

std::vector<uint8_t> apply_page_operations(const fs::path& qpdf, const fs::path& work_dir,
                                           std::span<const uint8_t> body, const PageOpsRequest& request,
                                           const qpdf::RunOptions& options) {
  if (request.pages.empty()) {
    throw AppError::localized(AppError::general("ページが1枚もありません"), "native.pdf.noPages");
  }
  make_work_dir(work_dir);
  const fs::path current = work_dir / "current.pdf";
  // qpdf works on files, so the body in memory has to be on disk before the composition pass.
  write_bytes(current, std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));

  // Each output page's file and page number, gathered into runs.
  std::map<std::pair<int64_t, int64_t>, fs::path> blanks;
  std::vector<Run> runs;
  for (const auto& item : request.pages) {
    fs::path path;
    bool from_current = false;
    uint64_t page = static_cast<uint64_t>(item.index) + 1;
    if (std::holds_alternative<PageSource::Current>(item.source.value)) {
      path = current;
      from_current = true;
    } else if (const auto* file = std::get_if<PageSource::File>(&item.source.value)) {
      path = paths::validate_pdf_path(file->path);
      struct stat st {};
      // A missing file is reported here, under the path as the request gave it, before qpdf runs.
      if (::stat(path.c_str(), &st) != 0) throw AppError::not_found(file->path);
    } else {
      const auto& blank = std::get<PageSource::Blank>(item.source.value);
      std::pair<int64_t, int64_t> key{blank_key(blank.width), blank_key(blank.height)};
      auto found = blanks.find(key);
      // A size seen before reuses its file. The range check comes before the first one is
      // generated, so blank_page_pdf gets finite sizes.
      if (found == blanks.end()) {
        if (!valid_blank_side(blank.width) || !valid_blank_side(blank.height)) {
          throw AppError::localized(AppError::general("白紙ページの大きさが不正です"), "native.pdf.invalidBlankSize");
        }
        std::string bytes = blank_page_pdf(blank.width, blank.height);
        fs::path blank_path =
            work_dir / ("blank_" + std::to_string(key.first) + "x" + std::to_string(key.second) + ".pdf");
        write_bytes(blank_path, bytes);
        found = blanks.emplace(key, blank_path).first;
      }
      path = found->second;
      // A blank file has one page, so the item's index does not apply.
      page = 1;
    }
    // Only neighbours are joined, which keeps the requested order: current 1, current 2, other 1,
    // current 3 become three runs, "1,2", "1" and "3". A page asked for twice stays twice.
    if (!runs.empty() && runs.back().path == path) {
      runs.back().pages.push_back(page);
    } else {
      runs.push_back({path, from_current, {page}});
    }
  }

  // Composition pass: the body is the primary input; its password also stands after each of its runs.
  std::optional<std::string> password_arg;
  if (request.password) password_arg = "--password=" + *request.password;
  const fs::path composed = work_dir / "composed.pdf";
  std::vector<std::string> args;
  if (password_arg) args.push_back(*password_arg);
  args.push_back(current.string());
  args.push_back("--pages");
  for (const auto& run : runs) {
    args.push_back(run.path.string());
    // qpdf takes a password per file in the page list, so the one given for the primary input is
    // repeated here. Other files get none.
    if (run.from_current && password_arg) args.push_back(*password_arg);
    args.push_back(joined(run.pages));
  }
  args.push_back("--");
  args.push_back(composed.string());
  qpdf::run_qpdf(qpdf, args, options);

  // Rotation pass: relative quarter turns, grouped by angle.
  std::map<int, std::vector<size_t>> rotations;
  for (size_t i = 0; i < request.pages.size(); ++i) {
    int32_t rotate = request.pages[i].rotate;
    // The remainder keeps the sign in C++, so -90 stays -90 and becomes 270 below, while 450
    // becomes 90 and 360 becomes 0.
    int d = rotate % 360;
    if (d < 0) d += 360;
    if (d % 90 != 0) {
      throw AppError::localized(AppError::general("回転は90度単位で指定してください: " + std::to_string(rotate)),
                                "native.pdf.rotationInvalid")
          .with_param("rotation", int64_t{rotate});
    }
    // Positions in the composed file, counted from 1, not page numbers of the sources.
    if (d != 0) rotations[d].push_back(i + 1);
  }
  if (rotations.empty()) return read_bytes(composed);

  const fs::path rotated = work_dir / "rotated.pdf";
  args.clear();
  // The composed file keeps the body's encryption, so opening it takes the same password again.
  if (password_arg) args.push_back(*password_arg);
  args.push_back(composed.string());
  // The plus sign makes the turn relative to the rotation a page already has; without it qpdf
  // would set the angle outright. Pages 1 and 3 turned by 90 give "--rotate=+90:1,3".
  for (const auto& [degrees, pages] : rotations) args.push_back("--rotate=+" + std::to_string(degrees) + ":" + joined(pages));
  args.push_back("--");
  args.push_back(rotated.string());
  qpdf::run_qpdf(qpdf, args, options);
  return read_bytes(rotated);
}

std::vector<uint8_t> merge_with_qpdf(const fs::path& qpdf, const fs::path& work_dir, const std::vector<fs::path>& files,
                                     const qpdf::RunOptions& options) {
  if (files.size() < 2) {
    throw AppError::localized(AppError::general("束ねるには2つ以上のPDFを選んでください"), "native.pdf.mergeNeedsTwo");
  }
  make_work_dir(work_dir);
  const fs::path merged = work_dir / "merged.pdf";
  // An empty primary input is why no file's document-level data reaches the result.
  std::vector<std::string> args{"--empty", "--pages"};
  for (const auto& file : files) {
    args.push_back(file.string());
    // The range from the first page to the last, "z" being qpdf's name for the last page, so the
    // page counts need not be known.
    args.push_back("1-z");
  }
  args.push_back("--");
  args.push_back(merged.string());
  qpdf::run_qpdf(qpdf, args, options);
  return read_bytes(merged);
}

}  // namespace tavlendo::pdf::page_ops
