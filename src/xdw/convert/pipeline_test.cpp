// The convert verb end to end: the built executable in bridge mode against the stand-in DocuWorks library,
// the written PDF read back with libqpdf, `qpdf --check`, the engine and pdftoppm.

#include "xdw/convert/pipeline.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <qpdf/QPDF.hh>

#include "error/error.hpp"
#include "pdf/engine/test_support.hpp"
#include "platform/env.hpp"
#include "xdw/convert/bridge_run_for_test.hpp"

namespace tavlendo::xdw::convert {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace testing_support;

// One conversion of a fixture given as JSON text, in its own folder.
struct Conversion {
  BridgeRun run;
  std::string input, pdf, report_path;
  // Keeps -1 until the constructor has run the executable, so a 0 seen by a test is the result of
  // that run.
  int exit = -1;

  // `files` are written into the run's folder first, by name.
  Conversion(const std::string& fixture, const std::string& name = "in.xdw", std::vector<std::string> options = {},
             const std::map<std::string, std::string>& files = {}) {
    // Written before the fixture so that paths such as "{dir}/nobox.pdf" in it already lead to a
    // file when the executable reads them.
    for (const auto& [file, content] : files) run.fixture_text(content, file);
    std::string text = fixture;
    // Replaces each "{dir}" (5 characters) with the run's folder. The search restarts at the front
    // each time, so a folder path that itself held "{dir}" would keep the loop going forever. The
    // contents of `files` are not expanded.
    for (size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, run.dir().string());
    input = run.fixture_text(text, name);
    pdf = run.path("out.pdf");
    report_path = run.path("report.json");
    // The verb takes its three paths by position, input, output and report; the options follow
    // them.
    std::vector<std::string> args = {"convert", input, pdf, report_path};
    args.insert(args.end(), options.begin(), options.end());
    exit = run.run(args);
  }
  // Parses the file again on each call and throws if it is not JSON. Failed conversions can be
  // read too, since they leave a report with "ok" false and a "code".
  json report() const { return json::parse(tavlendo::testing::read_text(report_path)); }
  std::string bytes() const { return tavlendo::testing::read_text(pdf); }
  // Cuts the prefix off by its length without comparing it: a key with a different prefix would
  // give a wrong remainder, and one shorter than the prefix would throw std::out_of_range.
  std::vector<std::string> warning_keys() const {
    std::vector<std::string> out;
    // The named copy keeps the array alive during the loop, because operator[] only returns a
    // reference into it.
    const json r = report();
    for (const auto& m : r["warningMessages"]) {
      out.push_back(m["messageKey"].get<std::string>().substr(std::string(kWarningPrefix).size()));
    }
    return out;
  }
  // The convert-image calls: page, image type, dpi, colour, compression.
  std::vector<json> renders() const {
    std::vector<json> out;
    for (const auto& c : run.calls()) {
      if (c["export"] == "XDW_ConvertPageToImageFileW") out.push_back(c);
    }
    return out;
  }
};

// Pages in 1/100 mm.
std::string page(int width = 21000, int height = 29700, const std::string& extra = "") {
  // `extra` is pasted in as raw JSON members, without a leading comma. The default size is A4:
  // 21000 is 210 mm, which is 210 / 25.4 * 72 = 595.276 pt.
  return "{\"width\": " + std::to_string(width) + ", \"height\": " + std::to_string(height) +
         (extra.empty() ? "" : ", " + extra) + "}";
}

// Puts the separator before each page but the first, so 0 gives an empty string and "[" +
// pages_of(0) + "]" is still valid JSON.
std::string pages_of(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? ", " : "") + page();
  return out;
}

// Reads the output without recovery.
void open_strictly(QPDF& q, const std::string& bytes) {
  // With recovery off, qpdf throws on a damaged cross-reference table instead of rebuilding it, so
  // wrong offsets written by the converter fail the test.
  q.setAttemptRecovery(false);
  // qpdf does not copy the buffer, so `bytes` must outlive `q`; callers therefore keep the file in
  // a named string and never pass a temporary.
  q.processMemoryFile("out", bytes.data(), bytes.size());
}

// Compares the text as written, so number formatting such as "0.0" counts too. getKey looks in the
// page's own dictionary only; a box inherited from the page tree would come back as null.
std::string box(QPDFObjectHandle page) { return page.getKey("/MediaBox").unparse(); }

// Puts the file before three independent readers, since one of them may accept what another
// rejects. A failed ASSERT leaves only this helper, and the calling test goes on.
void expect_renders_everywhere(const std::string& pdf, size_t pages, const fs::path& dir) {
  // qpdf exits with 3 for mere warnings, so 0 means neither errors nor warnings. The single quotes
  // keep the shell from splitting the path.
  ASSERT_EQ(std::system(("qpdf --check '" + pdf + "' > /dev/null 2>&1").c_str()), 0);
  auto engine = pdf::testing::make_engine();
  ASSERT_NE(engine, nullptr);
  auto doc = engine->open_file(pdf, std::nullopt);
  ASSERT_EQ(doc.page_count(), pages);
  for (uint32_t i = 0; i < pages; ++i) {
    auto bitmap = doc.page(i).render(40, 56);
    EXPECT_EQ(bitmap.width, 40u);
  }
  const fs::path prefix = dir / "ppm";
  ASSERT_EQ(std::system(("pdftoppm -r 10 -png '" + pdf + "' '" + prefix.string() + "' 2>/dev/null").c_str()), 0);
  size_t pngs = 0;
  // Counts each PNG in the folder, not just those with the prefix, so `dir` must hold none
  // beforehand.
  for (const auto& e : fs::directory_iterator(dir)) pngs += e.path().extension() == ".png";
  EXPECT_EQ(pngs, pages);
}

// Two pages of different size show that each gets its own box: 100 x 200 mm becomes 283.465 x
// 566.929 pt. The title is the input's file name without its extension.
TEST(ConvertVerb, DocumentPagesFontInfoAndHeader) {
  Conversion c("{\"pages\": [" + page() + ", " + page(10000, 20000) + "]}", "plan.xdw");
  ASSERT_EQ(c.exit, 0) << c.run.err();
  EXPECT_EQ(c.run.err(), "");
  const std::string bytes = c.bytes();
  // Nine bytes of version line, then a comment line with four bytes above 0x7F, which tells
  // transfer tools that the file is binary: 15 bytes in all.
  EXPECT_EQ(bytes.substr(0, 15), "%PDF-1.7\n%\xBB\xAD\xC0\xDE\n");
  QPDF q;
  open_strictly(q, bytes);
  auto pages = q.getAllPages();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(box(pages[0]), "[ 0.0 0.0 595.276 841.89 ]");
  EXPECT_EQ(box(pages[1]), "[ 0.0 0.0 283.465 566.929 ]");
  // The page tree and the Japanese font have the fixed object numbers 1 and 2; the test of all
  // annotation kinds also relies on the font being object 2.
  EXPECT_EQ(q.getObjectByID(1, 0).getKey("/Type").getName(), "/Pages");
  EXPECT_EQ(q.getObjectByID(2, 0).getKey("/BaseFont").getName(), "/KozGoPr6N-Regular");
  EXPECT_FALSE(q.getRoot().hasKey("/Outlines"));
  auto info = q.getTrailer().getKey("/Info");
  EXPECT_EQ(info.getKey("/Producer").getUTF8Value(), "Tavlendo RadEdized");
  EXPECT_EQ(info.getKey("/Title").getUTF8Value(), "plan");
  const json report = c.report();
  EXPECT_EQ(report["pages"], 2);
  EXPECT_EQ(report["outputBytes"], bytes.size());
  EXPECT_EQ(report["pageImageFormat"], json({"pdf", "pdf"}));
  expect_renders_everywhere(c.pdf, 2, c.run.dir());
  EXPECT_TRUE(c.run.work_folders().empty());
}

// Each document of the binder becomes one bookmark in binder order, also the middle one, which has
// no pages.
TEST(ConvertVerb, BinderOutlineChain) {
  Conversion c("{\"kind\": \"binder\", \"documents\": [{\"name\": \"一\", \"pages\": [" + pages_of(2) +
                   "]}, {\"name\": \"二\", \"pages\": []}, {\"name\": \"三\", \"pages\": [" + pages_of(5) + "]}]}",
               "binder.xbd");
  ASSERT_EQ(c.exit, 0) << c.run.err();
  const std::string bytes = c.bytes();
  QPDF q;
  open_strictly(q, bytes);
  auto pages = q.getAllPages();
  ASSERT_EQ(pages.size(), 7u);
  auto root = q.getRoot();
  EXPECT_EQ(root.getKey("/PageMode").getName(), "/UseOutlines");
  auto outlines = root.getKey("/Outlines");
  EXPECT_EQ(outlines.getKey("/Count").getIntValue(), 3);
  std::vector<std::string> titles;
  std::vector<int> targets;
  // Follows the sibling chain as a viewer would. A missing /Next comes back as a null object,
  // which is not a dictionary and ends the loop.
  for (auto e = outlines.getKey("/First"); e.isDictionary(); e = e.getKey("/Next")) {
    titles.push_back(e.getKey("/Title").getUTF8Value());
    // A destination names its page by object reference, so the reference is looked up among the
    // pages to get a page number from 1. One that matches no page adds nothing, and the comparison
    // of `targets` then fails.
    const auto target = e.getKey("/Dest").getArrayItem(0).getObjGen();
    for (size_t i = 0; i < pages.size(); ++i) {
      if (pages[i].getObjGen() == target) targets.push_back(static_cast<int>(i) + 1);
    }
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"一", "二", "三"}));
  // The first document takes pages 1 and 2, so the second would start at page 3. As it is empty,
  // the third starts there too and both bookmarks lead to page 3.
  EXPECT_EQ(targets, (std::vector<int>{1, 3, 3}));
  EXPECT_EQ(c.report()["bookmarks"], 3);
  EXPECT_EQ(q.getTrailer().getKey("/Info").getKey("/Title").getUTF8Value(), "binder");
  expect_renders_everywhere(c.pdf, 7, c.run.dir());
}

// A document without pages is no error: the conversion succeeds, reports 0 pages and still writes
// a PDF that qpdf accepts.
TEST(ConvertVerb, EmptyDocument) {
  Conversion c("{\"pages\": []}");
  ASSERT_EQ(c.exit, 0) << c.run.err();
  EXPECT_EQ(c.report()["pages"], 0);
  EXPECT_EQ(std::system(("qpdf --check '" + c.pdf + "' > /dev/null 2>&1").c_str()), 0);
}

// An image annotation 10 mm from the left and top, 20 mm wide and 10 mm high. needs_raster is true
// for it, so unless annotations are flattened the page is rendered a second time for the
// annotation layer.
const std::string kA4Bitmap =
    "{\"width\": 21000, \"height\": 29700, \"annotations\": [{\"type\": \"0x803F\", \"x\": 1000, \"y\": 1000, "
    "\"width\": 2000, \"height\": 1000}]}";
// The page PDF comes out 1.03 times as wide as the document says, which is past the 2 percent at
// which scale_to_placed_page asks for a warning. The rectangle itself needs no annotation layer.
const std::string kA4Rect =
    "{\"width\": 21000, \"height\": 29700, \"pdfScale\": [1.03, 1], \"annotations\": [{\"type\": \"0x803D\", "
    "\"x\": 1000, \"y\": 1000, \"width\": 2000, \"height\": 1000}]}";

// One row of the table. Parameters and text are compared with the last warning only, so a row that
// expects several must have the one of interest at the end. An empty `params` or `text_part`
// checks nothing.
struct WarningCase {
  std::string name;
  std::string fixture;
  std::vector<std::string> options;
  std::vector<std::string> keys;                 // warning keys without the prefix, in order
  std::map<std::string, json> params;            // parameters of the last warning
  std::string text_part;                         // found in the last warning's text
  // True only where annotations ended up in the page image; a read-only document without
  // annotations stays false.
  bool flattened = false;
};

class ConvertWarnings : public ::testing::TestWithParam<WarningCase> {};

// Each row expects exit 0, because a warning reports a loss without failing the conversion. The
// report holds every warning twice, as text and as key with parameters, and the two lists must
// have the same length.
TEST_P(ConvertWarnings, KeysParametersAndTexts) {
  const WarningCase& w = GetParam();
  // A page PDF without a MediaBox, for the fixtures that name it.
  Conversion c(w.fixture, "in.xdw", w.options,
               {{"nobox.pdf", tavlendo::testing::one_page_pdf("0 0 1 rg 0 0 10 10 re f", "")}});
  ASSERT_EQ(c.exit, 0) << c.run.err();
  const json report = c.report();
  EXPECT_EQ(c.warning_keys(), w.keys);
  ASSERT_EQ(report["warnings"].size(), report["warningMessages"].size());
  // Stops the test here, since back() on an empty array is undefined.
  ASSERT_FALSE(report["warnings"].empty());
  const json& last = report["warningMessages"].back()["messageParams"];
  for (const auto& [name, value] : w.params) EXPECT_EQ(last[name], value) << name;
  EXPECT_NE(report["warnings"].back().get<std::string>().find(w.text_part), std::string::npos)
      << report["warnings"].back();
  EXPECT_EQ(report["annotationsFlattened"], w.flattened);
  EXPECT_TRUE(c.run.work_folders().empty());
  EXPECT_EQ(std::system(("qpdf --check '" + c.pdf + "' > /dev/null 2>&1").c_str()), 0);
}

// Fails only the open with option 1, so a second open with option 0 can succeed. Starts with a
// comma because it is appended behind the "pages" array.
const std::string kReadOnly = ", \"faults\": [{\"call\": \"XDW_OpenDocumentHandleW\", \"openOption\": 1, \"result\": \"0x80070005\"}]";

// Some rows rest on arithmetic. DpiReducedA0: 1189 mm is 46.81 inches, and the pixel budget
// divided by that rounds down to 299. DimensionsAdjusted: 595.276 * 1.03 gives 613.1.
// JpegFallbackRender fails image type 3 on page 2 only, so the JPEG attempt, type 2, still works.
// SourceChangedLast appends to the input while a page is rendered, and its warning must follow the
// one on signatures. The names become test names, so they must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ConvertWarnings,
    ::testing::Values(
        WarningCase{"OpenReadOnlyWithAnnotations", "{\"pages\": [" + kA4Bitmap + "]" + kReadOnly + "}", {},
                    {"openReadOnly", "annotationsFlattened"}, {}, "注釈はページ画像に焼き込まれました", true},
        WarningCase{"OpenReadOnlyWithout", "{\"pages\": [" + page() + "]" + kReadOnly + "}", {},
                    {"openReadOnly"}, {}, "更新モードで開けないため注釈を非表示にできません: XDW_OpenDocumentHandleW"},
        WarningCase{"HideFailed",
                    "{\"pages\": [" + kA4Bitmap +
                        "], \"faults\": [{\"call\": \"XDW_ShowOrHideAnnotations\", \"result\": \"0x80004005\"}]}",
                    {}, {"hideAnnotationsFailed", "annotationsFlattened"}, {}, "", true},
        WarningCase{"TextLost",
                    "{\"pages\": [" + page() + ", " + page(21000, 29700, "\"text\": \"a\"") + ", " + page() + ", " +
                        page() + ", " + page(21000, 29700, "\"text\": \"b\"") + "]}",
                    {}, {"textLost"}, {{"pages", "2, 5"}}, "（[2, 5]）"},
        WarningCase{"Signatures", "{\"signatures\": 2, \"pages\": [" + page() + "]}", {},
                    {"signaturesNotTransferred"}, {{"signatures", 2}}, "電子署名 2 件"},
        WarningCase{"HiddenAnnotationsShown", "{\"annotationsShown\": false, \"pages\": [" + page() + "]}", {},
                    {"hiddenAnnotationsShown"}, {}, "PDFでは注釈を表示します"},
        WarningCase{"DpiReducedA0", "{\"pages\": [" + page(84100, 118900) + "]}", {}, {"dpiReduced"},
                    {{"page", 1}, {"dpi", 299}}, "1ページ：大判のため299dpiで書き出しました"},
        WarningCase{"JpegFallbackRender",
                    "{\"pages\": [" + page() + ", " + page() +
                        "], \"faults\": [{\"call\": \"XDW_ConvertPageToImageFileW\", \"page\": 2, \"imageType\": 3, "
                        "\"result\": \"0x80004005\"}]}",
                    {}, {"jpegFallback"}, {{"page", 2}}, "2ページ：画像PDFで書き出せないためJPEGを使います: "},
        WarningCase{"JpegFallbackNoMediaBox",
                    "{\"pages\": [" + page(21000, 29700, "\"pdfFile\": \"{dir}/nobox.pdf\"") + "]}", {},
                    {"jpegFallback"}, {{"page", 1}, {"detail", "PDFの作成に失敗しました: ページPDFにMediaBoxがありません"}},
                    "ページPDFにMediaBoxがありません"},
        WarningCase{"DimensionsAdjusted", "{\"pages\": [" + kA4Rect + "]}", {}, {"dimensionsAdjusted"},
                    {{"page", 1}, {"width", "613.1"}, {"height", "841.9"}, {"sourceWidth", "595.3"}, {"sourceHeight", "841.9"}},
                    "（613.1x841.9pt）がDocuWorksの寸法（595.3x841.9pt）"},
        WarningCase{"AnnotationRasterFailed",
                    "{\"pages\": [" + kA4Bitmap +
                        "], \"faults\": [{\"call\": \"XDW_ConvertPageToImageFileW\", \"imageType\": 0, \"result\": "
                        "\"0x80004005\"}]}",
                    {}, {"annotationRasterFailed"}, {{"page", 1}}, "1ページ：注釈の画像を切り出せません: "},
        WarningCase{"SourceChangedLast",
                    "{\"signatures\": 1, \"pages\": [" + page() +
                        "], \"faults\": [{\"call\": \"XDW_ConvertPageToImageFileW\", \"appendTo\": \"{dir}/in.xdw\"}]}",
                    {}, {"signaturesNotTransferred", "sourceChanged"}, {}, "変換中に元ファイルが変更されました"}),
    [](const ::testing::TestParamInfo<WarningCase>& info) { return info.param.name; });

// The calls after reading: open modes, hide, renders (type, dpi, colour, compression), the layer, close.
std::vector<std::string> call_summary(const std::vector<json>& calls) {
  std::vector<std::string> out;
  // Calls not named below are dropped, so the expected lists do not depend on how the document is
  // read.
  for (const auto& c : calls) {
    const std::string e = c["export"];
    const json& a = c["args"];
    if (e == "XDW_OpenDocumentHandleW") {
      // The second number is 1 for success. Failures are negative results, so a refused open for
      // updating reads "open 1 0".
      out.push_back("open " + std::to_string(a["mode"]["option"].get<int>()) + " " + std::to_string(c["result"].get<int>() >= 0));
    } else if (e == "XDW_ShowOrHideAnnotations") {
      out.push_back("show " + std::to_string(a["show"].get<int>()));
    } else if (e == "XDW_ConvertPageToImageFileW") {
      const json& o = a["option"];
      std::string line = "render p" + std::to_string(a["page"].get<int>()) + " t" + std::to_string(o["imageType"].get<int>()) +
                         " " + std::to_string(o["dpi"].get<int>()) + "dpi c" + std::to_string(o["color"].get<int>());
      // Only renders that pass a compression have a detail object. The annotation layer has none,
      // so its line ends with the colour: "render p1 t0 300dpi c1".
      if (o["detail"].is_object()) line += " z" + std::to_string(o["detail"]["compress"].get<int>());
      out.push_back(line);
    } else if (e == "XDW_CloseDocumentHandle") {
      // Shows whether the opened file still existed at the close; "nofile" would mean that the
      // work folder was removed too early.
      out.push_back(std::string("close ") + (a["fileExists"].get<bool>() ? "file" : "nofile"));
    }
  }
  return out;
}

// Annotations are hidden for the page image, shown for the layer and hidden again before page 2,
// whose image would otherwise have them burned in. The layer is made only for page 1, where
// needs_raster finds the image inside two groups, and at 300 dpi although the page uses 600.
TEST(ConvertCalls, OpenHideRenderLayerClose) {
  // Page 1 has a group whose image member is nested two levels deep, page 2 a rectangle only; page 3 is
  // large (resolution 600 asked, layer at 300 at most).
  const std::string nested =
      "{\"width\": 21000, \"height\": 29700, \"annotations\": [{\"type\": \"0x8047\", \"children\": [{\"type\": "
      "\"0x8047\", \"children\": [{\"type\": \"0x803F\", \"width\": 100, \"height\": 100}]}]}]}";
  const std::string rect =
      "{\"annotations\": [{\"type\": \"0x803D\", \"x\": 10, \"y\": 10, \"width\": 100, \"height\": 100}]}";
  Conversion c("{\"pages\": [" + nested + ", " + rect + "]}", "in.xdw", {"--dpi", "600"});
  ASSERT_EQ(c.exit, 0) << c.run.err();
  EXPECT_EQ(call_summary(c.run.calls()),
            (std::vector<std::string>{"open 1 1", "show 0", "render p1 t3 600dpi c1 z2", "show 1",
                                      "render p1 t0 300dpi c1", "show 0", "render p2 t3 600dpi c1 z2",
                                      "close file"}));
  // The library is finalized after everything else, so after the document is closed.
  EXPECT_EQ(exports(c.run.calls()).back(), "XDW_Finalize");
}

// The update open fails and the read-only one works. Without update mode nothing can be hidden, so
// there are no "show" lines and no layer render, just one grey JPEG (c0) with the annotation in
// it.
TEST(ConvertCalls, ReadOnlyJpegMono) {
  Conversion c("{\"pages\": [" + kA4Bitmap + "]" + kReadOnly + "}", "in.xdw", {"--jpeg", "--mono", "--dpi", "100"});
  ASSERT_EQ(c.exit, 0) << c.run.err();
  EXPECT_EQ(call_summary(c.run.calls()),
            (std::vector<std::string>{"open 1 0", "open 0 1", "render p1 t2 100dpi c0 z2", "close file"}));
  EXPECT_EQ(c.report()["pageImageFormat"], json({"jpeg"}));
  // The annotation stays burned into the grey page image: the page shows a dark box where it lies.
  auto engine = pdf::testing::make_engine();
  auto doc = engine->open_file(c.pdf, std::nullopt);
  // 210 x 297 pixels for A4 make one pixel per millimetre. The annotation covers x 10 to 30 and y
  // 10 to 20, so pixel (20, 15) lies inside it and (100, 200) far outside.
  auto bitmap = doc.page(0).render(210, 297);
  // Rows are `stride` bytes apart and each pixel takes four bytes in the order blue, green, red,
  // alpha.
  const uint8_t* inside = &bitmap.bgra[static_cast<size_t>(15) * bitmap.stride + 20 * 4];
  const uint8_t* outside = &bitmap.bgra[static_cast<size_t>(200) * bitmap.stride + 100 * 4];
  // Index 1 is green, enough to judge brightness on a grey page. The limits 200 and 240 leave room
  // for JPEG losses.
  EXPECT_LT(inside[1], 200);
  EXPECT_GT(outside[1], 240);
}

// The fault names no image type, so page 2 fails as PDF and again as JPEG. With no fallback left
// the whole conversion fails, although page 1 was already placed.
TEST(ConvertFailures, FailedJpegRenderClosesAndCleansUp) {
  Conversion c("{\"pages\": [" + page() + ", " + page() +
                   "], \"faults\": [{\"call\": \"XDW_ConvertPageToImageFileW\", \"page\": 2, \"result\": \"0x80004005\"}]}",
               "in.xdw");
  EXPECT_EQ(c.exit, 1);
  EXPECT_EQ(c.report()["ok"], false);
  EXPECT_EQ(c.report()["code"], "api");
  const auto summary = call_summary(c.run.calls());
  // The document is closed on the error path too, while its work copy still exists.
  EXPECT_EQ(summary.back(), "close file");
  // The JPEG render is tried once and not repeated.
  EXPECT_EQ(std::count(summary.begin(), summary.end(), "render p2 t2 300dpi c1 z2"), 1);
  EXPECT_FALSE(fs::exists(c.pdf));
  EXPECT_TRUE(c.run.work_folders().empty());
  for (const auto& e : fs::directory_iterator(c.run.dir())) {
    // rfind with position 0 can match only at the start of the name, so npos means that the name
    // does not begin with "~$".
    EXPECT_EQ(e.path().filename().string().rfind("~$", 0), std::string::npos) << e.path();
  }
}

// The first conversion renders two page PDFs and an annotation layer, the second a page PDF and a
// JPEG; neither may leave a work folder.
TEST(ConvertFailures, PageFilesGoneAfterEachPage) {
  Conversion c("{\"pages\": [" + page() + ", " + kA4Bitmap + "]}", "in.xdw");
  ASSERT_EQ(c.exit, 0) << c.run.err();
  EXPECT_TRUE(c.run.work_folders().empty());
  // A second conversion whose page PDFs cannot be imported: the fallback leaves no page file either.
  Conversion bad("{\"pages\": [" + page(21000, 29700, "\"pdfFile\": \"{dir}/nobox.pdf\"") + "]}", "in.xdw", {},
                 {{"nobox.pdf", "%PDF-1.7 garbage"}});
  // Here the render works and only the import fails, the other way into the JPEG fallback. This
  // nobox.pdf holds garbage, unlike the file of that name used for the warning table.
  ASSERT_EQ(bad.exit, 0) << bad.run.err();
  EXPECT_EQ(bad.warning_keys(), std::vector<std::string>{"jpegFallback"});
  EXPECT_TRUE(bad.run.work_folders().empty());
}

// Dividing the placed width by a width of 0 gives infinity or NaN. deviates() ignores both, so the
// annotation is not scaled and no warning on dimensions appears.
TEST(ConvertVerb, ZeroWidthPageWritesNoNonFiniteNumber) {
  Conversion c("{\"pages\": [" + page(0, 29700, "\"annotations\": [{\"type\": \"0x803D\", \"width\": 10, \"height\": 10}]") +
               "]}");
  ASSERT_EQ(c.exit, 0) << c.run.err();
  const std::string bytes = c.bytes();
  EXPECT_EQ(bytes.find("nan"), std::string::npos);
  // The search is case-sensitive, so the /Info key of the trailer does not count as a hit.
  EXPECT_EQ(bytes.find("inf"), std::string::npos);
  EXPECT_TRUE(c.warning_keys().empty());
  EXPECT_EQ(std::system(("qpdf --check '" + c.pdf + "' > /dev/null 2>&1").c_str()), 0);
}

// Calls the pipeline in this process, because the pass can be replaced only through the function's
// argument. The one signature gives each successful conversion one warning, which the counts below
// include.
TEST(ConvertFreeTextPass, FailureKeepsTheBytesNewBytesReplaceThem) {
  tavlendo::testing::TempDir dir;
  const std::string input = dir.write("in.xdw", "{\"signatures\": 1, \"pages\": [{}]}").string();
  platform::FakeEnv env{{"TAVLENDO_SYSTEM_DIR", kStandIn}};
  api::ApiSlot slot(env, api::system_loader());

  std::string seen;
  auto report = convert_document_report(input, (dir.path() / "a.pdf").string(), ConvertOptions{}, slot,
                                        [&](std::string_view pdf) -> std::optional<std::string> {
                                          // Copies the view, as the bytes behind it need not
                                          // outlive the call.
                                          seen = pdf;
                                          throw error::AppError::pdf("PDFの解析に失敗しました: boom\nline");
                                        });
  ASSERT_TRUE(report.ok()) << report.error().display();
  // After a failed pass the file holds exactly the bytes the pass was given, so a failed touch-up
  // costs a warning and not the output.
  EXPECT_EQ(tavlendo::testing::read_text(dir.path() / "a.pdf"), seen);
  const auto& r = report.value();
  ASSERT_EQ(r.warnings.size(), 2u);
  EXPECT_EQ(r.warningMessages[1].messageKey, "native.docuworks.warning.freeTextAppearanceFailed");
  const std::string detail = std::get<std::string>(r.warningMessages[1].messageParams.at("detail"));
  // The line break in the exception's message must not reach the report, while its words must.
  EXPECT_EQ(detail.find('\n'), std::string::npos);
  EXPECT_NE(detail.find("boom"), std::string::npos);
  EXPECT_EQ(r.warnings[1].rfind("FreeTextの外観補正に失敗しました: ", 0), 0u);

  auto replaced = convert_document_report(input, (dir.path() / "b.pdf").string(), ConvertOptions{}, slot,
                                          [](std::string_view pdf) -> std::optional<std::string> {
                                            return std::string(pdf) + "% reworked\n";
                                          });
  ASSERT_TRUE(replaced.ok());
  const std::string written = tavlendo::testing::read_text(dir.path() / "b.pdf");
  // 11 is the length of "% reworked" with its newline.
  EXPECT_EQ(written.substr(written.size() - 11), "% reworked\n");
  // The reported size is that of the bytes after the pass, not of those handed to it.
  EXPECT_EQ(replaced.value().outputBytes, written.size());
  EXPECT_EQ(replaced.value().warnings.size(), 1u);

  // An output that appeared meanwhile is never replaced.
  tavlendo::testing::write_text(dir.path() / "c.pdf", "mine");
  auto taken = convert_document_report(input, (dir.path() / "c.pdf").string(), ConvertOptions{}, slot);
  ASSERT_FALSE(taken.ok());
  EXPECT_EQ(taken.error().kind(), XdwError::Kind::Io);
  EXPECT_EQ(tavlendo::testing::read_text(dir.path() / "c.pdf"), "mine");
  // Covers all three conversions, including the one that failed at the existing output.
  for (const auto& e : fs::directory_iterator(dir.path())) {
    EXPECT_EQ(e.path().filename().string().rfind("~$", 0), std::string::npos) << e.path();
  }
}

// The golden report of a conversion with many warnings; paths, hash and time masked.
TEST(ConvertReport, Golden) {
  // Combines independent causes: page 1 is too large for full resolution, pages 2 and 5 lose text,
  // page 3 is 3 percent too wide, page 4 falls back to JPEG. Signatures, hidden annotations and an
  // input that grows while its pages are read concern the whole document.
  const std::string fixture =
      "{\"signatures\": 2, \"annotationsShown\": false, \"pages\": [" + page(84100, 118900) + ", " +
      page(21000, 29700, "\"text\": \"a\"") + ", " + kA4Rect + ", " + page() + ", " +
      page(21000, 29700, "\"text\": \"b\"") +
      "], \"faults\": [{\"call\": \"XDW_ConvertPageToImageFileW\", \"page\": 4, \"imageType\": 3, \"result\": "
      "\"0x80004005\"}, {\"call\": \"XDW_GetPageInformation\", \"appendTo\": \"{dir}/in.xdw\"}]}";
  Conversion c(fixture);
  ASSERT_EQ(c.exit, 0) << c.run.err();
  json report = c.report();
  EXPECT_EQ(report["source"], c.input);
  EXPECT_EQ(report["output"], c.pdf);
  EXPECT_EQ(report["sourceSha256"].get<std::string>().size(), 64u);
  EXPECT_TRUE(report["elapsedMs"].is_number_unsigned());
  // These values change with the folder, the run or the written bytes. Assigning through
  // operator[] would also create an absent key, so the checks above are what prove that the first
  // four exist.
  for (const char* key : {"source", "output", "sourceSha256", "elapsedMs", "outputBytes"}) report[key] = "masked";
  // Compares parsed values, so key order and layout of the golden file do not matter, while the
  // order of the warnings does.
  EXPECT_EQ(report, json::parse(tavlendo::testing::read_text(kTestData / "warnings.convert.json")));
}


// Every kind of annotation through the executable: the PDF annotations, their order and keys, the
// tallies and warnings of the report, and ink inside each visible annotation in both renderers.
TEST(ConvertAnnotations, EveryKind) {
  Conversion c(tavlendo::testing::read_text(kTestData / "every-kind.xdw"));
  ASSERT_EQ(c.exit, 0) << c.run.err();
  const std::string bytes = c.bytes();
  QPDF q;
  open_strictly(q, bytes);
  auto pages = q.getAllPages();
  ASSERT_EQ(pages.size(), 2u);
  // A page on which no annotation is written gets no /Annots at all, rather than an empty array.
  EXPECT_FALSE(pages[1].hasKey("/Annots"));
  auto annots = pages[0].getKey("/Annots").getArrayAsVector();
  // The number that ends each /NM, with the expected subtype. A dot marks a member, as in 17.1 and
  // 17.2 for group 17, which has no entry of its own. From 2 to 16 the position in this list
  // equals the number, so key(16, ...) below reads annotation 16; the members of 17 are at 17 and
  // 18.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"1", "/FreeText"}, {"1.2", "/Square"},    {"2", "/FreeText"}, {"3", "/Ink"},     {"4", "/Ink"},
      {"5", "/Line"},     {"6", "/Square"},      {"7", "/Circle"},   {"8", "/Polygon"}, {"9", "/PolyLine"},
      {"10", "/Stamp"},   {"11", "/Stamp"},      {"12", "/Link"},    {"13", "/Link"},   {"14", "/Link"},
      {"15", "/Link"},    {"16", "/Stamp"},      {"17.1", "/Square"}, {"17.2", "/Stamp"}};
  ASSERT_EQ(annots.size(), expected.size());
  std::string run_id;
  int previous = 0;
  for (size_t i = 0; i < annots.size(); ++i) {
    SCOPED_TRACE(expected[i].first);
    auto a = annots[i];
    const std::string nm = a.getKey("/NM").getStringValue();
    // "xdw-" and the eight characters of the run id make 12, so the substr below always gets a
    // full id.
    ASSERT_EQ(nm.size() > 12, true);
    // Taken from the first annotation and then demanded of all others: one conversion uses one id.
    if (run_id.empty()) run_id = nm.substr(4, 8);
    EXPECT_EQ(nm, "xdw-" + run_id + "-p1-" + expected[i].first);
    EXPECT_EQ(a.getKey("/Subtype").unparse(), expected[i].second);
    EXPECT_GT(a.getObjectID(), previous);
    previous = a.getObjectID();
    if (a.hasKey("/AP")) {
      auto form = a.getKey("/AP").getKey("/N");
      // The appearance form is written directly before its annotation. With an image the order is
      // image, form, annotation, hence the distance of 2 checked for /Im0 below.
      EXPECT_EQ(form.getObjectID(), a.getObjectID() - 1);
      EXPECT_FALSE(form.getDict().hasKey("/TVAP"));
    }
  }
  EXPECT_EQ(run_id.find_first_not_of("0123456789abcdef"), std::string::npos);
  // A missing key gives a null object instead of an exception, which the /BS check relies on.
  auto key = [&](size_t i, const char* k) { return annots[i].getKey(k); };
  // The FreeTexts keep the writer's appearance: the font resource is the document's TVJP font.
  auto font = key(2, "/AP").getKey("/N").getDict().getKey("/Resources").getKey("/Font").getKey("/TVJP");
  EXPECT_EQ(font.getObjectID(), 2);
  EXPECT_EQ(key(0, "/Subj").getUTF8Value(), "付箋");
  EXPECT_EQ(key(0, "/Contents").getUTF8Value(), "メモです");
  EXPECT_EQ(key(2, "/Contents").getUTF8Value(), "ABC テキスト");
  EXPECT_EQ(key(3, "/CA").getNumericValue(), 0.5);
  EXPECT_EQ(key(3, "/Subj").getUTF8Value(), "マーカー");
  // Six numbers are three points, x and y in turn.
  EXPECT_EQ(key(4, "/InkList").getArrayItem(0).getArrayNItems(), 6);
  EXPECT_EQ(key(5, "/LE").unparse(), "[ /ClosedArrow /ClosedArrow ]");
  EXPECT_EQ(key(5, "/L").getArrayNItems(), 4);
  EXPECT_TRUE(key(6, "/IC").isArray());
  EXPECT_EQ(key(7, "/C").unparse(), "[ 0.0 0.0 1.0 ]");
  EXPECT_EQ(key(8, "/Vertices").getArrayNItems(), 6);
  EXPECT_EQ(key(9, "/LE").unparse(), "[ /None /ClosedArrow ]");
  EXPECT_EQ(key(9, "/Vertices").getArrayNItems(), 6);
  EXPECT_EQ(key(10, "/Name").unparse(), "/DocuWorksDateStamp");
  EXPECT_EQ(key(10, "/Subj").getUTF8Value(), "日付印");
  EXPECT_EQ(key(11, "/Name").unparse(), "/DocuWorksReceivedStamp");
  EXPECT_EQ(key(11, "/C").unparse(), "[ 1.0 0.0 0.0 ]");
  EXPECT_EQ(key(12, "/A").getKey("/URI").getStringValue(), "https://example.com/");
  // These links stay in the PDF without an action; three warnings in the report account for them.
  for (size_t i : {13u, 14u, 15u}) EXPECT_FALSE(annots[i].hasKey("/A")) << i;
  EXPECT_EQ(key(12, "/BS").isNull(), true);
  EXPECT_EQ(key(16, "/Name").unparse(), "/DocuWorksImage");
  // Image, Form, annotation.
  auto image = key(16, "/AP").getKey("/N").getDict().getKey("/Resources").getKey("/XObject").getKey("/Im0");
  EXPECT_EQ(image.getObjectID(), annots[16].getObjectID() - 2);
  EXPECT_EQ(key(18, "/Contents").getUTF8Value(), "DocuWorks注釈（画像）");

  const json report = c.report();
  // Counts source annotations by kind, members included, 20 in all. The PDF tally below has 19,
  // because the group is counted here but yields only its members. Both polygons count as
  // "polygon" here, while the open one becomes a /PolyLine.
  EXPECT_EQ(report["converted"], json({{"bitmap", 1}, {"dateStamp", 1}, {"ellipse", 1}, {"freehand", 1},
                                       {"group", 1}, {"line", 1}, {"link", 4}, {"marker", 1}, {"other", 1},
                                       {"polygon", 2}, {"receivedStamp", 1}, {"rect", 3}, {"sticky", 1},
                                       {"text", 1}}));
  EXPECT_EQ(report["pdfAnnotations"], json({{"Circle", 1}, {"FreeText", 2}, {"Ink", 2}, {"Line", 1}, {"Link", 4},
                                            {"PolyLine", 1}, {"Polygon", 1}, {"Square", 3}, {"Stamp", 4}}));
  // The kinds for which needs_raster is true, bitmap and other, once each.
  EXPECT_EQ(report["rasterized"], 2);
  ASSERT_EQ(report["skipped"].size(), 3u);
  EXPECT_EQ(report["skipped"][0]["reason"], "大きさがありません");
  EXPECT_EQ(report["skipped"][1]["reason"], "イメージ注釈の画像は公開APIで取得できません（画像切り出しが無効）");
  EXPECT_EQ(report["skipped"][2]["reason"], "未対応の注釈（XDW_AID 40000）");
  EXPECT_EQ(report["skipped"][2]["page"], 2);
  EXPECT_EQ(c.warning_keys(), (std::vector<std::string>{"annotationRasterFailed", "unsupportedLink", "unsupportedLink",
                                                        "unsupportedLinkInternal"}));
  EXPECT_EQ(report["warningMessages"][1]["messageParams"]["target"], "javascript:alert(1)");
  // The parameter is cut to 512 bytes, while the plain text keeps the run of 600 letters.
  EXPECT_EQ(report["warningMessages"][3]["messageParams"]["caption"].get<std::string>().size(), 512u);
  EXPECT_NE(report["warnings"][3].get<std::string>().find(std::string(600, 'L')), std::string::npos);

  auto engine = pdf::testing::make_engine();
  ASSERT_NE(engine, nullptr);
  const std::vector<uint8_t> data(bytes.begin(), bytes.end());
  const pdf::testing::Raster by_engine = pdf::testing::render_with_engine(*engine, data);
  const pdf::testing::Raster by_poppler = pdf::testing::render_with_pdftoppm(data);
  // Written for a person to look at; nothing below reads these files.
  pdf::testing::write_ppm(by_engine, "every-kind-engine.ppm");
  pdf::testing::write_ppm(by_poppler, "every-kind-pdftoppm.ppm");
  for (const auto* raster : {&by_engine, &by_poppler}) {
    SCOPED_TRACE(raster == &by_engine ? "engine" : "pdftoppm");
    // /Rect values are used below as pixel positions without scaling, so the raster must have one
    // pixel per point: A4 is 595 wide.
    ASSERT_GE(raster->width, 595u);
    for (size_t i = 0; i < annots.size(); ++i) {
      auto r = annots[i].getKey("/Rect").getArrayAsVector();
      const auto x0 = static_cast<uint32_t>(std::max(0.0, r[0].getNumericValue()));
      const auto x1 = static_cast<uint32_t>(std::max(0.0, r[2].getNumericValue()));
      // PDF counts upwards from the bottom and the raster downwards from the top: at a height of
      // 842, y from 100 to 200 covers rows 642 to 742. Negative values become 0 first, as
      // converting them to unsigned is undefined.
      const auto top = static_cast<uint32_t>(std::max(0.0, raster->height - r[3].getNumericValue()));
      const auto bottom = static_cast<uint32_t>(std::max(0.0, raster->height - r[1].getNumericValue()));
      EXPECT_GT(raster->count(x0, top, x1, bottom, 0, 199), 0u) << expected[i].first;
    }
  }
}

}  // namespace
}  // namespace tavlendo::xdw::convert
