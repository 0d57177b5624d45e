// docuworks_convert through the dispatcher: the built executable in bridge mode against the stand-in
// library, and small scripts standing in for the bridge where its exits are unusual.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <future>

#include "commands_tools/docuworks.hpp"
#include "lib/dispatch_test_support.hpp"
#include "testing/testing.hpp"

namespace tavlendo::commands {
namespace {

namespace fs = std::filesystem;
using commands_tools::DocuworksChild;
using lib::testing::App;
using nlohmann::json;
using nlohmann::ordered_json;

// The std::string around the first macro is what lets + join the parts, since two string literals
// can't be added.
const std::string kBinary = std::string(TAVLENDO_BINARY_DIR) + "/tavlendo-desktop";
const std::string kStandIn = TAVLENDO_XDWAPI_STANDIN_DIR;
const char* kOnePage = R"({"pages": [{"width": 21000, "height": 29700, "text": "abc"}]})";

json parsed(const wire::Reply& r) { return json::parse(r.json); }

// The environment variable that points the bridge at the library, set for one test.
class SystemDir {
 public:
  // nullopt removes the variable, which isn't the same as setting it to an empty string. The
  // environment belongs to the whole process, so the object has to outlive the calls that depend
  // on it.
  explicit SystemDir(const std::optional<std::string>& value) {
    // Copied into a std::string at once, because the pointer from getenv may dangle after the
    // setenv below.
    if (const char* old = std::getenv("TAVLENDO_SYSTEM_DIR")) old_ = old;
    if (value) {
      ::setenv("TAVLENDO_SYSTEM_DIR", value->c_str(), 1);
    } else {
      ::unsetenv("TAVLENDO_SYSTEM_DIR");
    }
  }
  // Puts back the state found at construction, and that includes "not set": a variable that was
  // absent is removed again, not left empty for the next test.
  ~SystemDir() {
    if (old_) {
      ::setenv("TAVLENDO_SYSTEM_DIR", old_->c_str(), 1);
    } else {
      ::unsetenv("TAVLENDO_SYSTEM_DIR");
    }
  }

 private:
  std::optional<std::string> old_;
};

// The child settings for one test.
class ChildSettings {
 public:
  // The settings are global, so they hold for every conversion made while this object lives.
  explicit ChildSettings(DocuworksChild child) { commands_tools::set_docuworks_child(std::move(child)); }
  // Goes back to a default-constructed DocuworksChild, not to the earlier settings. A nested
  // ChildSettings would therefore wipe the outer one when it ends.
  ~ChildSettings() { commands_tools::set_docuworks_child(DocuworksChild{}); }
};

// Bare file names, so that a test can compare them with token + ".pdf". The sort is needed because
// directory_iterator promises no order.
std::vector<std::string> jobs_entries(App& app) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(app.state()->paths->jobs_dir)) out.push_back(e.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

// A shell script standing in for the program; `body` sees the bridge's arguments as $1..$5.
fs::path script(App& app, const std::string& name, const std::string& body) {
  fs::path path = app.dir.path() / name;
  // The stream is a temporary, so the file is closed at the end of this statement. Running a
  // script that is still open for writing can fail with "text file busy".
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  // A newly created file has no execute bit; this replaces its mode with read, write and execute
  // for the owner alone.
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// True when this process has no child left, running or unreaped.
bool no_children() {
  int status = 0;
  // With WNOHANG the call gives 0 while a child still runs, a pid for one that had ended but was
  // not yet reaped, and -1 with ECHILD when there is none. Only the last gives true. Since -1 asks
  // for any child, one left by something else in this process would count too.
  return ::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

// Written to the documents folder, not the jobs folder, so inputs never show up in jobs_entries.
std::string fixture(App& app, const std::string& name, const std::string& text) {
  fs::path path = app.docs / name;
  std::ofstream(path) << text;
  return path.string();
}

TEST(DocuworksCommand, ConvertsThroughTheBridge) {
  App app;
  SystemDir dir(kStandIn);
  ChildSettings child(DocuworksChild{kBinary});
  // The name has Japanese characters, a space and an upper-case extension, all of which must
  // survive the way through the dispatcher, the child's arguments and the library.
  auto input = fixture(app, "見積 書.XDW", R"({"pages": [{"width": 21000, "height": 29700, "text": "abc",
      "annotations": [{"id": "n", "type": "0x8011", "x": 1000, "y": 2000, "width": 3000, "height": 500,
                       "attributes": {"%Text": "x"}}]}]})");
  auto reply = app.json("docuworks_convert", {{"path", input}});
  ASSERT_EQ(reply.kind, wire::Reply::Kind::Json) << reply.json;
  // ordered_json keeps the keys as they were sent; plain json would sort them, and the two order
  // checks below would prove nothing.
  auto ticket = ordered_json::parse(reply.json);
  // Looks for a space anywhere in the reply, so it works only while no string inside the report
  // contains one.
  EXPECT_EQ(reply.json.find(' '), std::string::npos) << "compact";
  std::vector<std::string> keys;
  for (const auto& [k, v] : ticket.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"token", "report"}));
  std::vector<std::string> report_keys;
  for (const auto& [k, v] : ticket["report"].items()) report_keys.push_back(k);
  EXPECT_EQ(report_keys, (std::vector<std::string>{"pages", "annotationsConverted", "annotationsSkipped", "warnings",
                                                   "warningMessages", "hadText"}));
  EXPECT_EQ(ticket["report"]["pages"], 1);
  EXPECT_EQ(ticket["report"]["hadText"], true);
  const std::string token = ticket["token"];
  // 36 characters is the length of a UUID written with its hyphens.
  EXPECT_EQ(token.size(), 36u);
  // The child writes a PDF and a report into this folder. The report is deleted once read, while
  // the PDF waits here under its token until it is taken.
  EXPECT_EQ(jobs_entries(app), (std::vector<std::string>{token + ".pdf"})) << "the report is gone";

  auto first = app.json("take_job_output", {{"token", token}});
  ASSERT_EQ(first.kind, wire::Reply::Kind::Raw);
  EXPECT_EQ(std::string(first.bytes.begin(), first.bytes.begin() + 5), "%PDF-");
  // Taking the output uses up the token, so the same call a second time is refused.
  EXPECT_EQ(parsed(app.json("take_job_output", {{"token", token}}))["code"], "not_found");
  EXPECT_TRUE(no_children());
}

struct ExitCase {
  std::string name;
  // nullopt runs the bridge with the variable unset, which is how the case without an installed
  // library is made.
  std::optional<std::string> system_dir;
  std::string fixture;
  std::string key;
  std::string message;  // the error's text (contained in the wire message)
  // GoogleTest finds this by argument-dependent lookup and prints the name in place of a dump of
  // the struct's bytes.
  friend void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }
};

class DocuworksExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(DocuworksExit, MapsTheBridgesExit) {
  const auto& c = GetParam();
  App app;
  SystemDir dir(c.system_dir);
  ChildSettings child(DocuworksChild{kBinary});
  auto reply = parsed(app.json("docuworks_convert", {{"path", fixture(app, "in.xdw", c.fixture)}}));
  EXPECT_EQ(reply["messageKey"], c.key) << reply.dump();
  // A search and not an equality, because the wire message may hold more than the error's own
  // text.
  EXPECT_NE(reply["message"].get<std::string>().find(c.message), std::string::npos) << reply.dump();
  EXPECT_TRUE(jobs_entries(app).empty()) << "report and PDF deleted";
}

// NotInstalled uses a good document, so only the unset directory can make it fail. Protected and
// Failure both let the same open call fail and differ in the result code and in protectType; the
// first gets its own key, the second the general one with the call's name in the message. The
// lambda turns each name into a test name, so names must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Bridge, DocuworksExit,
    ::testing::Values(
        ExitCase{"NotInstalled", std::nullopt, kOnePage, "native.docuworks.notInstalled",
                 "このPCにはDocuWorksがインストールされていません。DocuWorksがあるPCで変換するか、DocuWorks Viewer "
                 "Lightで表示してください。"},
        ExitCase{"Protected", kStandIn,
                 R"({"protectType": 1, "faults": [{"call": "XDW_OpenDocumentHandleW", "result": "0x80070005"}]})",
                 "native.docuworks.protected", "保護された文書です。DocuWorksで保護を解除してから変換してください。"},
        ExitCase{"Failure", kStandIn, R"({"faults": [{"call": "XDW_OpenDocumentHandleW", "result": "0x80070002"}]})",
                 "native.error.general", "XDW_OpenDocumentHandleWが失敗しました: ファイルが見つかりません"}),
    [](const auto& info) { return info.param.name; });

struct ScriptCase {
  std::string name;
  std::string body;
  std::optional<std::string> message;  // nothing: success
  friend void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }
};

class DocuworksScript : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(DocuworksScript, UnusualExits) {
  const auto& c = GetParam();
  App app;
  // No SystemDir here: the script takes the place of the whole program and never looks for the
  // library.
  ChildSettings child(DocuworksChild{script(app, "bridge.sh", c.body)});
  auto reply = parsed(app.json("docuworks_convert", {{"path", fixture(app, "in.xdw", "{}")}}));
  if (c.message) {
    EXPECT_EQ(reply["code"], "general") << reply.dump();
    // Compared whole, unlike in MapsTheBridgesExit, so that the empty message of one case is
    // really tested; a search for "" would match anything.
    EXPECT_EQ(reply["message"], *c.message) << reply.dump();
    EXPECT_TRUE(jobs_entries(app).empty());
  } else {
    // A success without a report answers the default values. Both sides are plain json here, so
    // the key order is not checked.
    EXPECT_EQ(reply["report"], json::parse(R"({"pages": 0, "annotationsConverted": 0, "annotationsSkipped": 0,
        "warnings": [], "warningMessages": [], "hadText": false})"));
    EXPECT_EQ(jobs_entries(app), (std::vector<std::string>{reply["token"].get<std::string>() + ".pdf"}));
  }
}

// $4 is the PDF's path and $5 the report's. The two failing cases that write "x" to $4 show that a
// half-made PDF is deleted as well. An empty message is passed on as it is, not replaced by the
// text for an unknown error. Exit 3 decides the message by itself, whatever the report says. A
// report that can't be parsed counts as none, and exit 0 is a success even without one.
INSTANTIATE_TEST_SUITE_P(
    Script, DocuworksScript,
    ::testing::Values(
        ScriptCase{"UsageWithoutReport", "echo x > \"$4\"; exit 2", "原因不明のエラー"},
        ScriptCase{"EmptyMessage", "echo x > \"$4\"; echo '{\"ok\":false,\"message\":\"\"}' > \"$5\"; exit 1", ""},
        ScriptCase{"NotInstalledWithOtherMessage", "echo '{\"message\":\"other\"}' > \"$5\"; exit 3",
                   "このPCにはDocuWorksがインストールされていません。DocuWorksがあるPCで変換するか、DocuWorks Viewer "
                   "Lightで表示してください。"},
        ScriptCase{"InvalidReport", "echo '{not json' > \"$5\"; exit 7", "原因不明のエラー"},
        ScriptCase{"SuccessWithoutReport", "echo '%PDF-1.7' > \"$4\"; exit 0", std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(DocuworksCommand, ArgumentsReachTheChildUnchanged) {
  App app;
  auto record = app.dir.path() / "args.txt";
  // printf repeats its format for each argument, giving one line apiece: the count, then the first
  // three. $4 and $5 are only counted, since their names change with every call.
  ChildSettings child(DocuworksChild{script(app, "bridge.sh", "printf '%s\\n' \"$#\" \"$1\" \"$2\" \"$3\" > '" +
                                                                  record.string() + "'; exit 0")});
  // Spaces and parentheses would split the path or break the command if it went through a shell
  // without quoting.
  auto input = fixture(app, "社内 資料 (2).xbd", "{}");
  auto reply = parsed(app.json("docuworks_convert", {{"path", input}}));
  ASSERT_TRUE(reply.contains("token")) << reply.dump();
  // Five arguments in all, with the input path third, byte for byte as it was sent.
  EXPECT_EQ(testing::read_text(record), "5\n--xdw-bridge\nconvert\n" + input + "\n");
}

TEST(DocuworksCommand, TwoCallsAtOnceGetTheirOwnFiles) {
  App app;
  // The sleep keeps both children running at the same time. Each writes its own output path into
  // its output, so the content tells which call a file belongs to.
  ChildSettings child(DocuworksChild{script(app, "bridge.sh", "sleep 0.2; echo \"$4\" > \"$4\"; exit 0")});
  auto input = fixture(app, "a.xdw", "{}");
  // launch::async forces a thread of its own; without it the call could be deferred until get(),
  // and the two would run one after the other.
  auto a = std::async(std::launch::async, [&] { return parsed(app.json("docuworks_convert", {{"path", input}})); });
  auto b = std::async(std::launch::async, [&] { return parsed(app.json("docuworks_convert", {{"path", input}})); });
  const std::string ta = a.get()["token"], tb = b.get()["token"];
  EXPECT_NE(ta, tb);
  for (const auto& t : {ta, tb}) {
    auto out = app.json("take_job_output", {{"token", t}});
    ASSERT_EQ(out.kind, wire::Reply::Kind::Raw);
    // The file taken with token t must name t.pdf. Had the two calls shared or swapped files, the
    // other token would stand here.
    EXPECT_NE(std::string(out.bytes.begin(), out.bytes.end()).find(t + ".pdf"), std::string::npos);
  }
}

TEST(DocuworksCommand, TimeOutKillsAndReapsTheChild) {
  App app;
  SystemDir dir(kStandIn);
  // A limit of 300 ms against a document that takes 30 s (delayMs below), so the child is sure to
  // be still running when time is up.
  ChildSettings child(DocuworksChild{kBinary, std::chrono::milliseconds(300), std::chrono::milliseconds(20)});
  auto input = fixture(app, "slow.xdw", R"({"delayMs": 30000, "pages": [{"text": "a"}]})");
  const auto start = std::chrono::steady_clock::now();
  auto reply = parsed(app.json("docuworks_convert", {{"path", input}}));
  // 20 s leaves a slow machine plenty of room above the 300 ms limit, yet stays below the 30 s
  // delay, so simply waiting for the child would fail.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "did not wait for the child";
  EXPECT_EQ(reply["messageKey"], "native.docuworks.timeout");
  // The text speaks of ten minutes whatever limit is set; it is not worked out from the 300 ms.
  EXPECT_NE(reply["message"].get<std::string>().find("DocuWorks文書の変換が10分以内に終わりませんでした"),
            std::string::npos);
  // Killing alone is not enough: a child that was killed but not waited for would still be found
  // by waitpid, and this would be false.
  EXPECT_TRUE(no_children()) << "the killed child is reaped";
}

TEST(DocuworksCommand, PathChecks) {
  App app;
  // The script succeeds for any input, so a refusal below can only come from the check on the
  // path.
  ChildSettings child(DocuworksChild{script(app, "bridge.sh", "exit 0")});
  // Only the last extension counts, so "a.xdw.txt" is refused. The files exist, which rules out a
  // missing file as the reason.
  for (const std::string name : {"a.pdf", "noextension", "a.xdw.txt"}) {
    auto reply = parsed(app.json("docuworks_convert", {{"path", fixture(app, name, "{}")}}));
    EXPECT_EQ(reply["messageKey"], "native.docuworks.invalidFile") << name;
    EXPECT_NE(reply["message"].get<std::string>().find("DocuWorks文書（.xdw／.xbd）ではありません"), std::string::npos);
  }
  // The extension is compared without regard to case.
  for (const std::string name : {"a.XDW", "b.Xbd", "c.xbd"}) {
    auto reply = parsed(app.json("docuworks_convert", {{"path", fixture(app, name, "{}")}}));
    EXPECT_TRUE(reply.contains("token")) << name << reply.dump();
  }
  // The extension is right but the path is relative, and that is refused under a different key.
  EXPECT_EQ(parsed(app.json("docuworks_convert", {{"path", "docs/a.xdw"}}))["messageKey"],
            "native.command.invalidPath");
}

TEST(XdwReport, ReadsTheBridgesReport) {
  struct Case {
    const char* report;
    const char* expected;
  };
  // Each expected value lists only what differs from an empty report, so {} means the input was
  // ignored. Annotation counts are added up over the kinds, 2 + 3 = 5, leaving out the string "x",
  // negative numbers and fractions. "skipped" becomes the length of its array, and hasText must be
  // a real boolean: 1 and "true" don't count. "warnings" keeps only its strings, while
  // "warningMessages" passes every element through.
  const Case cases[] = {
      {R"({"pdfAnnotations": {"Text": 2, "Square": 3, "Ink": "x"}})", R"({"annotationsConverted": 5})"},
      {R"({"pdfAnnotations": {"Text": -1, "Ink": 1.5}})", R"({})"},
      {R"({"pdfAnnotations": [1, 2]})", R"({})"},
      {R"({"pages": -1})", R"({})"},
      {R"({"pages": 2.5})", R"({})"},
      {R"({"pages": "3"})", R"({})"},
      {R"({"pages": 7})", R"({"pages": 7})"},
      {R"({"hasText": 1})", R"({})"},
      {R"({"hasText": "true"})", R"({})"},
      {R"({"hasText": true})", R"({"hadText": true})"},
      {R"({"skipped": [{}, {"a": 1}, {}]})", R"({"annotationsSkipped": 3})"},
      {R"({"skipped": {"a": 1}})", R"({})"},
      {R"({"warnings": ["a", 1, "b"]})", R"({"warnings": ["a", "b"]})"},
      {R"({"warningMessages": [{"messageKey": "k", "messageParams": {"n": 1}}, 3, "x"]})",
       R"({"warningMessages": [{"messageKey": "k", "messageParams": {"n": 1}}, 3, "x"]})"},
      {R"({"ok": true, "other": 1})", R"({})"},
      {R"(null)", R"({})"},
      {R"([1])", R"({})"},
  };
  for (const auto& c : cases) {
    ordered_json expected = ordered_json::parse(R"({"pages": 0, "annotationsConverted": 0, "annotationsSkipped": 0,
        "warnings": [], "warningMessages": [], "hadText": false})");
    const ordered_json changed = ordered_json::parse(c.expected);
    // Assigning to a key that is already there keeps its place. That matters because two
    // ordered_json objects are equal only if their keys come in the same order.
    for (const auto& [k, v] : changed.items()) expected[k] = v;
    auto got = commands_tools::serialize_xdw_report(commands_tools::read_xdw_report(ordered_json::parse(c.report)));
    EXPECT_EQ(got, expected) << c.report;
  }
}

}  // namespace
}  // namespace tavlendo::commands
