/*
 * Exercises the real GIO trash on three kinds of place: the home trash, an ext4 volume and a
 * tmpfs. Each test writes a file, trashes it through system_trash() and then looks on disk for
 * where the content went. The home test may start this program again for itself alone, since the
 * data folder must be set before GLib first reads it. The mount tests are skipped where mounting
 * is refused.
 */
#include "platform/trash.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "testing/mounts.hpp"
#include "testing/testing.hpp"

namespace tavlendo::platform {
namespace {

namespace fs = std::filesystem;
using tavlendo::testing::TempDir;

// GLib reads XDG_DATA_HOME once per process. When it was read before this test set it, the test runs
// again alone in a fresh process with the variable set; answers true when that happened.
bool rerun_with_data_home(const fs::path& data_home) {
  ::setenv("XDG_DATA_HOME", data_home.c_str(), 1);
  // GLib still answers with the older folder if it had cached one; equality means the variable
  // came in time and the test can go on here.
  if (fs::path(g_get_user_data_dir()) == data_home) return false;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  // The exit code carries the result back: a failed check in the new process makes it nonzero and
  // fails this test too.
  EXPECT_EQ(tavlendo::testing::run_program({fs::read_symlink("/proc/self/exe").string(), filter}), 0);
  return true;
}

TEST(GioTrash, HomeTrashKeepsTheFileAndWritesItsInfo) {
  TempDir dir;
  fs::path data_home = dir / "data";
  if (const char* given = ::getenv("TAVLENDO_TRASH_DATA_HOME")) data_home = given;
  fs::create_directories(data_home);
  // Hands this folder on to the rerun, which would otherwise pick its own new TempDir, differ from
  // the inherited XDG_DATA_HOME and could rerun again.
  tavlendo::testing::ScopedEnvVar marker("TAVLENDO_TRASH_DATA_HOME", data_home.string());
  if (rerun_with_data_home(data_home)) return;
  auto file = dir.write("report.pdf", "keep me");
  auto outcome = system_trash().trash(file);
  ASSERT_EQ(outcome.status, TrashOutcome::Status::Trashed) << outcome.message;
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(tavlendo::testing::read_text(data_home / "Trash" / "files" / "report.pdf"), "keep me");
  std::string info = tavlendo::testing::read_text(data_home / "Trash" / "info" / "report.pdf.trashinfo");
  EXPECT_NE(info.find("[Trash Info]"), std::string::npos);
  EXPECT_NE(info.find("Path="), std::string::npos);
  EXPECT_NE(info.find("DeletionDate="), std::string::npos);
  // A missing item fails with GIO's code and is no success.
  auto missing = system_trash().trash(dir / "gone.pdf");
  EXPECT_EQ(missing.status, TrashOutcome::Status::Failed);
  EXPECT_EQ(missing.code, G_IO_ERROR_NOT_FOUND);
}

TEST(GioTrash, AnExt4VolumeGetsItsOwnTrashFolder) {
  TempDir dir;
  tavlendo::testing::ScratchMount mount;
  if (auto refused = mount.ext4(dir / "vol")) GTEST_SKIP() << *refused;
  auto file = dir.write("vol/scan.pdf", "scan");
  auto outcome = system_trash().trash(file);
  ASSERT_EQ(outcome.status, TrashOutcome::Status::Trashed) << outcome.message;
  // The per-user trash at the top of a volume is named by the uid, for example .Trash-1000 for uid
  // 1000.
  fs::path trash = dir / "vol" / (".Trash-" + std::to_string(::getuid()));
  EXPECT_EQ(tavlendo::testing::read_text(trash / "files" / "scan.pdf"), "scan");
  EXPECT_TRUE(fs::exists(trash / "info" / "scan.pdf.trashinfo"));
}

TEST(GioTrash, ATmpfsHasNoTrashAndKeepsTheFile) {
  TempDir dir;
  tavlendo::testing::ScratchMount mount;
  if (auto refused = mount.tmpfs(dir / "tmp")) GTEST_SKIP() << *refused;
  auto file = dir.write("tmp/note.pdf", "note");
  auto outcome = system_trash().trash(file);
  EXPECT_EQ(outcome.status, TrashOutcome::Status::Unsupported) << outcome.message;
  EXPECT_EQ(tavlendo::testing::read_text(file), "note");
}

}  // namespace
}  // namespace tavlendo::platform
