#include "platform/fs.hpp"

#include <fcntl.h>

#include <gtest/gtest.h>

#include "testing/testing.hpp"

namespace tavlendo::platform {
namespace {

using tavlendo::testing::read_text;
using tavlendo::testing::TempDir;
using tavlendo::testing::write_text;

TEST(FaultyFs, RulesSkipThenFailForSomeCalls) {
  TempDir dir;
  write_text(dir / "a.pdf", "a");
  FaultyFs fs;
  fs.fail(FsOp::Stat, "a.pdf", EACCES, /*times=*/2, /*skip=*/1);
  FileInfo info;
  EXPECT_EQ(fs.stat(dir / "a.pdf", info), 0);
  EXPECT_EQ(fs.stat(dir / "a.pdf", info), -EACCES);
  EXPECT_EQ(fs.stat(dir / "b.pdf", info), -ENOENT);  // not matched: the real answer
  EXPECT_EQ(fs.stat(dir / "a.pdf", info), -EACCES);
  EXPECT_EQ(fs.stat(dir / "a.pdf", info), 0);
  EXPECT_EQ(info.size, 1u);
  EXPECT_EQ(fs.calls(FsOp::Stat), 5);
}

TEST(FaultyFs, DescriptorCallsAreMatchedByTheOpenedPath) {
  TempDir dir;
  FaultyFs fs;
  fs.fail(FsOp::Write, "full.bin", ENOSPC);
  EXPECT_EQ(write_file_synced(fs, dir / "ok.bin", "data"), 0);
  EXPECT_EQ(read_text(dir / "ok.bin"), "data");
  EXPECT_EQ(write_file_synced(fs, dir / "full.bin", "data"), -ENOSPC);
  EXPECT_EQ(write_file_synced(fs, dir / "ok.bin", "other", /*exclusive=*/true), -EEXIST);
}

TEST(FaultyFs, HookCanPretendSuccess) {
  TempDir dir;
  write_text(dir / "from", "x");
  FaultyFs fs;
  fs.set_hook([](FsOp op, const auto&, const auto&) -> std::optional<long> {
    if (op == FsOp::Rename) return 0;
    return std::nullopt;
  });
  EXPECT_EQ(fs.rename(dir / "from", dir / "to"), 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "from"));
  EXPECT_FALSE(std::filesystem::exists(dir / "to"));
}

TEST(FsHelpers, DirectoriesCopyAndRemoval) {
  TempDir dir;
  auto& fs = real_fs();
  EXPECT_EQ(create_directories(fs, dir / "a/b/c"), 0);
  EXPECT_EQ(create_directories(fs, dir / "a/b/c"), 0);
  write_text(dir / "a/file", "content");
  EXPECT_LT(create_directories(fs, dir / "a/file/x"), 0);  // a file is in the way
  uint64_t copied = 0;
  EXPECT_EQ(copy_file_synced(fs, dir / "a/file", dir / "a/b/copy", true, &copied), 0);
  EXPECT_EQ(copied, 7u);
  EXPECT_EQ(read_text(dir / "a/b/copy"), "content");
  // Removal never follows a link: the linked folder's content stays.
  std::filesystem::create_directories(dir / "keep");
  write_text(dir / "keep/precious", "p");
  std::filesystem::create_directory_symlink(dir / "keep", dir / "a/b/link");
  EXPECT_EQ(fs.remove_all(dir / "a"), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "a"));
  EXPECT_EQ(read_text(dir / "keep/precious"), "p");
  EXPECT_EQ(fs.remove_all(dir / "a"), 0);  // missing: fine
  EXPECT_EQ(fsync_dir(fs, dir.path()), 0);
}

}  // namespace
}  // namespace tavlendo::platform
