/*
 * Drives whole saves on real temporary folders and a real database, while the page counter, the
 * environment and file system failures are under the test's control. Each Fixture is a world of
 * its own, and doc() makes small texts whose page marks FakeValidator counts, so contents can be
 * compared as plain strings. Outcomes are mostly checked from several sides: the file at the
 * target, the statuses of the job rows, and what stays behind in the work, history and document
 * folders. The last test uses a real annotated PDF and reads the result back with qpdf.
 */
#include "files/save.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>

#include <qpdf/QPDF.hh>

#include "db/connection.hpp"
#include "error/error.hpp"
#include "files/history.hpp"
#include "files/recovery.hpp"
#include "files/save_jobs.hpp"
#include "testing/annotation_fixtures.hpp"
#include "testing/testing.hpp"
#include "pdf/engine/validate.hpp"

namespace tavlendo::files::save {
namespace {

namespace fs = std::filesystem;
using error::AppError;
using testing::read_text;
using testing::write_text;

// Counts pages by the "/Type /Page " marks a test document carries; can be told to fail.
class FakeValidator : public pdf::PageCountValidator {
 public:
  pdf::PageCheck check_page_count(const fs::path& path, const std::optional<std::string>& password) const override {
    // Recorded before the refusal below, so the password can be seen even when the check fails.
    // The field is mutable because the interface's method is const.
    last_password = password;
    if (fail) throw AppError::pdf("engine refused the file");
    std::string text = read_text(path);
    uint32_t pages = 0;
    // The space at the end of the mark matters: without it "/Type /Pages" would be counted as a
    // page too.
    for (size_t at = text.find("/Type /Page "); at != std::string::npos; at = text.find("/Type /Page ", at + 1)) ++pages;
    return {pages, warnings};
  }
  bool fail = false;
  bool warnings = false;
  mutable std::optional<std::string> last_password;
};

// The tag makes two documents with the same number of pages differ in their bytes, so a test can
// tell old content from new. There is no real PDF structure, and the tests expect the pipeline to
// store these bytes unchanged. doc(0) carries no page mark and so counts as having no pages.
std::string doc(int pages, const std::string& tag = "") {
  std::string s = "%PDF-1.7\n% " + tag + "\n";
  for (int i = 0; i < pages; ++i) s += "<< /Type /Page >>\n";
  return s + "%%EOF\n";
}

// Members are initialised in the order they are declared, and that order is needed: the paths
// build on dir, and the pool on the paths. Destruction runs the other way, so the pool is gone
// before the folder that holds its database. The seams hold pointers to members of this same
// object, so a copy of a Fixture would still use the first one's fakes.
struct Fixture {
  testing::TempDir dir;
  std::shared_ptr<const paths::AppPaths> app_paths =
      std::make_shared<const paths::AppPaths>(paths::app_data_layout(dir.path() / "data"));
  db::DbPool pool = [&] {
    // The folders come first because the database file is opened below this layout.
    fs::create_directories(app_paths->jobs_dir);
    fs::create_directories(app_paths->history_dir);
    return db::connection::open_database(app_paths->db_file);
  }();
  FakeValidator validator;
  platform::FakeEnv env;
  platform::FaultyFs faulty;
  Seams seams{&faulty, &platform::system_clock(), &env};
  fs::path docs = [&] {
    fs::create_directories(dir.path() / "docs");
    return dir.path() / "docs";
  }();

  SaveContext ctx() { return {pool, app_paths, &validator}; }
  SaveResult save(const std::string& bytes, SaveOptions options) { return save_pdf(ctx(), bytes, options, seams); }
  std::vector<std::string> job_statuses() {
    std::vector<std::string> out;
    auto conn = pool.get();
    // Rows created within the same instant have equal created_at values; rowid then keeps them in
    // the order of insertion.
    auto stmt = conn->prepare("SELECT status FROM jobs ORDER BY created_at, rowid");
    while (stmt.step()) out.push_back(stmt.text(0));
    return out;
  }
  size_t files_in(const fs::path& d) {
    size_t n = 0;
    for (auto it = fs::recursive_directory_iterator(d); it != fs::recursive_directory_iterator(); ++it) {
      // Folders are not counted, so zero means that no file is left at any depth, while an empty
      // folder would go unnoticed.
      if (!it->is_directory()) ++n;
    }
    return n;
  }
};

// Puts code, message key and display text into one string, so a single comparison covers all
// three. An empty string means nothing was thrown; an exception of another type passes through and
// fails the test.
std::string error_key(const std::function<void()>& f) {
  try {
    f();
  } catch (const AppError& e) {
    return e.code() + "|" + e.message_key() + "|" + e.fmt();
  }
  return "";
}

TEST(SavePipeline, NewFileThenStampedOverwriteConflictAndForce) {
  Fixture f;
  // The upper-case extension is deliberate: the check for .pdf must accept it.
  auto target = (f.docs / "Report.PDF").string();
  auto first = f.save(doc(2, "one"), {.targetPath = target, .expectedPageCount = 2, .password = "pw"});
  EXPECT_EQ(read_text(target), doc(2, "one"));
  EXPECT_EQ(first.pageCount, 2u);
  EXPECT_FALSE(first.backupVersionId.has_value()) << "a new file has no old version";
  EXPECT_EQ(first.sha256, snapshot::sha256_bytes(doc(2, "one")));
  EXPECT_EQ(first.snapshot.stamp.size, doc(2, "one").size());
  EXPECT_EQ(f.validator.last_password, "pw");
  EXPECT_EQ(f.job_statuses(), std::vector<std::string>{"committed"});
  EXPECT_EQ(f.files_in(f.app_paths->jobs_dir), 0u) << "the work folder is gone";

  // The stamp returned by the first save still describes the file on disk, so this save is
  // accepted and the two-page content becomes a version.
  auto second = f.save(doc(3, "two"), {.targetPath = target, .expectedStamp = first.snapshot.stamp});
  ASSERT_TRUE(second.backupVersionId.has_value());
  auto version = history::read_version(f.pool, *second.backupVersionId);
  EXPECT_EQ(version.reason, "before_save");
  EXPECT_EQ(read_text(version.version_path), doc(2, "one"));

  // The second save replaced the file, so the first stamp no longer fits. The same stamp is
  // refused without force and accepted with it.
  auto stale = first.snapshot.stamp;
  EXPECT_EQ(error_key([&] { f.save(doc(1, "three"), {.targetPath = target, .expectedStamp = stale}); }),
            "conflict|native.error.conflict|ファイルが他のアプリで変更されています: " + target);
  EXPECT_EQ(read_text(target), doc(3, "two"));
  auto forced = f.save(doc(1, "three"), {.targetPath = target, .expectedStamp = stale, .force = true, .reason = "mine"});
  EXPECT_EQ(read_text(target), doc(1, "three"));
  // A forced save still keeps the content it replaces, here under the reason given by the caller
  // rather than "before_save".
  EXPECT_EQ(history::read_version(f.pool, *forced.backupVersionId).reason, "mine");
  EXPECT_EQ(f.job_statuses(), (std::vector<std::string>{"committed", "committed", "committed"}))
      << "a refused conflict never got a job row";
}

TEST(SavePipeline, TargetChecksComeBeforeAnyRow) {
  Fixture f;
  auto ro = f.docs / "ro.pdf";
  write_text(ro, doc(1));
  ::chmod(ro.c_str(), 0444);
  // The cases cover a wrong extension, a name without a folder, a folder that does not exist, and
  // a file without write permission. The first two texts name no path, while the others end with
  // the path that caused the refusal.
  struct Case {
    std::string target;
    std::string expected;
  } cases[] = {
      {(f.docs / "a.txt").string(), "general|native.save.pdfExtension|保存先の拡張子は .pdf にしてください"},
      {"a.pdf", "general|native.save.invalidFolder|保存先のフォルダが不正です"},
      {(f.docs / "missing" / "a.pdf").string(), "not_found|native.error.notFound|見つかりません: " + (f.docs / "missing").string()},
      {ro.string(), "read_only|native.error.readOnly|読み取り専用のため保存できません: " + ro.string()},
  };
  for (const auto& c : cases) {
    // Force is set in each case to show that it only overrides the stamp comparison, not these
    // checks.
    EXPECT_EQ(error_key([&] { f.save(doc(1), {.targetPath = c.target, .force = true}); }), c.expected) << c.target;
  }
  // Metadata that cannot be read for another reason than "not found" is an error, not an absent target.
  auto locked = f.docs / "locked.pdf";
  write_text(locked, doc(1, "old"));
  // The file exists and is readable; only the injected EACCES makes its metadata unavailable.
  // Treating that as "no such file" would let the save replace it without taking a version.
  f.faulty.fail(platform::FsOp::Stat, "locked.pdf", EACCES);
  // The code and the key with their two separators are 11 + 24 = 35 characters; the text after
  // them is left out of the comparison.
  EXPECT_EQ(error_key([&] { f.save(doc(2), {.targetPath = locked.string()}); }).substr(0, 35),
            "permission|native.error.permission|");
  EXPECT_EQ(read_text(locked), doc(1, "old"));
  EXPECT_TRUE(f.job_statuses().empty());
}

TEST(SavePipeline, ValidationFailuresLeaveTheTargetAndFailTheRow) {
  Fixture f;
  auto target = f.docs / "a.pdf";
  write_text(target, doc(4, "old"));
  // This failure is read in its serialised form because error_key does not show the message
  // parameters.
  auto mismatch = [&] {
    try {
      f.save(doc(4, "new"), {.targetPath = target.string(), .expectedPageCount = 3});
    } catch (const AppError& e) {
      return e.serialize().dump();
    }
    return std::string();
  }();
  EXPECT_EQ(mismatch,
            R"({"code":"validation","message":"保存データの検証に失敗しました: ページ数が一致しません（期待 3、実際 4）","messageKey":"native.save.pageCountMismatch","messageParams":{"actual":4,"expected":3}})");
  // No page count is expected here, so the refusal comes from the rule that a document needs at
  // least one page.
  EXPECT_EQ(error_key([&] { f.save(doc(0), {.targetPath = target.string()}); }),
            "validation|native.save.noPages|保存データの検証に失敗しました: ページがありません");
  // From here on the validator throws, which stands for an engine that cannot open the file at
  // all.
  f.validator.fail = true;
  EXPECT_EQ(error_key([&] { f.save(doc(1), {.targetPath = target.string()}); }),
            "pdf|native.error.pdf|PDFを処理できません: engine refused the file");
  EXPECT_EQ(read_text(target), doc(4, "old"));
  EXPECT_EQ(f.job_statuses(), (std::vector<std::string>{"failed", "failed", "failed"}));
  EXPECT_EQ(f.files_in(f.app_paths->jobs_dir), 0u);
  EXPECT_EQ(f.files_in(f.docs), 1u) << "no temporary file left beside the target";
  // All three failures come at validation, before the old content is copied, so no version may be
  // recorded.
  EXPECT_TRUE(history::list_versions(f.pool, target).empty());
}

// Every file-system step of a save made to fail in turn: the target keeps its old content whole, no
// temporary file stays beside it, and the row ends "failed" (or the save went through).
TEST(SavePipeline, FailureAtEachFileSystemStep) {
  // The path part picks the file that fails: "out.pdf" is the work copy, "history" the version
  // being taken, and "~$tv-" the temporary file beside the target.
  struct Step {
    platform::FsOp op;
    const char* path_part;
  } steps[] = {
      {platform::FsOp::Mkdir, "jobs"},          {platform::FsOp::Open, "out.pdf"},
      {platform::FsOp::Write, "out.pdf"},       {platform::FsOp::Fsync, "out.pdf"},
      {platform::FsOp::Open, "history"},        {platform::FsOp::Write, "history"},
      {platform::FsOp::Open, "~$tv-"},          {platform::FsOp::Write, "~$tv-"},
      {platform::FsOp::Fsync, "~$tv-"},         {platform::FsOp::Rename, "~$tv-"},
  };
  for (const auto& step : steps) {
    // A new fixture for each step keeps the faults apart and lets the checks below expect exactly
    // one job row.
    Fixture f;
    auto target = f.docs / "a.pdf";
    write_text(target, doc(1, "old"));
    f.faulty.fail(step.op, step.path_part, ENOSPC);
    std::string error = error_key([&] { f.save(doc(2, "new"), {.targetPath = target.string()}); });
    std::string label = std::string(platform::op_name(step.op)) + " " + step.path_part;
    // An empty error passes this line, but a save that went through would then fail the checks on
    // the old content and the "failed" row.
    EXPECT_EQ(error.substr(0, 3), error.empty() ? "" : "io|") << label << ": " << error;
    EXPECT_EQ(read_text(target), doc(1, "old")) << label;
    EXPECT_EQ(f.job_statuses(), std::vector<std::string>{"failed"}) << label;
    // The target must be the only entry in its folder, so a leftover temporary file is reported by
    // its name.
    for (const auto& entry : fs::directory_iterator(f.docs)) {
      EXPECT_EQ(entry.path().filename(), "a.pdf") << label;
    }
    // A version taken before the swap copies what the target still holds and goes with the failure; once
    // the swap was tried it is the old content's and stays.
    EXPECT_EQ(history::list_versions(f.pool, target).size(), step.op == platform::FsOp::Rename ? 1u : 0u) << label;
    // The files on disk must agree with the version rows: a row without its file could not be
    // restored, and a file without a row would never be found.
    EXPECT_EQ(f.files_in(f.app_paths->history_dir), step.op == platform::FsOp::Rename ? 1u : 0u) << label;
    f.faulty.clear();
    // A failed row is closed for good, so the recovery must not count it again.
    EXPECT_EQ(recover_interrupted_jobs(f.pool), 0u) << "nothing is left for the recovery";
  }
}

TEST(SavePipeline, AFailedCommitLeavesTheNewFileForTheRecoveryToClose) {
  Fixture f;
  auto target = f.docs / "a.pdf";
  write_text(target, doc(1, "old"));
  // The trigger refuses only the change to "committed". The earlier status updates go through, so
  // the save breaks after the new file is already in place.
  f.pool.get()->execute_batch(
      "CREATE TRIGGER refuse_commit BEFORE UPDATE OF status ON jobs WHEN NEW.status = 'committed' "
      "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END;");
  // The caller gets an error although the target has been replaced, which is why the row must stay
  // open for the recovery.
  EXPECT_EQ(error_key([&] { f.save(doc(2, "new"), {.targetPath = target.string()}); }).substr(0, 9), "database|");
  EXPECT_EQ(read_text(target), doc(2, "new"));
  // Marking the row "failed" here would be wrong, since the file on disk is the new one.
  EXPECT_EQ(f.job_statuses(), std::vector<std::string>{"replacing"}) << "the failure path did not run";
  f.pool.get()->execute_batch("DROP TRIGGER refuse_commit;");
  EXPECT_EQ(recover_interrupted_jobs(f.pool), 1u);
  // Only leaving "replacing" is required; the test does not fix which final status the recovery
  // chooses.
  EXPECT_NE(f.job_statuses(), std::vector<std::string>{"replacing"});
  EXPECT_EQ(read_text(target), doc(2, "new"));
}

TEST(SavePipeline, KeepCountZeroDropsTheHistory) {
  Fixture f;
  auto target = f.docs / "a.pdf";
  write_text(target, doc(1, "v1"));
  f.save(doc(1, "v2"), {.targetPath = target.string()});
  f.save(doc(1, "v3"), {.targetPath = target.string()});
  // The first save keeps v1 and the second keeps v2, which makes two versions before the limit
  // changes.
  EXPECT_EQ(history::list_versions(f.pool, target).size(), 2u);
  // The variable is set after two saves with the same fixture, so the limit has to be read at each
  // save and not once at the start.
  f.env.set("TAVLENDO_HISTORY_KEEP", "0");
  auto result = f.save(doc(1, "v4"), {.targetPath = target.string()});
  // With a limit of zero no version of v3 is reported, and the two older ones are removed as well.
  EXPECT_FALSE(result.backupVersionId.has_value());
  EXPECT_TRUE(history::list_versions(f.pool, target).empty());
}

// A create-only save never looks at, keeps or replaces what holds its name: a name taken before the save
// or just before its final rename sends it on to the next name, and the job row follows that name.
// The same on file systems without no-replace renames (EINVAL), with links and without them.
TEST(SavePipeline, CreateOnlyNeverReplacesAndMovesOnToTheNextName) {
  enum class Taken { Before, AtTheRename };
  // Each number is the errno the call is made to fail with; zero leaves the call working. EINVAL
  // stands for a file system that does not know the no-replace flag, EPERM for one that refuses
  // hard links.
  struct Mount {
    const char* name;
    int renameat2, link;
  };
  // Three mounts and two moments give six runs, each with its own fixture.
  for (Mount mount : {Mount{"", 0, 0}, Mount{"no rename2", EINVAL, 0}, Mount{"no rename2, no links", EINVAL, EPERM}})
  for (Taken taken : {Taken::Before, Taken::AtTheRename}) {
    SCOPED_TRACE(taken == Taken::Before ? "taken before" : "taken at the rename");
    SCOPED_TRACE(mount.name);
    Fixture f;
    if (mount.renameat2) f.faulty.fail(platform::FsOp::Renameat2, "", mount.renameat2);
    if (mount.link) f.faulty.fail(platform::FsOp::Link, "", mount.link);
    const fs::path target = f.docs / "a.pdf";
    const fs::path next = f.docs / "a (2).pdf";
    if (taken == Taken::Before) write_text(target, "other");
    // Plays another program that takes the name at the last moment, after any earlier look at the
    // folder. It writes only for the first name and only while that is free, so the second name
    // stays available and the "taken before" runs are not disturbed. Returning no value lets the
    // real operation go on.
    f.faulty.set_hook([&](platform::FsOp op, const fs::path&, const fs::path& to) -> std::optional<long> {
      if (op == platform::FsOp::RenameNoReplace && to == target && !fs::exists(target)) write_text(target, "other");
      return std::nullopt;
    });
    std::vector<fs::path> asked;
    // The callback receives the name that turned out to be taken and answers the one to try next.
    auto result = save_new_pdf(f.ctx(), doc(2, "new"), {.targetPath = target.string()},
                               [&](const fs::path& name) {
                                 asked.push_back(name);
                                 return next;
                               },
                               f.seams);
    // Exactly one question, about the first name, shows that the second name was accepted without
    // another round.
    EXPECT_EQ(asked, std::vector<fs::path>{target});
    EXPECT_EQ(result.snapshot.path, next.string());
    EXPECT_EQ(result.pageCount, 2u);
    EXPECT_FALSE(result.backupVersionId.has_value());
    EXPECT_EQ(read_text(target), "other");
    EXPECT_EQ(read_text(next), doc(2, "new"));
    // The two files are the other program's and the new one.
    EXPECT_EQ(f.files_in(f.docs), 2u) << "no temporary file left";
    EXPECT_TRUE(history::list_versions(f.pool, target).empty());
    EXPECT_EQ(f.job_statuses(), std::vector<std::string>{"committed"});
    auto conn = f.pool.get();
    auto stmt = conn->prepare("SELECT kind, target_path FROM jobs");
    ASSERT_TRUE(stmt.step());
    EXPECT_EQ(stmt.text(0), "save_new");
    // The row must name the file that was really created: a recovery that followed the first name
    // would be looking at a file that belongs to someone else.
    EXPECT_EQ(stmt.text(1), next.string());
  }
}

TEST(SavePipeline, CreateOnlyWithNoOtherNameFailsAndLeavesTheTakenFile) {
  Fixture f;
  const fs::path target = f.docs / "a.pdf";
  write_text(target, "other");
  // Answers the taken name itself, so there is nowhere to move on to. The save has to give up with
  // an error instead of trying the same name forever.
  auto same = [](const fs::path& taken) { return taken; };
  EXPECT_EQ(error_key([&] { save_new_pdf(f.ctx(), doc(1), {.targetPath = target.string()}, same, f.seams); }).substr(0, 3),
            "io|");
  EXPECT_EQ(read_text(target), "other");
  EXPECT_EQ(f.files_in(f.docs), 1u);
  EXPECT_EQ(f.files_in(f.app_paths->jobs_dir), 0u);
  // The row is closed as "failed" even though the validation itself had nothing to object to.
  EXPECT_EQ(f.job_statuses(), std::vector<std::string>{"failed"});
}

TEST(SaveOptionsReader, ObjectAndArrayForms) {
  // Fills a default-made object, so keys absent from the JSON keep their defaults.
  auto read = [](std::string_view text) {
    SaveOptions o;
    from_json_value(json::parse(text), o);
    return o;
  };
  // Covers a negative modifiedMs, which has to stay signed, a null password, which reads as none,
  // and an unknown key, which is ignored.
  auto o = read(R"({"targetPath":"/a.pdf","expectedStamp":{"size":5,"modifiedMs":-1},"force":true,"expectedPageCount":3,"password":null,"reason":"x","other":1})");
  EXPECT_EQ(o.targetPath, "/a.pdf");
  EXPECT_EQ(o.expectedStamp->size, 5u);
  EXPECT_EQ(o.expectedStamp->modified_ms, -1);
  EXPECT_TRUE(o.force);
  EXPECT_EQ(o.expectedPageCount, 3u);
  EXPECT_FALSE(o.password.has_value());
  EXPECT_EQ(o.reason, "x");
  auto minimal = read(R"({"targetPath":"/a.pdf"})");
  EXPECT_FALSE(minimal.force);
  EXPECT_FALSE(minimal.expectedStamp.has_value());
  // The array form goes by position: target path, stamp, force, page count, password, reason. The
  // stamp is itself an array of size and modifiedMs, so [1,2] gives a modified_ms of 2.
  auto array = read(R"(["/a.pdf",[1,2],false,null,"pw",null])");
  EXPECT_EQ(array.expectedStamp->modified_ms, 2);
  EXPECT_EQ(array.password, "pw");
  // Each text breaks one rule: null for a boolean, a negative count, a fractional count, a key
  // given twice, a stamp without modifiedMs, five elements and then seven where six are needed,
  // and an object without its target path.
  for (const char* bad : {R"({"targetPath":"/a.pdf","force":null})", R"({"targetPath":"/a.pdf","expectedPageCount":-1})",
                          R"({"targetPath":"/a.pdf","expectedPageCount":1.5})", R"({"targetPath":"/a.pdf","targetPath":"/b.pdf"})",
                          R"({"targetPath":"/a.pdf","expectedStamp":{"size":1}})", R"(["/a.pdf",null,false,null,null])",
                          R"(["/a.pdf",null,false,null,null,null,null])", R"({})"}) {
    EXPECT_THROW(read(bad), json::Error) << bad;
  }
}

// The appearance rebuild inside the pipeline: a document with every own annotation kind.
TEST(SaveWithAppearances, OwnKindsAreRebuiltOnceAndOnlyFreeTextIsCounted) {
  Fixture f;
  // The capture has to exist before the save, or the rebuild's log line would be missed.
  testing::LogCapture log;
  auto target = f.docs / "own.pdf";
  auto first = f.save(testing::own_kinds_pdf(), {.targetPath = target.string()});
  EXPECT_EQ(first.annotationsFixed, 1u) << "the text box; shapes are logged, not counted";
  auto infos = log.records();
  size_t rebuilt = 0;
  for (const auto& r : infos) {
    // Other parts of the pipeline may log as well, so only records of the appearance code are
    // compared.
    if (r.target == "tavlendo::pdf::shape_ap") {
      EXPECT_EQ(r.level, spdlog::level::info);
      EXPECT_EQ(r.text, "rebuilt 10 line/bubble appearance(s)");
      ++rebuilt;
    }
  }
  // One record in total: the ten shapes are rebuilt in a single pass, not once for each
  // annotation.
  EXPECT_EQ(rebuilt, 1u);

  std::string saved = testing::read_text(target);
  QPDF q;
  // qpdf reads from this buffer without copying it, so the string must outlive the QPDF object;
  // declaring it first ensures that.
  q.processMemoryFile("saved.pdf", saved.data(), saved.size());
  QPDFObjectHandle page = q.getAllPages().at(0);
  QPDFObjectHandle annots = page.getKey("/Annots");
  ASSERT_EQ(annots.getArrayNItems(), 11);
  for (int i = 0; i < 11; ++i) {
    QPDFObjectHandle n = annots.getArrayItem(i).getKey("/AP").getKey("/N");
    ASSERT_TRUE(n.isStream()) << i;
    // The ten shapes at indexes 0 to 9 carry the /TVAP mark in their appearance; the text box at
    // index 10 does not.
    EXPECT_EQ(n.getDict().hasKey("/TVAP"), i < 10) << i;
  }
  QPDFObjectHandle box = annots.getArrayItem(10).getKey("/AP").getKey("/N");
  // The text box's appearance must bring its own composite font, the kind PDF uses for large
  // character sets such as Japanese.
  EXPECT_EQ(box.getDict().getKey("/Resources").getKey("/Font").getKey("/TVJY").getKey("/Subtype").getName(), "/Type0");

  // Saving the saved document again rebuilds nothing: the bytes go to disk as they came.
  auto again_target = f.docs / "again.pdf";
  // A new target name keeps this save apart from the first: there is no old file to keep, and what
  // lands on disk can only come from these bytes.
  auto second = f.save(saved, {.targetPath = again_target.string()});
  EXPECT_EQ(second.annotationsFixed, 0u);
  // Equal bytes prove more than the zero count above, which leaves out the shapes: a second
  // rewrite of any kind would show here.
  EXPECT_EQ(testing::read_text(again_target), saved);
}

}  // namespace
}  // namespace tavlendo::files::save
