#pragma once
// Desk thumbnails: page 1 of a PDF or the picture of an image file as a PNG at most `width` pixels wide
// and 2 × width high, kept in a disk cache keyed by the path, the file's size, its last-write time and
// the width.

#include <cstdint>
#include <filesystem>
#include <string>

#include "pdf/engine/engine.hpp"

namespace tavlendo::desk {

// The cache key text "path|size|modifiedMs|width" (the path's letter case kept) and its file name: the
// first 24 hex digits of its SHA-256 and ".png".
std::string thumbnail_key(const std::string& path, uint64_t size, int64_t modified_ms, uint32_t width);
std::string thumbnail_file_name(const std::string& key);

// The PNG from the cache, or made and stored there. Images (by extension) are decoded without the engine;
// everything else is opened as a PDF under the engine lock. Throws Io when the file cannot be examined or
// the cache folder cannot be created; a cache file that cannot be written is no error. A new cache file
// appears only complete (written under a temporary name, then renamed).
std::string thumbnail(pdf::LockedEngine& engine, const std::filesystem::path& cache_dir,
                      const std::filesystem::path& path, uint32_t width);

// Renders page 1 of the open engine's PDF into width × (≤ 2 × width) pixels (or narrower for a very tall
// page) and encodes it as PNG.
std::string render_pdf_thumbnail(pdf::PdfEngine& engine, const std::filesystem::path& path, uint32_t width);

}  // namespace tavlendo::desk
