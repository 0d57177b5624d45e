/*
 * Sends PDF bodies to open_print_preview and inspects the job that reaches the fake shell's
 * printer. The command answers null on success, while its real result is the recorded job: the
 * calling window, the page sizes, the document and a function that draws a page on demand.
 * Refusals are checked from both ends, by the key in the reply and by the absence of a job. The
 * last check makes the printer itself fail.
 */
#include "commands/print.hpp"

#include <gtest/gtest.h>

#include <future>

#include "lib/dispatch.hpp"
#include "pdf/engine/test_support.hpp"
#include "pdf/engine/tools.hpp"

namespace tavlendo::commands {
namespace {

class PrintCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = std::make_shared<wire::AppState>();
    state_->tools = std::make_shared<pdf::PdfTools>();
    state_->tools->pdfium = std::make_shared<pdf::LockedEngine>(pdf::testing::make_engine());
    shell_.manage_state(state_);
  }

  wire::Reply call(std::variant<std::string, std::vector<uint8_t>> body) {
    std::promise<wire::Reply> done;
    wire::Call c;
    c.name = "open_print_preview";
    // Not "main", so the test can tell that the job carries the caller's window and not a fixed
    // one.
    c.window = "w-2";
    c.body = std::move(body);
    c.resolver = wire::Resolver([&](wire::Reply r) { done.set_value(std::move(r)); });
    EXPECT_TRUE(lib::invoke_handler(shell_, std::move(c)));
    return done.get_future().get();
  }

  // A portrait Letter page with a black square, and a landscape page turned by /Rotate 90.
  std::vector<uint8_t> two_pages() {
    return pdf::testing::bytes_of(pdf::testing::pages_pdf(
        {{"0 0 0 rg 0 0 100 100 re f", "/MediaBox [0 0 612 792]"}, {"", "/MediaBox [0 0 200 100] /Rotate 90"}}));
  }

  wire::FakeShell shell_;
  std::shared_ptr<wire::AppState> state_;
};

TEST_F(PrintCommand, HandsTheCallingWindowAJobWithThePagesAsPrinted) {
  auto bytes = two_pages();
  auto reply = call(bytes);
  ASSERT_EQ(reply.kind, wire::Reply::Kind::Json) << reply.json;
  EXPECT_EQ(reply.json, "null");
  // Ends the test when there is no job, since the next line takes a reference to the first.
  ASSERT_EQ(shell_.fake_printer.jobs.size(), 1u);
  const auto& job = shell_.fake_printer.jobs[0];
  EXPECT_EQ(job.window, "w-2");
  ASSERT_EQ(job.pages.size(), 2u);
  EXPECT_DOUBLE_EQ(job.pages[0].width, 612);
  EXPECT_DOUBLE_EQ(job.pages[0].height, 792);
  EXPECT_DOUBLE_EQ(job.pages[1].width, 100) << "the page's rotation is applied";
  EXPECT_DOUBLE_EQ(job.pages[1].height, 200);
  EXPECT_EQ(*job.document, bytes);

  // Drawn at the asked resolution, never above 300 dpi; the square sits at the bottom left.
  auto at_150 = job.draw(0, 150);
  EXPECT_EQ(at_150.width, 1275u);
  EXPECT_EQ(at_150.height, 1650u);
  // 600 is lowered to 300: 612 / 72 * 300 = 2550.
  auto at_600 = job.draw(0, 600);
  EXPECT_EQ(at_600.width, 2550u);
  EXPECT_EQ(at_600.height, 3300u);
  // Rows run from the top, so the tenth row from the end lies near the page's bottom. Rows are
  // stride bytes apart and a pixel takes four bytes, hence 10 * 4 for column 10.
  size_t bottom_left = size_t(at_150.height - 10) * at_150.stride + 10 * 4;
  EXPECT_EQ(at_150.bgra[bottom_left], 0);
  EXPECT_EQ(at_150.bgra[10 * 4], 255) << "white at the top left";
  // At 72 dpi a pixel is a point, so the sizes equal those listed in the job, rotation included.
  auto turned = job.draw(1, 72);
  EXPECT_EQ(turned.width, 100u);
  EXPECT_EQ(turned.height, 200u);
  EXPECT_THROW(job.draw(2, 72), error::AppError);
}

TEST_F(PrintCommand, Refusals) {
  struct Case {
    std::variant<std::string, std::vector<uint8_t>> body;
    std::string key;
  };
  // A body that is empty or not binary counts as no PDF at all. A bare file header and a document
  // that needs a password both count as an invalid one.
  std::vector<Case> cases = {
      {std::vector<uint8_t>{}, "native.print.pdfRequired"},
      {std::string("{}"), "native.print.pdfRequired"},
      {std::vector<uint8_t>{'%', 'P', 'D', 'F', '-', '1', '.', '4'}, "native.print.invalidPdf"},
      {pdf::testing::encrypted_pdf_bytes(pdf::testing::one_page_pdf(""), "secret", "owner"), "native.print.invalidPdf"},
  };
  for (auto& c : cases) {
    auto reply = call(c.body);
    EXPECT_EQ(reply.kind, wire::Reply::Kind::Reject);
    EXPECT_NE(reply.json.find("\"messageKey\":\"" + c.key + "\""), std::string::npos) << reply.json;
  }
  EXPECT_TRUE(shell_.fake_printer.jobs.empty());

  // The document is valid this time, so the refusal comes from the printer, and its own text must
  // appear in the reply.
  shell_.fake_printer.failure = "no printing backend";
  auto reply = call(two_pages());
  EXPECT_EQ(reply.kind, wire::Reply::Kind::Reject);
  EXPECT_NE(reply.json.find("native.print.previewUnavailable"), std::string::npos) << reply.json;
  EXPECT_NE(reply.json.find("no printing backend"), std::string::npos) << reply.json;
}

}  // namespace
}  // namespace tavlendo::commands
