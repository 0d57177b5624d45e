// The inspect verb end to end: the built executable in bridge mode, run as a child process against the
// stand-in DocuWorks library, with the stand-in's call log.

#include "xdw/convert/inspect.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/testing.hpp"
#include "xdw/convert/bridge_run_for_test.hpp"

namespace tavlendo::xdw::convert {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace testing_support;

// Runs each fixture through the verb and compares the whole output text with its golden file, so a
// change in key order or spacing fails as well as a changed value.
TEST(InspectVerb, WritesTheInspectionOfEachFixture) {
  for (const std::string name : {"document.xdw", "binder.xbd", "nested.xdw", "kinds.xdw"}) {
    SCOPED_TRACE(name);
    BridgeRun run;
    const std::string input = run.fixture(name, name);
    // Read before the run, so that the comparison afterwards notices a change to the input.
    const std::string before = testing::read_text(input);
    ASSERT_EQ(run.inspect(input, run.path("out.json")), 0) << run.err();
    EXPECT_EQ(run.err(), "");
    // Cuts at the first dot: "binder.xbd" gives "binder.inspect.json".
    const std::string golden = name.substr(0, name.find('.')) + ".inspect.json";
    EXPECT_EQ(testing::read_text(run.path("out.json")), testing::read_text(kTestData / golden));
    EXPECT_EQ(testing::read_text(input), before);
    EXPECT_TRUE(run.work_folders().empty());
  }
}

// One row of the exit table: the input and library folder to run with, then the outcome to expect.
// Rows with exit 0 leave code, api_code and message unused.
struct ExitCase {
  std::string name;
  std::string fixture;  // JSON text; "" for no input file
  std::optional<std::string> system_dir;
  int exit;
  std::string code;                  // report "code"
  // Unset means that the report must hold null here. Unsigned, because the report shows a failure
  // code as a positive number: -5 appears as 4294967291.
  std::optional<uint64_t> api_code;  // report "apiCode"
  // Compared as a prefix, so a row can stop before a part that varies, such as the path of the
  // missing file.
  std::string message;               // start of the report's "message"
};

class InspectExit : public ::testing::TestWithParam<ExitCase> {};

// Checks one row in full: exit code, report, error stream, unchanged input and no work folder left
// behind. The last two hold for failures as well as for success.
TEST_P(InspectExit, ExitCodeReportAndCleanUp) {
  const ExitCase& c = GetParam();
  BridgeRun run(c.system_dir);
  // For an empty fixture the path is only named and no file is written, which gives the
  // missing-input case.
  const std::string input = c.fixture.empty() ? run.path("missing.xdw") : run.fixture_text(c.fixture, "in.xdw");
  const std::string out = run.path("out.json");
  // EXPECT rather than ASSERT, so that a wrong exit code still lets the report be compared.
  EXPECT_EQ(run.inspect(input, out), c.exit) << run.err();
  const json report = json::parse(testing::read_text(out));
  if (c.exit == 0) {
    EXPECT_EQ(report["kind"], "xdw");
  } else {
    EXPECT_EQ(report["ok"], false);
    EXPECT_EQ(report["code"], c.code);
    // Both branches are wrapped in json because the conditional operator needs one common type.
    EXPECT_EQ(report["apiCode"], c.api_code ? json(*c.api_code) : json(nullptr));
    const std::string message = report["message"].get<std::string>();
    // substr clamps the length, so a message shorter than the expected start compares unequal
    // instead of throwing.
    EXPECT_EQ(message.substr(0, c.message.size()), c.message) << message;
    EXPECT_EQ(run.err(), message + "\n");
  }
  if (!c.fixture.empty()) EXPECT_EQ(testing::read_text(input), c.fixture);
  EXPECT_TRUE(run.work_folders().empty());
}

const std::string kOneTextPage = R"({"pages": [{"text": "x"}]})";

// The two access-denied rows differ in the protect type: with 1 the open's 0x80070005 becomes
// "protected", exit 4, without an apiCode; with none it stays "api", exit 1, with 2147942405. The
// faults on a nested annotation and on page 4 show that a late read error fails the whole
// inspection and still cleans up.
INSTANTIATE_TEST_SUITE_P(
    Cases, InspectExit,
    ::testing::Values(
        ExitCase{"Success", kOneTextPage, kStandIn, 0, "", std::nullopt, ""},
        ExitCase{"OpenFileNotFound", R"({"faults": [{"call": "XDW_OpenDocumentHandleW", "result": "0x80070002"}]})",
                 kStandIn, 1, "api", 2147942402u,
                 "XDW_OpenDocumentHandleWが失敗しました: ファイルが見つかりません（XDW_E_FILE_NOT_FOUND 0x80070002）"},
        ExitCase{"MissingInput", "", kStandIn, 1, "io", std::nullopt, "ファイル操作エラー: ファイルが見つかりません: "},
        ExitCase{"VariableUnset", kOneTextPage, std::nullopt, 3, "not_installed", std::nullopt,
                 "DocuWorksがインストールされていないため"},
        ExitCase{"ProtectedAccessDenied",
                 R"({"protectType": 1, "faults": [{"call": "XDW_OpenDocumentHandleW", "result": "0x80070005"}]})",
                 kStandIn, 4, "protected", std::nullopt,
                 "保護（パスワード・電子証明書など）された文書のため変換できません: XDW_OpenDocumentHandleWが失敗しました: "
                 "アクセスが拒否されました（XDW_E_ACCESSDENIED 0x80070005）（保護の種類 1）"},
        ExitCase{"UnprotectedAccessDenied",
                 R"({"faults": [{"call": "XDW_OpenDocumentHandleW", "result": "0x80070005"}]})", kStandIn, 1, "api",
                 2147942405u, "XDW_OpenDocumentHandleWが失敗しました: アクセスが拒否されました"},
        ExitCase{"AnnotationReadFails",
                 R"({"pages": [{"annotations": [{"id": "g", "type": "0x8047", "children": [{"id": "deep", "type": 1}]}]}],
                     "faults": [{"call": "XDW_GetAnnotationInformation", "annotation": "deep", "result": "0x8000FFFF"}]})",
                 kStandIn, 1, "api", 2147549183u, "XDW_GetAnnotationInformationが失敗しました: 予期しないエラーです"},
        ExitCase{"PageInformationFails",
                 R"({"pages": [{}, {}, {}, {}], "faults": [{"call": "XDW_GetPageInformation", "page": 4, "result": -5}]})",
                 kStandIn, 1, "api", 4294967291u, "XDW_GetPageInformationが失敗しました: 不明なエラーです（XDW_E_UNKNOWN 0xFFFFFFFB）"},
        ExitCase{"NotAFixture", "not json", kStandIn, 1, "api", 2147942411u,
                 "XDW_OpenDocumentHandleWが失敗しました: DocuWorks文書として読めません"},
        ExitCase{"MinimalBinder", R"({"kind": "binder", "documents": [{"name": "a", "pages": [{}]}]})", kStandInMinimal,
                 3, "not_installed", std::nullopt,
                 "DocuWorksがインストールされていないため、XDW/XBDを変換できません（xdwapi.dllに"
                 "XDW_GetDocumentInformationInBinderがありません）"}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return info.param.name; });

// The fixture has text, protect type 3 and 4 signatures, so the zeros expected below come from the
// library's absent exports and not from an empty document.
TEST(InspectVerb, WithoutTheOptionalExportsADocumentReadsWithoutTextProtectionAndSignatures) {
  BridgeRun run(kStandInMinimal);
  const std::string input =
      run.fixture_text(R"({"protectType": 3, "signatures": 4, "pages": [{"text": "abc"}]})", "in.xdw");
  ASSERT_EQ(run.inspect(input, run.path("out.json")), 0) << run.err();
  const json out = json::parse(testing::read_text(run.path("out.json")));
  EXPECT_EQ(out["pages"][0]["textChars"], 0);
  EXPECT_EQ(out["pages"][0]["hasText"], false);
  EXPECT_EQ(out["protectType"], 0);
  EXPECT_EQ(out["protected"], false);
  EXPECT_EQ(out["signatures"], 0);
  EXPECT_EQ(out["docuworksVersion"], "");
  // The run has to succeed without the finalising call that the full library's log ends with.
  for (const auto& e : exports(run.calls())) EXPECT_NE(e, "XDW_Finalize");
  EXPECT_TRUE(run.work_folders().empty());
}

// Pins the full order of library calls for a two-page document. The later checks pick calls by
// position, for example 3 for the open, 7 for the first page and 10 for its annotation, so an
// added or dropped call shifts those indices too.
TEST(InspectVerb, CallLogOfADocument) {
  BridgeRun run;
  // The upper-case extension is deliberate: the work copy is expected to be named "source.xdw" all
  // the same.
  const std::string input = run.fixture("document.xdw", "plan.XDW");
  ASSERT_EQ(::chmod(input.c_str(), 0444), 0);
  ASSERT_EQ(run.inspect(input, run.path("out.json")), 0) << run.err();
  const auto calls = run.calls();
  // Protection appears twice: inspect_document asks before the open, and reading the document asks
  // again after it. An attribute with two calls is present, size query then read; one with a
  // single call stopped at the size query.
  EXPECT_EQ(exports(calls), (std::vector<std::string>{
                                "XDW_GetInformation", "XDW_GetInformation",
                                "XDW_GetProtectionInformationW", "XDW_OpenDocumentHandleW",
                                "XDW_GetDocumentInformation", "XDW_GetProtectionInformationW",
                                "XDW_GetDocumentSignatureNumber",
                                // page 1: information, text (two calls), one annotation with its attributes
                                "XDW_GetPageInformation", "XDW_GetPageTextToMemoryW", "XDW_GetPageTextToMemoryW",
                                "XDW_GetAnnotationInformation",
                                "XDW_GetAnnotationAttributeW", "XDW_GetAnnotationAttributeW",      // %Text
                                "XDW_GetAnnotationAttributeW", "XDW_GetAnnotationAttributeW",      // %FontName
                                "XDW_GetAnnotationAttribute", "XDW_GetAnnotationAttribute",        // %FontSize
                                "XDW_GetAnnotationAttribute", "XDW_GetAnnotationAttribute",        // %ForeColor
                                "XDW_GetAnnotationAttribute",                                      // %BackColor
                                "XDW_GetAnnotationAttribute",                                      // %TextDirection
                                "XDW_GetAnnotationAttribute",                                      // %WordWrap
                                "XDW_GetAnnotationAttribute", "XDW_GetAnnotationAttribute",        // %LeftMargin
                                "XDW_GetAnnotationAttribute",                                      // %TopMargin
                                "XDW_GetAnnotationAttribute",                                      // %RightMargin
                                "XDW_GetAnnotationAttribute",                                      // %BottomMargin
                                // page 2: information, text
                                "XDW_GetPageInformation", "XDW_GetPageTextToMemoryW", "XDW_GetPageTextToMemoryW",
                                "XDW_CloseDocumentHandle", "XDW_Finalize"}));
  // Every call succeeds but the size queries of the attributes the fixture lacks (XDW_E_INFO_NOT_FOUND).
  for (const auto& c : calls) {
    // Results are signed: zero and above is success or a size, below zero is a failure code.
    if (c["result"].get<int>() >= 0) continue;
    // The signed 32-bit form of 0x80040002.
    EXPECT_EQ(c["result"], -2147221502) << c.dump();
    EXPECT_EQ(c["args"]["buffer"], false) << c.dump();
  }

  // The protection query and the open name the work copy, never the input; the copy is writable although
  // the input is read-only, and the open asks for read-only access with authentication mode 1.
  const auto& protection = calls[2]["args"];
  const auto& open = calls[3]["args"];
  const std::string copy = open["path"].get<std::string>();
  EXPECT_EQ(fs::path(copy).filename(), "source.xdw");
  // rfind with position 0 tests for a prefix; whatever follows it in the folder name is left open.
  EXPECT_EQ(fs::path(copy).parent_path().filename().string().rfind("com.tavlendo.desktop-xdw-", 0), 0u);
  EXPECT_EQ(protection["path"], copy);
  EXPECT_EQ(protection["info"], (json{{"size", 12}, {"protectType", 0}, {"permission", 0}}));
  EXPECT_EQ(open["mode"], (json{{"size", 12}, {"option", 0}, {"authMode", 1}}));
  EXPECT_EQ(open["handleIsNull"], true);
  EXPECT_EQ(open["ownerWritable"], true);
  // The structures must arrive with the expected size and be logged as zeroed: 40 bytes for the
  // document and the annotation, 60 for the page.
  EXPECT_EQ(calls[4]["args"]["info"], (json{{"size", 40}, {"zeroed", true}}));
  EXPECT_EQ(calls[7]["args"]["info"], (json{{"size", 60}, {"zeroed", true}}));
  EXPECT_EQ(calls[10]["args"]["info"], (json{{"size", 40}, {"zeroed", true}}));
  // A null parent marks an annotation that sits directly on the page, not inside another one.
  EXPECT_EQ(calls[10]["args"]["parent"], nullptr);

  // Two-call reads: a size query with a null buffer and size 0, then the read with the size it answered.
  for (size_t at : {8u, 11u, 15u}) {
    SCOPED_TRACE(calls[at].dump());
    EXPECT_EQ(calls[at]["args"]["buffer"], false);
    EXPECT_EQ(calls[at]["args"]["size"], 0);
    EXPECT_EQ(calls[at + 1]["args"]["buffer"], true);
    EXPECT_EQ(calls[at + 1]["args"]["size"], calls[at]["result"]);
  }
  EXPECT_EQ(calls[11]["args"]["textType"], 0);
  EXPECT_EQ(calls[11]["args"]["codePage"], 0);
  EXPECT_EQ(calls[12]["args"]["textType"], 0);
  EXPECT_EQ(calls[15]["result"], 4);  // an integer attribute is 4 bytes

  // The close comes while the work copy is still there; the finalisation is the last call.
  EXPECT_EQ(calls[calls.size() - 2]["args"], (json{{"handle", "d1"}, {"reserved", nullptr}, {"fileExists", true}}));
  EXPECT_EQ(calls.back()["args"], (json{{"reserved", nullptr}}));

  struct stat st {};
  ASSERT_EQ(::stat(input.c_str(), &st), 0);
  // Masked to the permission bits, the mode must still be the one set before the run, so the work
  // copy's writability was not gained by changing the input.
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  EXPECT_TRUE(run.work_folders().empty());
}

// Uses two runs: the binder's log shows how each contained document is asked for its information
// and name, and the log of "kinds.xdw" shows that an attribute of unexpected size is not read.
TEST(InspectVerb, CallLogOfABinderAndOfAttributesOfTheWrongSize) {
  BridgeRun run;
  const std::string input = run.fixture("binder.xbd", "Plan.XBD");
  ASSERT_EQ(run.inspect(input, run.path("out.json")), 0) << run.err();
  const auto calls = run.calls();
  std::vector<json> names, infos;
  for (const auto& c : calls) {
    // The mixed-case "Plan.XBD" must also lead to a copy with a lower-case extension.
    if (c["export"] == "XDW_OpenDocumentHandleW") EXPECT_EQ(fs::path(c["args"]["path"].get<std::string>()).filename(), "source.xbd");
    if (c["export"] == "XDW_GetDocumentNameInBinderW") names.push_back(c);
    if (c["export"] == "XDW_GetDocumentInformationInBinder") infos.push_back(c);
  }
  // Stops the test here on a wrong count, because the loop below indexes three entries.
  ASSERT_EQ(infos.size(), 3u);
  // Binder positions count from 1 while the vector counts from 0.
  for (int p = 1; p <= 3; ++p) {
    EXPECT_EQ(infos[p - 1]["args"]["position"], p);
    EXPECT_EQ(infos[p - 1]["args"]["info"], (json{{"size", 40}, {"zeroed", true}}));
    EXPECT_EQ(infos[p - 1]["args"]["reserved"], nullptr);
  }
  // Position 2 fails at its size query; the others read in two calls with text type 0 and code page 0.
  ASSERT_EQ(names.size(), 5u);
  // The five calls are two for position 1, one for position 2 and two for position 3, which puts
  // the failed query at index 2.
  EXPECT_EQ(names[2]["args"]["position"], 2);
  // The signed form of 0x80004005. The run still exits with 0, so an unreadable name does not fail
  // the inspection.
  EXPECT_EQ(names[2]["result"], -2147467259);
  // Indices 0 and 3 are the size queries of positions 1 and 3; i + 1 is the read that follows.
  for (size_t i : {0u, 3u}) {
    EXPECT_EQ(names[i]["args"]["buffer"], false);
    EXPECT_EQ(names[i]["args"]["size"], 0);
    EXPECT_EQ(names[i + 1]["args"]["size"], names[i]["result"]);
    for (size_t k : {i, i + 1}) {
      EXPECT_EQ(names[k]["args"]["textType"], 0);
      EXPECT_EQ(names[k]["args"]["codePage"], 0);
    }
  }
  // Finalisation once and last, after the close.
  const auto order = exports(calls);
  // Counted over the whole log, since checking only the last entry would miss an earlier
  // finalisation.
  EXPECT_EQ(std::count(order.begin(), order.end(), "XDW_Finalize"), 1);
  EXPECT_EQ(order.back(), "XDW_Finalize");
  EXPECT_EQ(order[order.size() - 2], "XDW_CloseDocumentHandle");

  // Attributes of the wrong size are asked for their size only.
  BridgeRun kinds;
  // A separate BridgeRun, so that these calls are examined apart from the binder's.
  ASSERT_EQ(kinds.inspect(kinds.fixture("kinds.xdw", "k.xdw"), kinds.path("out.json")), 0) << kinds.err();
  const auto kind_calls = kinds.calls();
  std::vector<json> font_size, points;
  for (const auto& c : kind_calls) {
    // Only the call without the W suffix matters here; the text attributes go through the other
    // export.
    if (c["export"] != "XDW_GetAnnotationAttribute") continue;
    if (c["args"]["annotation"] == "text" && c["args"]["name"] == "%FontSize") font_size.push_back(c);
    if (c["args"]["annotation"] == "line-bad-points" && c["args"]["name"] == "%Points") points.push_back(c);
  }
  // A single entry proves that no read followed. The size query answers 8 where an integer
  // attribute takes 4 bytes.
  ASSERT_EQ(font_size.size(), 1u);
  EXPECT_EQ(font_size[0]["result"], 8);
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0]["result"], 12);
  // The bitmap's attributes are never read; the ten-deep nesting is tested by its golden output.
  for (const auto& c : kind_calls) {
    // Not every call has an annotation argument, so its presence is tested before it is compared.
    if (c["args"].contains("annotation")) EXPECT_NE(c["args"]["annotation"], "bitmap");
  }
}

// A path that exists but is no regular file gets the same message as a missing one.
// check_input_file looks at the file type with stat and does not open the path.
TEST(InspectVerb, AFifoInputIsRefusedWithoutHanging) {
  BridgeRun run;
  const std::string fifo = run.path("pipe.xdw");
  // Nothing opens the other end of this pipe, so an ordinary blocking open for reading would wait
  // and hang the run.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(run.inspect(fifo, run.path("out.json")), 1);
  EXPECT_EQ(run.err(), "ファイル操作エラー: ファイルが見つかりません: " + fifo + "\n");
  EXPECT_TRUE(run.work_folders().empty());
}

}  // namespace
}  // namespace tavlendo::xdw::convert
