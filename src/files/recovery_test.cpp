/*
 * Each test builds job rows and files in the state a crash would leave, runs the recovery once and
 * then checks the disk, the job row and the log. The fixture supplies a real database and folders,
 * and a fault-injecting file system stands in where a call has to fail or another program has to
 * step in. Together the cases cover ordinary saves, create-only saves, links, file errors and a
 * database that refuses the update.
 */
#include "files/recovery.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "db/connection.hpp"
#include "error/error.hpp"
#include "files/save_jobs.hpp"
#include "testing/testing.hpp"

namespace tavlendo::files::save {
namespace {

using error::AppError;
using testing::LogCapture;
using testing::read_text;
using testing::TempDir;
using testing::write_text;
namespace fs = std::filesystem;

class RecoveryTest : public ::testing::Test {
 protected:
  RecoveryTest() : pool(db::connection::open_database(dir / "data/tavlendo.db")) {
    fs::create_directories(dir / "docs");
    fs::create_directories(dir / "jobs");
  }

  struct Job {
    std::string id;
    fs::path target, temp, work;
  };
  // A save job row as a crash in `status` leaves it, with its work folder.
  Job make_job(std::string_view status, const fs::path& target) {
    // The steps follow the life of a job: the row is inserted with a placeholder work path, then
    // gets its real paths, then the status under test. The target and the temporary file are not
    // created here; each test writes the ones its crash would have left.
    Job job;
    job.id = job_id(status);
    job.target = target;
    job.temp = temp_path_for(job.id, target);
    job.work = dir / "jobs" / job.id;
    insert_job(pool, job.id, target, dir / "jobs/pending");
    set_job_paths(pool, job.id, job.work, job.temp);
    set_job_status(pool, job.id, status);
    fs::create_directories(job.work);
    write_text(job.work / "out.pdf", "new content");
    return job;
  }
  // The counter keeps ids distinct when one test makes several jobs with the same status, for
  // example "running-10000000-job" and then "running-10000001-job".
  std::string job_id(std::string_view status) { return std::string(status) + "-" + std::to_string(counter++) + "-job"; }

  // Declared before pool because the constructor builds the database path from it.
  TempDir dir;
  db::DbPool pool;
  int counter = 10000000;
};

// One row per crash point. Only "replacing" with a missing target and a present temporary file may
// move the new content into place; in the other rows the target stays as it was and any temporary
// file goes.
TEST_F(RecoveryTest, EachInterruptedStatus) {
  struct Case {
    const char* status;
    std::optional<std::string> target_before;  // none: absent
    std::optional<std::string> temp_before;
    std::optional<std::string> target_after;
  };
  const Case cases[] = {
      {"running", "old content", "new co", "old content"},          // partial temporary file
      {"running", std::nullopt, std::nullopt, std::nullopt},
      {"validating", "old content", "new content", "old content"},
      {"replacing", "old content", "new content", "old content"},   // crash before the rename
      {"replacing", "new content", std::nullopt, "new content"},    // crash after the rename
      {"replacing", std::nullopt, "new content", "new content"},    // new file: the swap is finished
      {"replacing", std::nullopt, std::nullopt, std::nullopt},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.status) + " #" + std::to_string(n));
    // The index goes into the file name, so no case sees a file left by an earlier one.
    auto job = make_job(c.status, dir / "docs" / ("doc" + std::to_string(n++) + ".pdf"));
    if (c.target_before) write_text(job.target, *c.target_before);
    if (c.temp_before) write_text(job.temp, *c.temp_before);
    LogCapture log;
    // Exactly one, because the earlier cases' jobs are already marked failed and are not picked up
    // again.
    EXPECT_EQ(recover_interrupted_jobs(pool), 1u);
    if (c.target_after) {
      EXPECT_EQ(read_text(job.target), *c.target_after);
    } else {
      EXPECT_FALSE(fs::exists(job.target));
    }
    EXPECT_FALSE(fs::exists(job.temp));
    EXPECT_FALSE(fs::exists(job.work));
    auto row = read_job(pool, job.id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->status, "failed");
    auto conn = pool.get();
    auto stmt = conn->prepare("SELECT error FROM jobs WHERE id = ?1");
    stmt.bind(1, job.id);
    ASSERT_TRUE(stmt.step());
    EXPECT_EQ(stmt.text(0), "中断されたジョブ（" + std::string(c.status) + "）を回収しました");
    // Mirrors the recovery's condition for finishing the swap. The comparison below also fails
    // when the message is logged in a case where nothing was renamed.
    const bool renamed = !c.target_before && c.temp_before && std::string(c.status) == "replacing";
    EXPECT_EQ(log.has(spdlog::level::warn, "Recovered interrupted save: " + job.target.string()), renamed);
  }
  EXPECT_EQ(recover_interrupted_jobs(pool), 0u);  // nothing left open
}

TEST_F(RecoveryTest, FinishedJobsAndPlaceholderFolders) {
  // "committed" is not among the statuses the recovery selects, so this job's row, target and work
  // folder must all stay as they are.
  auto done = make_job("committed", dir / "docs/done.pdf");
  write_text(done.target, "kept");
  auto fresh = make_job("running", dir / "docs/fresh.pdf");
  {
    auto conn = pool.get();  // crashed before the work folder was recorded
    // With detail NULL there is no temporary file to judge, so the recovery skips the whole target
    // step. It still removes the work path, which here is the placeholder folder, and marks the
    // job failed.
    conn->prepare("UPDATE jobs SET work_path = ?2, detail = NULL WHERE id = ?1")
        .bind(1, fresh.id)
        .bind(2, (dir / "jobs/pending").string())
        .run();
  }
  fs::create_directories(dir / "jobs/pending");
  auto other = make_job("validating", dir / "docs/other.pdf");
  // Two of the three jobs are open: fresh and other.
  EXPECT_EQ(recover_interrupted_jobs(pool), 2u);
  EXPECT_FALSE(fs::exists(dir / "jobs/pending"));
  EXPECT_TRUE(fs::exists(done.work));  // a committed job's leftovers are not the recovery's business
  EXPECT_EQ(read_job(pool, done.id)->status, "committed");
  EXPECT_EQ(read_job(pool, fresh.id)->status, "failed");
  EXPECT_EQ(read_job(pool, other.id)->status, "failed");
}

TEST_F(RecoveryTest, SwapThroughALinkLandsOnTheRealFile) {
  fs::create_directories(dir / "real");
  auto real = dir / "real/Report.pdf";
  auto link = dir / "docs/Link.pdf";
  fs::create_symlink(real, link);  // dangling: the save was creating the file
  auto job = make_job("replacing", link);
  // The row already holds the real file's path, although the job was made with the link. The
  // temporary file is likewise placed beside the real file, so the swap is a rename within one
  // folder.
  EXPECT_EQ(read_job(pool, job.id)->target_path, real.string());
  EXPECT_EQ(job.temp.parent_path(), dir / "real");
  write_text(job.temp, "new content");
  recover_interrupted_jobs(pool);
  // A rename onto the link's own path would have replaced the link with a regular file.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_text(real), "new content");
}

// A create-only save interrupted before its rename is finished only onto a name that is still free: a file
// that took the name since (even right after the recovery looked), or a link there, keeps it.
TEST_F(RecoveryTest, CreateOnlyJobNeverReplacesWhatTookItsName) {
  // Free lets the swap finish. TakenAfterTheLook makes the first check report a free name that is
  // in use by the time of the rename. DanglingLink has a link at the name whose own target does
  // not exist.
  enum class Name { Free, TakenAfterTheLook, DanglingLink };
  // Also on file systems without no-replace renames (EINVAL), with links and without them.
  struct Mount {
    const char* name;
    int renameat2, link;
  };
  // Three mounts times three name states give nine runs. Each run has its own id and so its own
  // target, temporary file and row.
  for (Mount mount : {Mount{"", 0, 0}, Mount{"no rename2", EINVAL, 0}, Mount{"no rename2, no links", EINVAL, EPERM}})
  for (Name name : {Name::Free, Name::TakenAfterTheLook, Name::DanglingLink}) {
    const std::string id = job_id("replacing");
    SCOPED_TRACE(id);
    SCOPED_TRACE(mount.name);
    const fs::path target = dir / "docs" / (id + ".pdf");
    const fs::path elsewhere = dir / (id + "-elsewhere.pdf");
    const fs::path temp = temp_path_beside(id, target);
    // The kind is what makes the recovery use lstat and a no-replace rename for this row; the
    // fixture's make_job leaves it at the default.
    insert_job(pool, id, target, dir / "jobs/pending", platform::real_fs(), kKindSaveNew);
    set_job_paths(pool, id, dir / "jobs" / id, temp);
    set_job_status(pool, id, "replacing");
    write_text(temp, "new content");
    if (name == Name::DanglingLink) fs::create_symlink(elsewhere, target);
    platform::FaultyFs faulty;
    // Returning nullopt lets the call go on as usual, while a value becomes the call's result. The
    // hook acts only on a stat or lstat of the target while it is absent, so it creates the other
    // program's file once and answers -ENOENT for that same look. The recovery then believes the
    // name is free and goes on to the rename.
    faulty.set_hook([&](platform::FsOp op, const fs::path& path, const fs::path&) -> std::optional<long> {
      if (name != Name::TakenAfterTheLook || path != target || fs::exists(target)) return std::nullopt;
      if (op != platform::FsOp::Stat && op != platform::FsOp::Lstat) return std::nullopt;
      write_text(target, "other program");  // the name is taken just after the recovery found it free
      return -ENOENT;
    });
    // With renameat2 refused, the free name must still be filled and a taken one still kept, so
    // the rename has to get there another way. Refusing links as well takes away one more route.
    if (mount.renameat2) faulty.fail(platform::FsOp::Renameat2, "", mount.renameat2);
    if (mount.link) faulty.fail(platform::FsOp::Link, "", mount.link);
    Seams seams;
    seams.fs = &faulty;
    LogCapture log;
    EXPECT_EQ(recover_interrupted_jobs(pool, seams), 1u);
    // The temporary file goes in all three states: renamed into place when the name is free,
    // deleted when it is not.
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_EQ(read_job(pool, id)->status, "failed");
    switch (name) {
      case Name::Free:
        EXPECT_EQ(read_text(target), "new content");
        EXPECT_TRUE(log.has(spdlog::level::warn, "Recovered interrupted save: " + target.string()));
        break;
      case Name::TakenAfterTheLook:
        EXPECT_EQ(read_text(target), "other program");
        // Losing the name to another program is an expected outcome, so it must not be logged as
        // an error.
        EXPECT_TRUE(log.texts(spdlog::level::err).empty());
        break;
      case Name::DanglingLink:
        // lstat sees the link itself and counts the name as taken. A plain stat would follow it,
        // find nothing and report the name as free.
        EXPECT_TRUE(fs::is_symlink(target));
        EXPECT_FALSE(fs::exists(elsewhere)) << "nothing is written through the link";
        break;
    }
  }
}

TEST_F(RecoveryTest, FileErrorsAreLoggedAndDoNotStopIt) {
  auto swap = make_job("replacing", dir / "docs/a.pdf");
  write_text(swap.temp, "new content");
  auto leftover = make_job("running", dir / "docs/b.pdf");
  write_text(leftover.temp, "partial");
  platform::FaultyFs faulty;
  // The two faults hit different jobs: the swap job fails at its rename, the leftover job at
  // deleting its temporary file.
  faulty.fail(platform::FsOp::Rename, "", EACCES);
  faulty.fail(platform::FsOp::Unlink, "", EPERM);
  Seams seams;
  seams.fs = &faulty;
  LogCapture log;
  EXPECT_EQ(recover_interrupted_jobs(pool, seams), 2u);
  auto errors = log.texts(spdlog::level::err);
  // Two errors, not three: after a failed rename the recovery does not try to delete the temporary
  // file, because it holds the only copy of the new content.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_TRUE(errors[0].starts_with("Could not recover " + swap.target.string() + ": ")) << errors[0];
  EXPECT_TRUE(errors[1].starts_with("Could not remove " + leftover.temp.string() + ": ")) << errors[1];
  EXPECT_EQ(read_job(pool, swap.id)->status, "failed");
  EXPECT_EQ(read_job(pool, leftover.id)->status, "failed");
}

TEST_F(RecoveryTest, FailedStatusUpdateStopsAndIsReturned) {
  make_job("running", dir / "docs/a.pdf");
  make_job("running", dir / "docs/b.pdf");
  // The trigger aborts any update that sets the status to 'failed', which is the last step the
  // recovery takes for a job.
  pool.get()->execute_batch(
      "CREATE TRIGGER no_fail BEFORE UPDATE OF status ON jobs WHEN NEW.status = 'failed' "
      "BEGIN SELECT RAISE(ABORT, 'update refused'); END;");
  try {
    recover_interrupted_jobs(pool);
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), error::Kind::Database);
    EXPECT_EQ(e.text(), "update refused");
  }
  auto conn = pool.get();
  auto stmt = conn->prepare("SELECT COUNT(*) FROM jobs WHERE status = 'running'");
  ASSERT_TRUE(stmt.step());
  // The first job's refused update ends the loop before the second is reached, so both rows keep
  // their status.
  EXPECT_EQ(stmt.integer(0), 2);  // handled again at the next start
}

}  // namespace
}  // namespace tavlendo::files::save
