/*
 * Each test gets its own database in a temporary folder and goes through the public functions,
 * with one helper that rewrites stored times. Setting the times by hand makes the order certain,
 * since calls in quick succession could otherwise record the same millisecond.
 */
#include "files/recent.hpp"

#include <gtest/gtest.h>

#include "db/connection.hpp"
#include "testing/testing.hpp"

namespace tavlendo::files::recent {
namespace {

using testing::TempDir;
using testing::write_text;

class RecentTest : public ::testing::Test {
 protected:
  RecentTest() : pool(db::connection::open_database(dir / "tavlendo.db")) {}
  void set_opened_at(const std::string& path, const std::string& when) {
    auto conn = pool.get();
    conn->prepare("UPDATE recent_files SET opened_at = ?2 WHERE file_path = ?1").bind(1, path).bind(2, when).run();
  }
  // Must stay declared before pool: members are initialised in this order, and the database path
  // is built from dir.
  TempDir dir;
  db::DbPool pool;
};

TEST_F(RecentTest, UpsertKeepsPageCountAndMovesToTop) {
  auto a = dir / "a.pdf";
  auto b = dir / "b.pdf";
  write_text(a, "x");
  record_opened(pool, a, 12);
  set_opened_at(a.string(), "2025-01-01T00:00:00.000Z");
  record_opened(pool, b, std::nullopt);
  set_opened_at(b.string(), "2025-01-02T00:00:00.000Z");
  // Recorded with the real current time, which is later than both times set by hand, so this entry
  // moves to the top.
  record_opened(pool, a, std::nullopt);  // again, without a count

  auto list = list_recent(pool);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].file_path, a.string());
  EXPECT_EQ(list[0].page_count, 12);
  EXPECT_TRUE(list[0].exists);
  EXPECT_GT(list[0].opened_at, "2025-01-02T00:00:00.000Z");
  // b.pdf was never written to disk and never had a count, so this covers both the null pageCount
  // and the false exists.
  EXPECT_EQ(to_json(list[1]).dump(), R"({"filePath":")" + b.string() + R"(","name":"b.pdf","pageCount":null,"openedAt":)"
                                         R"("2025-01-02T00:00:00.000Z","exists":false})");
}

TEST_F(RecentTest, KeepsTheNewestFifty) {
  for (int i = 0; i < 50; ++i) {
    auto path = "/docs/" + std::to_string(i) + ".pdf";
    record_opened(pool, path, 1);
    char when[40];
    // The loop index becomes the seconds, zero-padded so that text order matches time order: 0.pdf
    // gets 00:00:00 and is the oldest, 49.pdf gets 00:00:49.
    std::snprintf(when, sizeof when, "2025-01-01T00:00:%02d.000Z", i);
    set_opened_at(path, when);
  }
  record_opened(pool, "/docs/new.pdf", 1);
  auto list = list_recent(pool);
  ASSERT_EQ(list.size(), 50u);
  EXPECT_EQ(list.front().file_path, "/docs/new.pdf");
  EXPECT_EQ(list.back().file_path, "/docs/1.pdf");  // /docs/0.pdf, the oldest, went
}

TEST_F(RecentTest, PathTextIsTheKeyExactly) {
  record_opened(pool, "/docs/a.pdf", 1);
  record_opened(pool, "/docs/A.pdf", 2);
  EXPECT_EQ(list_recent(pool).size(), 2u);
  remove_recent(pool, "/docs/a.PDF");  // no such entry: nothing happens, no error
  EXPECT_EQ(list_recent(pool).size(), 2u);
  remove_recent(pool, "/docs/a.pdf");
  auto list = list_recent(pool);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "A.pdf");
}

TEST_F(RecentTest, ExistsComesFromTheFileSystemSeam) {
  auto a = dir / "a.pdf";
  write_text(a, "x");
  record_opened(pool, a, 1);
  platform::FaultyFs fs;
  // The file is on disk, but its metadata cannot be read through this seam, and that alone makes
  // exists false. The second listing uses the default seam and sees the file.
  fs.fail(platform::FsOp::Stat, "a.pdf", EACCES);
  Seams seams;
  seams.fs = &fs;
  EXPECT_FALSE(list_recent(pool, seams)[0].exists);
  EXPECT_TRUE(list_recent(pool)[0].exists);
}

}  // namespace
}  // namespace tavlendo::files::recent
