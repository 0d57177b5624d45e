/*
 * Drives the page_geometry and file_page_geometry commands through lib::invoke_handler on a fake
 * shell and compares their replies. The base fixture registers a state holding a PDF engine;
 * page_geometry takes the document as a raw body with its arguments in a header, while
 * file_page_geometry takes JSON naming a path and the stamp the caller holds. Both helpers wait on
 * a future that the resolver fills, so a test reads a finished reply. Tests reach the engine
 * through state_, which they share with the shell, to remove it or to mark its lock.
 */
#include "commands/page_geometry.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>

#include "lib/dispatch.hpp"
#include "pdf/engine/test_support.hpp"
#include "files/snapshot.hpp"
#include "pdf/engine/tools.hpp"
#include "testing/testing.hpp"

namespace tavlendo::commands {
namespace {

using wire::Call;
using wire::Reply;

class PageGeometryCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = std::make_shared<wire::AppState>();
    state_->tools = std::make_shared<pdf::PdfTools>();
    state_->tools->pdfium = std::make_shared<pdf::LockedEngine>(pdf::testing::make_engine());
    // The shell and the fixture share one AppState, so a change made through state_ in a test body
    // is seen by the calls that follow it.
    shell_.manage_state(state_);
  }

  // A string body stands for JSON arguments and a byte vector for a raw payload. The resolver's
  // lambda refers to the local promise, which stays alive because get() blocks until the reply has
  // been set.
  wire::Reply call(std::variant<std::string, std::vector<uint8_t>> body, std::optional<std::string> header) {
    std::promise<wire::Reply> done;
    wire::Call c;
    c.name = "page_geometry";
    c.window = "main";
    c.body = std::move(body);
    if (header) c.headers.push_back({"x-page-geometry", *header});
    c.resolver = wire::Resolver([&](wire::Reply r) { done.set_value(std::move(r)); });
    EXPECT_TRUE(lib::invoke_handler(shell_, std::move(c)));
    return done.get_future().get();
  }

  // A closed path of 100 by 50 units: three drawn lines plus the one that h adds back to the
  // start, so four segments.
  std::vector<uint8_t> rectangle() {
    return pdf::testing::bytes_of(pdf::testing::one_page_pdf("10 20 m 110 20 l 110 70 l 10 70 l h S"));
  }

  wire::FakeShell shell_;
  std::shared_ptr<wire::AppState> state_;
};

TEST_F(PageGeometryCommand, AnswersTheSegmentsAsRawFloats) {
  // The header is percent-encoded JSON, {"pageIndex":0}. Other tests send the array [0,null], so
  // both the named and the positional form have to keep working.
  auto reply = call(rectangle(), "%7B%22pageIndex%22%3A0%7D");
  ASSERT_EQ(reply.kind, wire::Reply::Kind::Raw) << reply.json;
  // Four segments of four floats, four bytes each: 64 bytes.
  ASSERT_EQ(reply.bytes.size(), 4u * 4 * 4);
  float first;
  // Copying the bytes avoids reading a float through a pointer into a byte buffer. The value 10 is
  // the x of the path's starting point.
  std::memcpy(&first, reply.bytes.data(), 4);
  EXPECT_FLOAT_EQ(first, 10);
}

TEST_F(PageGeometryCommand, Refusals) {
  // The header is valid here, which leaves the kind of body as the reason for the refusal.
  auto not_raw = call(std::string("{}"), "[0,null]");
  EXPECT_EQ(not_raw.json,
            R"({"code":"general","message":"PDFはバイナリで送ってください","messageKey":"native.error.general","messageParams":{}})");
  auto no_header = call(rectangle(), std::nullopt);
  EXPECT_NE(no_header.json.find("native.command.headerMissing"), std::string::npos) << no_header.json;
  // Page indexes start at 0, so 1 is the first index past the end of a one-page document.
  auto bad_page = call(rectangle(), "[1,null]");
  EXPECT_NE(bad_page.json.find("ページがありません: "), std::string::npos) << bad_page.json;
  // An ordinary refusal must not mark the engine's lock, or later calls would be refused as well.
  EXPECT_FALSE(state_->tools->pdfium->poisoned());

  // Dropping the engine comes last because the page check above needs it.
  state_->tools->pdfium.reset();
  auto missing = call(rectangle(), "[0,null]");
  EXPECT_EQ(missing.json,
            R"({"code":"pdf","message":"PDFを処理できません: PDFiumを読み込めていません","messageKey":"native.error.pdf","messageParams":{}})");
}

// file_page_geometry: the window's document read from its file, as long as the file still carries
// the stamp the window holds.
class PageGeometryOfFileCommand : public PageGeometryCommand {
 protected:
  wire::Reply call_file(const std::string& args) {
    std::promise<wire::Reply> done;
    wire::Call c;
    c.name = "file_page_geometry";
    c.window = "main";
    c.body = args;
    c.resolver = wire::Resolver([&](wire::Reply r) { done.set_value(std::move(r)); });
    EXPECT_TRUE(lib::invoke_handler(shell_, std::move(c)));
    return done.get_future().get();
  }

  // The stream is a temporary, destroyed at the end of its statement, so the file is flushed and
  // closed before the caller takes its stamp.
  std::filesystem::path write(const std::string& name, const std::vector<uint8_t>& bytes) {
    auto path = dir_.path() / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }

  // The stamp is passed separately from the path so that a test can send one the file does not
  // carry.
  std::string args(const std::filesystem::path& path, const files::snapshot::FileStamp& stamp, uint32_t page) {
    nlohmann::ordered_json a;
    a["path"] = path.string();
    a["size"] = stamp.size;
    a["modifiedMs"] = stamp.modified_ms;
    a["pageIndex"] = page;
    a["password"] = nullptr;
    return a.dump();
  }

  tavlendo::testing::TempDir dir_;
};

TEST_F(PageGeometryOfFileCommand, AnswersTheSameBytesAsTheDocumentSent) {
  auto bytes = rectangle();
  auto file = write("drawing.pdf", bytes);
  // Read after writing, so the size and time are those of the file as it now stands.
  auto stamp = files::snapshot::read_open_file(file).stamp;
  auto from_file = call_file(args(file, stamp, 0));
  ASSERT_EQ(from_file.kind, wire::Reply::Kind::Raw) << from_file.json;
  auto from_body = call(bytes, "[0,null]");
  EXPECT_EQ(from_file.bytes, from_body.bytes);
  EXPECT_EQ(from_file.bytes.size(), 4u * 4 * 4);
}

TEST_F(PageGeometryOfFileCommand, AnotherFileUnderThePathIsAConflict) {
  auto file = write("drawing.pdf", rectangle());
  auto stamp = files::snapshot::read_open_file(file).stamp;
  struct Case {
    const char* name;
    files::snapshot::FileStamp held;
  };
  // Each case alters one field of the stamp and keeps the other, which shows that either
  // difference alone is enough for a conflict.
  const std::vector<Case> cases{
      {"another size", {stamp.size + 1, stamp.modified_ms}},
      {"another time", {stamp.size, stamp.modified_ms - 1000}},
  };
  for (const auto& c : cases) {
    auto reply = call_file(args(file, c.held, 0));
    EXPECT_NE(reply.json.find(R"("code":"conflict")"), std::string::npos) << c.name << ": " << reply.json;
  }
  // With no file under the path there is nothing to compare the stamp with, and the answer is
  // not_found rather than conflict.
  auto missing = call_file(args(dir_.path() / "gone.pdf", stamp, 0));
  EXPECT_NE(missing.json.find(R"("code":"not_found")"), std::string::npos) << missing.json;
  // This path does not end in .pdf and was never written. The test requires a refusal other than a
  // conflict and leaves its exact code open.
  auto not_pdf = call_file(args(dir_.path() / "drawing.txt", stamp, 0));
  EXPECT_NE(not_pdf.kind, wire::Reply::Kind::Raw);
  EXPECT_EQ(not_pdf.json.find(R"("code":"conflict")"), std::string::npos) << not_pdf.json;
  auto bad_page = call_file(args(file, stamp, 1));
  EXPECT_NE(bad_page.json.find("ページがありません: "), std::string::npos) << bad_page.json;
  // 70000 is beyond 65535, the largest 16-bit value, and must still end in the same page error as
  // index 1.
  auto huge_page = call_file(args(file, stamp, 70000));
  EXPECT_NE(huge_page.json.find("ページがありません: "), std::string::npos) << huge_page.json;
}

TEST_F(PageGeometryCommand, MarkedLockAnswersThePoisonedLockError) {
  // An exception leaving the callback marks the lock. It is caught here so that the test can go on
  // to see how the next command answers.
  try {
    pdf::with_engine(*state_->tools->pdfium, [](pdf::PdfEngine&) -> int { throw std::runtime_error("crash"); });
  } catch (const std::runtime_error&) {
  }
  auto reply = call(rectangle(), "[0,null]");
  EXPECT_NE(reply.json.find("poisoned lock: another task failed inside"), std::string::npos) << reply.json;
}

}  // namespace
}  // namespace tavlendo::commands
