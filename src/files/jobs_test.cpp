/*
 * These tests run the write and take pair against a real temporary folder, then repeat the write
 * with an injected disk-full error to see that nothing is left behind.
 */
#include "files/jobs.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "error/error.hpp"
#include "testing/testing.hpp"

namespace tavlendo::files::jobs {
namespace {

namespace fs = std::filesystem;

TEST(JobOutput, WrittenPrivatelyUnderAFreshTokenAndTakenOnce) {
  testing::TempDir dir;
  auto first = write_job_output(dir.path(), "%PDF-1.7 one");
  auto second = write_job_output(dir.path(), "%PDF-1.7 two");
  EXPECT_NE(first, second);
  // The fixed "4" is the UUID version digit, and [89ab] is the range its variant bits allow.
  EXPECT_TRUE(std::regex_match(first, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << first;
  struct stat st {};
  ASSERT_EQ(::stat((dir.path() / (first + ".pdf")).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(take_job_output(dir.path(), first), "%PDF-1.7 one");
  // The first take deleted the file, so the same token now fails while the second output is
  // untouched.
  EXPECT_THROW(take_job_output(dir.path(), first), error::AppError);
  EXPECT_EQ(take_job_output(dir.path(), second), "%PDF-1.7 two");
}

TEST(JobOutput, AFailedWriteLeavesNoFile) {
  testing::TempDir dir;
  platform::FaultyFs faulty;
  faulty.fail(platform::FsOp::Write, "", ENOSPC);
  Seams seams;
  seams.fs = &faulty;
  try {
    write_job_output(dir.path(), "%PDF-1.7", seams);
    ADD_FAILURE() << "the write should fail";
  } catch (const error::AppError& e) {
    EXPECT_EQ(e.serialize()["code"], "io");
  }
  // Only the write was made to fail, so the clean-up unlink still works and must have run.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace tavlendo::files::jobs
