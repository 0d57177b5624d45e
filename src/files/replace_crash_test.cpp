// A save killed at every step: a child process runs the storage steps of a save (job row, work file,
// temporary copy, verified replace or, for a create-only save, the no-replace rename onto a free name,
// commit) and is killed with SIGKILL before its k-th file-system call or database step; the parent then
// runs the start-up recovery and checks that the target holds the old or the new content whole and that
// the job row is closed.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <gtest/gtest.h>

#include "db/connection.hpp"
#include "error/error.hpp"
#include "files/recovery.hpp"
#include "files/replace.hpp"
#include "files/save_jobs.hpp"
#include "files/snapshot.hpp"
#include "testing/testing.hpp"
#include "util/ids.hpp"

namespace tavlendo::files::save {
namespace {

using testing::read_text;
using testing::TempDir;
using testing::write_text;
namespace fs = std::filesystem;

const std::string kOld = "old content, whole";

std::string new_content() {
  std::string s;
  for (int i = 0; s.size() < 200'000; ++i) s += "new content line " + std::to_string(i) + "\n";
  return s;
}

// Writes `bytes` in four pieces, so that a kill can leave a partial file.
int write_in_pieces(platform::FileSystem& fsys, const fs::path& path, const std::string& bytes) {
  int fd = fsys.open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return fd;
  platform::FdGuard guard(fsys, fd);
  const size_t piece = bytes.size() / 4 + 1;
  for (size_t at = 0; at < bytes.size(); at += piece) {
    if (int r = platform::write_all(fsys, fd, bytes.data() + at, std::min(piece, bytes.size() - at)); r != 0) return r;
  }
  if (int r = fsys.fsync(fd); r != 0) return r;
  return guard.reset();
}

// What the saved-to name holds when the save begins.
enum class Target { Existing, New, TakenForACreateOnlySave };

// Where a create-only save of Report.pdf goes once it finds the name taken.
fs::path next_free_name(const fs::path& target) { return target.parent_path() / "Report (2).pdf"; }

// The storage steps of one save, in the order the save pipeline takes them. Runs in the child.
[[noreturn]] void run_save(const fs::path& db_file, const fs::path& jobs, const fs::path& target, bool create_only,
                           int kill_at) {
  int count = 0;
  auto step = [&] {
    if (count++ == kill_at) ::raise(SIGKILL);
  };
  platform::FaultyFs fsys;
  try {
    auto pool = db::connection::open_database(db_file);
    fsys.set_hook([&](platform::FsOp, const fs::path&, const fs::path&) -> std::optional<long> {
      step();
      return std::nullopt;
    });
    Seams seams;
    seams.fs = &fsys;
    const std::string bytes = new_content();
    const std::string id = util::new_uuid_v4();
    platform::FileInfo info;
    const bool existed = fsys.stat(target, info) == 0;

    insert_job(pool, id, target, jobs / "pending", fsys, create_only ? kKindSaveNew : kKindSave);
    step();
    const fs::path work = jobs / id;
    const fs::path temp = create_only ? temp_path_beside(id, target) : temp_path_for(id, target, fsys);
    if (platform::create_directories(fsys, work) != 0) ::_exit(3);
    set_job_paths(pool, id, work, temp);
    step();
    if (write_in_pieces(fsys, work / "out.pdf", bytes) != 0) ::_exit(3);
    set_job_status(pool, id, kStatusValidating);
    step();
    std::string out;
    if (platform::read_file(fsys, work / "out.pdf", out) != 0 || write_in_pieces(fsys, temp, out) != 0) ::_exit(3);
    sync_file(temp, fsys);
    set_job_status(pool, id, kStatusReplacing);
    step();
    if (create_only) {
      rename_onto_free_name(
          target, temp, next_free_name, [&](const fs::path& next) { set_job_target(pool, id, next); }, seams);
    } else {
      replace_with_verify(target, temp, existed, snapshot::sha256_bytes(std::string_view(bytes)), seams);
    }
    step();
    set_job_status(pool, id, kStatusCommitted);
    step();
    fsys.remove_all(work);
  } catch (const error::AppError&) {
    ::_exit(2);
  }
  ::_exit(0);
}

struct Outcome {
  bool killed;
  std::string target;  // "<absent>" when missing
  std::vector<std::string> statuses;
};

class ReplaceCrashTest : public ::testing::TestWithParam<Target> {};

TEST_P(ReplaceCrashTest, KilledAtEveryStepLeavesAWholeFileAndAClosedJob) {
  const bool create_only = GetParam() == Target::TakenForACreateOnlySave;
  const bool existing = GetParam() == Target::Existing || create_only;
  TempDir dir;
  const auto db_file = dir / "data/tavlendo.db";
  const auto jobs = dir / "data/jobs";
  const auto docs = dir / "docs";
  const auto target = docs / "Report.pdf";
  // A create-only save never touches the taken name: its new content lands on the next one.
  const auto written = create_only ? next_free_name(target) : target;
  const std::string expected_new = new_content();
  fs::create_directories(jobs);
  { db::connection::open_database(db_file); }  // schema in place; no connection is open across fork()

  int completed_at = -1;
  bool saw_new_after_kill = false;
  for (int kill_at = 0; kill_at < 500 && completed_at < 0; ++kill_at) {
    SCOPED_TRACE("killed before step " + std::to_string(kill_at));
    fs::remove_all(docs);
    fs::create_directories(docs);
    if (existing) write_text(target, kOld);
    {
      auto pool = db::connection::open_database(db_file);
      pool.get()->execute_batch("DELETE FROM jobs");
    }

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) run_save(db_file, jobs, target, create_only, kill_at);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    if (!killed) {
      ASSERT_TRUE(WIFEXITED(status));
      ASSERT_EQ(WEXITSTATUS(status), 0);
      completed_at = kill_at;
    }

    auto pool = db::connection::open_database(db_file);
    recover_interrupted_jobs(pool);

    // The target: the old content or the new content, whole (or still absent for a new file).
    if (fs::exists(target)) {
      const std::string now = read_text(target);
      EXPECT_TRUE(now == expected_new || (existing && now == kOld)) << "partial target of " << now.size() << " bytes";
      if (create_only) {
        EXPECT_EQ(now, kOld) << "the taken name was replaced";
      }
      if (killed && now == expected_new) saw_new_after_kill = true;
    } else {
      EXPECT_FALSE(existing) << "the old file was lost";
    }
    if (create_only && fs::exists(written)) {
      EXPECT_EQ(read_text(written), expected_new) << "partial new file";
      if (killed) saw_new_after_kill = true;
    }
    if (!killed) {
      EXPECT_EQ(read_text(written), expected_new);
    }
    // No temporary file is left beside the target.
    for (const auto& entry : fs::directory_iterator(docs)) {
      EXPECT_TRUE(entry.path() == target || entry.path() == written) << "leftover " << entry.path();
    }
    // The job row, when one was written, is closed: committed only when the new content is in place.
    auto conn = pool.get();
    auto stmt = conn->prepare("SELECT status, work_path FROM jobs");
    while (stmt.step()) {
      const std::string job_status = stmt.text(0);
      EXPECT_TRUE(job_status == "committed" || job_status == "failed") << job_status;
      if (job_status == "committed") {
        EXPECT_EQ(read_text(written), expected_new);
      } else if (auto work = stmt.optional_text(1)) {
        // A committed job's work folder is left to the start-up clean-up of old work items.
        EXPECT_FALSE(fs::exists(*work)) << *work;
      }
    }
  }
  EXPECT_GT(completed_at, 10) << "the save never ran to its end";
  EXPECT_TRUE(saw_new_after_kill) << "no kill point fell after the swap";
}

INSTANTIATE_TEST_SUITE_P(Targets, ReplaceCrashTest,
                         ::testing::Values(Target::Existing, Target::New, Target::TakenForACreateOnlySave),
                         [](const auto& info) {
                           switch (info.param) {
                             case Target::Existing: return "ExistingTarget";
                             case Target::New: return "NewTarget";
                             case Target::TakenForACreateOnlySave: return "TakenNameOfACreateOnlySave";
                           }
                           return "";
                         });

}  // namespace
}  // namespace tavlendo::files::save
