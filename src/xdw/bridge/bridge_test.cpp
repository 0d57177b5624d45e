/*
 * Runs bridge_main inside the test process through a table of argument lists and checks the exit
 * code, the exact error text and the files left behind. Each table run gets its own temporary
 * folder and its own ApiSlot, built on a fake environment and a chosen loader. Further tests
 * replace the verbs by lambdas to watch the success path alone, or call the failure report and the
 * option parser directly. Expected texts are compared byte for byte, so a change of wording, key
 * order or indentation in the bridge must be made here too.
 */
#include "xdw/bridge/bridge.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "xdw/api/fake_loader_for_test.hpp"
#include "xdw/bridge/json.hpp"
#include "testing/testing.hpp"

namespace tavlendo::xdw::bridge {
namespace {

namespace fs = std::filesystem;
using api::Export;
using api::testing::FakeLoader;
using api::testing::fake_state;

const std::string kUsageLine = std::string(kUsage) + "\n";

// The search goes on behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty: an empty string is found at every position and the
// loop would not end.
std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
  return s;
}

// A file that cannot be opened gives an empty string, so the comparison with the expected text
// fails instead of throwing.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Spells the report out by hand, independent of render_json. `api_code` goes in without quotes, as
// "null" or a decimal number, and `message` is not escaped, so it must hold no quote, backslash or
// control character.
std::string report_text(const std::string& api_code, const std::string& code, const std::string& message) {
  return "{\n  \"apiCode\": " + api_code + ",\n  \"code\": \"" + code + "\",\n  \"message\": \"" + message +
         "\",\n  \"ok\": false\n}";
}

// An unset variable and an unusable library file both end in this one text.
const std::string kNotInstalled =
    "DocuWorksがインストールされていないため、XDW/XBDを変換できません（xdwapi.dll（x64）を読み込めません: "
    "LoadLibraryExW failed）。DocuWorks Viewer Lightで表示するか、DocuWorksがインストールされたPCで変換してください。";
const std::string kMissingExport =
    "DocuWorksがインストールされていないため、XDW/XBDを変換できません（xdwapi.dllが古いため"
    "XDW_GetAnnotationAttributeWがありません（DocuWorks 8以降が必要です））。DocuWorks Viewer "
    "Lightで表示するか、DocuWorksがインストールされたPCで変換してください。";

// Where the DocuWorks library comes from in a case.
enum class Library {
  Unset,          // TAVLENDO_SYSTEM_DIR unset
  InvalidFile,    // a folder holding a file xdwapi.dll that is no shared library (real loader)
  Complete,       // a stand-in library with every export
  MissingExport,  // a stand-in library without XDW_GetAnnotationAttributeW
};

struct Case {
  std::string name;
  Library library;
  std::vector<std::string> args;  // after the program path; "{d}" is the case's temporary folder
  int exit;
  std::string err;                // "{d}" replaced likewise
  std::string json_file;          // the JSON file the run must write ("" when none)
  std::string json;               // its exact content
  // Compared only for Library::Complete; the value in rows with another library has no effect.
  bool finalized;                 // whether the finishing step ran (with the complete stand-in)
};

class BridgeMain : public ::testing::TestWithParam<Case> {};

TEST_P(BridgeMain, ExitCodeMessagesAndFiles) {
  const Case& c = GetParam();
  tavlendo::testing::TempDir temp;
  const std::string d = temp.str();
  std::ofstream(temp.path() / "in.xdw") << "not really a document";
  fs::create_directory(temp.path() / "folder.json");
  fs::create_directory(temp.path() / "folder.xdw");
  // Nothing opens the other end of the FIFO, so code that tried to read it would hang the test
  // rather than fail it.
  ASSERT_EQ(::mkfifo((temp.path() / "fifo.xdw").c_str(), 0600), 0);
  // The link leads to a character device, which a check that only rules out missing paths and
  // folders would let through.
  fs::create_symlink("/dev/null", temp.path() / "device.xdw");
  fs::create_directory(temp.path() / "sys");
  // The literal is in two parts because a hex escape takes in every hex digit that follows:
  // written as one, the E of ELF would become part of the escape.
  std::ofstream(temp.path() / "sys" / "xdwapi.dll") << "\x7f" "ELF but truncated";

  platform::FakeEnv env;
  FakeLoader fake;
  if (c.library == Library::MissingExport) fake.remove(Export::XDW_GetAnnotationAttributeW);
  api::LibraryLoader* loader = &fake;
  if (c.library == Library::InvalidFile) {
    env.set(api::kSystemDirVariable, d + "/sys");
    loader = &api::system_loader();
  } else if (c.library != Library::Unset) {
    env.set(api::kSystemDirVariable, "/opt/docuworks");
  }
  // The loader is taken from the pointer at this moment, so the choice above must be finished by
  // now.
  api::ApiSlot slot(env, *loader);
  std::ostringstream err;
  BridgeContext ctx{slot, err};

  std::vector<std::string> args = {"/usr/bin/tavlendo-desktop"};
  for (const auto& a : c.args) args.push_back(replace_all(a, "{d}", d));

  EXPECT_EQ(bridge_main(args, ctx), c.exit);
  EXPECT_EQ(err.str(), replace_all(c.err, "{d}", d));

  // Lists the top level only, so sys/xdwapi.dll is not seen. is_regular_file follows links, so
  // device.xdw counts as a device; with the FIFO and the folders left out too, what remains
  // besides in.xdw was created by the run.
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(temp.path())) {
    if (entry.is_regular_file() && entry.path().filename() != "in.xdw") written.push_back(entry.path().filename());
  }
  if (c.json_file.empty()) {
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(written.empty()) << written.front();
  } else {
    // Compares the whole list, so a failed conversion that left a PDF beside the report would fail
    // here as well.
    EXPECT_EQ(written, std::vector<std::string>{c.json_file});
    EXPECT_EQ(read_file(temp.path() / c.json_file), replace_all(c.json, "{d}", d));
  }
  if (c.library == Library::Complete) {
    EXPECT_EQ(fake_state().finalize_calls, c.finalized ? 1 : 0);
  }
}

const std::string kIoMissing = "ファイル操作エラー: ファイルが見つかりません: ";

INSTANTIATE_TEST_SUITE_P(
    Cases, BridgeMain,
    ::testing::Values(
        // Command-line errors.
        Case{"NoSwitch", Library::Complete, {"inspect", "{d}/in.xdw", "{d}/o.json"}, 2, kUsageLine, "", "", false},
        Case{"SwitchLast", Library::Complete, {"--xdw-bridge"}, 2, kUsageLine, "", "", true},
        Case{"SwitchLastUnset", Library::Unset, {"--xdw-bridge"}, 2, kUsageLine, "", "", false},
        Case{"VerbInOtherCase", Library::Complete, {"--xdw-bridge", "Inspect", "{d}/in.xdw", "{d}/o.json"}, 2,
             kUsageLine, "", "", true},
        Case{"OtherWord", Library::Complete, {"--xdw-bridge", "help"}, 2, kUsageLine, "", "", true},
        Case{"InspectWithoutOutput", Library::Complete, {"--xdw-bridge", "inspect", "{d}/in.xdw"}, 2, kUsageLine,
             "", "", true},
        Case{"ConvertWithoutReport", Library::Complete, {"--xdw-bridge", "convert", "{d}/in.xdw", "{d}/o.pdf"}, 2,
             kUsageLine, "", "", true},
        Case{"OutputExtension", Library::Complete, {"--xdw-bridge", "inspect", "{d}/in.xdw", "{d}/o.txt"}, 2,
             "書き込み先は .pdf か .json にしてください: {d}/o.txt\n", "", "", false},
        Case{"OutputOnlyDotJson", Library::Complete, {"--xdw-bridge", "inspect", "{d}/in.xdw", "{d}/.json"}, 2,
             "書き込み先は .pdf か .json にしてください: {d}/.json\n", "", "", false},
        Case{"OutputNoDot", Library::Complete, {"--xdw-bridge", "inspect", "{d}/in.xdw", "{d}/json"}, 2,
             "書き込み先は .pdf か .json にしてください: {d}/json\n", "", "", false},
        Case{"OutputDotDot", Library::Complete, {"--xdw-bridge", "inspect", "{d}/in.xdw", "{d}/a.json/.."}, 2,
             "書き込み先は .pdf か .json にしてください: {d}/a.json/..\n", "", "", false},
        Case{"OutputExistingFolder", Library::Complete,
             {"--xdw-bridge", "inspect", "{d}/in.xdw", "{d}/folder.json"}, 2,
             "書き込み先がすでにあります（上書きしません）: {d}/folder.json\n", "", "", false},
        Case{"RefusedOutputBeforeMissingArguments", Library::Complete,
             {"--xdw-bridge", "convert", "{d}/in.xdw", "{d}/o.txt"}, 2,
             "書き込み先は .pdf か .json にしてください: {d}/o.txt\n", "", "", false},
        Case{"FirstOutputRefusedSecondNotExamined", Library::Complete,
             {"--xdw-bridge", "convert", "{d}/in.xdw", "{d}/folder.json", "{d}/r.txt"}, 2,
             "書き込み先がすでにあります（上書きしません）: {d}/folder.json\n", "", "", false},
        Case{"DpiOutOfRange", Library::Complete,
             {"--xdw-bridge", "convert", "{d}/in.xdw", "{d}/o.pdf", "{d}/r.json", "--dpi", "1201"}, 2,
             "--dpi には50〜1200の数値を指定してください\n" + kUsageLine, "", "", false},
        Case{"UnknownOption", Library::Complete,
             {"--xdw-bridge", "convert", "{d}/in.xdw", "{d}/o.pdf", "{d}/r.json", "--JPEG"}, 2,
             "不明なオプション: --JPEG\n" + kUsageLine, "", "", false},
        // The verbs: input check, then the library.
        Case{"InspectMissingInput", Library::Unset, {"--xdw-bridge", "inspect", "{d}/none.xdw", "{d}/o.json"}, 1,
             kIoMissing + "{d}/none.xdw\n", "o.json", report_text("null", "io", kIoMissing + "{d}/none.xdw"), false},
        Case{"ConvertFolderInput", Library::Complete,
             {"--xdw-bridge", "convert", "{d}/folder.xdw", "{d}/o.pdf", "{d}/r.json"}, 1,
             kIoMissing + "{d}/folder.xdw\n", "r.json", report_text("null", "io", kIoMissing + "{d}/folder.xdw"),
             true},
        // Only a regular file is a document: a FIFO would block the library forever, a device never end.
        Case{"InspectFifoInput", Library::Unset, {"--xdw-bridge", "inspect", "{d}/fifo.xdw", "{d}/o.json"}, 1,
             kIoMissing + "{d}/fifo.xdw\n", "o.json", report_text("null", "io", kIoMissing + "{d}/fifo.xdw"), false},
        Case{"ConvertDeviceInput", Library::Complete,
             {"--xdw-bridge", "convert", "{d}/device.xdw", "{d}/o.pdf", "{d}/r.json"}, 1,
             kIoMissing + "{d}/device.xdw\n", "r.json", report_text("null", "io", kIoMissing + "{d}/device.xdw"),
             true},
        Case{"InspectUnset", Library::Unset, {"--xdw-bridge", "inspect", "{d}/in.xdw", "{d}/O.JSON"}, 3,
             kNotInstalled + "\n", "O.JSON", report_text("null", "not_installed", kNotInstalled), false},
        Case{"ConvertUnsetSwappedExtensions", Library::Unset,
             {"--xdw-bridge", "convert", "{d}/in.xdw", "{d}/o.json", "{d}/r.pdf", "--mono"}, 3, kNotInstalled + "\n",
             "r.pdf", report_text("null", "not_installed", kNotInstalled), false},
        Case{"InspectInvalidLibrary", Library::InvalidFile, {"--xdw-bridge", "inspect", "{d}/in.xdw", "{d}/o.json"},
             3, kNotInstalled + "\n", "o.json", report_text("null", "not_installed", kNotInstalled), false},
        Case{"ConvertMissingExport", Library::MissingExport,
             {"--xdw-bridge", "convert", "{d}/in.xdw", "{d}/o.pdf", "{d}/r.json"}, 3, kMissingExport + "\n", "r.json",
             report_text("null", "not_installed", kMissingExport), false},
        // Every call of the fake library answers 0 and writes nothing: an empty document.
        Case{"InspectAfterLoad", Library::Complete,
             {"app", "--xdw-bridge", "inspect", "{d}/in.xdw", "{d}/o.json", "ignored"}, 0, "", "o.json",
             "{\n  \"annotationsShown\": false,\n  \"documents\": [],\n  \"docuworksVersion\": \"9.0\",\n"
             "  \"hasText\": false,\n  \"kind\": \"xdw\",\n  \"pageCount\": 0,\n  \"pages\": [],\n"
             "  \"protectType\": 0,\n  \"protected\": false,\n  \"signatures\": 0\n}",
             true},
        // One path for the PDF and the report, however spelt, is refused before the library is touched.
        Case{"ConvertSamePdfAndReport", Library::Complete,
             {"--xdw-bridge", "convert", "{d}/in.xdw", "{d}/o.pdf", "{d}/sub/../o.pdf"}, 2,
             "PDFとレポートに同じ書き込み先は使えません: {d}/sub/../o.pdf\n", "", "", false},
        Case{"ReportCannotBeWritten", Library::Unset,
             {"--xdw-bridge", "inspect", "{d}/in.xdw", "{d}/missing/o.json"}, 3,
             kNotInstalled + "\n結果を書き込めません: {d}/missing/o.json: No such file or directory (os error 2)\n", "",
             "", false}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// The lambdas stand in for the library, and in.xdw need not exist: bridge_main leaves the input
// check to the verb.
TEST(BridgeMainVerbs, SuccessWritesTheResultAndConvertAddsOk) {
  tavlendo::testing::TempDir temp;
  const std::string d = temp.str();
  platform::FakeEnv env;
  FakeLoader loader;
  api::ApiSlot slot(env, loader);
  std::ostringstream err;
  convert::ConvertOptions seen;
  BridgeContext ctx{slot, err,
                    Verbs{[](const std::string&) -> Result<nlohmann::json> { return nlohmann::json{{"kind", "xdw"}}; },
                          [&seen](const std::string&, const std::string&,
                                  const convert::ConvertOptions& o) -> Result<nlohmann::json> {
                            seen = o;
                            return nlohmann::json{{"kind", "xbd"}, {"output", "o.pdf"}};
                          }}};

  EXPECT_EQ(bridge_main({"p", "--xdw-bridge", "inspect", "in.xdw", d + "/i.json"}, ctx), 0);
  EXPECT_EQ(read_file(d + "/i.json"), "{\n  \"kind\": \"xdw\"\n}");
  EXPECT_EQ(bridge_main({"p", "--xdw-bridge", "convert", "in.xdw", d + "/o.pdf", d + "/r.json", "--mono"}, ctx), 0);
  // The lambda returned no "ok"; bridge_main adds it, and it lands between "kind" and "output"
  // because keys are sorted.
  EXPECT_EQ(read_file(d + "/r.json"), "{\n  \"kind\": \"xbd\",\n  \"ok\": true,\n  \"output\": \"o.pdf\"\n}");
  EXPECT_FALSE(seen.color);
  // The stream is shared by both runs, so this covers the two of them.
  EXPECT_EQ(err.str(), "");

  // A success whose file cannot be written ends with 1.
  EXPECT_EQ(bridge_main({"p", "--xdw-bridge", "inspect", "in.xdw", d + "/no/i.json"}, ctx), 1);
  // The stream was empty until now, so this is the whole output of the failed run.
  EXPECT_EQ(err.str(), "結果を書き込めません: " + d + "/no/i.json: No such file or directory (os error 2)\n");
}

// Only the report path is taken while the PDF path is free, so this shows that the second output
// is checked as well and that the existing file keeps its content.
TEST(BridgeMainVerbs, OutputNamingAnExistingFileIsRefused) {
  tavlendo::testing::TempDir temp;
  const std::string existing = temp.str() + "/r.json";
  std::ofstream(existing) << "keep";
  platform::FakeEnv env;
  FakeLoader loader;
  api::ApiSlot slot(env, loader);
  std::ostringstream err;
  BridgeContext ctx{slot, err};
  EXPECT_EQ(bridge_main({"p", "--xdw-bridge", "convert", "in.xdw", temp.str() + "/o.pdf", existing}, ctx), 2);
  EXPECT_EQ(err.str(), "書き込み先がすでにあります（上書きしません）: " + existing + "\n");
  EXPECT_EQ(read_file(existing), "keep");
}

// A code with the top bit set must not turn negative: 0x80040003 is 2147745795, where a signed
// 32-bit number would give -2147221501.
TEST(BridgeFailureReport, ApiCodeIsWrittenAsUnsignedDecimal) {
  const auto error = XdwError::api("XDW_OpenDocumentHandleW", 0x80040003u, "XDW_E_INVALID_ACCESS", "権限がありません");
  EXPECT_EQ(render_json(failure_report(error)),
            report_text("2147745795", "api", "XDW_OpenDocumentHandleWが失敗しました: 権限がありません（XDW_E_INVALID_ACCESS 0x80040003）"));
  EXPECT_EQ(failure_report(XdwError::api("F", 0x80070005u, "N", "M"))["apiCode"], 2147942405u);
  std::ostringstream err;
  // The folder does not exist, so the report cannot be written, yet the answer stays 4, the exit
  // code for a protected document.
  EXPECT_EQ(write_failure_report("/nonexistent-folder/r.json", XdwError::protected_document("t"), err), 4);
}

// Calls the parser without the bridge, so a refusal is the bare message; the usage text that
// follows it in the table above is added by bridge_main.
TEST(ParseConvertOptions, Table) {
  struct Case {
    std::vector<std::string> args;
    std::variant<convert::ConvertOptions, std::string> expected;
  };
  const std::string dpi = "--dpi には50〜1200の数値を指定してください";
  // Starts from the defaults and changes only what a row is about.
  auto with = [](auto change) {
    convert::ConvertOptions o;
    change(o);
    return o;
  };
  // "+300" and "0300" equal an untouched ConvertOptions, so these rows also pin the default at 300
  // dpi. Of two --dpi the last one counts. The value must be digits to its end, so 3e2, a lone
  // plus and a leading blank are refused, as is 4294967596, which cut to 32 bits would pass as
  // 300. A --dpi without a value gets the same message as a bad one.
  const std::vector<Case> cases = {
      {{}, convert::ConvertOptions{}},
      {{"--jpeg", "--mono", "--jpeg"}, with([](auto& o) { o.jpeg = true; o.color = false; })},
      {{"--dpi", "+300"}, convert::ConvertOptions{}},
      {{"--dpi", "0300"}, convert::ConvertOptions{}},
      {{"--dpi", "50"}, with([](auto& o) { o.dpi = 50; })},
      {{"--dpi", "1200"}, with([](auto& o) { o.dpi = 1200; })},
      {{"--dpi", "72", "--dpi", "96"}, with([](auto& o) { o.dpi = 96; })},
      {{"--dpi", "49"}, dpi},
      {{"--dpi", "1201"}, dpi},
      {{"--dpi", "-300"}, dpi},
      {{"--dpi", "3e2"}, dpi},
      {{"--dpi", "+"}, dpi},
      {{"--dpi", " 300"}, dpi},
      {{"--dpi", "4294967596"}, dpi},  // 300 past 2^32
      {{"--mono", "--dpi"}, dpi},
      {{"--dpi=300"}, std::string("不明なオプション: --dpi=300")},
      {{"--JPEG"}, std::string("不明なオプション: --JPEG")},
      {{"--jpeg", "x.pdf"}, std::string("不明なオプション: x.pdf")},
  };
  for (const auto& c : cases) {
    // Both sides must hold the same alternative as well as equal values. back() is guarded because
    // the first row has no arguments.
    EXPECT_EQ(parse_convert_options(c.args), c.expected) << (c.args.empty() ? "" : c.args.back());
  }
}

// Counts bytes, not characters: the three Japanese characters take nine in UTF-8, so the lines
// come to 11, 47 and 87 bytes, the first two with their line feed, together 145. A line feed added
// at the end would make it 146.
TEST(BridgeUsage, IsExactly145Bytes) {
  EXPECT_EQ(kUsage.size(), 145u);
  EXPECT_EQ(kUsage.substr(0, kUsage.find('\n')), "使い方:");
}

}  // namespace
}  // namespace tavlendo::xdw::bridge
