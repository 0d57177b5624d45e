/*
 * Tests run_qpdf mainly against a shell script that stands in for qpdf and leaves its pid and the
 * mode and content of its argument file in a temporary folder. A fixture test steers the script by
 * the first argument, then compares the result or the error with what was recorded. Leftover
 * argument files are counted afterwards, since a run must remove its own whether it succeeds,
 * fails or times out. The plain tests cover the file name, the lookup of the program and the real
 * qpdf.
 */
#include "qpdf/runner.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "error/error.hpp"
#include "testing/pdf_fixtures.hpp"
#include "testing/testing.hpp"
#include "qpdf/find.hpp"

namespace tavlendo::qpdf {
namespace {

using error::AppError;
using testing::TempDir;

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A stand-in for qpdf: records its argument file (mode and content) and its pid, then behaves as the
// first argument in the file says: "exit N", "sleep", or "exit N" with output.
class FakeQpdfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set("TMPDIR", tmp_.path().string());
    // Only a pointer is kept, so env_ must live as long as the runs that use options_.
    options_.env = &env_;
    options_.time_limit = std::chrono::seconds(30);
    // The pid, mode and copy are written before the case acts, because the argument file is gone
    // once run_qpdf returns and a "sleep" run is killed midway.
    script_ = tmp_.write("fake-qpdf",
                         "#!/bin/sh\n"
                         "file=${1#@}\n"
                         "echo $$ > " + (tmp_.path() / "pid").string() + "\n"
                         "stat -c %a \"$file\" > " + (tmp_.path() / "mode").string() + "\n"
                         "cp \"$file\" " + (tmp_.path() / "args").string() + "\n"
                         "what=$(head -n 1 \"$file\")\n"
                         "case \"$what\" in\n"
                         "  sleep) sleep 30 ;;\n"
                         "  exit*) echo 'out text'; echo '  some trouble  ' >&2; exit ${what#exit } ;;\n"
                         "esac\n");
    ::chmod(script_.c_str(), 0755);
  }
  // Argument files left in the private temporary folder.
  size_t leftovers() const {
    size_t n = 0;
    auto dir = tmp_.path() / ("tavlendo-" + std::to_string(::geteuid()));
    // No folder counts as no leftovers: a run refused for its arguments stops before it asks for
    // one.
    if (!std::filesystem::exists(dir)) return 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) n += e.path().extension() == ".args";
    return n;
  }
  TempDir tmp_;
  platform::FakeEnv env_;
  RunOptions options_;
  std::filesystem::path script_;
};

TEST_F(FakeQpdfTest, ExitCodesDecide) {
  auto ok = run_qpdf(script_, {"exit 0", "--password=sécret", "/some path/ファイル.pdf"}, options_);
  EXPECT_EQ(ok.stdout_text, "out text\n");
  EXPECT_FALSE(ok.warnings);
  EXPECT_EQ(read_file(tmp_.path() / "args"), "exit 0\n--password=sécret\n/some path/ファイル.pdf\n");
  EXPECT_EQ(read_file(tmp_.path() / "mode"), "600\n");

  EXPECT_TRUE(run_qpdf(script_, {"exit 3"}, options_).warnings);

  try {
    (void)run_qpdf(script_, {"exit 2"}, options_);
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), error::Kind::Sidecar);
    // The script prints "  some trouble  " with a newline; the error text carries it trimmed,
    // while stdout_text above keeps its newline.
    EXPECT_EQ(e.text(), "qpdfが失敗しました (code 2): some trouble");
  }
  EXPECT_EQ(leftovers(), 0u);
}

TEST_F(FakeQpdfTest, TimeOutKillsAndReaps) {
  options_.time_limit = std::chrono::milliseconds(300);
  auto start = std::chrono::steady_clock::now();
  try {
    (void)run_qpdf(script_, {"sleep"}, options_);
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e.message_key(), "native.pdf.qpdfTimeout");
    // Minutes are rounded up: (300 + 59999) / 60000 gives 1, so a short limit is never reported as
    // 0.
    EXPECT_EQ(e.params().at("minutes"), 1);
    ASSERT_NE(e.inner(), nullptr);
    EXPECT_EQ(e.inner()->kind(), error::Kind::Sidecar);
  }
  // The script's sleep lasts 30 seconds, so this bound shows that the run waited neither for it
  // nor for pipes it might still hold open.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  pid_t pid = std::stoi(read_file(tmp_.path() / "pid"));
  // Signal 0 only probes. A child killed but not yet reaped would still exist as a zombie, and the
  // call would return 0.
  EXPECT_EQ(::kill(pid, 0), -1);  // killed and reaped: the process is gone
  EXPECT_EQ(errno, ESRCH);
  EXPECT_EQ(leftovers(), 0u);
}

TEST_F(FakeQpdfTest, TimeOutTextUsesTheMinutes) {
  options_.time_limit = std::chrono::milliseconds(300);
  try {
    (void)run_qpdf(script_, {"sleep"}, options_);
  } catch (const AppError& e) {
    EXPECT_EQ(e.inner()->text(), "qpdfが1分以内に終わらなかったため止めました（PDFが壊れている可能性があります）");
  }
}

TEST_F(FakeQpdfTest, BadArgumentsAreRefusedBeforeAnythingRuns) {
  struct Case {
    std::string arg;
    std::string key;
  };
  // The bad argument comes second, after a valid "exit 0", so the whole list has to be checked
  // before the start.
  for (const auto& c : {Case{"a\nb", "native.pdf.argumentNewline"}, Case{"a\rb", "native.pdf.argumentNewline"},
                        Case{"\xff\xfe", "native.pdf.invalidArgument"}}) {
    try {
      (void)run_qpdf(script_, {"exit 0", c.arg}, options_);
      FAIL();
    } catch (const AppError& e) {
      EXPECT_EQ(e.message_key(), c.key);
    }
  }
  // Writing the pid is the script's first action, so a missing file shows that it never ran.
  EXPECT_FALSE(std::filesystem::exists(tmp_.path() / "pid"));
  EXPECT_EQ(leftovers(), 0u);
}

TEST_F(FakeQpdfTest, StartFailureRemovesTheArgumentFile) {
  try {
    (void)run_qpdf(tmp_.path() / "no-such-qpdf", {"--version"}, options_);
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), error::Kind::Sidecar);
    // rfind from position 0 is a prefix test; the system's own error text after it is left open.
    EXPECT_EQ(e.text().rfind("qpdfを起動できません (" + (tmp_.path() / "no-such-qpdf").string() + "): ", 0), 0u);
  }
  // The argument file was already written when the start failed; unwinding removes it.
  EXPECT_EQ(leftovers(), 0u);
}

TEST(QpdfRunner, ArgumentFileName) {
  auto name = argument_file_name();
  EXPECT_EQ(name.rfind("com.tavlendo.desktop-qpdf-", 0), 0u);
  // 36 characters of UUID text and 5 of ".args".
  EXPECT_EQ(name.size(), std::string("com.tavlendo.desktop-qpdf-").size() + 36 + 5);
  EXPECT_EQ(name.substr(name.size() - 5), ".args");
}

TEST(QpdfRunner, FindsTheBundledProgram) {
  TempDir dir;
  EXPECT_FALSE(find_qpdf_in(dir.path()).has_value());
  std::filesystem::create_directories(dir.path() / "binaries");
  // An empty file is enough, as the lookup does not try to run it.
  dir.write("binaries/qpdf", "");
  EXPECT_EQ(find_qpdf_in(dir.path()), dir.path() / "binaries" / "qpdf");
  ASSERT_TRUE(running_executable_dir().has_value());
}

TEST(QpdfRunner, RealQpdfChecksAFile) {
  TempDir dir;
  platform::FakeEnv env{{"TMPDIR", dir.path().string()}};
  RunOptions options;
  options.env = &env;
  auto qpdf = std::filesystem::path(TAVLENDO_BINARY_DIR) / "binaries" / "qpdf";
  auto file = dir.write("two.pdf", testing::pages_pdf({{""}, {""}}));
  auto checked = check_pdf(qpdf, file, std::nullopt, options);
  EXPECT_FALSE(checked.warnings);
  EXPECT_EQ(run_qpdf(qpdf, {"--show-npages", file.string()}, options).stdout_text, "2\n");
}

}  // namespace
}  // namespace tavlendo::qpdf
