/*
 * Checks thumbnails through the public call, with small generated PDFs and images and a cache
 * folder that does not exist at first. Sizes are read straight from the PNG header, so no decoder
 * is involved. Cache behaviour is observed from outside, by listing the folder and by planting
 * text that no renderer could have produced.
 */
#include "desk/thumbnail.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>

#include "error/error.hpp"
#include "imaging/test_images.hpp"
#include "pdf/engine/test_support.hpp"

namespace tavlendo::desk {
namespace {

namespace fs = std::filesystem;
using pdf::testing::TempDir;

// Reads the size from fixed places: 8 signature bytes, then the length and type of the IHDR chunk,
// 4 bytes each, put the width at 16 and the height at 20, both big-endian. at() throws when the
// data is too short.
std::pair<uint32_t, uint32_t> png_size(const std::string& png) {
  auto be32 = [&](size_t at) {
    return (uint32_t(uint8_t(png.at(at))) << 24) | (uint32_t(uint8_t(png.at(at + 1))) << 16) |
           (uint32_t(uint8_t(png.at(at + 2))) << 8) | uint32_t(uint8_t(png.at(at + 3)));
  };
  EXPECT_EQ(png.substr(1, 3), "PNG");
  return {be32(16), be32(20)};
}

// A missing folder counts as empty, so a test can tell that nothing was stored without knowing
// whether the folder was made.
std::vector<std::string> cache_files(const fs::path& cache) {
  std::vector<std::string> out;
  if (!fs::exists(cache)) return out;
  for (const auto& e : fs::directory_iterator(cache)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

class DeskThumbnail : public ::testing::Test {
 protected:
  TempDir dir;
  // Neither level exists yet, so the first stored thumbnail has to create both.
  fs::path cache = dir / "data" / "thumbs";
  pdf::LockedEngine engine{pdf::testing::make_engine()};

  fs::path page_pdf(const std::string& name, double w, double h) {
    return dir.write(name, pdf::testing::one_page_pdf("0 0 1 rg 10 10 50 50 re f",
                                                      "/MediaBox [0 0 " + std::to_string(w) + " " + std::to_string(h) + "]"));
  }
};

TEST_F(DeskThumbnail, PdfSizesFollowTheWidthAndTheTwoToOneBox) {
  struct Case {
    double w, h;
    uint32_t width;
    std::pair<uint32_t, uint32_t> size;
  };
  // Points per millimetre, as PDF page sizes are in points of 1/72 inch.
  const double mm = 72 / 25.4;
  // 120 * 842 / 595 = 169.8 rounds to 170. The 80 × 800 mm strip would be 1200 high, is held to
  // 240 and so narrows to 24. The landscape page gives 64 * 595 / 842 = 45.2, thus 45.
  for (const Case& c : std::vector<Case>{{595, 842, 120, {120, 170}},
                                         {80 * mm, 800 * mm, 120, {24, 240}},
                                         {842, 595, 64, {64, 45}},
                                         {595, 842, 1200, {1200, 1698}}}) {
    auto path = page_pdf("p.pdf", c.w, c.h);
    EXPECT_EQ(png_size(thumbnail(engine, cache, path, c.width)), c.size) << c.w << "x" << c.h << " at " << c.width;
  }
}

TEST_F(DeskThumbnail, CachedByPathSizeTimeAndWidthAndWrittenWhole) {
  auto path = page_pdf("a.pdf", 595, 842);
  auto first = thumbnail(engine, cache, path, 64);
  auto files = cache_files(cache);
  ASSERT_EQ(files.size(), 1u);  // no temporary file left behind
  EXPECT_EQ(files[0].size(), 24u + 4);
  EXPECT_EQ(tavlendo::testing::read_text(cache / files[0]), first);
  // The cache answers as it is, without rendering again.
  tavlendo::testing::write_text(cache / files[0], "cached");
  EXPECT_EQ(thumbnail(engine, cache, path, 64), "cached");
  // Another width and a touched file get keys of their own; the old file stays.
  thumbnail(engine, cache, path, 120);
  struct utimbuf later {2000000000, 2000000000};
  ::utime(path.c_str(), &later);
  EXPECT_NE(thumbnail(engine, cache, path, 64), "cached");
  // One file for width 120 and two for width 64, before and after the new time.
  EXPECT_EQ(cache_files(cache).size(), 3u);
  // The key keeps the path's letter case.
  EXPECT_NE(thumbnail_key("/d/A.pdf", 1, 2, 64), thumbnail_key("/d/a.pdf", 1, 2, 64));
  EXPECT_EQ(thumbnail_key("/d/A.pdf", 1, 2, 64), "/d/A.pdf|1|2|64");
}

TEST_F(DeskThumbnail, EveryImageType) {
  using imaging::testing::Raster;
  auto raster = Raster::solid(300, 200, {200, 40, 40});
  for (std::string suffix : {".png", ".jpg", ".tif", ".gif", ".webp", ".heic"}) {
    auto path = dir.write("photo" + suffix, imaging::testing::encode(raster, suffix));
    // 300 × 200 scaled to a width of 120 is 80 high.
    EXPECT_EQ(png_size(thumbnail(engine, cache, path, 120)), (std::pair<uint32_t, uint32_t>{120, 80})) << suffix;
  }
  auto bmp = dir.write("photo.bmp", imaging::testing::bmp(300, 200, 1, 2, 3));
  EXPECT_EQ(png_size(thumbnail(engine, cache, bmp, 120)), (std::pair<uint32_t, uint32_t>{120, 80}));
  // Never enlarged.
  EXPECT_EQ(png_size(thumbnail(engine, cache, bmp, 1200)), (std::pair<uint32_t, uint32_t>{300, 200}));
}

TEST_F(DeskThumbnail, AnEncryptedPdfFailsAndLeavesTheLockFree) {
  auto path = dir.write("locked.pdf", pdf::testing::encrypted_pdf(pdf::testing::one_page_pdf(""), "user", "owner"));
  try {
    // No password is passed on, so opening fails inside the engine lock.
    thumbnail(engine, cache, path, 64);
    FAIL();
  } catch (const error::AppError& e) {
    EXPECT_EQ(e.kind(), error::Kind::Pdf);
    EXPECT_EQ(e.text().rfind("PDFを開けません: ", 0), 0u) << e.text();
  }
  // Rendering comes before storing, so a failure leaves no entry behind.
  EXPECT_TRUE(cache_files(cache).empty());
  auto ok = page_pdf("ok.pdf", 595, 842);
  // A lock still held after the exception would block this second call.
  EXPECT_EQ(png_size(thumbnail(engine, cache, ok, 64)).first, 64u);
}

TEST_F(DeskThumbnail, CacheFolderFailures) {
  auto path = page_pdf("a.pdf", 595, 842);
  // A cache folder that cannot be created: Io, nothing answered.
  auto blocker = dir.write("file", "x");
  try {
    thumbnail(engine, blocker / "thumbs", path, 64);
    FAIL();
  } catch (const error::AppError& e) {
    EXPECT_EQ(e.kind(), error::Kind::Io);
  }
  // A cache file that cannot be written (its name is taken by a folder): the picture still arrives.
  fs::create_directories(cache);
  struct stat st {};
  ::stat(path.c_str(), &st);
  // The same milliseconds as the cache key uses, so that the folder below sits on exactly the name
  // the thumbnail wants.
  int64_t ms = int64_t(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
  fs::create_directories(cache / thumbnail_file_name(thumbnail_key(path.string(), st.st_size, ms, 64)));
  // Reading the folder as a file fails and counts as a miss; the temporary file is written, but
  // cannot be renamed over a folder and is deleted.
  EXPECT_EQ(png_size(thumbnail(engine, cache, path, 64)).first, 64u);
  EXPECT_EQ(cache_files(cache).size(), 1u);  // only the folder in the way; the temporary file is gone
}

}  // namespace
}  // namespace tavlendo::desk
