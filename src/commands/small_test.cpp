/*
 * Checks the command bodies for the log tail, waiting documents, settings and report files and web
 * links, along with update support, update logging and locale probing. Tests that write files do
 * so in a TempDir of their own, and environment variables come from a FakeEnv, so results don't
 * depend on the user's profile. Expected refusals pass through key_of, which turns a thrown
 * AppError into one comparable string. The update log test opens the file log inside its folder
 * and has to close it before reading the text back.
 */
#include "commands/small.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "error/error.hpp"
#include "locale/locale.hpp"
#include "log/log.hpp"
#include "update/update.hpp"
#include "util/ids.hpp"

namespace tavlendo::commands {
namespace {

namespace fs = std::filesystem;
using error::AppError;

// A folder with a fresh UUID in its name, so tests running at the same time don't share files. It
// is deleted with its contents at the end of the scope, so whatever a test opens inside has to be
// closed by then.
struct TempDir {
  fs::path path = fs::temp_directory_path() / ("tv-small-" + util::new_uuid_v4());
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
};

// Reads in binary mode so that carriage returns and byte-order marks reach the comparison
// unchanged. A file that can't be opened reads as "".
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Gives "key|message" for an AppError and "" when nothing was thrown. Other exception types pass
// through and fail the test.
std::string key_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const AppError& e) {
    return e.message_key() + "|" + e.fmt();
  }
  return "";
}

TEST(LogTail, LinesCapCrLfAndMasking) {
  TempDir dir;
  // The capital in "Demo" differs from one of the two paths logged below, which shows that masking
  // ignores case.
  platform::FakeEnv env{{"LOCALAPPDATA", dir.path.string()}, {"HOME", "/home/Demo"}};
  EXPECT_EQ(read_log_tail(10, env), "") << "no log file yet";
  fs::create_directories(dir.path / "com.tavlendo.desktop" / "logs");
  auto log_file = dir.path / "com.tavlendo.desktop" / "logs" / "tavlendo.log";
  {
    std::ofstream out(log_file, std::ios::binary);
    for (int i = 0; i < 300; ++i) out << "line " << i << "\r\n";
    out << "saved /HOME/demo/Documents/a.pdf and /home/Demo/b.pdf\n";
  }
  EXPECT_EQ(read_log_tail(0, env), "");
  // The CR goes with the line break, and the final newline adds neither an empty last line nor a
  // trailing break.
  EXPECT_EQ(read_log_tail(2, env), "line 299\nsaved %USERPROFILE%/Documents/a.pdf and %USERPROFILE%/b.pdf");
  // The file holds 301 lines and 1000 are asked for; the cap leaves 200, joined by 199 newlines.
  std::string most = read_log_tail(1000, env);
  EXPECT_EQ(std::count(most.begin(), most.end(), '\n'), 199) << "at most 200 lines";
  EXPECT_EQ(most.find('\r'), std::string::npos);
  // "/hd" is three bytes, one below the shortest profile that is masked, so the logged path comes
  // back as written.
  env.set("HOME", "/hd");
  EXPECT_NE(read_log_tail(1, env).find("/home/Demo/b.pdf"), std::string::npos) << "a short profile masks nothing";
  env.unset("LOCALAPPDATA");
  env.unset("HOME");
  EXPECT_EQ(read_log_tail(5, env), "") << "no log folder";
}

TEST(LogTail, OnlyTheLastWindowIsReadAndBrokenTextIsReplaced) {
  TempDir dir;
  platform::FakeEnv env{{"LOCALAPPDATA", dir.path.string()}};
  fs::create_directories(dir.path / "com.tavlendo.desktop" / "logs");
  {
    std::ofstream out(dir.path / "com.tavlendo.desktop" / "logs" / "tavlendo.log", std::ios::binary);
    // The text after the run of "a" takes 8 bytes: a newline, the byte FF, " tail" and a newline.
    // The 65,536-byte window therefore starts inside the run and holds 65,528 of its letters.
    out << std::string(100'000, 'a') << "\n\xff tail\n";
  }
  // FF can't occur in UTF-8, so it becomes U+FFFD, which is three bytes long.
  EXPECT_EQ(read_log_tail(1, env), "\xEF\xBF\xBD tail");
  std::string two = read_log_tail(2, env);
  // 65,528 letters, one newline and the 8 bytes of the repaired last line make 65,537. The cut
  // first line is kept, not dropped.
  EXPECT_EQ(two.size(), 65'536u - 8u + 1u + 8u) << "the first line of the window is partial";
}

TEST(StartupFiles, DrainedOnce) {
  wire::AppState state;
  state.waiting_documents = std::make_shared<wire::WaitingDocuments>();
  state.waiting_documents->append({"/a.pdf", "/b.pdf"});
  // The first call empties the queue, so the second finds nothing and a document isn't opened
  // twice.
  EXPECT_EQ(startup_files(state), (std::vector<std::string>{"/a.pdf", "/b.pdf"}));
  EXPECT_TRUE(startup_files(state).empty());
}

TEST(SettingsAndReports, WrittenWholeAndCheckedOnRead) {
  TempDir dir;
  // The mixed-case extensions here and in "s.Json" show that the extension check ignores case.
  auto report = (dir.path / "report.TXT").string();
  write_report_file(report, "abc");
  // The literal is split because a hex escape takes every hex digit that follows, and "abc" would
  // be read as part of it.
  EXPECT_EQ(read_all(report), "\xEF\xBB\xBF" "abc");
  EXPECT_EQ(key_of([&] { write_report_file((dir.path / "report.log").string(), "x"); }),
            "native.report.textRequired|テキストファイル（.txt）を指定してください");

  auto settings = (dir.path / "s.Json").string();
  write_settings_file(settings, "{\"a\":1}");
  EXPECT_EQ(read_all(settings), "{\"a\":1}");
  EXPECT_EQ(read_settings_file(settings), "{\"a\":1}");
  { std::ofstream(settings, std::ios::binary) << "\xEF\xBB\xBF{}"; }
  EXPECT_EQ(read_settings_file(settings), "\xEF\xBB\xBF{}") << "the byte-order mark is kept";
  { std::ofstream(settings, std::ios::binary) << "{\"a\":\"\xE9\"}"; }
  // E9 opens a three-byte UTF-8 sequence, but a quote follows it, so the text is refused as
  // malformed.
  EXPECT_EQ(key_of([&] { read_settings_file(settings); }), "native.settings.invalidFormat|設定ファイルの形式が違います");
  // Growing the file pads it with zero bytes and keeps the broken E9. The format error therefore
  // proves that the size check let exactly 52,428,800 bytes through; one byte more gives the size
  // error instead.
  fs::resize_file(settings, 52'428'800);
  EXPECT_EQ(key_of([&] { read_settings_file(settings); }), "native.settings.invalidFormat|設定ファイルの形式が違います")
      << "exactly the limit is read (and then judged)";
  fs::resize_file(settings, 52'428'801);
  EXPECT_EQ(key_of([&] { read_settings_file(settings); }), "native.settings.tooLarge|設定ファイルが大きすぎます");
  // Only the key and its separator, 16 characters, are compared, leaving the message text open.
  EXPECT_EQ(key_of([&] { read_settings_file((dir.path / "missing.json").string()); }).substr(0, 16),
            "native.error.io|");

  // A write that cannot happen leaves the old file whole and no temporary file behind.
  fs::path blocked = dir.path / "blocked.json";
  { std::ofstream(blocked) << "old"; }
  fs::path link = dir.path / "link.json";
  fs::create_symlink(blocked, link);
  // Writing through a link has to change the file it points to. Replacing the link itself would
  // leave blocked.json with "old".
  write_settings_file(link.string(), "new");
  EXPECT_TRUE(fs::is_symlink(link)) << "the link stays a link";
  EXPECT_EQ(read_all(blocked), "new");
  EXPECT_NE(key_of([&] { write_settings_file((dir.path / "no-such-dir" / "x.json").string(), "y"); }), "");
  // Names starting with "~$" would be temporary files left over from the writes in this folder.
  for (const auto& entry : fs::directory_iterator(dir.path)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("~$")) << entry.path();
  }
}

// The cases are shared with the front end's tests (test-data/web-links.json), which check them
// against the browser's own reading of each text.
TEST(WebLinks, NormalisedAndRestrictedToTheWeb) {
  std::ifstream in(std::filesystem::path(TAVLENDO_SOURCE_DIR) / "test-data" / "web-links.json");
  const auto table = nlohmann::json::parse(in);
  // Stops a table that lost its cases from passing with a loop that checks little or nothing.
  ASSERT_GT(table.at("cases").size(), 30u);
  for (const auto& c : table.at("cases")) {
    const std::string input = c.at("in");
    // A case carries either "out" or "error". Result and refusal text both land in `got`, so an
    // unexpected refusal shows up as a mismatch with its message.
    const std::string expected = c.contains("out") ? c.at("out") : c.at("error");
    std::string got;
    try {
      got = normalize_web_url(input);
    } catch (const AppError& e) {
      got = e.fmt();
      EXPECT_EQ(e.message_key(), "native.error.general");
    }
    EXPECT_EQ(got, expected) << input;
    // What the front end sends is already normalised: it passes unchanged.
    if (c.contains("out") && !c.contains("whatwg")) EXPECT_EQ(normalize_web_url(expected), expected) << input;
  }
  platform::FakeOpener opener;
  // Covers the whole path to the opener: scheme and host are lowered and the empty path becomes
  // "/" before the call is recorded.
  open_web_link(opener, "HTTPS://Example.com");
  EXPECT_EQ(opener.calls, (std::vector<std::string>{"url:https://example.com/"}));
}

// The rows fix the order of the checks. The install kind comes first, so Msi with "1" is
// "managed"; then the variable, so "true" without endpoints is "policy"; then the settings. Blank,
// "0" and "false" in any case, with spaces around them ignored, leave updates on, while other
// values such as "00" or "off" turn them off.
TEST(UpdateSupport, DecisionTable) {
  const std::string none = R"({"endpoints":[],"pubkey":"k"})";
  // Has no pubkey and still counts as configured: a non-empty endpoints array is enough here. A
  // string, an object or a missing member is not.
  const std::string one = R"({"endpoints":["https://u.example/feed"]})";
  struct Case {
    update::InstallKind kind;
    const char* variable;  // nullptr: unset
    std::string settings;
    const char* reason;  // nullptr: enabled
  } cases[] = {
      {update::InstallKind::None, nullptr, one, "dev"},
      {update::InstallKind::Deb, "1", one, "dev"},
      {update::InstallKind::Msi, "1", one, "managed"},
      {update::InstallKind::Nsis, nullptr, one, nullptr},
      {update::InstallKind::Nsis, "", one, nullptr},
      {update::InstallKind::Nsis, "  ", one, nullptr},
      {update::InstallKind::Nsis, " 0 ", one, nullptr},
      {update::InstallKind::Nsis, "FALSE", one, nullptr},
      {update::InstallKind::Nsis, " False", one, nullptr},
      {update::InstallKind::Nsis, "1", one, "policy"},
      {update::InstallKind::Nsis, "00", one, "policy"},
      {update::InstallKind::Nsis, "off", one, "policy"},
      {update::InstallKind::Nsis, "true", none, "policy"},
      {update::InstallKind::Nsis, nullptr, none, "unconfigured"},
      {update::InstallKind::Nsis, nullptr, R"({"endpoints":"https://x"})", "unconfigured"},
      {update::InstallKind::Nsis, nullptr, R"({"endpoints":{}})", "unconfigured"},
      {update::InstallKind::Nsis, nullptr, R"({})", "unconfigured"},
  };
  for (const auto& c : cases) {
    platform::FakeEnv env;
    // An unset variable and an empty one are separate rows, so nullptr skips the call.
    if (c.variable) env.set("TAVLENDO_DISABLE_UPDATE", c.variable);
    auto support = update::update_support(c.kind, env, c.settings);
    EXPECT_EQ(support.enabled, c.reason == nullptr);
    EXPECT_EQ(update::to_json(support).dump(),
              c.reason ? std::string(R"({"enabled":false,"reason":")") + c.reason + "\"}" : R"({"enabled":true,"reason":null})");
  }
}

TEST(UpdateLog, WritesAtMost500CharactersAtTheRightLevel) {
  TempDir dir;
  ASSERT_TRUE(log::init_file_log(dir.path));
  update::update_log(std::string(600, 'x'), false);
  std::string emoji;
  // Each emoji takes four bytes, so 500 of them are 2,000 bytes. They must survive whole, which
  // shows that the limit counts characters and not bytes.
  for (int i = 0; i < 500; ++i) emoji += "\xF0\x9F\x98\x80";
  update::update_log(emoji, true);
  log::close_file_log();
  std::string text = read_all(dir.path / "tavlendo.log");
  // The newline right after the 500th "x" proves the cut; a 501st would break the match.
  EXPECT_NE(text.find("  INFO tavlendo::update: update: " + std::string(500, 'x') + "\n"), std::string::npos);
  EXPECT_NE(text.find(" ERROR tavlendo::update: update: " + emoji + "\n"), std::string::npos);
}

TEST(Locale, LanguagesFromTheEnvironmentAndTheProbe) {
  platform::FakeEnv env{{"LANGUAGE", "ja_JP:en_US:C"}, {"LANG", "ja_JP.UTF-8"}};
  // Underscores become hyphens, "C" names no language and is dropped, and ja-JP appears once
  // although LANG names it too.
  EXPECT_EQ(locale::preferred_ui_languages(env), (std::vector<std::string>{"ja-JP", "en-US"}));
  platform::FakeEnv posix{{"LC_ALL", "POSIX"}, {"LANG", "de_DE.UTF-8"}};
  EXPECT_TRUE(locale::preferred_ui_languages(posix).empty()) << "LC_ALL wins over LANG";
  std::string many;
  for (int i = 0; i < 40; ++i) many += (i ? ":" : "") + std::string("l") + std::to_string(i);
  // 40 distinct names go in and the list stops at 32.
  EXPECT_EQ(locale::preferred_ui_languages(platform::FakeEnv{{"LANGUAGE", many}}).size(), 32u);
  platform::FakeEnv odd{{"LANGUAGE", std::string(81, 'a') + ":x@y:fr"}};
  EXPECT_EQ(locale::preferred_ui_languages(odd), (std::vector<std::string>{"x", "fr"}))
      << "an 81-character name is dropped; '@' ends the tag";

  TempDir dir;
  auto layout = paths::app_data_layout(dir.path / "data");
  EXPECT_FALSE(locale::probe_locale_bootstrap(layout, env).existingProfile);
  // This also creates the parent folders. The remove below takes away only the last one, so the
  // stream can then create a file at the same path.
  fs::create_directories(layout.db_file);
  EXPECT_FALSE(locale::probe_locale_bootstrap(layout, env).existingProfile) << "a folder is no profile";
  fs::remove(layout.db_file);
  { std::ofstream(layout.db_file) << ""; }
  auto probe = locale::probe_locale_bootstrap(layout, env);
  // An empty database file is enough to count as a profile; its content isn't judged.
  EXPECT_TRUE(probe.existingProfile);
  EXPECT_EQ(locale::serialize_locale_bootstrap(probe).dump(), R"({"existingProfile":true,"preferredLanguages":["ja-JP","en-US"]})");

  for (const char* ok : {"ja", "en", "mn"}) EXPECT_NO_THROW(locale::set_ui_locale(ok));
  // The match is exact: other case, a region suffix, a trailing space and the empty text are all
  // refused.
  for (const char* bad : {"JA", "jp", "ja-JP", "en ", ""}) {
    EXPECT_EQ(key_of([&] { locale::set_ui_locale(bad); }), "native.locale.invalid|表示言語が不正です") << bad;
  }
}

}  // namespace
}  // namespace tavlendo::commands
