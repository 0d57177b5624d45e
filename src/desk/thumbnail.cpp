/*
 * Makes PNG thumbnails and keeps them in a disk cache. A request stats the file, derives the cache
 * name from path, size, time and width, and answers a readable cache file at once. Otherwise it
 * renders, through the image code or under the engine lock, and stores the result before
 * answering. A changed file gets a new name, so entries are not invalidated and old ones stay in
 * the folder.
 */
#include "desk/thumbnail.hpp"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "error/error.hpp"
#include "imaging/imaging.hpp"
#include "pdf/images/image_pdf.hpp"
#include "platform/fs.hpp"
#include "util/ids.hpp"
#include "util/text.hpp"
#include "util/unicode.hpp"

namespace tavlendo::desk {

using error::AppError;
namespace fs = std::filesystem;

std::string thumbnail_key(const std::string& path, uint64_t size, int64_t modified_ms, uint32_t width) {
  return path + "|" + std::to_string(size) + "|" + std::to_string(modified_ms) + "|" + std::to_string(width);
}

std::string thumbnail_file_name(const std::string& key) { return util::sha256_hex(key).substr(0, 24) + ".png"; }

std::string render_pdf_thumbnail(pdf::PdfEngine& engine, const fs::path& path, uint32_t width) {
  auto doc = [&] {
    try {
      return engine.open_file(path, std::nullopt);
    } catch (const AppError& e) {
      throw AppError::pdf("PDFを開けません: " + e.text());
    }
  }();
  auto page = doc.page(0);
  // Zero, negative and NaN sizes all fail this form of the test, which protects the divisions
  // below.
  auto [pw, ph] = page.size();
  if (!(pw > 0) || !(ph > 0)) throw AppError::pdf("page 1 has no size");
  double max_h = 2.0 * width;
  // The width leads and the height follows: 595 × 842 at 120 gives 120 × 170. A page of 80 × 800
  // would be 1200 high, so the height becomes 240 and the width 24.
  double w = width, h = std::round(width * static_cast<double>(ph) / pw);
  if (h > max_h) {
    h = max_h;
    w = std::round(max_h * static_cast<double>(pw) / ph);
  }
  // An extremely narrow or flat page can round to 0 pixels; at least one is kept.
  auto bw = static_cast<uint32_t>(std::clamp(w, 1.0, max_h));
  auto bh = static_cast<uint32_t>(std::clamp(h, 1.0, max_h));
  auto bitmap = page.render(bw, bh);
  uint64_t need = static_cast<uint64_t>(bitmap.width) * bitmap.height * 4;
  // The last row needs no padding: 2 × 3 pixels with stride 12 need 12 * 2 + 8 = 32 bytes, not 36.
  if (bitmap.stride < bitmap.width * 4 || bitmap.bgra.size() < static_cast<uint64_t>(bitmap.stride) * (bitmap.height ? bitmap.height - 1 : 0) + bitmap.width * 4ull ||
      need == 0) {
    throw AppError::localized(AppError::pdf("画像を作れません"), "native.desk.imageUnavailable");
  }
  std::vector<uint8_t> rgba(need);
  for (uint32_t y = 0; y < bitmap.height; ++y) {
    const uint8_t* src = bitmap.bgra.data() + static_cast<size_t>(y) * bitmap.stride;
    uint8_t* dst = rgba.data() + static_cast<size_t>(y) * bitmap.width * 4;
    for (uint32_t x = 0; x < bitmap.width; ++x) {
      // Blue and red change places, and alpha is set opaque whatever the renderer left there.
      dst[4 * x] = src[4 * x + 2];
      dst[4 * x + 1] = src[4 * x + 1];
      dst[4 * x + 2] = src[4 * x];
      dst[4 * x + 3] = 255;
    }
  }
  try {
    return imaging::encode_png(bitmap.width, bitmap.height, rgba);
  } catch (const AppError& e) {
    throw AppError::pdf(e.text());
  }
}

std::string thumbnail(pdf::LockedEngine& engine, const fs::path& cache_dir, const fs::path& path, uint32_t width) {
  auto& fsys = platform::real_fs();
  platform::FileInfo info;
  if (int rc = fsys.stat(path, info); rc != 0) throw platform::fs_error(rc, path.string());
  // Times before 1970 all count as 0.
  int64_t modified_ms = info.mtime_sec < 0 ? 0 : info.mtime_sec * 1000 + info.mtime_nsec / 1000000;
  std::string name = thumbnail_file_name(thumbnail_key(util::lossy_utf8(path.string()), info.size, modified_ms, width));
  fs::path cached = cache_dir / name;
  std::string png;
  // Any read failure counts as a miss, not as an error.
  if (platform::read_file(fsys, cached, png) == 0) return png;

  if (pdf::image_pdf::is_supported_image_extension(util::to_lower_unicode(path.string()))) {
    png = pdf::image_pdf::render_image_thumbnail(path, width);
  } else {
    png = pdf::with_engine(engine, [&](pdf::PdfEngine& e) { return render_pdf_thumbnail(e, path, width); });
  }

  if (int rc = platform::create_directories(fsys, cache_dir); rc != 0) throw platform::fs_error(rc, cache_dir.string());
  // Written whole under a name of its own, then renamed into place: a reader never finds half a file.
  fs::path temp = cache_dir / ("." + name + "." + util::new_uuid_v4() + ".tmp");
  if (platform::write_file(fsys, temp, png, /*exclusive=*/true, 0644) == 0) {
    // From here on failures only cost the cache entry; the picture is already in memory.
    if (fsys.rename(temp, cached) != 0) fsys.unlink(temp);
  } else {
    fsys.unlink(temp);
  }
  return png;
}

}  // namespace tavlendo::desk
