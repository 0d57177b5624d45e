// Both renderers (the engine and poppler's pdftoppm) draw the rebuilt appearances: ink inside every
// annotation's Rect, and the Japanese text of the bubbles and the text box inside their bodies.
// With TAVLENDO_RENDER_DIR set, the two renderings are also written there as PPM files.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <qpdf/QPDF.hh>

#include "pdf/appearance/shape_ap.hpp"
#include "pdf/engine/test_support.hpp"
#include "testing/annotation_fixtures.hpp"

namespace tavlendo::pdf::shape_ap {
namespace {

struct Box {
  double x0, y0, x1, y1;  // PDF space
};

// Pixels not white inside the box (page height 792, 72 dpi).
size_t ink(const testing::Raster& r, Box b) {
  auto px = [](double v) { return static_cast<uint32_t>(std::max(v, 0.0)); };
  return r.count(px(b.x0), px(792 - b.y1), px(b.x1), px(792 - b.y0), 0, 235);
}
size_t dark(const testing::Raster& r, Box b) {
  auto px = [](double v) { return static_cast<uint32_t>(std::max(v, 0.0)); };
  return r.dark(px(b.x0), px(792 - b.y1), px(b.x1), px(792 - b.y0));
}

TEST(ShapeAppearanceRendering, EngineAndPopplerDrawEveryOwnKind) {
  auto fix = fix_annotation_appearances(tavlendo::testing::own_kinds_pdf());
  ASSERT_TRUE(fix.bytes);
  std::vector<uint8_t> bytes(fix.bytes->begin(), fix.bytes->end());
  if (const char* dir = std::getenv("TAVLENDO_RENDER_DIR")) {
    std::ofstream(std::string(dir) + "/own-kinds.pdf", std::ios::binary) << *fix.bytes;
  }

  std::vector<Box> rects;
  {
    QPDF q;
    q.processMemoryFile("out.pdf", fix.bytes->data(), fix.bytes->size());
    QPDFObjectHandle page = q.getAllPages().at(0);
    for (auto annot : page.getKey("/Annots").getArrayAsVector()) {
      auto r = annot.getKey("/Rect").getArrayAsVector();
      rects.push_back({r[0].getNumericValue(), r[1].getNumericValue(), r[2].getNumericValue(), r[3].getNumericValue()});
    }
  }
  ASSERT_EQ(rects.size(), 11u);
  // The text areas: each bubble's body inset by its border and corners, and the text box.
  std::vector<Box> texts = {{72, 342, 198, 388}, {342, 342, 468, 388}, {80, 172, 190, 218}, {352, 172, 458, 218},
                            {446, 466, 574, 554}};

  auto engine = testing::make_engine();
  ASSERT_TRUE(engine);
  testing::Raster by_engine = testing::render_with_engine(*engine, bytes);
  testing::Raster by_poppler = testing::render_with_pdftoppm(bytes);
  testing::write_ppm(by_engine, "engine.ppm");
  testing::write_ppm(by_poppler, "pdftoppm.ppm");
  for (const auto* raster : {&by_engine, &by_poppler}) {
    SCOPED_TRACE(raster == &by_engine ? "engine" : "pdftoppm");
    ASSERT_EQ(raster->width, 612u);
    for (size_t i = 0; i < rects.size(); ++i) EXPECT_GT(ink(*raster, rects[i]), 40u) << "annotation " << i;
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_GT(dark(*raster, texts[i]), 30u) << "text " << i;
  }
}

}  // namespace
}  // namespace tavlendo::pdf::shape_ap
