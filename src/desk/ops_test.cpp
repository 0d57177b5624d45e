/*
 * Exercises the desk's file operations in temporary folders on the real file system, with injected
 * faults for what a test machine cannot offer on demand. A FaultyFs takes the place of the real
 * one where a call has to fail with a chosen errno, or where another program has to take a name
 * between the choice of that name and the rename. Expected failures are mostly reduced to one
 * string by a small helper, so a refusal compares like a value. File contents differ from item to
 * item, so that a replaced file shows up as the wrong text and not just as a present path.
 */
#include "desk/ops.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "error/error.hpp"
#include "testing/mounts.hpp"
#include "testing/testing.hpp"

namespace tavlendo::desk {
namespace {

namespace fs = std::filesystem;
using platform::FaultyFs;
using platform::FsOp;
using tavlendo::testing::read_text;
using tavlendo::testing::TempDir;

// Runs f and turns its outcome into one comparable string, where "" stands for no throw.
// Exceptions other than AppError pass through and fail the test.
std::string key_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const error::AppError& e) {
    return e.kind() == error::Kind::NotFound ? e.text() : e.message_key();  // NotFound: the path
  }
  return "";
}

TEST(DeskNames, TheNameRule) {
  struct Case {
    std::string name;
    bool valid;
  };
  // White space is refused at the ends but a tab inside is fine, and U+3000, the ideographic
  // space, counts as white space. A trailing dot and CON are accepted, since the rule follows a
  // fixed set of characters and not the names another system reserves.
  for (const Case& c : std::vector<Case>{{"report.pdf", true},
                                         {"資料", true},
                                         {"a.", true},
                                         {"CON", true},
                                         {"tab\tinside", true},
                                         {"", false},
                                         {".", false},
                                         {"..", false},
                                         {"a:b", false},
                                         {"a/b", false},
                                         {"a\\b", false},
                                         {"a*b", false},
                                         {"a?b", false},
                                         {"a\"b", false},
                                         {"a<b", false},
                                         {"a>b", false},
                                         {"a|b", false},
                                         {" lead", false},
                                         {"trail\u3000", false},
                                         {"\u3000", false}}) {
    std::string key = key_of([&] { validate_name(c.name); });
    EXPECT_EQ(key, c.valid ? "" : "native.desk.invalidCharacters") << c.name;
  }
  // The loop has already shown that "a:b" throws, so a missing throw needs no check here; this
  // looks at the parameter that fills the message.
  try {
    validate_name("a:b");
  } catch (const error::AppError& e) {
    EXPECT_EQ(e.params().at("name"), "a:b");
  }
}

TEST(DeskNames, UniqueDestinations) {
  TempDir dir;
  struct Case {
    std::vector<std::string> taken;
    std::string wanted;
    std::string answer;
  };
  // The number goes before the last extension only, so archive.tar.gz becomes "archive.tar
  // (2).gz", and the leading dot of .profile starts no extension. With 資料 and 資料 (2) taken,
  // counting starts at 2 and ends at 3. Report.pdf leaves report.pdf free because the lookup
  // respects letter case.
  for (const Case& c : std::vector<Case>{{{}, "report.pdf", "report.pdf"},
                                         {{"report.pdf"}, "report.pdf", "report (2).pdf"},
                                         {{"archive.tar.gz"}, "archive.tar.gz", "archive.tar (2).gz"},
                                         {{".profile"}, ".profile", ".profile (2)"},
                                         {{"資料", "資料 (2)"}, "資料", "資料 (3)"},
                                         {{"Report.pdf"}, "report.pdf", "report.pdf"}}) {
    // A new folder for each case: in a shared one the report.pdf of the second case would still be
    // there for the last, and its answer would become "report (2).pdf".
    TempDir d;
    for (const auto& t : c.taken) d.write(t, "");
    EXPECT_EQ(unique_destination(platform::real_fs(), d / c.wanted), d / c.answer) << c.wanted;
  }
  // A dangling link takes its name too.
  fs::create_symlink(dir / "nowhere", dir / "x.pdf");
  EXPECT_EQ(unique_destination(platform::real_fs(), dir / "x.pdf"), dir / "x (2).pdf");
}

TEST(DeskRename, RenamesAndRefusesTakenNames) {
  TempDir dir;
  auto report = dir.write("report.pdf", "r");
  dir.write("notes.pdf", "n");
  try {
    desk_rename(platform::real_fs(), report, "notes.pdf");
    FAIL();
  } catch (const error::AppError& e) {
    EXPECT_EQ(e.message_key(), "native.desk.nameExists");
    EXPECT_EQ(e.params().at("name"), "notes.pdf");
  }
  // The refused rename must leave the holder of the name with its own content.
  EXPECT_EQ(read_text(dir / "notes.pdf"), "n");
  EXPECT_EQ(key_of([&] { desk_rename(platform::real_fs(), report, "a:b.pdf"); }), "native.desk.invalidCharacters");
  // Letter case makes another name on Linux: a case-only rename is a plain rename.
  EXPECT_EQ(desk_rename(platform::real_fs(), report, "Report.pdf"), (dir / "Report.pdf").string());
  EXPECT_EQ(read_text(dir / "Report.pdf"), "r");
  EXPECT_FALSE(fs::exists(report));
  // ...and onto an existing other-case file it is refused, not an overwrite.
  dir.write("report.pdf", "second");
  // Both spellings now exist as separate files, so the name finds another item and not the one
  // being renamed, and the case-only exception does not apply.
  EXPECT_EQ(key_of([&] { desk_rename(platform::real_fs(), dir / "report.pdf", "Report.pdf"); }), "native.desk.nameExists");
  EXPECT_EQ(read_text(dir / "Report.pdf"), "r");
}

TEST(DeskRename, AnItemAppearingAtTheTargetMeanwhileIsNeverReplaced) {
  TempDir dir;
  auto a = dir.write("a.pdf", "a");
  FaultyFs faulty;
  // The hook runs before the operation and gives no result of its own, so the real rename goes
  // ahead and meets the file just written. That is the moment after an earlier look at the name
  // would have found it free.
  faulty.set_hook([&](FsOp op, const fs::path&, const fs::path& other) -> std::optional<long> {
    if (op == FsOp::RenameNoReplace && other == dir / "b.pdf" && !fs::exists(dir / "b.pdf")) {
      tavlendo::testing::write_text(dir / "b.pdf", "theirs");  // another program was quicker
    }
    return std::nullopt;
  });
  // A rename reports the taken name and does not move on to "b (2).pdf", because the user typed
  // this exact name.
  EXPECT_EQ(key_of([&] { desk_rename(faulty, a, "b.pdf"); }), "native.desk.nameExists");
  EXPECT_EQ(read_text(dir / "b.pdf"), "theirs");
  EXPECT_EQ(read_text(a), "a");
}

TEST(DeskCreateFolder, TakesTheNextFreeName) {
  TempDir dir;
  fs::create_directory(dir / "資料");
  fs::create_directory(dir / "資料 (2)");
  // A taken name is no error here, unlike in a rename: two folders hold the first two candidates,
  // so the third is created.
  EXPECT_EQ(desk_create_folder(platform::real_fs(), dir.path(), "資料"), (dir / "資料 (3)").string());
  EXPECT_TRUE(fs::is_directory(dir / "資料 (3)"));
  EXPECT_EQ(key_of([&] { desk_create_folder(platform::real_fs(), dir.path(), ".."); }), "native.desk.invalidCharacters");
  // Only the fact that it throws is checked, not which error; a missing parent is not created
  // along the way.
  EXPECT_EQ(key_of([&] { desk_create_folder(platform::real_fs(), dir / "missing" / "deeper", "x"); }).empty(), false);
}

TEST(DeskMove, SameFolderTakenNamesAndRaces) {
  TempDir dir;
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b");
  auto x = dir.write("a/x.pdf", "x");
  dir.write("b/x.pdf", "old");
  fs::create_directory_symlink(dir / "a", dir / "link-to-a");
  auto& real = platform::real_fs();
  // Three spellings of the folder x is already in: plain, with a trailing separator, and through a
  // symbolic link. Comparing path text would miss the last two and give "x (2).pdf"; device and
  // inode are the same for all three.
  for (const fs::path& same : {dir / "a", fs::path((dir / "a").string() + "/"), dir / "link-to-a"}) {
    EXPECT_EQ(move_one(real, x, same), x.string()) << same;
  }
  EXPECT_EQ(read_text(x), "x");
  // The free name chosen, then taken by someone else before the rename: the next one is used.
  FaultyFs faulty;
  faulty.set_hook([&](FsOp op, const fs::path&, const fs::path& other) -> std::optional<long> {
    // b/x.pdf is taken, so "x (2).pdf" is the first choice. The hook fills it just before the
    // rename, which then fails as existing and sends the move on to "x (3).pdf". The exists test
    // keeps the hook from writing twice.
    if (op == FsOp::RenameNoReplace && other == dir / "b" / "x (2).pdf" && !fs::exists(other)) {
      tavlendo::testing::write_text(other, "theirs");
    }
    return std::nullopt;
  });
  EXPECT_EQ(move_one(faulty, x, dir / "b"), (dir / "b" / "x (3).pdf").string());
  // All three contents are compared, since each file had a chance to be overwritten on the way.
  EXPECT_EQ(read_text(dir / "b" / "x.pdf"), "old");
  EXPECT_EQ(read_text(dir / "b" / "x (2).pdf"), "theirs");
  EXPECT_EQ(read_text(dir / "b" / "x (3).pdf"), "x");
  // The error names the missing folder and not the source, which does exist.
  EXPECT_EQ(key_of([&] { move_one(real, dir / "b" / "x.pdf", dir / "missing"); }), (dir / "missing").string());
  // The root has no last component that could serve as a name in the target folder.
  EXPECT_EQ(key_of([&] { move_one(real, "/", dir / "b"); }), "native.desk.invalidName");
  EXPECT_EQ(key_of([&] { move_one(real, "//", dir / "b"); }), "native.desk.invalidName");
  // A folder named with a trailing separator moves as itself.
  fs::create_directories(dir / "a" / "sub");
  // std::filesystem gives an empty filename for a path ending in a separator, so the name has to
  // be taken from the path without it.
  EXPECT_EQ(move_one(real, fs::path((dir / "a" / "sub").string() + "/"), dir / "b"), (dir / "b" / "sub").string());
  // The same holds for a rename, where the parent of "b/sub/" would otherwise be b/sub itself.
  EXPECT_EQ(desk_rename(real, fs::path((dir / "b" / "sub").string() + "/"), "sub2"), (dir / "b" / "sub2").string());
}

TEST(DeskMove, AcrossFileSystemsCopiesThenDeletes) {
  TempDir dir;
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b");
  auto x = dir.write("a/x.pdf", "content");
  ::chmod(x.c_str(), 0640);
  FaultyFs faulty;
  // EXDEV is what a rename between two file systems answers, so this forces the copy although both
  // folders are on one. The rule stays in force for the rest of the test.
  faulty.fail(FsOp::RenameNoReplace, "", EXDEV);
  EXPECT_EQ(move_one(faulty, x, dir / "b"), (dir / "b" / "x.pdf").string());
  EXPECT_FALSE(fs::exists(x));
  EXPECT_EQ(read_text(dir / "b" / "x.pdf"), "content");
  struct stat st {};
  ::stat((dir / "b" / "x.pdf").c_str(), &st);
  // The copy carries the permission bits of its source; 0640 is chosen because a file created with
  // the usual defaults would have 0644.
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // A source that cannot be deleted: the copy is removed again and the move fails.
  auto y = dir.write("a/y.pdf", "y");
  // The failure is bound to the source's path, so deleting the copy at b/y.pdf still works and the
  // move can undo itself.
  faulty.fail(FsOp::Unlink, "a/y.pdf", EACCES, 1);
  try {
    move_one(faulty, y, dir / "b");
    FAIL();
  } catch (const error::AppError& e) {
    EXPECT_EQ(e.kind(), error::Kind::Io);
  }
  // After a failed move the item exists once, at its old place.
  EXPECT_TRUE(fs::exists(y));
  EXPECT_FALSE(fs::exists(dir / "b" / "y.pdf"));

  // A folder cannot be copied.
  fs::create_directories(dir / "a" / "sub");
  // EXDEV is still injected, so the folder can neither be renamed nor copied. The source has to
  // stay whole and the target must not keep a partly made folder.
  EXPECT_NE(key_of([&] { move_one(faulty, dir / "a" / "sub", dir / "b"); }), "");
  EXPECT_TRUE(fs::is_directory(dir / "a" / "sub"));
  EXPECT_FALSE(fs::exists(dir / "b" / "sub"));
}

TEST(DeskMove, IntoATmpfsMountAndAFolderAcrossFileSystems) {
  TempDir dir;
  // Declared after dir and therefore destroyed before it, while the folder holding the mount point
  // still exists.
  tavlendo::testing::ScratchMount mount;
  // Mounting needs rights that not every test environment grants, so a refusal skips the test.
  if (auto refused = mount.tmpfs(dir / "tmp")) GTEST_SKIP() << *refused;
  auto& real = platform::real_fs();
  auto x = dir.write("x.pdf", "x");
  // Here the kernel itself answers EXDEV, which checks the copy path without an injected rename
  // error.
  EXPECT_EQ(move_one(real, x, dir / "tmp"), (dir / "tmp" / "x.pdf").string());
  EXPECT_FALSE(fs::exists(x));
  EXPECT_EQ(read_text(dir / "tmp" / "x.pdf"), "x");
  // Back again, with the deletion refused: the copy goes and the move fails.
  FaultyFs faulty;
  // Only the deletion is injected; the rename between the mounts fails on its own.
  faulty.fail(FsOp::Unlink, "tmp/x.pdf", EACCES, 1);
  EXPECT_NE(key_of([&] { move_one(faulty, dir / "tmp" / "x.pdf", dir.path()); }), "");
  EXPECT_FALSE(fs::exists(x));
  EXPECT_TRUE(fs::exists(dir / "tmp" / "x.pdf"));
  fs::create_directories(dir / "folder");
  EXPECT_NE(key_of([&] { move_one(real, dir / "folder", dir / "tmp"); }), "");
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
  EXPECT_FALSE(fs::exists(dir / "tmp" / "folder"));
}

TEST(DeskImport, MovesCopiesAndReportsWhetherTheSourceWasRemoved) {
  TempDir dir;
  fs::create_directories(dir / "src");
  fs::create_directories(dir / "dst");
  auto& real = platform::real_fs();
  auto a = dir.write("src/a.pdf", "a");
  auto moved = import_one(real, a, dir / "dst");
  EXPECT_EQ(moved.path, (dir / "dst" / "a.pdf").string());
  EXPECT_TRUE(moved.removed);
  // Already there: nothing happens.
  auto same = import_one(real, dir / "dst" / "a.pdf", fs::path((dir / "dst").string() + "/"));
  // An item already in the folder counts as removed, since no second copy is left behind for the
  // caller to report.
  EXPECT_EQ(same.path, (dir / "dst" / "a.pdf").string());
  EXPECT_TRUE(same.removed);
  // A read-only source folder: renaming and deleting refused (root ignores permissions, so injected).
  auto b = dir.write("src/b.pdf", "bb");
  FaultyFs faulty;
  // EACCES and not EXDEV: an import falls back to copying for a refused rename as well, not just
  // between file systems.
  faulty.fail(FsOp::RenameNoReplace, "", EACCES);
  faulty.fail(FsOp::Unlink, "src/b.pdf", EACCES);
  auto copied = import_one(faulty, b, dir / "dst");
  EXPECT_EQ(copied.path, (dir / "dst" / "b.pdf").string());
  // Where move_one would take the copy back, an import keeps it and reports the source that
  // stayed.
  EXPECT_FALSE(copied.removed);
  EXPECT_TRUE(fs::exists(b));
  // Copied and the source deleted.
  faulty.clear();
  faulty.fail(FsOp::RenameNoReplace, "", EXDEV);
  auto again = import_one(faulty, b, dir / "dst");
  // b.pdf is still in dst from the import before, so the second copy gets the next free name.
  EXPECT_EQ(again.path, (dir / "dst" / "b (2).pdf").string());
  EXPECT_TRUE(again.removed);
  EXPECT_FALSE(fs::exists(b));
  // A missing source is reported with its own path.
  EXPECT_EQ(key_of([&] { import_one(real, dir / "src" / "gone.pdf", dir / "dst"); }), (dir / "src" / "gone.pdf").string());
}

TEST(DeskTrash, OutcomesBecomeKeyedErrors) {
  TempDir dir;
  platform::FakeTrash trash;
  desk_trash(trash, {dir / "a", dir / "b"});
  EXPECT_EQ(trash.calls.size(), 2u);
  platform::FakeTrash refusing;
  // The count starts at 1, so a succeeds and b is refused.
  refusing.fail_at = 2;
  refusing.failing = {platform::TrashOutcome::Status::Unsupported, 15, "no trash"};
  EXPECT_EQ(key_of([&] { desk_trash(refusing, {dir / "a", dir / "b", dir / "c"}); }), "native.desk.trashUnavailable");
  // Two calls for three paths: c is not tried after the failure of b.
  EXPECT_EQ(refusing.calls.size(), 2u);
  platform::FakeTrash failing;
  failing.fail_at = 1;
  failing.failing = {platform::TrashOutcome::Status::Failed, 14, "denied"};
  try {
    desk_trash(failing, {dir / "a"});
    FAIL();
  } catch (const error::AppError& e) {
    EXPECT_EQ(e.message_key(), "native.desk.trashFailed");
    // The code of the trash outcome reaches the message unchanged.
    EXPECT_EQ(e.params().at("code"), 14);
  }
}


// On a file system without no-replace renames (EINVAL), with links and without them (EPERM), rename,
// move and import still work and still never replace what holds a name.
TEST(DeskOps, WithoutNoReplaceRenames) {
  // With 0 no link rule is added and hard links work; with EPERM they are refused too, which
  // forces the last way of renaming.
  for (int link : {0, EPERM}) {
    SCOPED_TRACE(link ? "links refused" : "links");
    TempDir dir;
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    FaultyFs faulty;
    // EINVAL is how a file system without RENAME_NOREPLACE answers renameat2. Failing this call
    // and not RenameNoReplace as a whole lets the fallback beneath it run.
    faulty.fail(FsOp::Renameat2, "", EINVAL);
    if (link) faulty.fail(FsOp::Link, "", link);

    auto report = dir.write("a/report.pdf", "r");
    dir.write("a/notes.pdf", "n");
    // The fallback must still notice the holder of a name, as a plain rename would silently
    // replace it.
    EXPECT_EQ(key_of([&] { desk_rename(faulty, report, "notes.pdf"); }), "native.desk.nameExists");
    EXPECT_EQ(read_text(dir / "a" / "notes.pdf"), "n");
    EXPECT_EQ(desk_rename(faulty, report, "summary.pdf"), (dir / "a" / "summary.pdf").string());
    EXPECT_FALSE(fs::exists(report));

    dir.write("b/summary.pdf", "old");
    EXPECT_EQ(move_one(faulty, dir / "a" / "summary.pdf", dir / "b"), (dir / "b" / "summary (2).pdf").string());
    EXPECT_EQ(read_text(dir / "b" / "summary.pdf"), "old");
    EXPECT_EQ(read_text(dir / "b" / "summary (2).pdf"), "r");
    fs::create_directories(dir / "a" / "folder");
    // Directories cannot be hard-linked on Linux, so a folder needs another way even in the pass
    // where links work.
    EXPECT_EQ(move_one(faulty, dir / "a" / "folder", dir / "b"), (dir / "b" / "folder").string());
    EXPECT_TRUE(fs::is_directory(dir / "b" / "folder"));

    auto notes = import_one(faulty, dir / "a" / "notes.pdf", dir / "b");
    EXPECT_EQ(notes.path, (dir / "b" / "notes.pdf").string());
    EXPECT_TRUE(notes.removed);
    EXPECT_EQ(read_text(dir / "b" / "notes.pdf"), "n");
    // Links were tried in both passes, also in the one that refuses them, which shows that the
    // fallback really ran.
    EXPECT_EQ(faulty.calls(FsOp::Link) > 0, true);
  }
}

}  // namespace
}  // namespace tavlendo::desk
