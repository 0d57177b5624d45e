// The document commands end to end through the dispatcher, with the fake shell, a state built by the
// setup step and the real PDF engines of the build folder.
#include <gtest/gtest.h>

#include <future>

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

nlohmann::json parsed(const wire::Reply& r) { return nlohmann::json::parse(r.json); }

std::string pdf_of(int pages, const std::string& text = "") {
  std::vector<pdf::testing::PageSpec> specs(static_cast<size_t>(pages), pdf::testing::PageSpec{"% " + text + "\n"});
  return pdf::testing::pages_pdf(specs);
}

TEST(DocumentCommands, SaveReadVersionsRestoreAndDelete) {
  App app;
  auto health = parsed(app.call("health_check"));
  EXPECT_EQ(health["appName"], "Tavlendo");
  EXPECT_EQ(health["version"], "0.3.9");
  EXPECT_EQ(health["pdfiumReady"], true);
  EXPECT_EQ(health["qpdfReady"], true);
  EXPECT_EQ(app.call("update_support").json, R"({"enabled":false,"reason":"dev"})") << "no setup-program marker here";

  std::string target = (app.docs / "a.pdf").string();
  auto first = app.save(pdf_of(2, "one"), {{"targetPath", target}, {"expectedPageCount", 2}});
  ASSERT_EQ(first.kind, wire::Reply::Kind::Json) << first.json;
  auto result = parsed(first);
  EXPECT_EQ(result["pageCount"], 2);
  EXPECT_EQ(result["backupVersionId"], nullptr);
  EXPECT_EQ(result["warnings"], false);
  EXPECT_EQ(result["snapshot"]["name"], "a.pdf");

  auto read = app.json("read_pdf_file", {{"path", target}});
  ASSERT_EQ(read.kind, wire::Reply::Kind::Raw);
  EXPECT_EQ(read.bytes, pdf::testing::bytes_of(pdf_of(2, "one")));
  EXPECT_EQ(parsed(app.json("pdf_info", {{"path", target}})), nlohmann::json::parse(R"({"pageCount":2,"name":"a.pdf"})"));

  auto conflict = app.save(pdf_of(3, "two"), {{"targetPath", target}, {"expectedStamp", {{"size", 1}, {"modifiedMs", 2}}}});
  EXPECT_EQ(parsed(conflict)["code"], "conflict");
  auto second = parsed(app.save(pdf_of(3, "two"), {{"targetPath", target}, {"expectedStamp", result["snapshot"]["stamp"]}}));
  ASSERT_TRUE(second["backupVersionId"].is_string()) << second.dump();
  auto third = parsed(app.save(pdf_of(1, "three"), {{"targetPath", target}}));

  auto versions = parsed(app.json("list_versions", {{"path", target}}));
  ASSERT_EQ(versions.size(), 2u);
  EXPECT_EQ(versions[0]["id"], third["backupVersionId"]) << "newest first";
  auto old = app.json("read_version_file", {{"id", second["backupVersionId"]}});
  EXPECT_EQ(old.bytes, pdf::testing::bytes_of(pdf_of(2, "one")));

  auto restored = parsed(app.json("restore_version", {{"id", second["backupVersionId"]}}));
  EXPECT_EQ(restored["pageCount"], 2);
  EXPECT_EQ(app.json("read_pdf_file", {{"path", target}}).bytes, pdf::testing::bytes_of(pdf_of(2, "one")));
  auto after = parsed(app.json("list_versions", {{"path", target}}));
  EXPECT_EQ(after[0]["reason"], "before_restore");

  EXPECT_EQ(app.json("delete_version", {{"id", after[0]["id"]}}).json, "null");
  EXPECT_EQ(parsed(app.json("delete_version", {{"id", after[0]["id"]}}))["code"], "not_found");
  EXPECT_EQ(parsed(app.json("restore_version", {{"id", "nope"}}))["message"], "見つかりません: 履歴 nope");

  auto recent = parsed(app.call("list_recent"));
  ASSERT_EQ(recent.size(), 1u);
  EXPECT_EQ(recent[0]["pageCount"], 1) << "the last save_pdf recorded its count";
  EXPECT_EQ(app.json("mark_opened", {{"path", target}, {"pageCount", nullptr}}).json, "null");
  EXPECT_EQ(parsed(app.call("list_recent"))[0]["pageCount"], 1) << "a null count keeps the stored one";
  EXPECT_EQ(app.json("remove_recent", {{"path", target}}).json, "null");
  EXPECT_TRUE(parsed(app.call("list_recent")).empty());
}

TEST(DocumentCommands, RequestChecksComeFirst) {
  App app;
  std::string target = (app.docs / "a.pdf").string();
  auto key = [](const wire::Reply& r) { return nlohmann::json::parse(r.json)["messageKey"].get<std::string>(); };
  EXPECT_EQ(key(app.call("save_pdf", std::string("{}"), {{"x-save-options", encode("{}")}})), "native.command.saveBinaryRequired");
  EXPECT_EQ(key(app.call("save_pdf", pdf::testing::bytes_of(pdf_of(1)))), "native.command.headerMissing");
  EXPECT_EQ(key(app.save(pdf_of(1), {{"targetPath", "a.pdf"}})), "native.command.invalidPath");
  EXPECT_EQ(key(app.save(pdf_of(1), {{"targetPath", "/x/a.txt"}})), "native.command.pdfPathRequired");
  EXPECT_EQ(key(app.save(pdf_of(1), {{"targetPath", target}, {"expectedPageCount", -1}})), "native.command.headerInvalid");
  EXPECT_EQ(key(app.save(pdf_of(2), {{"targetPath", target}, {"expectedPageCount", 3}})), "native.save.pageCountMismatch");
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(key(app.json("read_pdf_file", {{"path", (app.docs / "missing.pdf").string()}})), "native.error.io");
  EXPECT_EQ(key(app.json("file_snapshot", {{"path", (app.docs / "missing.pdf").string()}})), "native.error.notFound");
  auto rejection = app.json("read_pdf_file", {{"paths", target}});
  EXPECT_TRUE(nlohmann::json::parse(rejection.json).is_string()) << "argument failures are the shell's plain text";

  fs::create_directories(app.docs / "empty");
  { std::ofstream(app.docs / "empty.pdf"); }
  auto empty = app.json("read_pdf_file", {{"path", (app.docs / "empty.pdf").string()}});
  EXPECT_EQ(empty.kind, wire::Reply::Kind::Raw);
  EXPECT_TRUE(empty.bytes.empty());
}

TEST(DocumentCommands, JobOutputsAreHandedOutOnce) {
  App app;
  auto jobs = app.shell.state()->paths->jobs_dir;
  std::string token = "0123abcd-0000-4000-8000-00000000abcd";
  { std::ofstream(jobs / (token + ".pdf")) << "%PDF-1.7"; }
  auto first = app.json("take_job_output", {{"token", token}});
  EXPECT_EQ(first.kind, wire::Reply::Kind::Raw);
  EXPECT_EQ(first.bytes.size(), 8u);
  EXPECT_EQ(nlohmann::json::parse(app.json("take_job_output", {{"token", token}}).json)["code"], "not_found");
  for (const char* bad : {"../x", "a.b", "zz"}) {
    EXPECT_EQ(nlohmann::json::parse(app.json("take_job_output", {{"token", bad}}).json)["messageKey"],
              "native.command.invalidId");
  }
}

}  // namespace
}  // namespace tavlendo::commands
