#include "paths/validate.hpp"

#include "error/error.hpp"
#include "paths/paths.hpp"
#include "util/text.hpp"

namespace tavlendo::paths {

using error::AppError;

namespace {

bool is_sep(char c) { return c == '\\' || c == '/'; }

AppError invalid_path(std::string_view path) {
  return AppError::localized(AppError::general("使えないパスです: " + std::string(path)), "native.command.invalidPath")
      .with_param("path", std::string(path));
}

}  // namespace

bool is_valid_posix_path(std::string_view path) {
  if (path.empty() || path[0] != '/' || path.find('\0') != std::string_view::npos) return false;
  // A "." or ".." part makes the path name another item than it shows: GIO normalises the path before it
  // acts (the trash of "/a/keep/sub/.." takes /a/keep, whether sub exists or not) and the kernel resolves
  // ".." through links. Repeated and trailing separators name the same item and stay.
  for (size_t at = 0; at < path.size();) {
    size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(at, end - at);
    if (part == "." || part == "..") return false;
    at = end + 1;
  }
  return true;
}

bool is_valid_windows_path(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return false;
  for (std::string_view prefix : {"\\\\?\\", "\\\\.\\", "//?/", "//./"}) {
    if (path.starts_with(prefix)) return false;
  }
  // Drive letter, colon, separator.
  if (path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
      path[1] == ':' && is_sep(path[2])) {
    return true;
  }
  // UNC: two separators, a server, a separator, a share.
  if (path.size() >= 2 && is_sep(path[0]) && is_sep(path[1])) {
    size_t i = 2;
    size_t server_start = i;
    while (i < path.size() && !is_sep(path[i])) ++i;
    if (i == server_start || i >= path.size()) return false;
    ++i;
    size_t share_start = i;
    while (i < path.size() && !is_sep(path[i])) ++i;
    return i > share_start;
  }
  return false;
}

std::filesystem::path validate_path(std::string_view path) {
  if (!is_valid_posix_path(path)) throw invalid_path(path);
  return std::filesystem::path(std::string(path));
}

std::filesystem::path validate_pdf_path(std::string_view path) {
  auto p = validate_path(path);
  auto ext = paths::path_extension(path);
  if (!ext || !util::ascii_iequals(*ext, "pdf")) {
    throw AppError::localized(AppError::general("PDFファイルのパスではありません: " + std::string(path)),
                              "native.command.pdfPathRequired")
        .with_param("path", std::string(path));
  }
  return p;
}

std::filesystem::path validate_json_path(std::string_view path) {
  auto p = validate_path(path);
  auto ext = paths::path_extension(path);
  if (!ext || !util::ascii_iequals(*ext, "json")) {
    throw AppError::localized(AppError::general("設定ファイル（.json）を指定してください"), "native.settings.jsonRequired");
  }
  return p;
}

}  // namespace tavlendo::paths
