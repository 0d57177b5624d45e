#pragma once

#include <string_view>

namespace tavlendo::pdf::image_pdf {

// True when the extension of the last path component (the text after its last ".") is one of jpeg,
// jfif, tiff, webp, heic, heif, jpg, jpe, png, tif, bmp, gif, dib. The caller lower-cases the text.
bool is_supported_image_extension(std::string_view path);

}  // namespace tavlendo::pdf::image_pdf
