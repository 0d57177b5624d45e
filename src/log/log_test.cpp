/*
 * Checks two sides of the file log: the exact text of a record, and what happens to an existing
 * log when logging starts. The first test passes a fixed time to the formatter, so whole lines can
 * be compared. The second goes through the process-wide logger in a folder of its own, opening and
 * closing it once for each starting size.
 */
#include "log/log.hpp"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "util/ids.hpp"

namespace tavlendo::log {
namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(FileLog, RecordFormat) {
  using namespace std::chrono;
  auto t = sys_days{year{2026} / 1 / 2} + hours{3} + minutes{4} + seconds{5} + microseconds{123456};
  EXPECT_EQ(format_record(t, Level::Info, "tavlendo::files::save", "saved"),
            "2026-01-02T03:04:05.123456Z  INFO tavlendo::files::save: saved\n");
  EXPECT_EQ(format_record(t, Level::Warn, "tavlendo", "Recovered 2 unfinished job(s)"),
            "2026-01-02T03:04:05.123456Z  WARN tavlendo: Recovered 2 unfinished job(s)\n");
  EXPECT_EQ(format_record(t, Level::Error, "tavlendo::update", "m", {{"error", "true"}, {"n", "1"}}),
            "2026-01-02T03:04:05.123456Z ERROR tavlendo::update: m error=true n=1\n");
  // Text from outside cannot forge a second record.
  EXPECT_EQ(format_record(t, Level::Info, "t", "a.pdf\n2026-01-02T03:04:05.000000Z ERROR x: forged\r"),
            "2026-01-02T03:04:05.123456Z  INFO t: a.pdf\\n2026-01-02T03:04:05.000000Z ERROR x: forged\\r\n");
}

TEST(FileLog, RotatesOnlyAboveTheLimitAndAppends) {
  fs::path dir = fs::temp_directory_path() / ("tv-log-" + util::new_uuid_v4());
  fs::create_directories(dir);
  auto log_file = dir / "tavlendo.log";
  auto old_file = dir / "tavlendo.log.old";

  // 5,242,880 is 5 × 1024 × 1024. A log of just that size is kept and appended to; with one byte
  // more it becomes the old file and a new log begins.
  for (uintmax_t size : {uintmax_t{5'242'880}, uintmax_t{5'242'881}}) {
    {
      std::ofstream out(log_file, std::ios::binary | std::ios::trunc);
      out << std::string(size, 'x');
    }
    { std::ofstream(old_file) << "earlier"; }
    ASSERT_TRUE(init_file_log(dir));
    info("tavlendo", "hello {}", size);
    write(Level::Debug, "tavlendo", "not written");
    close_file_log();
    if (size == 5'242'880) {
      // The timestamp has a fixed width, so this sample line is as long as the real one whatever
      // the time. A debug record that slipped in would break the equality.
      EXPECT_EQ(fs::file_size(log_file), size + std::string("2026-01-02T03:04:05.123456Z  INFO tavlendo: hello 5242880\n").size());
      EXPECT_EQ(read_all(old_file), "earlier");
    } else {
      EXPECT_EQ(fs::file_size(old_file), size) << "the big log replaced the earlier old one";
      std::string fresh = read_all(log_file);
      EXPECT_NE(fresh.find(" INFO tavlendo: hello 5242881\n"), std::string::npos);
      EXPECT_EQ(fresh.find("not written"), std::string::npos);
    }
  }
  // Folders cannot be created under /proc, even by root, so this fails for every user.
  EXPECT_FALSE(init_file_log("/proc/no-such-place/logs")) << "an unusable folder only disables the log";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tavlendo::log
