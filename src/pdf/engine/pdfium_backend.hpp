#pragma once
// Loading of resources/libpdfium.so and the engine operations other modules use directly.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "pdf/engine/engine.hpp"
#include "platform/fonts.hpp"

namespace tavlendo::pdf::pdfium_backend {

// The entry points of the loaded library.
struct Library;

// resources/libpdfium.so in the folder of the running executable; none when that folder is unknown.
std::optional<std::filesystem::path> bundled_library_path();

// Loads the library, binds every entry point and starts the engine. Logs "Loading PDFium from: "
// first. On failure answers the text "Failed to load PDFium: " followed by the reason.
std::variant<std::unique_ptr<PdfEngine>, std::string> load_pdfium(
    const std::filesystem::path& library, std::vector<std::string> font_roots = platform::default_font_roots());

// Opens the file under the lock and counts its pages. Open failures: Pdf "PDFiumで開けません: " and the
// engine's text; a marked lock: the poisoned-lock error.
uint32_t page_count_of_file(LockedEngine& engine, const std::filesystem::path& path,
                            const std::optional<std::string>& password);

// The text of one of PDFium's last-error codes.
std::string describe_load_error(uint32_t code);

}  // namespace tavlendo::pdf::pdfium_backend
