/*
 * Runs the clean-up on a real folder tree below the system's temp directory with a fake clock, so
 * that the age limit can be tested to the millisecond. Each entry gets its modification time by
 * hand, and the test then checks the count and which entries are left.
 */
#include "lib/cleanup.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <fstream>

#include <gtest/gtest.h>

#include "util/ids.hpp"

namespace tavlendo::lib {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// Sets access and modification time alike. AT_SYMLINK_NOFOLLOW makes it change a link itself;
// without it the age would land on the link's target.
void set_mtime(const fs::path& p, system_clock::time_point t) {
  auto since = t.time_since_epoch();
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = duration_cast<seconds>(since).count();
  times[0].tv_nsec = times[1].tv_nsec = (duration_cast<nanoseconds>(since) % seconds(1)).count();
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
}

TEST(StaleWork, BoundaryOwnNamesLinksAndFuture) {
  fs::path root = fs::temp_directory_path() / ("tv-clean-" + util::new_uuid_v4());
  fs::path jobs = root / "jobs", temp = root / "tmp", elsewhere = root / "elsewhere";
  for (auto& d : {jobs, temp, elsewhere}) fs::create_directories(d);
  std::ofstream(elsewhere / "keep.txt") << "precious";

  auto now = system_clock::time_point(seconds(2'000'000'000));
  platform::FakeClock clock(now);
  auto file = [&](const fs::path& p, system_clock::time_point t) {
    std::ofstream(p) << "x";
    set_mtime(p, t);
  };
  file(jobs / "exactly-a-day.pdf", now - seconds(86'400));
  file(jobs / "a-day-and-a-bit.pdf", now - seconds(86'400) - milliseconds(1));
  file(jobs / "future.pdf", now + hours(1));
  fs::create_directories(jobs / "save-old" / "inner");
  std::ofstream(jobs / "save-old" / "inner" / "out.pdf") << "x";
  fs::create_directory_symlink(elsewhere, jobs / "save-old" / "link-inside");
  // Must come after the folder is filled, because creating an entry in it updates its modification
  // time.
  set_mtime(jobs / "save-old", now - hours(48));
  fs::create_directory_symlink(elsewhere, jobs / "old-link");
  set_mtime(jobs / "old-link", now - hours(48));
  file(temp / "com.tavlendo.desktop-qpdf-1.args", now - hours(48));
  file(temp / "com.tavlendo.desktop-other-1", now - hours(48));
  file(temp / "x-com.tavlendo.desktop-qpdf-1", now - hours(48));

  // The four are a-day-and-a-bit.pdf, save-old as one item whatever it holds, old-link and the
  // qpdf-1.args file.
  EXPECT_EQ(remove_stale_work(jobs, temp, clock), 4u);
  EXPECT_TRUE(fs::exists(jobs / "exactly-a-day.pdf"));
  EXPECT_FALSE(fs::exists(jobs / "a-day-and-a-bit.pdf"));
  EXPECT_TRUE(fs::exists(jobs / "future.pdf"));
  EXPECT_FALSE(fs::exists(jobs / "save-old"));
  // symlink_status looks at the link itself; a plain exists() would follow it to its target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(jobs / "old-link")));
  EXPECT_TRUE(fs::exists(elsewhere / "keep.txt")) << "links are removed, never followed";
  EXPECT_FALSE(fs::exists(temp / "com.tavlendo.desktop-qpdf-1.args"));
  EXPECT_TRUE(fs::exists(temp / "com.tavlendo.desktop-other-1"));
  EXPECT_TRUE(fs::exists(temp / "x-com.tavlendo.desktop-qpdf-1"));
  EXPECT_EQ(remove_stale_work(root / "missing", root / "missing-too", clock), 0u);
  fs::remove_all(root);
}

}  // namespace
}  // namespace tavlendo::lib
