/*
 * Runs page composition, blank page making and merging with the real qpdf, then reopens the
 * results with the PDF engine. The first fixture puts a shell script in front of qpdf that logs
 * the arguments of each run, so its tests can compare exact command lines as well as the resulting
 * pages. Work happens under a temporary folder, where the files left behind (current.pdf,
 * composed.pdf, rotated.pdf) show how far a request got. The blank page tests look at the key and
 * the bytes directly, and the merge tests compare page counts.
 */
#include "pdf/pages/page_ops.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <limits>

#include "error/error.hpp"
#include "pdf/engine/test_support.hpp"

namespace tavlendo::pdf::page_ops {
namespace {

using error::AppError;
namespace fs = std::filesystem;
using tavlendo::testing::read_text;

// Indexes in these helpers count from 0, while the qpdf ranges expected below count from 1.
PageSpec current(uint32_t index, int32_t rotate = 0) { return {{PageSource::Current{}}, index, rotate}; }
PageSpec file(const fs::path& path, uint32_t index, int32_t rotate = 0) {
  return {{PageSource::File{path.string()}}, index, rotate};
}
PageSpec blank(float w, float h, int32_t rotate = 0) { return {{PageSource::Blank{w, h}}, 0, rotate}; }

// Runs the page operations through a stand-in for qpdf that keeps a copy of each argument file (one
// block per run, ended by "----") and then runs the real qpdf with it.
class PageOpsArguments : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set("TMPDIR", tmp_.str());
    options_.env = &env_;
    // The first argument has the form @file; the script drops the @ to log that file and passes
    // the argument on unchanged. exec makes qpdf's exit status the script's own, so failures still
    // reach the caller. The script cannot be run until the executable bit is set below.
    recorder_ = tmp_.write("recording-qpdf",
                           "#!/bin/sh\n"
                           "cat \"${1#@}\" >> '" + (tmp_ / "runs").string() + "'\n"
                           "echo ---- >> '" + (tmp_ / "runs").string() + "'\n"
                           "exec '" + testing::qpdf_path().string() + "' \"$@\"\n");
    ::chmod(recorder_.c_str(), 0755);
    body_ = testing::bytes_of(testing::labelled_pages_pdf({{"C1"}, {"C2"}, {"C3"}}));
    other_ = tmp_.write("other.pdf", testing::labelled_pages_pdf({{"F1"}, {"F2"}}));
  }

  std::vector<uint8_t> apply(const PageOpsRequest& request) {
    return apply_page_operations(recorder_, work_, body_, request, options_);
  }

  // The argument lists of the qpdf runs so far, one line per argument.
  std::vector<std::vector<std::string>> runs() const {
    // Starts with one open block and opens another at each ----, so two runs give three blocks and
    // the empty last one is dropped.
    std::vector<std::vector<std::string>> out(1);
    std::stringstream in(read_text(tmp_ / "runs"));
    std::string line;
    while (std::getline(in, line)) {
      if (line == "----") {
        out.emplace_back();
      } else {
        out.back().push_back(line);
      }
    }
    out.pop_back();
    return out;
  }

  std::string at(const std::string& name) const { return (work_ / name).string(); }

  // Declaration order matters: work_ is built from tmp_ in its initialiser, so tmp_ has to come
  // first. work_ is just a path here; the fixture does not create the folder.
  testing::TempDir tmp_;
  platform::FakeEnv env_;
  qpdf::RunOptions options_;
  fs::path recorder_;
  fs::path work_ = tmp_ / "jobs" / "pages-1";
  fs::path other_;
  std::vector<uint8_t> body_;
};

// Indexes 2, 0, 1 become the range 3,1,2 in one --pages group. With no rotation asked for there is
// no second run, and the composed file is the answer.
TEST_F(PageOpsArguments, OneRunReorderedWithoutRotationAnswersTheComposedFile) {
  auto result = apply({{current(2), current(0), current(1)}, std::nullopt});
  using Args = std::vector<std::string>;
  EXPECT_EQ(runs(), (std::vector<Args>{{at("current.pdf"), "--pages", at("current.pdf"), "3,1,2", "--", at("composed.pdf")}}));
  EXPECT_EQ(std::string(result.begin(), result.end()), read_text(work_ / "composed.pdf"));
  EXPECT_FALSE(fs::exists(work_ / "rotated.pdf"));
  EXPECT_EQ(read_text(work_ / "current.pdf"), std::string(body_.begin(), body_.end()));

  auto engine = testing::make_engine();
  auto doc = engine->open_bytes(result, std::nullopt);
  EXPECT_EQ(testing::page_texts(doc), (std::vector<std::string>{"C3", "C1", "C2"}));
}

TEST_F(PageOpsArguments, PasswordGoesToTheBodyOnlyAndRotationsGroupByAngle) {
  body_ = testing::bytes_of(testing::encrypted_pdf(testing::labelled_pages_pdf({{"C1"}, {"C2"}, {"C3"}}), "u", "o"));
  // Neighbouring pages from the same source share a range: body pages 0 and 1 give 1,2, the two
  // equal blanks give 1,1, and body pages 2 and 0 give 3,1. Rotation then goes by output page, 1
  // to 7. Page 1 turns by 90 and page 5 by -270, which is the same quarter turn, so both fall
  // under +90:1,5. Page 2 takes +180, and 360 on page 7 amounts to no rotation.
  PageOpsRequest request{{current(0, 90), current(1, 180), file(other_, 0), blank(595.28f, 841.89f),
                          blank(595.28f, 841.89f, -270), current(2), current(0, 360)},
                         "u"};
  auto result = apply(request);
  using Args = std::vector<std::string>;
  std::string blank_file = at("blank_59528x84189.pdf");
  // The password opens the primary input and is repeated after each current.pdf inside the --pages
  // section; the other file and the blank go without. The composed file keeps the encryption, so
  // the second run needs the password too.
  EXPECT_EQ(runs(), (std::vector<Args>{
                        {"--password=u", at("current.pdf"), "--pages",  //
                         at("current.pdf"), "--password=u", "1,2",      //
                         other_.string(), "1",                          //
                         blank_file, "1,1",                             //
                         at("current.pdf"), "--password=u", "3,1",      //
                         "--", at("composed.pdf")},
                        {"--password=u", at("composed.pdf"), "--rotate=+90:1,5", "--rotate=+180:2", "--",
                         at("rotated.pdf")},
                    }));
  EXPECT_EQ(std::string(result.begin(), result.end()), read_text(work_ / "rotated.pdf"));
  size_t blanks = 0;
  // The comparison adds 1 for a name that begins with blank_ and 0 otherwise.
  for (const auto& e : fs::directory_iterator(work_)) blanks += e.path().filename().string().rfind("blank_", 0) == 0;
  EXPECT_EQ(blanks, 1u) << "one file per blank size";

  auto engine = testing::make_engine();
  auto doc = engine->open_bytes(result, "u");
  EXPECT_EQ(testing::page_texts(doc), (std::vector<std::string>{"C1", "C2", "F1", "", "", "C3", "C1"}));
  std::vector<int> rotations;
  for (uint32_t i = 0; i < doc.page_count(); ++i) rotations.push_back(doc.page(i).rotation());
  // The engine reports quarter turns, so 1 is 90 degrees and 2 is 180.
  EXPECT_EQ(rotations, (std::vector<int>{1, 2, 0, 0, 1, 0, 0}));
  EXPECT_THROW(engine->open_bytes(result, std::nullopt), AppError) << "the body's encryption is kept";
}

TEST_F(PageOpsArguments, ThreeRunsFromCurrentFileCurrent) {
  apply({{current(0), current(1), file(other_, 1), current(2)}, std::nullopt});
  using Args = std::vector<std::string>;
  // A source that comes back after another one opens a new group, since the groups are laid out in
  // page order. Joining the body pages as 1,2,3 would move the other file's page to the end.
  EXPECT_EQ(runs(), (std::vector<Args>{{at("current.pdf"), "--pages", at("current.pdf"), "1,2", other_.string(), "2",
                                        at("current.pdf"), "3", "--", at("composed.pdf")}}));
}

TEST_F(PageOpsArguments, RotationCheckedAfterTheCompositionPass) {
  try {
    apply({{current(0), current(1, 45)}, std::nullopt});
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e.message_key(), "native.pdf.rotationInvalid");
    EXPECT_EQ(e.inner()->text(), "回転は90度単位で指定してください: 45");
    EXPECT_EQ(e.params().at("rotation"), 45);
  }
  // One logged run and an existing composed.pdf show that the bad angle is met after composition
  // and before a rotation run.
  EXPECT_EQ(runs().size(), 1u);
  EXPECT_TRUE(fs::exists(work_ / "composed.pdf"));
}

// An index past 32 bits is page 4294967296, which qpdf refuses; it never wraps round to page 0.
TEST_F(PageOpsArguments, PageNumbersAreSixtyFourBit) {
  EXPECT_THROW(apply({{current(std::numeric_limits<uint32_t>::max())}, std::nullopt}), AppError);
  // Asserted before indexing, since a request refused ahead of qpdf would leave no run to look at.
  // Argument 3 is the range, after current.pdf, --pages and current.pdf again.
  ASSERT_EQ(runs().size(), 1u);
  EXPECT_EQ(runs()[0][3], "4294967296");
}

TEST(BlankKey, SaturatingHundredths) {
  // A key is the size times 100 as a whole number and goes into the blank file's name, as in
  // blank_59528x84189.pdf above. Converting a float outside the int64 range is undefined in C++,
  // so the results at both limits are pinned, as is 0 for NaN.
  EXPECT_EQ(blank_key(595.28f), 59528);
  EXPECT_EQ(blank_key(841.89f), 84189);
  EXPECT_EQ(blank_key(14400.0f), 1440000);
  EXPECT_EQ(blank_key(0.5f), 50);
  EXPECT_EQ(blank_key(std::nanf("")), 0);
  EXPECT_EQ(blank_key(std::numeric_limits<float>::infinity()), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(blank_key(3e38f), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(blank_key(-3e38f), std::numeric_limits<int64_t>::min());
}

// The blank page: exactly the three objects in their fixed numbers, accepted by qpdf --check, and opened
// by the engine with its exact size.
TEST(BlankPage, FixedObjectsQpdfCheckAndExactSize) {
  std::string bytes = page_ops::blank_page_pdf(595.28f, 841.89f);
  EXPECT_NE(bytes.find("1 0 obj\n<< /Type /Pages /Kids [2 0 R] /Count 1 >>\nendobj\n"), std::string::npos);
  // The size must be written in its short form: 595.28f is really about 595.28003, and those extra
  // digits would fail this match.
  EXPECT_NE(bytes.find("2 0 obj\n<< /Type /Page /Parent 1 0 R /MediaBox [0 0 595.28 841.89] /Resources << >> >>"),
            std::string::npos);
  EXPECT_NE(bytes.find("3 0 obj\n<< /Type /Catalog /Pages 1 0 R >>\nendobj\n"), std::string::npos);
  EXPECT_NE(bytes.find("trailer\n<< /Size 4 /Root 3 0 R >>"), std::string::npos);
  EXPECT_EQ(bytes.find("stream"), std::string::npos) << "no content stream";

  testing::TempDir dir;
  platform::FakeEnv env{{"TMPDIR", dir.str()}};
  qpdf::RunOptions options;
  options.env = &env;
  auto engine = testing::make_engine();
  ASSERT_NE(engine, nullptr);
  // The first entry is spelled as a std::pair to give the whole list its element type.
  for (auto [w, h] : {std::pair{595.28f, 841.89f}, {1.0f, 14400.0f}, {100.5f, 50.25f}}) {
    auto file = dir.write("blank.pdf", page_ops::blank_page_pdf(w, h));
    auto checked = qpdf::check_pdf(testing::qpdf_path(), file, std::nullopt, options);
    EXPECT_FALSE(checked.warnings) << checked.stdout_text;
    auto doc = engine->open_file(file, std::nullopt);
    ASSERT_EQ(doc.page_count(), 1u);
    auto box = doc.page(0).media_box();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->left, 0);
    EXPECT_EQ(box->bottom, 0);
    // Compared without tolerance: the decimal text in the file has to read back as the very same
    // float.
    EXPECT_EQ(box->right, w);
    EXPECT_EQ(box->top, h);
  }
}

// No logging script here: the tests pass the real qpdf path straight to merge_with_qpdf.
class Merge : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set("TMPDIR", tmp_.str());
    options_.env = &env_;
  }
  testing::TempDir tmp_;
  platform::FakeEnv env_;
  qpdf::RunOptions options_;
};

TEST_F(Merge, CorpusFilesGiveTheSumOfTheirPages) {
  const fs::path corpus = fs::path(TAVLENDO_SOURCE_DIR) / ".." / "shared" / "corpus" / "pdfs";
  std::vector<fs::path> files = {corpus / "pdfjs" / "tracemonkey.pdf", corpus / "pdf20examples" / "PDF_2.0_with_page_level_output_intent.pdf",
                                 corpus / "qpdf" / "c-object-streams.pdf"};
  uint32_t expected = 0;
  auto engine = testing::make_engine();
  for (const auto& f : files) {
    ASSERT_TRUE(fs::exists(f)) << f;
    expected += engine->open_file(f, std::nullopt).page_count();
  }
  auto merged = merge_with_qpdf(testing::qpdf_path(), tmp_ / "jobs" / "merge-1", files, options_);
  EXPECT_EQ(engine->open_bytes(merged, std::nullopt).page_count(), expected);
  // Pins the inputs to 14, 2 and 30 pages, 46 in total. Without it, an engine that miscounted the
  // inputs and the result alike would pass.
  EXPECT_EQ(expected, 14u + 2 + 30);
}

TEST_F(Merge, OneFileIsRefusedAndCreatesNothing) {
  try {
    // a.pdf is never written, so the refusal has to come from the number of files and not from
    // reading one. The absent jobs folder below shows that it comes before the work folder is
    // made.
    merge_with_qpdf(testing::qpdf_path(), tmp_ / "jobs" / "merge-1", {tmp_ / "a.pdf"}, options_);
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e.message_key(), "native.pdf.mergeNeedsTwo");
    EXPECT_EQ(e.inner()->text(), "束ねるには2つ以上のPDFを選んでください");
  }
  EXPECT_FALSE(fs::exists(tmp_ / "jobs"));
}

}  // namespace
}  // namespace tavlendo::pdf::page_ops
