#include "pdf/write/qpdf_doc.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "pdf/engine/test_support.hpp"

namespace tavlendo::pdf {
namespace {

using error::AppError;
using tavlendo::testing::build_pdf;
using tavlendo::testing::bytes_of;
using tavlendo::testing::stream_object;

const AppError kRefused = AppError::localized(AppError::pdf("encrypted"), "test.encrypted");

struct Doc {
  explicit Doc(const std::string& text) : bytes(bytes_of(text)), doc(load_document(bytes, kRefused)) {}
  std::vector<uint8_t> bytes;
  LoadedDocument doc;
  QPDFObjectHandle page(size_t i) { return doc.pages.at(i); }
};

void expect_box(const PlacementBox& b, float x0, float y0, float w, float h) {
  EXPECT_EQ(b.x0, x0);
  EXPECT_EQ(b.y0, y0);
  EXPECT_EQ(b.width, w);
  EXPECT_EQ(b.height, h);
}

TEST(PageAttributes, BoxesRotationAndResourcesInheritedOrOwn) {
  Doc d(build_pdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R] /Count 5 /CropBox [10 20 600 800] /Rotate 90"
      " /Resources << /Font << /F1 9 0 R >> >> >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
      "<< /Type /Page /Parent 8 0 R /MediaBox [612 792 0 0] /Rotate /X /Resources 10 0 R >>",
      "<< /Type /Page /Parent 8 0 R /MediaBox [0 /X 0 595 842] /Rotate 270 /Resources 10 0 R >>",
      "<< /Type /Page /Parent 8 0 R /MediaBox [0 0 1] /Resources 11 0 R >>",
      "<< /Type /Page /Parent 8 0 R /MediaBox 11 0 R /Rotate -90 >>",
      "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R 6 0 R 7 0 R] /Count 4 /CropBox [1 2] >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /ExtGState << /G 12 0 R >> >>",
      "[0 0 300.5 400]",
      "<< /Type /ExtGState >>",
  }));
  ASSERT_EQ(d.doc.pages.size(), 5u);
  // The ancestor's CropBox wins over the page's MediaBox.
  expect_box(page_box(d.page(0)), 10, 20, 590, 780);
  expect_box(page_box(d.page(1)), 10, 20, 590, 780);
  EXPECT_EQ(page_rotate(d.page(0)), 90);
  EXPECT_EQ(page_rotate(d.page(1)), 90);  // a name is skipped, the ancestor's integer taken
  EXPECT_EQ(page_rotate(d.page(2)), 270);
  EXPECT_EQ(page_rotate(d.page(4)), -90);

  auto inherited = page_resources(d.page(0));
  ASSERT_TRUE(inherited);
  EXPECT_FALSE(inherited->isIndirect());
  EXPECT_TRUE(inherited->getKey("/Font").hasKey("/F1"));
  inherited->getKey("/Font").replaceKey("/F2", QPDFObjectHandle::newNull());
  EXPECT_FALSE(d.doc.pages[0].getKey("/Parent").getKey("/Resources").getKey("/Font").hasKey("/F2"));  // a copy

  auto shared = page_resources(d.page(1));
  ASSERT_TRUE(shared);
  EXPECT_TRUE(shared->getKey("/ExtGState").hasKey("/G"));
  EXPECT_FALSE(page_resources(d.page(3)));  // a reference to an array, not to a dictionary
}

TEST(ReadBox, Table) {
  struct Case {
    const char* source;
    std::optional<std::array<float, 4>> box;
  };
  const Case cases[] = {
      {"[612 792 0 0]", std::array<float, 4>{0, 0, 612, 792}},
      {"[0 /X 0 595 842]", std::array<float, 4>{0, 0, 595, 842}},
      {"[0 0 595.5 842]", std::array<float, 4>{0, 0, 595.5f, 842}},
      {"[0 0 595]", std::nullopt},
      {"[0 0 1 2 3]", std::nullopt},
      {"<< >>", std::nullopt},
      {"42", std::nullopt},
  };
  for (const auto& c : cases) {
    auto box = read_box(QPDFObjectHandle::parse(c.source));
    ASSERT_EQ(box.has_value(), c.box.has_value()) << c.source;
    if (box) expect_box(*box, (*c.box)[0], (*c.box)[1], (*c.box)[2], (*c.box)[3]);
  }
}

TEST(PageAttributes, DefaultsAndLoopingParents) {
  Doc d(build_pdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 4 0 R >>",
      "<< /Type /Pages /Parent 5 0 R >>",
      "<< /Type /Pages /Parent 4 0 R >>",
  }));
  ASSERT_EQ(d.doc.pages.size(), 1u);
  expect_box(page_box(d.page(0)), 0, 0, 595, 842);
  EXPECT_EQ(page_rotate(d.page(0)), 0);
  EXPECT_FALSE(page_resources(d.page(0)));
}

TEST(ContentList, ArrayReferenceOrNothing) {
  Doc d(build_pdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>",
      "<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>",
      "<< /Type /Page /Parent 2 0 R /Contents [7 0 R 7 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /Contents 8 0 R >>",
      "<< /Type /Page /Parent 2 0 R /Contents 5 >>",
      stream_object("", "q Q"),
      "[7 0 R]",
  }));
  EXPECT_EQ(content_list(d.page(0)).size(), 1u);
  EXPECT_EQ(content_list(d.page(1)).size(), 2u);
  EXPECT_EQ(content_list(d.page(2)).size(), 1u);
  EXPECT_TRUE(content_list(d.page(2))[0].isStream());
  EXPECT_EQ(content_list(d.page(3)).size(), 0u);
}

TEST(Numbers, PlainAndFixed) {
  EXPECT_EQ(plain_number(10.0f), "10");
  EXPECT_EQ(plain_number(0.1f), "0.1");
  EXPECT_EQ(plain_number(0.5f), "0.5");
  EXPECT_EQ(plain_number(-1.0f), "-1");
  EXPECT_EQ(plain_number(-0.0f), "-0");
  EXPECT_EQ(plain_number(1e10f), "10000000000");
  EXPECT_EQ(plain_number(0.35f), "0.35");
  EXPECT_EQ(fixed_number(3.5f, 2), "3.50");
  EXPECT_EQ(fixed_number(-0.0f, 2), "-0.00");
  EXPECT_EQ(fixed_number(728.4f, 2), "728.40");
  EXPECT_EQ(fixed_number(0.70710677f, 4), "0.7071");
}

TEST(LoadDocument, RefusesGarbageLoopsAndEncryption) {
  auto reason = [](const std::string& text) {
    auto bytes = bytes_of(text);
    try {
      load_document(bytes, kRefused);
    } catch (const AppError& e) {
      return e.kind() == error::Kind::Localized ? std::string("refused") : e.text();
    }
    return std::string("loaded");
  };
  EXPECT_EQ(reason("garbage").rfind("PDFの解析に失敗しました: ", 0), 0u);
  // The reader loads a /Pages loop and throws only when the pages are walked.
  std::string loop = reason(build_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                       "<< /Type /Pages /Kids [2 0 R] /Parent 2 0 R >>"}));
  EXPECT_EQ(loop.rfind("PDFの解析に失敗しました: ", 0), 0u) << loop;
  EXPECT_NE(loop.find("Loop detected"), std::string::npos) << loop;
  EXPECT_EQ(reason(build_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"})), "loaded");
  auto plain = tavlendo::testing::one_page_pdf("");
  for (const char* user : {"", "secret"}) {
    auto locked = testing::encrypted_pdf_bytes(plain, user, "owner");
    EXPECT_EQ(reason(std::string(locked.begin(), locked.end())), "refused") << user;
  }
}

TEST(WriteDocument, KeepsStreamsAsTheyAre) {
  Doc d(tavlendo::testing::one_page_pdf("0 0 m 10 10 l S"));
  QPDFObjectHandle s = new_stream(*d.doc.qpdf, "BT ET\n");
  d.page(0).replaceKey("/Extra", s);
  auto out = write_document(*d.doc.qpdf);
  std::string text(out.begin(), out.end());
  EXPECT_NE(text.find("0 0 m 10 10 l S"), std::string::npos);
  EXPECT_NE(text.find("BT ET\n"), std::string::npos);
  EXPECT_EQ(text.find("/FlateDecode"), std::string::npos);
}

}  // namespace
}  // namespace tavlendo::pdf
