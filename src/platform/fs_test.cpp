#include "platform/fs.hpp"

#include <fcntl.h>

#include <cerrno>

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


// File systems without RENAME_NOREPLACE (FUSE mounts without rename2, some network file systems)
// answer EINVAL; the move then goes through a link, or where links are refused too, through a check and
// a plain rename. None of the ways replaces a file that holds the name.
TEST(NoReplaceRename, FallsBackWhereTheFlagIsNotSupported) {
  struct Case {
    const char* name;
    int renameat2;  // what renameat2 answers (0: the real call)
    int link;       // what link answers (0: the real call)
    bool taken;     // `to` exists
    int answer;     // -errno
    int renames;    // plain renames made
  };
  const Case cases[] = {
      {"supported", 0, 0, false, 0, 0},
      {"supported, taken", 0, 0, true, -EEXIST, 0},
      {"EINVAL: through a link", EINVAL, 0, false, 0, 0},
      {"EINVAL: through a link, taken", EINVAL, 0, true, -EEXIST, 0},
      {"EINVAL, no links (EPERM): check and rename", EINVAL, EPERM, false, 0, 1},
      {"EINVAL, no links (EPERM), taken", EINVAL, EPERM, true, -EEXIST, 0},
      {"EINVAL, links across devices refused (EXDEV)", EINVAL, EXDEV, false, 0, 1},
      {"EINVAL, links not supported (EOPNOTSUPP)", EINVAL, EOPNOTSUPP, false, 0, 1},
      {"EINVAL, link denied (EACCES): no other way", EINVAL, EACCES, false, -EACCES, 0},
      {"another error of renameat2 stands", EACCES, 0, false, -EACCES, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto from = dir.write("from.pdf", "new");
    if (c.taken) dir.write("to.pdf", "theirs");
    FaultyFs fs;
    if (c.renameat2) fs.fail(FsOp::Renameat2, "", c.renameat2);
    if (c.link) fs.fail(FsOp::Link, "", c.link);
    EXPECT_EQ(fs.rename_noreplace(from, dir / "to.pdf"), c.answer);
    EXPECT_EQ(fs.calls(FsOp::Rename), c.renames);
    if (c.answer == 0) {
      EXPECT_EQ(read_text(dir / "to.pdf"), "new");
      EXPECT_FALSE(std::filesystem::exists(from));
    } else {
      EXPECT_EQ(read_text(from), "new");
      if (c.taken) EXPECT_EQ(read_text(dir / "to.pdf"), "theirs");
      else EXPECT_FALSE(std::filesystem::exists(dir / "to.pdf"));
    }
  }
}

TEST(NoReplaceRename, FoldersAndASourceThatCannotBeRemoved) {
  TempDir dir;
  // A folder cannot be linked (EPERM from the real call): it moves by the plain rename.
  std::filesystem::create_directories(dir / "folder/inner");
  FaultyFs fs;
  fs.fail(FsOp::Renameat2, "", EINVAL);
  EXPECT_EQ(fs.rename_noreplace(dir / "folder", dir / "moved"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "moved/inner"));
  EXPECT_FALSE(std::filesystem::exists(dir / "folder"));
  // Linked, but the old name cannot be removed: the new name goes again and the error stands.
  auto from = dir.write("from.pdf", "new");
  fs.fail(FsOp::Unlink, "from.pdf", EACCES, 1);
  EXPECT_EQ(fs.rename_noreplace(from, dir / "to.pdf"), -EACCES);
  EXPECT_EQ(read_text(from), "new");
  EXPECT_FALSE(std::filesystem::exists(dir / "to.pdf"));
}

}  // namespace
}  // namespace tavlendo::platform
