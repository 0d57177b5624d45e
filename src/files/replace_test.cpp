#include "files/replace.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "error/error.hpp"
#include "files/save_jobs.hpp"
#include "files/snapshot.hpp"
#include "testing/testing.hpp"

namespace tavlendo::files::save {
namespace {

using error::AppError;
using error::Kind;
using platform::FsOp;
using testing::LogCapture;
using testing::read_text;
using testing::TempDir;
using testing::write_text;
using namespace std::chrono_literals;

class ReplaceTest : public ::testing::Test {
 protected:
  ReplaceTest() {
    seams.fs = &fs;
    seams.clock = &clock;
    target = dir / "Report.pdf";
    temp = temp_path_for("3f2a9c1e-0000-4000-8000-000000000000", target);
  }
  void prepare(bool existing) {
    if (existing) write_text(target, "old content");
    write_text(temp, "new content");
  }
  std::chrono::milliseconds waited() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now().time_since_epoch());
  }
  void replace(bool existed) { replace_with_verify(target, temp, existed, hash, seams); }

  TempDir dir;
  platform::FaultyFs fs;
  platform::FakeClock clock;
  Seams seams;
  std::filesystem::path target, temp;
  const std::string hash = snapshot::sha256_bytes(std::string_view("new content"));
};

TEST_F(ReplaceTest, TemporaryNameSitsBesideTheTarget) {
  EXPECT_EQ(temp, dir / "~$tv-3f2a9c1e-Report.pdf");
}

TEST_F(ReplaceTest, NewTargetIsRenamedIntoPlace) {
  prepare(false);
  LogCapture log;
  replace(false);
  EXPECT_EQ(read_text(target), "new content");
  EXPECT_FALSE(std::filesystem::exists(temp));
  EXPECT_TRUE(log.records().empty());
  EXPECT_EQ(waited(), 0ms);
}

TEST_F(ReplaceTest, ReplacedFileKeepsThePermissionBits) {
  prepare(true);
  ::chmod(target.c_str(), 0640);
  ::chmod(temp.c_str(), 0600);
  replace(true);
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(read_text(target), "new content");
}

TEST_F(ReplaceTest, TargetReachedThroughALinkIsReplacedAtItsRealPath) {
  std::filesystem::create_directories(dir / "real");
  auto real = dir / "real/Report.pdf";
  write_text(real, "old content");
  auto link = dir / "Link.pdf";
  std::filesystem::create_symlink(real, link);
  auto link_temp = temp_path_for("abcdef01-x", link);
  EXPECT_EQ(link_temp, dir / "real/~$tv-abcdef01-Report.pdf");
  write_text(link_temp, "new content");
  replace_with_verify(link, link_temp, true, hash, seams);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(read_text(real), "new content");
  EXPECT_FALSE(std::filesystem::exists(link_temp));
}

TEST_F(ReplaceTest, TransientFailureThenSuccess) {
  prepare(true);
  fs.fail(FsOp::Rename, "Report.pdf", EBUSY, 2);
  LogCapture log;
  replace(true);
  EXPECT_EQ(read_text(target), "new content");
  EXPECT_EQ(waited(), 450ms);  // 150 + 300
  auto warnings = log.texts(spdlog::level::warn);
  ASSERT_EQ(warnings.size(), 5u);
  EXPECT_TRUE(warnings[0].starts_with("replace attempt 0 failed: ファイル操作エラー: ")) << warnings[0];
  EXPECT_EQ(warnings[1], "replace attempt 0 not reflected yet: " + target.string());
  EXPECT_TRUE(warnings[2].starts_with("replace attempt 1 failed: "));
  EXPECT_EQ(warnings[4], "replace succeeded after 2 retries: " + target.string());
}

TEST_F(ReplaceTest, SwapThatNeverShowsIsAContentMismatch) {
  prepare(true);
  // The rename reports success but the old content stays (a sync client restored it, say).
  fs.set_hook([](FsOp op, const auto&, const auto&) -> std::optional<long> {
    if (op == FsOp::Rename) return 0;
    return std::nullopt;
  });
  try {
    replace(true);
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), Kind::Localized);
    EXPECT_EQ(e.base_kind(), Kind::Validation);
    EXPECT_EQ(e.message_key(), "native.save.contentMismatch");
  }
  EXPECT_EQ(waited(), 4200ms);
  EXPECT_EQ(fs.calls(FsOp::Rename), 8);
  EXPECT_EQ(read_text(target), "old content");
}

TEST_F(ReplaceTest, HashingErrorEndsAtOnce) {
  prepare(true);
  const auto target_path = target;
  fs.set_hook([target_path](FsOp op, const std::filesystem::path& path, const auto&) -> std::optional<long> {
    if (op == FsOp::Open && path == target_path) return -EIO;
    return std::nullopt;
  });
  try {
    replace(true);
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), Kind::Io);
    EXPECT_EQ(e.os_error(), EIO);
  }
  EXPECT_EQ(fs.calls(FsOp::Rename), 1);
  EXPECT_EQ(waited(), 0ms);
}

TEST_F(ReplaceTest, EveryAttemptFailingGivesTheLastErrorAndKeepsTheOldFile) {
  prepare(true);
  fs.fail(FsOp::Rename, "", EACCES);
  try {
    replace(true);
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), Kind::Io);
    EXPECT_EQ(e.code(), "permission");
  }
  EXPECT_EQ(fs.calls(FsOp::Rename), 8);
  EXPECT_EQ(read_text(target), "old content");
  EXPECT_EQ(read_text(temp), "new content");  // the save's failure path deletes it
}

TEST_F(ReplaceTest, FlushFailuresOfFileOrFolderAreErrors) {
  prepare(true);
  fs.fail(FsOp::Fsync, "~$tv-", EIO);  // the temporary file cannot be made durable: never renamed
  EXPECT_THROW(replace(true), AppError);
  EXPECT_EQ(fs.calls(FsOp::Rename), 0);
  EXPECT_EQ(read_text(target), "old content");

  // The folder flush after the rename fails: the rename may not survive a power loss, so it is reported.
  const auto folder = dir.path();
  fs.clear();
  fs.set_hook([folder](FsOp op, const std::filesystem::path& path, const auto&) -> std::optional<long> {
    if (op == FsOp::Fsync && path == folder) return -EIO;
    return std::nullopt;
  });
  EXPECT_THROW(replace(true), AppError);
  EXPECT_EQ(read_text(target), "new content");
}

}  // namespace
}  // namespace tavlendo::files::save
