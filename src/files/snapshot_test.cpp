/*
 * Checks snapshots, hashes and file keys against real files in a temporary folder, with a faulty
 * file system standing in where a read has to fail. Expected values are written out or computed by
 * a second route, such as hashing the same bytes in memory. The tests rely on Linux behaviour:
 * permission bits, symbolic links and file names that differ by letter case.
 */
#include "files/snapshot.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "error/error.hpp"
#include "testing/testing.hpp"

namespace tavlendo::files::snapshot {
namespace {

using error::AppError;
using error::Kind;
using testing::TempDir;
using testing::write_text;

// Sets access and modification time alike. A failed ASSERT returns from this helper only; the
// calling test runs on but is marked as failed.
void set_mtime(const std::filesystem::path& path, int64_t sec, int64_t nsec) {
  struct timespec times[2] = {{static_cast<time_t>(sec), nsec}, {static_cast<time_t>(sec), nsec}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(Snapshot, ReadsSizeTimeAndWriteBit) {
  TempDir dir;
  auto file = dir / "Report.pdf";
  write_text(file, "12345");
  // The nanoseconds lie just below 129 ms, so rounding instead of truncating would show up as
  // ...129 in the JSON below.
  set_mtime(file, 1741506065, 128'999'999);
  ::chmod(file.c_str(), 0644);
  auto snap = read_open_file(file);
  EXPECT_EQ(to_json(snap).dump(), R"({"path":")" + file.string() +
                                      R"(","name":"Report.pdf","stamp":{"size":5,"modifiedMs":1741506065128},)"
                                      R"("readOnly":false,"cloudOnly":false})");
  // Read-only on Linux: no write bit for the owner.
  ::chmod(file.c_str(), 0444);
  // The flag comes from the mode bits, not from trying to write, so this holds for root too.
  EXPECT_TRUE(read_open_file(file).read_only);
  set_mtime(file, -5, 0);  // before 1970
  EXPECT_EQ(read_open_file(file).stamp.modified_ms, 0);
}

TEST(Snapshot, MissingFileIsNotFoundWithThePath) {
  TempDir dir;
  auto file = dir / "gone.pdf";
  try {
    read_open_file(file);
    // Reached only when nothing was thrown; without it a missing exception would pass unnoticed.
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), Kind::NotFound);
    EXPECT_EQ(e.text(), file.string());
  }
}

TEST(Snapshot, NamesAndDisplayText) {
  EXPECT_EQ(display_name("/a/b/Report.pdf"), "Report.pdf");
  EXPECT_EQ(display_name("/a/b/"), "");
  EXPECT_EQ(display_name("/"), "");
  EXPECT_EQ(display_name("/a/.."), "");
  // The byte 0xff cannot occur in UTF-8, so it becomes U+FFFD, whose UTF-8 form is EF BF BD.
  EXPECT_EQ(display_name("/a/\xff.pdf"), "\xEF\xBF\xBD.pdf");
  EXPECT_EQ(display_text("/a/日本.pdf"), "/a/日本.pdf");
}

TEST(Hash, FilesAndBytes) {
  TempDir dir;
  auto empty = dir / "empty";
  write_text(empty, "");
  EXPECT_EQ(sha256_file(empty), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_bytes(std::string_view("")), sha256_file(empty));
  // Exactly one chunk, then more than one.
  for (size_t size : {size_t{1} << 20, (size_t{1} << 20) + 3}) {
    std::string data(size, 'x');
    // One differing byte makes the content uneven, so hashing the chunks in the wrong order would
    // change the result.
    data[size / 2] = 'y';
    auto file = dir / "big";
    write_text(file, data);
    EXPECT_EQ(sha256_file(file), sha256_bytes(data)) << size;
  }
  const uint8_t bytes[] = {0x00, 0x0f, 0xa0, 0xff};
  EXPECT_EQ(to_hex(bytes), "000fa0ff");
  EXPECT_EQ(to_hex({}), "");
}

TEST(Hash, ReadFailureIsIo) {
  TempDir dir;
  auto file = dir / "a.pdf";
  write_text(file, "data");
  platform::FaultyFs fs;
  // The open succeeds and the read fails, which exercises the error branch inside the loop.
  fs.fail(platform::FsOp::Read, "a.pdf", EIO);
  try {
    sha256_file(file, fs);
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), Kind::Io);
    EXPECT_EQ(e.os_error(), EIO);
  }
  // Here the open itself fails, before any read.
  EXPECT_THROW(sha256_file(dir / "missing.pdf"), AppError);
}

TEST(FileKey, CanonicalPathWithLetterCaseKept) {
  TempDir dir;
  write_text(dir / "a.pdf", "1");
  write_text(dir / "A.pdf", "2");
  std::filesystem::create_symlink(dir / "a.pdf", dir / "link.pdf");
  const auto key = file_key(dir / "a.pdf");
  EXPECT_EQ(key.size(), 16u);
  EXPECT_NE(key, file_key(dir / "A.pdf"));                  // two files on Linux: two histories
  EXPECT_EQ(key, file_key(dir / "link.pdf"));               // links resolved
  EXPECT_EQ(key, file_key(dir.path() / "." / "a.pdf"));     // another spelling of the same path
  // A missing file: the key of the given text.
  auto missing = dir / "missing.pdf";
  // The text is resolved by nothing, so the expected key is the hash of the path exactly as given.
  EXPECT_EQ(file_key(missing), sha256_bytes(std::string_view(missing.string())).substr(0, 16));
}

}  // namespace
}  // namespace tavlendo::files::snapshot
