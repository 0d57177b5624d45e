// The document commands end to end through the dispatcher, with the fake shell, a state built by the
// setup step and the real PDF engines of the build folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <future>
#include <optional>
#include <thread>

#include "testing/testing.hpp"
#include "ipc/ipc.hpp"
#include "lib/dispatch.hpp"
#include "lib/dispatch_test_support.hpp"
#include "lib/setup.hpp"
#include "pdf/test_support.hpp"
#include "pdf/tools.hpp"

namespace tavlendo::commands {
namespace {

namespace fs = std::filesystem;
using wire::Reply;
using lib::testing::App;
using lib::testing::encode;

// Sends the document commands through the dispatcher and checks the JSON, raw bytes and rejections
// they answer with, and the files they leave behind. Calls within a test share one App and depend
// on their order: a save yields version ids and stamps, which later calls use to list, read,
// restore or delete. The decoding helper does not look at the reply kind, so tests that care check
// it first. Later tests set up awkward files, such as a folder that refuses entries, FIFOs, device
// links and names at the length limit; two helper objects keep such conditions up for exactly as
// long as they live.
nlohmann::json parsed(const wire::Reply& r) { return nlohmann::json::parse(r.json); }

// The text goes into each page as a line starting with "%", a comment in PDF syntax, so it tells
// files apart by their bytes. Tests build the expected content with a second call, so equal
// arguments must give equal bytes.
std::string pdf_of(int pages, const std::string& text = "") {
  std::vector<pdf::testing::PageSpec> specs(static_cast<size_t>(pages), pdf::testing::PageSpec{"% " + text + "\n"});
  return pdf::testing::pages_pdf(specs);
}

TEST(DocumentCommands, SaveReadVersionsRestoreAndDelete) {
  App app;
  auto health = parsed(app.call("health_check"));
  EXPECT_EQ(health["appName"], "Tavlendo");
  // The version is spelled out, so this line has to change together with the application's
  // version.
  EXPECT_EQ(health["version"], "0.3.9");
  EXPECT_EQ(health["pdfiumReady"], true);
  EXPECT_EQ(health["qpdfReady"], true);
  EXPECT_EQ(app.call("update_support").json, R"({"enabled":false,"reason":"dev"})") << "no setup-program marker here";

  std::string target = (app.docs / "a.pdf").string();
  auto first = app.save(pdf_of(2, "one"), {{"targetPath", target}, {"expectedPageCount", 2}});
  ASSERT_EQ(first.kind, wire::Reply::Kind::Json) << first.json;
  auto result = parsed(first);
  EXPECT_EQ(result["pageCount"], 2);
  // The first save replaces nothing, so there is no backup to name.
  EXPECT_EQ(result["backupVersionId"], nullptr);
  EXPECT_EQ(result["warnings"], false);
  EXPECT_EQ(result["snapshot"]["name"], "a.pdf");

  auto read = app.json("read_pdf_file", {{"path", target}});
  ASSERT_EQ(read.kind, wire::Reply::Kind::Raw);
  // Saving keeps the PDF byte for byte; it does not rewrite it.
  EXPECT_EQ(read.bytes, pdf::testing::bytes_of(pdf_of(2, "one")));
  EXPECT_EQ(parsed(app.json("pdf_info", {{"path", target}})), nlohmann::json::parse(R"({"pageCount":2,"name":"a.pdf"})"));

  // The invented stamp does not match the file, so the save is refused. That it left nothing
  // behind shows later: the next backup still holds "one", and only two versions exist.
  auto conflict = app.save(pdf_of(3, "two"), {{"targetPath", target}, {"expectedStamp", {{"size", 1}, {"modifiedMs", 2}}}});
  EXPECT_EQ(parsed(conflict)["code"], "conflict");
  // The stamp from the first answer still matches, so this save goes through and keeps the
  // replaced file as a version. The third save sends no stamp and skips the comparison.
  auto second = parsed(app.save(pdf_of(3, "two"), {{"targetPath", target}, {"expectedStamp", result["snapshot"]["stamp"]}}));
  ASSERT_TRUE(second["backupVersionId"].is_string()) << second.dump();
  auto third = parsed(app.save(pdf_of(1, "three"), {{"targetPath", target}}));

  auto versions = parsed(app.json("list_versions", {{"path", target}}));
  // Three saves went through, but the first had nothing to keep, which leaves two versions.
  ASSERT_EQ(versions.size(), 2u);
  EXPECT_EQ(versions[0]["id"], third["backupVersionId"]) << "newest first";
  auto old = app.json("read_version_file", {{"id", second["backupVersionId"]}});
  // A backup id names the content that the save replaced, not the content it wrote: the second
  // save's id leads to "one".
  EXPECT_EQ(old.bytes, pdf::testing::bytes_of(pdf_of(2, "one")));

  auto restored = parsed(app.json("restore_version", {{"id", second["backupVersionId"]}}));
  EXPECT_EQ(restored["pageCount"], 2);
  EXPECT_EQ(app.json("read_pdf_file", {{"path", target}}).bytes, pdf::testing::bytes_of(pdf_of(2, "one")));
  auto after = parsed(app.json("list_versions", {{"path", target}}));
  // Restoring first keeps the current file as a version of its own, so a restore can itself be
  // taken back.
  EXPECT_EQ(after[0]["reason"], "before_restore");

  EXPECT_EQ(app.json("delete_version", {{"id", after[0]["id"]}}).json, "null");
  // The id is gone after the first deletion, and deleting it again is an error, not a silent
  // success.
  EXPECT_EQ(parsed(app.json("delete_version", {{"id", after[0]["id"]}}))["code"], "not_found");
  EXPECT_EQ(parsed(app.json("restore_version", {{"id", "nope"}}))["message"], "見つかりません: 履歴 nope");

  auto recent = parsed(app.call("list_recent"));
  ASSERT_EQ(recent.size(), 1u);
  // The restored file has 2 pages, but the list still shows 1, from the save of "three": a restore
  // does not update the recorded count.
  EXPECT_EQ(recent[0]["pageCount"], 1) << "the last save_pdf recorded its count";
  EXPECT_EQ(app.json("mark_opened", {{"path", target}, {"pageCount", nullptr}}).json, "null");
  EXPECT_EQ(parsed(app.call("list_recent"))[0]["pageCount"], 1) << "a null count keeps the stored one";
  EXPECT_EQ(app.json("remove_recent", {{"path", target}}).json, "null");
  EXPECT_TRUE(parsed(app.call("list_recent")).empty());
}

TEST(DocumentCommands, AProtectedVersionIsRestoredWithTheOpenDocumentsPassword) {
  App app;
  std::string target = (app.docs / "locked.pdf").string();
  const std::string two = pdf::testing::encrypted_pdf(pdf_of(2, "two"), "secret", "owner");
  const std::string one = pdf::testing::encrypted_pdf(pdf_of(1, "one"), "", "owner");  // opens without one
  const std::string three = pdf::testing::encrypted_pdf(pdf_of(3, "three"), "secret", "owner");
  ASSERT_EQ(app.save(two, {{"targetPath", target}, {"password", "secret"}}).kind, wire::Reply::Kind::Json);
  auto saved_one = parsed(app.save(one, {{"targetPath", target}}));
  auto saved_three = parsed(app.save(three, {{"targetPath", target}, {"password", "secret"}}));
  // The ids are shifted by one save: saving "one" stored "two", which needs the password, and
  // saving "three" stored "one", which opens without it.
  const auto protected_version = saved_one["backupVersionId"], open_version = saved_three["backupVersionId"];
  ASSERT_TRUE(protected_version.is_string() && open_version.is_string()) << saved_one.dump() << saved_three.dump();

  // A password that does not open the version is refused before anything is written.
  const std::string refused =
      R"({"code":"validation","message":"保存データの検証に失敗しました: この版は別のパスワードで保護されているため開けません","messageKey":"native.save.versionPassword","messageParams":{}})";
  // A missing, null, wrong or empty password all get the same rejection.
  for (const auto& args : {nlohmann::ordered_json{{"id", protected_version}},
                           nlohmann::ordered_json{{"id", protected_version}, {"password", nullptr}},
                           nlohmann::ordered_json{{"id", protected_version}, {"password", "wrong"}},
                           nlohmann::ordered_json{{"id", protected_version}, {"password", ""}}}) {
    EXPECT_EQ(app.json("restore_version", args).json, refused) << args.dump();
  }
  EXPECT_EQ(app.json("read_pdf_file", {{"path", target}}).bytes, pdf::testing::bytes_of(three));
  // Still two versions: the refused restores did not even keep a copy of the current file.
  EXPECT_EQ(parsed(app.json("list_versions", {{"path", target}})).size(), 2u);

  auto restored = parsed(app.json("restore_version", {{"id", protected_version}, {"password", "secret"}}));
  // Two pages and the bytes of "two": the version comes back still encrypted, exactly as it was
  // saved.
  EXPECT_EQ(restored["pageCount"], 2) << restored.dump();
  EXPECT_EQ(app.json("read_pdf_file", {{"path", target}}).bytes, pdf::testing::bytes_of(two));
  // A version that opens without a password is restored although the open document's password is not
  // its own (qpdf would refuse that password for it).
  auto reopened = parsed(app.json("restore_version", {{"id", open_version}, {"password", "secret"}}));
  EXPECT_EQ(reopened["pageCount"], 1) << reopened.dump();
  EXPECT_EQ(app.json("read_pdf_file", {{"path", target}}).bytes, pdf::testing::bytes_of(one));
}

TEST(DocumentCommands, RequestChecksComeFirst) {
  App app;
  std::string target = (app.docs / "a.pdf").string();
  // Works only for rejections that are objects; a plain string would throw here, so the argument
  // failure further down is parsed separately.
  auto key = [](const wire::Reply& r) { return nlohmann::json::parse(r.json)["messageKey"].get<std::string>(); };
  // The options lack a target path too, but the text body is what gets reported, so the kind of
  // body is checked first.
  EXPECT_EQ(key(app.call("save_pdf", std::string("{}"), {{"x-save-options", encode("{}")}})), "native.command.saveBinaryRequired");
  EXPECT_EQ(key(app.call("save_pdf", pdf::testing::bytes_of(pdf_of(1)))), "native.command.headerMissing");
  EXPECT_EQ(key(app.save(pdf_of(1), {{"targetPath", "a.pdf"}})), "native.command.invalidPath");
  // Neither the folder nor the file exists; the extension alone decides.
  EXPECT_EQ(key(app.save(pdf_of(1), {{"targetPath", "/x/a.txt"}})), "native.command.pdfPathRequired");
  EXPECT_EQ(key(app.save(pdf_of(1), {{"targetPath", target}, {"expectedPageCount", -1}})), "native.command.headerInvalid");
  // The PDF has 2 pages and 3 were announced. The mismatch is found before the target is written,
  // as the check below confirms.
  EXPECT_EQ(key(app.save(pdf_of(2), {{"targetPath", target}, {"expectedPageCount", 3}})), "native.save.pageCountMismatch");
  EXPECT_FALSE(fs::exists(target));
  // The same missing file gives different keys: reading reports an I/O error, a snapshot reports
  // not found.
  EXPECT_EQ(key(app.json("read_pdf_file", {{"path", (app.docs / "missing.pdf").string()}})), "native.error.io");
  EXPECT_EQ(key(app.json("file_snapshot", {{"path", (app.docs / "missing.pdf").string()}})), "native.error.notFound");
  // The argument is misnamed on purpose: "paths" instead of "path".
  auto rejection = app.json("read_pdf_file", {{"paths", target}});
  EXPECT_TRUE(nlohmann::json::parse(rejection.json).is_string()) << "argument failures are the shell's plain text";

  fs::create_directories(app.docs / "empty");
  { std::ofstream(app.docs / "empty.pdf"); }
  auto empty = app.json("read_pdf_file", {{"path", (app.docs / "empty.pdf").string()}});
  // An empty file is handed out as zero bytes; reading does not check that the content is a PDF.
  EXPECT_EQ(empty.kind, wire::Reply::Kind::Raw);
  EXPECT_TRUE(empty.bytes.empty());
}

TEST(DocumentCommands, JobOutputsAreHandedOutOnce) {
  App app;
  auto jobs = app.shell.state()->paths->jobs_dir;
  std::string token = "0123abcd-0000-4000-8000-00000000abcd";
  { std::ofstream(jobs / (token + ".pdf")) << "%PDF-1.7"; }
  // Taking an output uses it up: the first call returns the 8 bytes of "%PDF-1.7", the second
  // finds nothing.
  auto first = app.json("take_job_output", {{"token", token}});
  EXPECT_EQ(first.kind, wire::Reply::Kind::Raw);
  EXPECT_EQ(first.bytes.size(), 8u);
  EXPECT_EQ(nlohmann::json::parse(app.json("take_job_output", {{"token", token}}).json)["code"], "not_found");
  // These are refused for their form, with a different error from a token that is well formed but
  // unknown. The first would otherwise lead out of the jobs folder.
  for (const char* bad : {"../x", "a.b", "zz"}) {
    EXPECT_EQ(nlohmann::json::parse(app.json("take_job_output", {{"token", bad}}).json)["messageKey"],
              "native.command.invalidId");
  }
}

// ---- Files as users and hostile pages can make them ----

// Makes a folder refuse new entries (what `chattr +i` does) for the life of the object: the same refusal
// as a folder the user cannot write or a full disk. Needs root (CAP_LINUX_IMMUTABLE) and a file system
// that supports the flag; ok() says whether it took.
class ImmutableFolder {
 public:
  explicit ImmutableFolder(fs::path dir) : dir_(std::move(dir)) { set_ = change(true); }
  // The flag is cleared only if this object set it. Left in place, it would keep the test's folder
  // from being deleted.
  ~ImmutableFolder() {
    if (set_) change(false);
  }
  bool ok() const { return set_; }
  std::string why() const { return std::strerror(error_); }

 private:
  // The flags are read, changed in one bit and written back, because the write replaces the whole
  // set and would otherwise drop the folder's other flags.
  bool change(bool on) {
    int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      error_ = errno;
      return false;
    }
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    // Stored before close, which may overwrite errno.
    if (!done) error_ = errno;
    ::close(fd);
    return done;
  }

  fs::path dir_;
  bool set_ = false;
  int error_ = 0;
};

// The reply kind is not checked here; a failed read shows when the caller compares the bytes.
std::vector<uint8_t> version_bytes(App& app, const nlohmann::json& version) {
  return app.json("read_version_file", {{"id", version["id"]}}).bytes;
}

TEST(DocumentCommands, SavesThatFailKeepTheEarlierVersions) {
  // Declared before the App, so the limit of three is in force while the App is built and until it
  // is gone.
  testing::ScopedEnvVar keep("TAVLENDO_HISTORY_KEEP", "3");
  App app;
  const fs::path folder = app.docs / "shared";
  fs::create_directories(folder);
  const std::string target = (folder / "a.pdf").string();
  // Four saves, v0 to v3, leave v3 in the file and v2, v1 and v0 as versions: exactly the limit,
  // with nothing dropped yet.
  for (int i = 0; i < 4; ++i) {
    auto saved = app.save(pdf_of(1, "v" + std::to_string(i)), {{"targetPath", target}});
    ASSERT_EQ(saved.kind, wire::Reply::Kind::Json) << saved.json;
  }
  const auto before = parsed(app.json("list_versions", {{"path", target}}));
  ASSERT_EQ(before.size(), 3u);
  {
    // The inner scope ends the refusal, so the final save further down can succeed.
    ImmutableFolder refusing(folder);
    if (!refusing.ok()) GTEST_SKIP() << "cannot make a folder refuse new files here (chattr +i): " << refusing.why();
    // As many failures as there are versions: if each failed save added a copy and dropped the
    // oldest, all three earlier versions would be gone by the end.
    for (int attempt = 0; attempt < 3; ++attempt) {
      auto failed = app.save(pdf_of(1, "never written"), {{"targetPath", target}});
      ASSERT_EQ(failed.kind, wire::Reply::Kind::Reject) << failed.json;
      EXPECT_EQ(parsed(failed)["code"], "permission") << failed.json;
    }
  }
  EXPECT_EQ(parsed(app.json("list_versions", {{"path", target}})), before) << "no version went, none was added";
  for (int i = 0; i < 3; ++i) {
    // Newest first: index 0 holds v2, index 1 holds v1 and index 2 holds v0.
    EXPECT_EQ(version_bytes(app, before[static_cast<size_t>(i)]),
              pdf::testing::bytes_of(pdf_of(1, "v" + std::to_string(2 - i))));
  }
  EXPECT_EQ(app.json("read_pdf_file", {{"path", target}}).bytes, pdf::testing::bytes_of(pdf_of(1, "v3")));
  size_t stored = 0;
  // Counts the files on disk, because a copy that never made it into the list would not show in
  // list_versions.
  for (const auto& entry : fs::recursive_directory_iterator(app.shell.state()->paths->history_dir)) {
    if (entry.is_regular_file()) ++stored;
  }
  EXPECT_EQ(stored, 3u) << "no stray copies of the unchanged file";

  // The next save that goes through keeps three again: the newest three.
  ASSERT_EQ(app.save(pdf_of(1, "v4"), {{"targetPath", target}}).kind, wire::Reply::Kind::Json);
  auto after = parsed(app.json("list_versions", {{"path", target}}));
  ASSERT_EQ(after.size(), 3u);
  // Saving v4 stores v3 and pushes out v0. The versions are now v3, v2 and v1, so the former
  // entries 0 and 1 have each moved down one place.
  EXPECT_EQ(version_bytes(app, after[0]), pdf::testing::bytes_of(pdf_of(1, "v3")));
  EXPECT_EQ(after[1], before[0]);
  EXPECT_EQ(after[2], before[1]);
}

TEST(DocumentCommands, FilesWithNamesNearTheLengthLimitAreWritten) {
  App app;
  std::string stem;
  // The character takes 3 bytes in UTF-8, and 83 of them make 249. With "ab.pdf" that is 255, the
  // usual limit for one name on Linux, so a temporary name formed by adding to the full name would
  // be too long.
  for (int i = 0; i < 83; ++i) stem += "長";  // 249 bytes
  const std::string pdf = (app.docs / (stem + "ab.pdf")).string();  // a name of exactly 255 bytes
  const std::string settings = (app.docs / (stem + ".json")).string();
  const std::string report = (app.docs / (stem + ".txt")).string();

  auto created = app.save(pdf_of(1, "one"), {{"targetPath", pdf}});
  ASSERT_EQ(created.kind, wire::Reply::Kind::Json) << created.json;
  // The second save goes over an existing file, so the backup has to cope with the long name as
  // well.
  auto replaced = app.save(pdf_of(2, "two"), {{"targetPath", pdf}});
  ASSERT_EQ(replaced.kind, wire::Reply::Kind::Json) << replaced.json;
  auto restored = app.json("restore_version", {{"id", parsed(replaced)["backupVersionId"]}});
  ASSERT_EQ(restored.kind, wire::Reply::Kind::Json) << restored.json;
  EXPECT_EQ(app.json("read_pdf_file", {{"path", pdf}}).bytes, pdf::testing::bytes_of(pdf_of(1, "one")));

  // Written twice, so that both creating and replacing the file are covered.
  for (const char* contents : {R"({"a":1})", R"({"a":2})"}) {
    auto written = app.json("write_settings_file", {{"path", settings}, {"contents", contents}});
    EXPECT_EQ(written.json, "null") << written.json;
  }
  // The contents come back as one JSON string, not as a parsed object, hence the comparison with
  // the text.
  EXPECT_EQ(parsed(app.json("read_settings_file", {{"path", settings}})), R"({"a":2})");
  auto written = app.json("write_report_file", {{"path", report}, {"contents", "レポート"}});
  EXPECT_EQ(written.json, "null") << written.json;
  // Report files start with a UTF-8 byte order mark, which the command adds.
  EXPECT_EQ(testing::read_text(report), "\xEF\xBB\xBFレポート");

  for (const auto& entry : fs::directory_iterator(app.docs)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("~$")) << "temporary file left: " << entry.path();
  }
}

TEST(DocumentCommands, AnErrorTextThatIsNotUtf8IsStillAnswered) {
  App app;
  // A link whose target lies in a folder named with bytes that are not UTF-8: the save fails writing its
  // temporary file there, and the error text carries the raw path.
  const fs::path link = app.docs / "link.pdf";
  // The folder is never created, so the link leads nowhere and the write behind it must fail.
  fs::create_symlink(app.docs / "\xff\xfe" / "b.pdf", link);
  auto reply = app.try_call("save_pdf", pdf::testing::bytes_of(pdf_of(1)),
                            {{"x-save-options", encode(nlohmann::json{{"targetPath", link.string()}}.dump())}},
                            std::chrono::seconds(30));
  ASSERT_TRUE(reply.has_value()) << "the call was never answered";
  ASSERT_EQ(reply->kind, wire::Reply::Kind::Reject);
  auto error = parsed(*reply);
  EXPECT_EQ(error["code"], "io");
  // The bytes that are not UTF-8 arrive as the replacement character. Left as they were, they
  // would make the reply invalid JSON, and parsing it would throw.
  EXPECT_NE(error["message"].get<std::string>().find("\uFFFD"), std::string::npos) << error["message"];
}

// While alive, opens each FIFO for writing (and closes it at once) every few milliseconds: a command that
// blocked opening one for reading is let through instead of hanging the test. The fixed commands never
// open them, so it only matters where a FIFO would be waited on.
class FifoValve {
 public:
  explicit FifoValve(std::vector<fs::path> fifos) : fifos_(std::move(fifos)), thread_([this] { run(); }) {}
  // The thread must be stopped and joined before the members it reads go away. This takes about
  // one pause of the loop, 20 ms, at most.
  ~FifoValve() {
    stop_ = true;
    thread_.join();
  }

 private:
  void run() {
    while (!stop_) {
      for (const auto& fifo : fifos_) {
        int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);  // succeeds only with a reader waiting
        // Closing at once gives the waiting reader an end of file, so its read returns instead of
        // waiting for data.
        if (fd >= 0) ::close(fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  std::vector<fs::path> fifos_;
  std::atomic<bool> stop_{false};
  // Declared last because members are initialised in order of declaration: the thread starts at
  // once and reads the list and the stop flag.
  std::thread thread_;
};

TEST(DocumentCommands, OnlyRegularFilesAreReadWhole) {
  App app;
  // A version whose stored file has become a FIFO.
  const std::string saved = (app.docs / "saved.pdf").string();
  app.save(pdf_of(1, "one"), {{"targetPath", saved}});
  auto version = parsed(app.save(pdf_of(1, "two"), {{"targetPath", saved}}));
  const std::string version_id = version["backupVersionId"];
  const fs::path version_file = parsed(app.json("list_versions", {{"path", saved}}))[0]["versionPath"].get<std::string>();
  // The path must be free, since mkfifo fails on an existing name.
  fs::remove(version_file);

  const std::vector<fs::path> fifos = {app.docs / "fifo.json", app.docs / "fifo.pdf", version_file};
  for (const auto& fifo : fifos) ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << fifo;
  // Two devices that would mislead a plain read: /dev/zero never ends, and /dev/null looks like an
  // empty file.
  fs::create_symlink("/dev/zero", app.docs / "zero.json");
  fs::create_symlink("/dev/null", app.docs / "null.pdf");
  // Started once the FIFOs exist and before the first call that might wait on one.
  FifoValve valve(fifos);

  // The subject is the path that the error text must name. For the two version commands that is
  // the stored file and not the id that was sent.
  struct Case {
    std::string command;
    nlohmann::json args;
    std::string subject;
  } cases[] = {
      {"read_settings_file", {{"path", (app.docs / "fifo.json").string()}}, (app.docs / "fifo.json").string()},
      {"read_settings_file", {{"path", (app.docs / "zero.json").string()}}, (app.docs / "zero.json").string()},
      {"read_pdf_file", {{"path", (app.docs / "fifo.pdf").string()}}, (app.docs / "fifo.pdf").string()},
      {"read_pdf_file", {{"path", (app.docs / "null.pdf").string()}}, (app.docs / "null.pdf").string()},
      {"save_pdf", {{"targetPath", (app.docs / "fifo.pdf").string()}}, (app.docs / "fifo.pdf").string()},
      {"read_version_file", {{"id", version_id}}, version_file.string()},
      {"restore_version", {{"id", version_id}}, version_file.string()},
  };
  for (const auto& c : cases) {
    std::optional<wire::Reply> reply;
    // A save takes the PDF as its body and its options in a header, while the other commands take
    // their arguments as a JSON body.
    if (c.command == "save_pdf") {
      reply = app.try_call(c.command, pdf::testing::bytes_of(pdf_of(1)), {{"x-save-options", encode(c.args.dump())}},
                           std::chrono::seconds(30));
    } else {
      reply = app.try_call(c.command, c.args.dump(), {}, std::chrono::seconds(30));
    }
    const std::string label = c.command + " " + c.subject;
    // A fatal check, because the reply is dereferenced right below.
    ASSERT_TRUE(reply.has_value()) << label << ": never answered";
    ASSERT_EQ(reply->kind, wire::Reply::Kind::Reject) << label;
    auto error = parsed(*reply);
    EXPECT_EQ(error["code"], "io") << label << ": " << reply->json;
    // For the links, the message names the link and not the device it leads to.
    EXPECT_EQ(error["message"], "ファイル操作エラー: " + c.subject + ": 通常のファイルではありません") << label;
  }
  EXPECT_TRUE(fs::is_fifo(app.docs / "fifo.pdf")) << "the save left the FIFO in place";
  // The failed restore did not touch the document, which still holds "two".
  EXPECT_EQ(app.json("read_pdf_file", {{"path", saved}}).bytes, pdf::testing::bytes_of(pdf_of(1, "two")));
}

TEST(DocumentCommands, ReadOnlySettingsAndReportFilesAreKept) {
  App app;
  struct Case {
    std::string command;
    fs::path file;
  } cases[] = {{"write_settings_file", app.docs / "settings.json"}, {"write_report_file", app.docs / "report.txt"}};
  for (const auto& c : cases) {
    testing::write_text(c.file, "kept");
    // The mode alone does not protect the file: putting a new file over it by renaming needs write
    // permission only on the folder. The command therefore has to notice the missing write bits
    // itself.
    fs::permissions(c.file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    auto reply = app.json(c.command, {{"path", c.file.string()}, {"contents", "new"}});
    ASSERT_EQ(reply.kind, wire::Reply::Kind::Reject) << c.command << ": " << reply.json;
    auto error = parsed(reply);
    EXPECT_EQ(error["code"], "read_only") << c.command;
    EXPECT_EQ(error["message"], "読み取り専用のため保存できません: " + c.file.string()) << c.command;
    EXPECT_EQ(testing::read_text(c.file), "kept") << c.command;
    // The permissions must be unchanged too, so a command that made the file writable for a moment
    // has to leave no trace of it.
    EXPECT_EQ(fs::status(c.file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read) << c.command;
  }
}

}  // namespace
}  // namespace tavlendo::commands
