/*
 * Tests the version history against a real database and real files in a temporary folder, with the
 * clock, environment and file system replaced through Seams. The fixture's record() plays one
 * save: it writes content, moves the clock and records a version. The tests then compare rows,
 * stored files and the key's folder, since a version is gone only when both its row and its file
 * are. Creation times in the database do not follow the fake clock, so a test that needs a certain
 * order sets them itself.
 */
#include "files/history.hpp"

#include <gtest/gtest.h>

#include "db/connection.hpp"
#include "error/error.hpp"
#include "files/snapshot.hpp"
#include "testing/testing.hpp"

namespace tavlendo::files::history {
namespace {

using error::AppError;
using error::Kind;
using testing::read_text;
using testing::TempDir;
using testing::write_text;
using namespace std::chrono_literals;

TEST(KeepCount, ParsesTheEnvironmentValue) {
  struct Case {
    std::optional<std::string> value;
    uint32_t keep;
  };
  // Covers trimming, including the wide space U+3000 and the no-break space U+00A0, the optional
  // plus sign, the cap and the 64-bit limit: 18446744073709551615 fits and is capped to 100, one
  // more does not fit and gives 10. The "\xff" literal is split from "5" because a hex escape
  // would otherwise take in the digit.
  const Case cases[] = {
      {std::nullopt, 10}, {"", 10},    {"  ", 10},    {"7", 7},        {" 7\t", 7},     {"\u3000" "7\u00a0", 7},
      {"+5", 5},          {"-1", 10},  {"0", 0},      {"+0", 0},       {"100", 100},    {"101", 100},
      {"250", 100},       {"+", 10},   {"5x", 10},    {"junk", 10},    {"1 2", 10},     {"0x10", 10},
      {"18446744073709551615", 100},   {"18446744073709551616", 10},   {"123456789012345678901234567890", 10},
      {std::string("\xff" "5"), 10},   {"++5", 10},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_keep_count(c.value), c.keep) << (c.value ? "\"" + *c.value + "\"" : "unset");
  }
  platform::FakeEnv env{{"TAVLENDO_HISTORY_KEEP", "3"}};
  EXPECT_EQ(history_keep_count(env), 3u);
}

// Members are built in declaration order: dir has to come before pool, which opens its database
// inside it, and is destroyed after it. seams only points at clock, env and fs, so passing it on
// is valid while the fixture lives.
class HistoryTest : public ::testing::Test {
 protected:
  HistoryTest() : pool(db::connection::open_database(dir / "tavlendo.db", settings())) {
    seams.clock = &clock;
    seams.env = &env;
    seams.fs = &fs;
    std::filesystem::create_directories(dir / "docs");
  }
  static db::PoolSettings settings() {
    db::PoolSettings s;
    // Keeps a test that runs out of connections from waiting long before it fails.
    s.connection_timeout = 500ms;
    return s;
  }
  // Saves `content` over the document and records a version of what was there, the clock moving on.
  std::string record(const std::filesystem::path& file, const std::string& before, std::string_view reason = "before_save") {
    write_text(file, before);
    // Advancing before recording gives each version its own millisecond in the file name. The
    // first record() therefore gets 129 ms, one more than the clock's start.
    clock.advance(1ms);
    return record_version(pool, history_dir(), file, reason, seams);
  }
  std::filesystem::path history_dir() const { return dir / "history"; }
  // The fake clock does not reach created_at, so tests about order write the column directly.
  void set_created_at(const std::string& id, const std::string& created) {
    auto conn = pool.get();
    conn->prepare("UPDATE file_versions SET created_at = ?2 WHERE id = ?1").bind(1, id).bind(2, created).run();
  }

  TempDir dir;
  db::DbPool pool;
  // 2025-03-09 07:41:05.128 UTC, which is where the file name expected in RecordListReadAndDelete
  // comes from.
  platform::FakeClock clock{std::chrono::system_clock::time_point(1741506065128ms)};
  platform::FakeEnv env;
  platform::FaultyFs fs;
  Seams seams;
};

TEST_F(HistoryTest, RecordListReadAndDelete) {
  auto doc = dir / "docs/Report.pdf";
  auto id = record(doc, "old content");
  const auto key = snapshot::file_key(doc);
  const auto hash = snapshot::sha256_bytes(std::string_view("old content"));

  auto versions = list_versions(pool, doc, seams);
  ASSERT_EQ(versions.size(), 1u);
  const auto& v = versions[0];
  EXPECT_EQ(v.id, id);
  EXPECT_EQ(v.file_path, doc.string());
  // Checks the whole layout: the key's folder, the time after one tick, and the first eight
  // characters of the content hash.
  EXPECT_EQ(v.version_path, (history_dir() / key / ("20250309T074105129Z_" + hash.substr(0, 8) + ".pdf")).string());
  EXPECT_EQ(v.sha256, hash);
  // The length of "old content" in bytes.
  EXPECT_EQ(v.size, 11);
  EXPECT_EQ(v.reason, "before_save");
  EXPECT_EQ(read_text(v.version_path), "old content");

  auto json = to_json(read_version(pool, id));
  std::vector<std::string> keys;
  for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
  // The keys are compared as a sequence, so a changed member order in to_json fails as well.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "filePath", "versionPath", "sha256", "size", "reason", "createdAt"}));

  delete_version(pool, id, seams);
  EXPECT_FALSE(std::filesystem::exists(v.version_path));
  EXPECT_TRUE(list_versions(pool, doc, seams).empty());
  EXPECT_TRUE(std::filesystem::is_directory(history_dir() / key));  // the folder stays
}

TEST_F(HistoryTest, MissingVersionIsNotFoundButAFailingQueryIsADatabaseError) {
  // The unary plus turns each lambda into a plain function pointer, so that the braced list has a
  // single element type.
  for (auto call : {+[](const db::DbPool& p) { read_version(p, "nope"); },
                    +[](const db::DbPool& p) { delete_version(p, "nope"); }}) {
    try {
      call(pool);
      // FAIL() returns from the test instead of throwing, so the catch below cannot swallow it.
      FAIL();
    } catch (const AppError& e) {
      EXPECT_EQ(e.kind(), Kind::NotFound);
      EXPECT_EQ(e.fmt(), "見つかりません: 履歴 nope");
    }
  }
  // With the table gone the query itself fails, which must not be reported as a missing version.
  pool.get()->execute_batch("DROP TABLE file_versions");
  try {
    read_version(pool, "nope");
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), Kind::Database);
  }
}

TEST_F(HistoryTest, DeletingAVersionWhoseFileIsGoneRemovesTheRow) {
  auto doc = dir / "docs/a.pdf";
  auto id = record(doc, "x");
  // Takes the stored file away behind the history's back, so the unlink in delete_version finds
  // nothing.
  std::filesystem::remove(read_version(pool, id).version_path);
  delete_version(pool, id, seams);
  EXPECT_TRUE(list_versions(pool, doc, seams).empty());
}

TEST_F(HistoryTest, SameContentInTheSameMillisecondGetsTwoFiles) {
  auto doc = dir / "docs/a.pdf";
  // Written without record(), so the clock stands still and both versions start from the same time
  // and hash.
  write_text(doc, "same");
  auto first = record_version(pool, history_dir(), doc, "before_save", seams);
  auto second = record_version(pool, history_dir(), doc, "before_save", seams);
  auto a = read_version(pool, first);
  auto b = read_version(pool, second);
  EXPECT_NE(a.version_path, b.version_path);
  // The plain name was taken by the first version, so the second attempt of the naming loop
  // applies.
  EXPECT_TRUE(b.version_path.ends_with("-2.pdf")) << b.version_path;
  // Deleting one leaves the other's file in place.
  delete_version(pool, first, seams);
  EXPECT_EQ(read_text(b.version_path), "same");
  // The newer insert lists first even with equal timestamps.
  auto third = record_version(pool, history_dir(), doc, "before_save", seams);
  // Deleting the first version freed the plain name, so this one can take it again. Its place at
  // the front comes from the insert order, not from the name.
  EXPECT_EQ(list_versions(pool, doc, seams).front().id, third);
}

TEST_F(HistoryTest, PruneKeepsTheNewestAndDeletesFilesAndRows) {
  auto doc = dir / "docs/a.pdf";
  std::vector<std::string> ids;
  for (int i = 0; i < 4; ++i) ids.push_back(record(doc, "v" + std::to_string(i)));
  // Creation times out of insert order: the order of created_at decides.
  set_created_at(ids[0], "2025-01-03T00:00:00.000Z");
  // By date the versions run ids[2], ids[0], ids[3], ids[1] from newest to oldest, so a keep count
  // of 2 must leave ids[2] and ids[0]. Pruning by insert order would leave ids[2] and ids[3]
  // instead.
  set_created_at(ids[1], "2025-01-01T00:00:00.000Z");
  set_created_at(ids[2], "2025-01-04T00:00:00.000Z");
  set_created_at(ids[3], "2025-01-02T00:00:00.000Z");
  std::vector<std::string> paths;
  // The paths are read now, as pruning removes the rows that hold them.
  for (const auto& id : ids) paths.push_back(read_version(pool, id).version_path);

  prune_versions(pool, snapshot::file_key(doc), 2, seams);
  auto left = list_versions(pool, doc, seams);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].id, ids[2]);
  EXPECT_EQ(left[1].id, ids[0]);
  EXPECT_TRUE(std::filesystem::exists(paths[0]));
  EXPECT_TRUE(std::filesystem::exists(paths[2]));
  EXPECT_FALSE(std::filesystem::exists(paths[1]));
  EXPECT_FALSE(std::filesystem::exists(paths[3]));

  delete_all_versions(pool, doc, seams);
  EXPECT_TRUE(list_versions(pool, doc, seams).empty());
  EXPECT_FALSE(std::filesystem::exists(paths[0]));
}

TEST_F(HistoryTest, RecordingPrunesToTheKeepCount) {
  auto doc = dir / "docs/a.pdf";
  // Eleven versions against a limit of ten: the last call stores v10 and then prunes v0, so v1 is
  // the oldest left.
  for (int i = 0; i < 11; ++i) record(doc, "v" + std::to_string(i));
  auto versions = list_versions(pool, doc, seams);
  ASSERT_EQ(versions.size(), 10u);  // default keep count
  EXPECT_EQ(read_text(versions.front().version_path), "v10");
  EXPECT_EQ(read_text(versions.back().version_path), "v1");
  auto key_dir = history_dir() / snapshot::file_key(doc);
  // Counts the files too, as a correct list of rows would not reveal a stored copy left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(key_dir), {}), 10);
}

TEST_F(HistoryTest, CaseDistinctFilesKeepSeparateHistories) {
  // With one version kept per key, a key that ignored case would let the third record push out
  // "upper".
  env.set("TAVLENDO_HISTORY_KEEP", "1");
  record(dir / "docs/a.pdf", "lower");
  record(dir / "docs/A.pdf", "upper");
  record(dir / "docs/a.pdf", "lower 2");
  EXPECT_EQ(list_versions(pool, dir / "docs/a.pdf", seams).size(), 1u);
  ASSERT_EQ(list_versions(pool, dir / "docs/A.pdf", seams).size(), 1u);
  EXPECT_EQ(read_text(list_versions(pool, dir / "docs/A.pdf", seams)[0].version_path), "upper");
}

TEST_F(HistoryTest, PruneAllUsesTheKeepCountReadAtStart) {
  for (const char* name : {"a.pdf", "b.pdf"}) {
    // The variable is still unset here, so the default of 10 keeps all three versions of each file
    // until the limit is lowered below.
    for (int i = 0; i < 3; ++i) record(dir / "docs" / name, std::to_string(i));
  }
  env.set("TAVLENDO_HISTORY_KEEP", "1");
  prune_all_histories(pool, seams);
  EXPECT_EQ(list_versions(pool, dir / "docs/a.pdf", seams).size(), 1u);
  EXPECT_EQ(list_versions(pool, dir / "docs/b.pdf", seams).size(), 1u);
  env.set("TAVLENDO_HISTORY_KEEP", "0");
  prune_all_histories(pool, seams);
  EXPECT_EQ(list_versions(pool, dir / "docs/b.pdf", seams).size(), 0u);
}

TEST_F(HistoryTest, FailedCopyLeavesNoRowAndNoPartialFile) {
  auto doc = dir / "docs/a.pdf";
  write_text(doc, "content");
  // Hashing the document and creating the folder still succeed; the failure comes while the copy
  // is being written, which is the case where store_version must unlink its own partial file.
  fs.fail(platform::FsOp::Write, "history", ENOSPC);
  try {
    record_version(pool, history_dir(), doc, "before_save", seams);
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), Kind::Io);
    // The negative result from the copy must arrive as the positive errno.
    EXPECT_EQ(e.os_error(), ENOSPC);
  }
  EXPECT_TRUE(list_versions(pool, doc, seams).empty());
  auto key_dir = history_dir() / snapshot::file_key(doc);
  // The iterator needs an existing folder, so this also shows that the key's folder was made and
  // stays, though empty.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(key_dir), {}), 0);
}

TEST_F(HistoryTest, UnreadableFileOrFolderIsAnIoError) {
  auto doc = dir / "docs/a.pdf";
  write_text(doc, "content");
  // The document is opened for hashing before any folder is made, so this fault has to be used up
  // by the first call for the second to reach the Mkdir fault.
  fs.fail(platform::FsOp::Open, "docs/a.pdf", EACCES, 1);
  EXPECT_THROW(record_version(pool, history_dir(), doc, "before_save", seams), AppError);
  fs.fail(platform::FsOp::Mkdir, "history", EACCES, 1);
  try {
    record_version(pool, history_dir(), doc, "before_save", seams);
    FAIL();
  } catch (const AppError& e) {
    // EACCES from creating the folder passes through AppError::io, which keeps the errno that
    // code() turns into "permission".
    EXPECT_EQ(e.code(), "permission");
  }
  EXPECT_TRUE(list_versions(pool, doc, seams).empty());
}

}  // namespace
}  // namespace tavlendo::files::history
