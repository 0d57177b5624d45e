/*
 * Judges a path by its text alone, matching the extension exactly against a fixed list.
 */
#include "pdf/image_pdf.hpp"

#include <array>

namespace tavlendo::pdf::image_pdf {

bool is_supported_image_extension(std::string_view path) {
  static constexpr std::array<std::string_view, 13> kExtensions = {
      "jpeg", "jfif", "tiff", "webp", "heic", "heif", "jpg", "jpe", "png", "tif", "bmp", "gif", "dib"};
  size_t slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  // A name whose last dot comes first, such as ".png", counts as having no extension.
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string_view ext = name.substr(dot + 1);
  for (auto e : kExtensions) {
    if (e == ext) return true;
  }
  return false;
}

}  // namespace tavlendo::pdf::image_pdf
