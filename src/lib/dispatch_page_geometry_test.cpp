#include "commands/page_geometry.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <future>

#include "lib/dispatch.hpp"
#include "pdf/engine/test_support.hpp"
#include "pdf/engine/tools.hpp"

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
    shell_.manage_state(state_);
  }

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

  std::vector<uint8_t> rectangle() {
    return pdf::testing::bytes_of(pdf::testing::one_page_pdf("10 20 m 110 20 l 110 70 l 10 70 l h S"));
  }

  wire::FakeShell shell_;
  std::shared_ptr<wire::AppState> state_;
};

TEST_F(PageGeometryCommand, AnswersTheSegmentsAsRawFloats) {
  auto reply = call(rectangle(), "%7B%22pageIndex%22%3A0%7D");
  ASSERT_EQ(reply.kind, wire::Reply::Kind::Raw) << reply.json;
  ASSERT_EQ(reply.bytes.size(), 4u * 4 * 4);
  float first;
  std::memcpy(&first, reply.bytes.data(), 4);
  EXPECT_FLOAT_EQ(first, 10);
}

TEST_F(PageGeometryCommand, Refusals) {
  auto not_raw = call(std::string("{}"), "[0,null]");
  EXPECT_EQ(not_raw.json,
            R"({"code":"general","message":"PDFはバイナリで送ってください","messageKey":"native.error.general","messageParams":{}})");
  auto no_header = call(rectangle(), std::nullopt);
  EXPECT_NE(no_header.json.find("native.command.headerMissing"), std::string::npos) << no_header.json;
  auto bad_page = call(rectangle(), "[1,null]");
  EXPECT_NE(bad_page.json.find("ページがありません: "), std::string::npos) << bad_page.json;
  EXPECT_FALSE(state_->tools->pdfium->poisoned());

  state_->tools->pdfium.reset();
  auto missing = call(rectangle(), "[0,null]");
  EXPECT_EQ(missing.json,
            R"({"code":"pdf","message":"PDFを処理できません: PDFiumを読み込めていません","messageKey":"native.error.pdf","messageParams":{}})");
}

TEST_F(PageGeometryCommand, MarkedLockAnswersThePoisonedLockError) {
  try {
    pdf::with_engine(*state_->tools->pdfium, [](pdf::PdfEngine&) -> int { throw std::runtime_error("crash"); });
  } catch (const std::runtime_error&) {
  }
  auto reply = call(rectangle(), "[0,null]");
  EXPECT_NE(reply.json.find("poisoned lock: another task failed inside"), std::string::npos) << reply.json;
}

}  // namespace
}  // namespace tavlendo::commands
