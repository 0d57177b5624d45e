// The first page drawn by the back end before the viewer holds the file: the fit the viewer will choose,
// the sizes the window lays the page out with, and the pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "commands/first_page.hpp"
#include "lib/dispatch_test_support.hpp"
#include "pdf/engine/test_support.hpp"
#include "testing/pdf_fixtures.hpp"

namespace tavlendo::commands {
namespace {

using lib::testing::App;

// The scale is the smaller of room width / page width and room height / page height, cut to three
// decimals and held between the zoom bounds.
TEST(FirstPagePreview, FitsAsTheViewerDoes) {
  struct Case {
    const char* name;
    double max_width, max_height;
    FitRoom room;
    double scale;
  };
  // Worked out: 306/612 = 0.5 is less than 1000/792, so width decides; 396/792 = 0.5 is less than
  // 2000/612, so height does. 306/700 = 0.43714… gives 0.437. 100/5000 = 0.02 is raised to the
  // lower bound 0.1, and 2000/10 = 200 is brought down to the upper bound 10.
  const Case cases[] = {
      {"width decides", 612, 792, {306, 1000, 0.1, 10, 1}, 0.5},
      {"height decides", 612, 792, {2000, 396, 0.1, 10, 1}, 0.5},
      {"cut to three decimals, never rounded up", 700, 792, {306, 1000, 0.1, 10, 1}, 0.437},
      {"lower bound", 5000, 5000, {100, 100, 0.1, 10, 1}, 0.1},
      {"upper bound", 10, 10, {2000, 2000, 0.1, 10, 1}, 10},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(fit_page_scale(c.max_width, c.max_height, c.room), c.scale) << c.name;
}

struct Preview {
  nlohmann::json header;
  std::vector<uint8_t> rgba;
};

// Splits the raw reply into its parts: four bytes of header length, the JSON header, then pixels
// up to the end. It uses EXPECT because ASSERT can't be used in a function that returns a value.
Preview parse(const wire::Reply& reply) {
  EXPECT_EQ(reply.kind, wire::Reply::Kind::Raw) << reply.json;
  Preview out;
  // Too short to hold even the length; the caller gets an empty header and no pixels.
  if (reply.bytes.size() < 4) return out;
  uint32_t length = 0;
  // The length has its lowest byte first. The cast comes before the shift because a byte would
  // otherwise become a signed int, and a high one shifted by 24 would not fit.
  for (int i = 0; i < 4; ++i) length |= static_cast<uint32_t>(reply.bytes[i]) << (8 * i);
  EXPECT_LE(4 + length, reply.bytes.size());
  out.header = nlohmann::json::parse(std::string(reply.bytes.begin() + 4, reply.bytes.begin() + 4 + length));
  out.rgba.assign(reply.bytes.begin() + 4 + length, reply.bytes.end());
  return out;
}

// Page 1 is 200 × 100 with its left half black; page 2 is the widest, page 3 the tallest; page 4 is turned.
std::string mixed_pdf() {
  using tavlendo::testing::PageSpec;
  return tavlendo::testing::pages_pdf({
      PageSpec("0 0 0 rg 0 0 100 100 re f\n", "/MediaBox [0 0 200 100]"),
      PageSpec("", "/MediaBox [0 0 700 300]"),
      PageSpec("", "/MediaBox [0 0 612 792]"),
      PageSpec("", "/MediaBox [0 0 100 50] /Rotate 90"),
  });
}

TEST(FirstPagePreview, AnswersTheLayoutAndThePixelsOfPageOne) {
  App app;
  auto path = app.docs / "mixed.pdf";
  std::ofstream(path, std::ios::binary) << mixed_pdf();

  // The ratio changes only the number of pixels; scale and page sizes must be the same in both
  // rounds.
  for (double ratio : {1.0, 2.0}) {
    auto preview = parse(app.json("first_page_preview", {{"path", path.string()}, {"width", 306}, {"height", 1000},
                                                         {"minZoom", 0.1}, {"maxZoom", 10}, {"pixelRatio", ratio}}));
    const auto& h = preview.header;
    EXPECT_EQ(h["pageCount"], 4);
    EXPECT_EQ(h["pageRotation"], 0);
    // Fitted to the widest page and not to page 1: 306/700 cut to 0.437, where page 1 alone would
    // give 306/200.
    EXPECT_DOUBLE_EQ(h["scale"].get<double>(), 0.437);
    EXPECT_EQ(h["pageWidth"], 200);
    EXPECT_EQ(h["pageHeight"], 100);
    // The largest width comes from page 2 and the largest height from page 3, so no single page
    // has both.
    EXPECT_EQ(h["maxWidth"], 700);
    EXPECT_EQ(h["maxHeight"], 792);
    // The turned page adds 50, the height of its MediaBox, and not the 100 it would have after the
    // quarter turn.
    EXPECT_EQ(h["totalHeight"], 100 + 300 + 792 + 50) << "sizes as the viewer lays pages out";
    uint32_t w = h["pixelWidth"], ht = h["pixelHeight"];
    // Rounded once, after multiplying by the ratio: 87.4 gives 87 at ratio 1, and 174.8 gives 175
    // at ratio 2, not 2 × 87 = 174. The height goes from 43.7 to 44 and from 87.4 to 87.
    EXPECT_EQ(w, static_cast<uint32_t>(std::lround(200 * 0.437 * ratio)));
    EXPECT_EQ(ht, static_cast<uint32_t>(std::lround(100 * 0.437 * ratio)));
    // Four bytes a pixel with no padding between rows. An ASSERT, since the lambda below indexes
    // the buffer without a check of its own.
    ASSERT_EQ(preview.rgba.size(), static_cast<size_t>(w) * ht * 4);
    auto pixel = [&](uint32_t x, uint32_t y) {
      const uint8_t* p = preview.rgba.data() + (static_cast<size_t>(y) * w + x) * 4;
      return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    // Sampled in the middle of each half, well away from the edge between black and white, where
    // smoothing may mix the two.
    EXPECT_EQ(pixel(w / 4, ht / 2), (std::vector<int>{0, 0, 0, 255})) << "left half, ratio " << ratio;
    EXPECT_EQ(pixel(3 * w / 4, ht / 2), (std::vector<int>{255, 255, 255, 255})) << "right half, ratio " << ratio;
  }
}

TEST(FirstPagePreview, RefusesWhatItCannotDraw) {
  App app;
  auto good = app.docs / "one.pdf";
  std::ofstream(good, std::ios::binary) << mixed_pdf();
  auto damaged = app.docs / "damaged.pdf";
  std::ofstream(damaged, std::ios::binary) << "%PDF-1.7\nnot a document";
  const nlohmann::ordered_json room = {{"width", 800}, {"height", 600}};
  // Fills in a usable width and height only where the case gives none, so a case can bring its own
  // bad value and leave the rest sound.
  auto with = [&](nlohmann::ordered_json args) {
    for (auto& [k, v] : room.items()) if (!args.contains(k)) args[k] = v;
    return args;
  };
  struct Case {
    const char* name;
    nlohmann::ordered_json args;
  };
  // The last four cases name a file that can be drawn, so only their arguments can be the cause of
  // the refusal.
  const Case cases[] = {
      {"missing file", with({{"path", (app.docs / "missing.pdf").string()}})},
      {"damaged file", with({{"path", damaged.string()}})},
      {"not a PDF path", with({{"path", (app.docs / "one.txt").string()}})},
      {"no room", with({{"path", good.string()}, {"width", 0}})},
      {"room beyond any screen", with({{"path", good.string()}, {"height", 1e6}})},
      {"pixel ratio out of range", with({{"path", good.string()}, {"pixelRatio", 0}})},
      {"zoom bounds reversed", with({{"path", good.string()}, {"minZoom", 2}, {"maxZoom", 1}})},
  };
  // Only the kind of the reply is tested, not which error it carries.
  for (const auto& c : cases) EXPECT_EQ(app.json("first_page_preview", c.args).kind, wire::Reply::Kind::Reject) << c.name;
}

}  // namespace
}  // namespace tavlendo::commands
