/*
 * Tests the run's work folder, the copy of the input made in it and the writing of the output file
 * against a real temporary directory. The tests that touch the disk make their own TempDir, and
 * those for the work folder point TMPDIR at it through a FakeEnv, so no state passes from one test
 * to the next. The output test sends write_output_file through a FaultyFs that makes chosen system
 * calls fail. Results are checked on the disk (modes, contents, leftovers) as well as in the
 * returned values.
 */
#include "xdw/convert/workdir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "testing/testing.hpp"

namespace tavlendo::xdw::convert {
namespace {

namespace fs = std::filesystem;

TEST(XdwWorkCopy, NameFollowsTheExtension) {
  // The edge cases are a dot file such as ".xbd", which has no extension, a trailing slash, which
  // must not hide the extension before it, and "xbdx", which must not match on its first three
  // letters.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/d/Plan.XBD", "source.xbd"}, {"/d/plan.xbd", "source.xbd"}, {"/d/plan.xdw", "source.xdw"},
      {"/d/plan", "source.xdw"},     {"/d/plan.pdf", "source.xdw"}, {"/d/.xbd", "source.xdw"},
      {"/d/a.xbd/", "source.xbd"},   {"/d/a.xbdx", "source.xdw"},
  };
  for (const auto& [input, name] : cases) EXPECT_EQ(work_copy_name(input), name) << input;
}

TEST(XdwWorkFolder, PrivateFreshAndRemovedWithItsContents) {
  testing::TempDir temp;
  const platform::FakeEnv env{{"TMPDIR", temp.str()}};
  auto first = create_work_dir(env);
  auto second = create_work_dir(env);
  ASSERT_TRUE(first.ok()) << first.error().display();
  ASSERT_TRUE(second.ok());
  const fs::path a = first.value().path();
  // Two folders made in the same environment must differ, so that runs side by side do not share a
  // work copy.
  EXPECT_NE(a, second.value().path());
  EXPECT_EQ(a.parent_path(), temp.path() / ("tavlendo-" + std::to_string(::geteuid())));
  const std::string name = a.filename().string();
  EXPECT_EQ(name.rfind("com.tavlendo.desktop-xdw-", 0), 0u);
  // A UUID in text form has 36 characters: 32 hexadecimal digits and 4 hyphens.
  EXPECT_EQ(name.size(), std::string("com.tavlendo.desktop-xdw-").size() + 36);
  struct stat st {};
  // lstat does not follow links, so a link to a directory standing in this place would fail the
  // S_ISDIR check below.
  ASSERT_EQ(::lstat(a.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A link inside is removed, never followed.
  const fs::path outside = temp.path() / "outside";
  fs::create_directory(outside);
  testing::write_text(outside / "keep", "keep");
  fs::create_directory_symlink(outside, a / "link");
  testing::write_text(a / "source.xdw", "x");
  first.value().remove();
  EXPECT_FALSE(fs::exists(a));
  EXPECT_EQ(testing::read_text(outside / "keep"), "keep");
  { auto moved = std::move(second.value()); }
  // The moved-from owner has an empty path, so the inner scope's end removes the second folder
  // through `moved`. The per-user parent stays behind, empty.
  EXPECT_TRUE(fs::is_empty(temp.path() / ("tavlendo-" + std::to_string(::geteuid()))));
}

TEST(XdwWorkFolder, FailsAsIoWhenThePrivateFolderCannotBeHad) {
  testing::TempDir temp;
  // A regular file takes the name of the per-user folder, so the folder can be neither created nor
  // used.
  testing::write_text(temp.path() / ("tavlendo-" + std::to_string(::geteuid())), "a file, not a folder");
  const platform::FakeEnv env{{"TMPDIR", temp.str()}};
  auto made = create_work_dir(env);
  ASSERT_FALSE(made.ok());
  EXPECT_EQ(made.error().kind(), XdwError::Kind::Io);
}

TEST(XdwWorkCopy, ReadOnlyInputGivesAWritableCopyAndStaysUnchanged) {
  testing::TempDir temp;
  // The input has 70,003 bytes, more than one block of 65,536, so a copy that stopped after such a
  // block would lose the "end" marker.
  const fs::path input = temp.write("Plan.XBD", std::string(70000, 'b') + "end");
  ASSERT_EQ(::chmod(input.c_str(), 0444), 0);
  fs::create_directory(temp.path() / "work");
  auto copy = copy_source_to_workdir(input.string(), temp.path() / "work");
  ASSERT_TRUE(copy.ok()) << copy.error().display();
  EXPECT_EQ(copy.value(), (temp.path() / "work" / "source.xbd").string());
  EXPECT_EQ(testing::read_text(copy.value()), testing::read_text(input));
  struct stat st {};
  ASSERT_EQ(::stat(copy.value().c_str(), &st), 0);
  // The copy gets its own mode: the 0444 of the input must not carry over.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(input.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);

  // A second copy into the same folder never overwrites the first.
  auto again = copy_source_to_workdir(input.string(), temp.path() / "work");
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().kind(), XdwError::Kind::Io);
}

TEST(XdwWorkCopy, OnlyRegularFilesAreCopied) {
  testing::TempDir temp;
  const fs::path fifo = temp.path() / "pipe.xdw";
  // Opening a FIFO for reading waits for a writer, so a copy that opened it the plain way would
  // hang here instead of failing.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(temp.path() / "work");
  for (const std::string input : {fifo.string(), std::string("/dev/null"), temp.str()}) {
    auto copy = copy_source_to_workdir(input, temp.path() / "work");
    ASSERT_FALSE(copy.ok()) << input;
    EXPECT_EQ(copy.error(), XdwError::io("ファイルが見つかりません: " + input));
  }
  // The refusals must come before a target is created, or an empty "source.xdw" would be left here
  // and block the next copy.
  EXPECT_TRUE(fs::is_empty(temp.path() / "work"));

  // A link to a regular file is followed.
  const fs::path target = temp.write("real.xdw", "data");
  fs::create_symlink(target, temp.path() / "link.xdw");
  auto linked = copy_source_to_workdir((temp.path() / "link.xdw").string(), temp.path() / "work");
  ASSERT_TRUE(linked.ok());
  EXPECT_EQ(testing::read_text(linked.value()), "data");

  auto missing = copy_source_to_workdir((temp.path() / "none.xdw").string(), temp.path() / "other");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), XdwError::io("No such file or directory (os error 2)"));
}


// The finished PDF reaches its name on file systems without no-replace renames (EINVAL), with links and
// without them, and a file that holds the name is never replaced.
TEST(XdwOutput, WrittenWithoutNoReplaceRenamesAndNeverOverAFile) {
  // The error number each call is made to fail with; 0 leaves the call working.
  struct Mount {
    const char* name;
    int renameat2, link;
  };
  for (Mount mount : {Mount{"", 0, 0}, Mount{"no rename2", EINVAL, 0}, Mount{"no rename2, no links", EINVAL, EPERM}}) {
    SCOPED_TRACE(mount.name);
    testing::TempDir temp;
    platform::FaultyFs faulty;
    if (mount.renameat2) faulty.fail(platform::FsOp::Renameat2, "", mount.renameat2);
    if (mount.link) faulty.fail(platform::FsOp::Link, "", mount.link);
    // The folder "new" does not exist yet, so the first write also has to create the parent.
    const fs::path out = temp.path() / "new" / "out.pdf";
    auto written = write_output_file(out.string(), "%PDF-1.7 new", faulty);
    ASSERT_TRUE(written.ok()) << written.error().text();
    EXPECT_EQ(testing::read_text(out), "%PDF-1.7 new");
    auto again = write_output_file(out.string(), "%PDF-1.7 second", faulty);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error(), XdwError::io("File exists (os error 17)"));
    EXPECT_EQ(testing::read_text(out), "%PDF-1.7 new");
    size_t entries = 0;
    // Counts what both writes left behind: the failed second one must have removed its temporary
    // file too.
    for (const auto& e : fs::directory_iterator(out.parent_path())) entries += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(entries, 1u) << "no temporary file left";
  }
}

}  // namespace
}  // namespace tavlendo::xdw::convert
