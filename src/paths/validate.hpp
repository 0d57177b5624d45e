#pragma once
// Path validation: every path the front end sends passes one of these before the file system is touched.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavlendo::paths {

// Accepts an absolute path ("/" first) without NUL and without a "." or ".." component, and returns it
// unchanged (repeated and trailing separators stay). Throws the Localized "native.command.invalidPath"
// error (parameter path: the text as received).
std::filesystem::path validate_path(std::string_view path);
// validate_path, then the extension must be "pdf" in any ASCII case ("native.command.pdfPathRequired").
std::filesystem::path validate_pdf_path(std::string_view path);
// validate_path, then the extension must be "json" in any ASCII case ("native.settings.jsonRequired").
std::filesystem::path validate_json_path(std::string_view path);

// The rule for a Windows build: no verbatim or device prefix, absolute with a drive letter and a
// separator or a UNC path with server and share, no NUL.
bool is_valid_windows_path(std::string_view path);
// The POSIX rule used here: "/" first, no NUL, no "." or ".." component.
bool is_valid_posix_path(std::string_view path);

}  // namespace tavlendo::paths
