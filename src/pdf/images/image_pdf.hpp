#pragma once
// Images into a new PDF, one page a picture, and the PNG thumbnail of an image file.
//
// JPEGs a reader can show as they are (baseline, extended or progressive, 8-bit grey or RGB, an unmirrored
// EXIF orientation) are copied into the file unchanged; everything else is decoded (imaging/) and
// written as Flate samples with a soft mask for transparency. Object numbers are fixed: 1 for the Pages
// object, then for each page its soft mask (when present), image, content stream and Page; the Catalog last.

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/imaging.hpp"
#include "pdf/write/writer.hpp"

namespace tavlendo::pdf::image_pdf {

// True when the extension of the last path component is one of the thirteen image extensions (see
// imaging::is_supported_image_extension). The caller lower-cases the text.
bool is_supported_image_extension(std::string_view path);

// The report of build_image_pdf: files that gave pages, pages, and one "name：error" line for each file
// that gave none.
struct ImagesToPdfResult {
  uint64_t images = 0;
  uint64_t pages = 0;
  std::vector<std::string> skipped;
};

struct ImagePdf {
  std::string bytes;
  ImagesToPdfResult result;
};

// Reads, decodes and writes the files in order, one page for each picture (each page of a TIFF). A file
// that cannot be read or decoded (any of its pages) is skipped as a whole with a line in `skipped`.
// Throws General with the skipped lines joined by line feeds, or "画像がありません", when no page is left;
// Pdf when the file cannot be written. Writes nothing to disk.
ImagePdf build_image_pdf(const std::vector<std::filesystem::path>& paths);

// {"images", "pages", "skipped"}.
nlohmann::ordered_json serialize_images_result(const ImagesToPdfResult& result);

// The first picture of the file shrunk into a box of bound × (2 × bound) pixels (never enlarged), as an
// RGBA PNG. Throws Io when the file cannot be read, the decoder's General errors, General "画像を作れません"
// for a short pixel buffer and General with the encoder's text.
std::string render_image_thumbnail(const std::filesystem::path& path, uint32_t bound);

// ---- the parts, for the tests ----

// The header facts of a JPEG that may be copied as it is, or nothing when it must be decoded.
struct EmbeddableJpeg {
  uint32_t width = 0;
  uint32_t height = 0;
  int components = 0;   // 1 or 3
  int orientation = 1;  // 1, 3, 6 or 8
};
std::optional<EmbeddableJpeg> embeddable_jpeg(std::span<const uint8_t> bytes);

// The orientation tag (0x0112) of the first IFD of an EXIF TIFF block; 1 when the block is unreadable
// or has no such tag.
int exif_orientation(std::span<const uint8_t> tiff);

// The page size in points for a picture of w × h upright pixels: its physical size when both
// resolutions exceed 100 dpi, else fitted (enlarged or reduced) into A4 turned to the picture's
// orientation; then reduced to at most 14,400 points a side.
struct PageSize {
  float width = 0;
  float height = 0;
};
PageSize page_size(uint32_t w, uint32_t h, double dpi_x, double dpi_y);

// "q a b c d e f cm /Im0 Do Q" placing the image on the page for the EXIF orientation (1, 3, 6, 8).
std::string content_stream(PageSize page, int orientation);

// An image XObject: its dictionary (without /Length) and stream data.
struct ImageStream {
  writer::Dict dict;
  std::string data;
};

// Samples compressed with zlib at level 6 under an image dictionary (Type, Subtype, Width, Height,
// ColorSpace, BitsPerComponent, Filter /FlateDecode).
ImageStream write_flate_image(std::string_view samples, uint32_t width, uint32_t height, std::string colour_space,
                              int bits);

// The colour plane of a decoded frame (RGB; 8-bit grey when every pixel is grey; 1-bit when every pixel
// is pure black or white) and, unless every pixel is opaque, its alpha as a soft mask.
struct SplitImage {
  ImageStream image;
  std::optional<ImageStream> soft_mask;
};
SplitImage split_alpha_channel(const imaging::DecodedFrame& frame);

}  // namespace tavlendo::pdf::image_pdf
