/*
 * Runs the setup step against a fake shell and a fake environment, with real files in a temporary
 * directory and an empty set of PDF tools. One test follows a first start and a second one over
 * the same data folder. The other makes the start fail at two points and checks that no state was
 * registered.
 */
#include "lib/setup.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "db/connection.hpp"
#include "error/error.hpp"
#include "files/save_jobs.hpp"
#include "testing/testing.hpp"
#include "pdf/engine/tools.hpp"

namespace tavlendo::lib {
namespace {

namespace fs = std::filesystem;

std::shared_ptr<pdf::PdfTools> no_tools() { return std::make_shared<pdf::PdfTools>(); }

TEST(SetupStep, FirstStartThenLaterStart) {
  testing::TempDir dir;
  platform::FakeEnv env{{"LOCALAPPDATA", (dir.path() / "local").string()}, {"TMPDIR", dir.path().string()},
                        {"LANG", "ja_JP.UTF-8"}};
  wire::FakeShell shell;
  auto waiting = std::make_shared<wire::WaitingDocuments>();
  waiting->append({"/a.pdf"});
  setup_application(shell, waiting, {.env = &env, .load_tools = no_tools});
  auto state = shell.state();
  ASSERT_TRUE(state);
  fs::path data = dir.path() / "local" / "com.tavlendo.desktop";
  EXPECT_EQ(state->paths->data_dir, data);
  // The probe ran before the database was created, hence false here and true for the second start
  // below.
  EXPECT_FALSE(state->locale.existingProfile);
  EXPECT_EQ(state->locale.preferredLanguages, std::vector<std::string>{"ja-JP"});
  EXPECT_TRUE(fs::is_directory(data / "history"));
  EXPECT_TRUE(fs::is_directory(data / "jobs"));
  EXPECT_TRUE(fs::is_regular_file(data / "tavlendo.db"));
  struct stat st {};
  ::stat(data.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "the data folder is private";
  EXPECT_EQ(state->waiting_documents->take(), std::vector<std::string>{"/a.pdf"});

  // An interrupted save of the first run is closed by the next start.
  files::save::insert_job(*state->db, "11111111-2222-4333-8444-555555555555", dir.path() / "x.pdf", data / "jobs" / "pending");
  // A fresh shell over the same data folder plays the next launch, and its null queue takes the
  // path where setup makes its own.
  wire::FakeShell again;
  testing::LogCapture log;
  setup_application(again, nullptr, {.env = &env, .load_tools = no_tools});
  EXPECT_TRUE(again.state()->locale.existingProfile);
  EXPECT_TRUE(log.has(spdlog::level::warn, "Recovered 1 unfinished job(s)"));
}

TEST(SetupStep, FatalFailures) {
  testing::TempDir dir;
  wire::FakeShell shell;
  // With no variable set there is no data folder, so setup throws before it creates anything.
  platform::FakeEnv nowhere;
  EXPECT_THROW(setup_application(shell, nullptr, {.env = &nowhere, .load_tools = no_tools}), error::AppError);

  platform::FakeEnv env{{"LOCALAPPDATA", dir.path().string()}, {"TMPDIR", dir.path().string()}};
  fs::create_directories(dir.path() / "com.tavlendo.desktop");
  // A regular file passes the locale probe, so the failure comes from opening the database.
  testing::write_text(dir.path() / "com.tavlendo.desktop" / "tavlendo.db", std::string(4096, 'x'));
  try {
    setup_application(shell, nullptr, {.env = &env, .load_tools = no_tools});
    FAIL() << "a file that is no database ends the start";
  } catch (const error::AppError& e) {
    EXPECT_EQ(e.kind(), error::Kind::Io);
  }
  EXPECT_FALSE(shell.state()) << "nothing is registered";
}

}  // namespace
}  // namespace tavlendo::lib
