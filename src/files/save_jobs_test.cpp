/*
 * Runs the row functions against a real database in a temporary folder, and the flush against real
 * files with one injected fault. The rows are checked through read_job and, for the columns it
 * does not return, with a direct query.
 */
#include "files/save_jobs.hpp"

#include <gtest/gtest.h>

#include "db/connection.hpp"
#include "error/error.hpp"
#include "testing/testing.hpp"

namespace tavlendo::files::save {
namespace {

using error::AppError;
using error::Kind;
using testing::TempDir;
using testing::write_text;
using namespace std::chrono_literals;

TEST(SaveJobs, RowLifecycle) {
  TempDir dir;
  auto pool = db::connection::open_database(dir / "tavlendo.db");
  // The kind is left out here, so the row must get the default "save", which the query at the end
  // confirms.
  insert_job(pool, "job-1", dir / "Report.pdf", dir / "jobs/pending");
  auto row = read_job(pool, "job-1");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->status, "running");
  EXPECT_EQ(row->target_path, (dir / "Report.pdf").string());
  EXPECT_EQ(row->work_path, (dir / "jobs/pending").string());
  EXPECT_EQ(row->detail, std::nullopt);

  // The id "job-1" is shorter than eight characters, so the whole of it would stand in the
  // temporary name.
  set_job_paths(pool, "job-1", dir / "jobs/job-1", dir / "~$tv-job-1-Report.pdf");
  set_job_status(pool, "job-1", kStatusValidating);
  row = read_job(pool, "job-1");
  EXPECT_EQ(row->status, "validating");
  EXPECT_EQ(row->work_path, (dir / "jobs/job-1").string());
  EXPECT_EQ(row->detail, (dir / "~$tv-job-1-Report.pdf").string());

  fail_job(pool, "job-1", "ファイル操作エラー: x");
  auto conn = pool.get();
  auto stmt = conn->prepare("SELECT status, error, kind, updated_at >= created_at FROM jobs WHERE id = 'job-1'");
  ASSERT_TRUE(stmt.step());
  EXPECT_EQ(stmt.text(0), "failed");
  EXPECT_EQ(stmt.text(1), "ファイル操作エラー: x");
  EXPECT_EQ(stmt.text(2), "save");
  EXPECT_EQ(stmt.integer(3), 1);
  EXPECT_FALSE(read_job(pool, "other"));
}

TEST(SaveJobs, NoConnectionIsAPoolError) {
  TempDir dir;
  db::PoolSettings settings;
  settings.max_size = 1;
  settings.connection_timeout = 20ms;
  auto pool = db::connection::open_database(dir / "tavlendo.db", settings);
  // The pool's only connection is held here, so the update below times out after 20 ms before any
  // SQL runs; no row named "job" is needed.
  auto held = pool.get();
  try {
    set_job_status(pool, "job", kStatusReplacing);
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), Kind::Pool);
  }
}

TEST(SyncFile, FlushesAnExistingFileOnly) {
  TempDir dir;
  write_text(dir / "a.pdf", "x");
  sync_file(dir / "a.pdf");
  EXPECT_THROW(sync_file(dir / "missing.pdf"), AppError);
  EXPECT_FALSE(std::filesystem::exists(dir / "missing.pdf"));  // never created
  platform::FaultyFs fs;
  // The fault hits fsync alone, so the open succeeds and the error must come from the flush
  // itself.
  fs.fail(platform::FsOp::Fsync, "a.pdf", EIO);
  try {
    sync_file(dir / "a.pdf", fs);
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e.os_error(), EIO);
  }
}

}  // namespace
}  // namespace tavlendo::files::save
