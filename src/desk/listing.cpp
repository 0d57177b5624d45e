/*
 * Collects the places where browsing can start, turns one folder into sorted rows, and gives both
 * a JSON form. Start locations come from environment variables and the user-dirs.dirs text; each
 * candidate goes through push_known_folder, so the order of those calls is the order of the
 * result. A listing reads names from one open directory, takes the status of each entry relative
 * to it, derives the kind and sorts at the end. Names and paths are turned into valid UTF-8 on the
 * way in, which the JSON step needs. Failures reach the caller as AppError.
 */
#include "desk/listing.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

#include "error/error.hpp"
#include "pdf/images/image_pdf.hpp"
#include "util/text.hpp"
#include "util/unicode.hpp"

namespace tavlendo::desk {

using error::AppError;

namespace {

// Follows links, so a link to a folder counts. A path whose status cannot be read counts as no
// directory.
bool is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Changes A to Z only, whatever the locale; the bytes of multi-byte UTF-8 characters stay as they
// are.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Adds a slash only where the base lacks one: "/a" and "/a/" joined with "b" both give "/a/b".
std::string joined(std::string_view base, std::string_view name) {
  std::string out(base);
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

// Times before 1970 become 0, and the part below a millisecond is cut off: 5 s and 250,900,000 ns
// give 5250.
int64_t millis_since_epoch(const struct timespec& ts) {
  if (ts.tv_sec < 0) return 0;
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

void push_known_folder(std::vector<KnownFolder>& list, std::string_view label, std::string_view label_key,
                       const std::optional<std::string>& path) {
  if (!path || path->empty() || !is_directory(*path)) return;
  // The first row for a path wins, so a folder reachable under two labels keeps the label pushed
  // first.
  for (const auto& row : list) {
    if (row.path == *path) return;
  }
  list.push_back({std::string(label), std::string(label_key), *path});
}

// Takes each line apart from the left: blanks, key, "=", opening quote, value. A line that fails a
// step is passed over, and a path found on an earlier line stays in force.
std::optional<std::string> parse_user_dir(std::string_view file_text, std::string_view key, std::string_view home) {
  std::optional<std::string> found;
  std::istringstream in{std::string(file_text)};
  std::string line;
  while (std::getline(in, line)) {
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] == '#') continue;
    std::string_view rest(line);
    rest.remove_prefix(at);
    if (rest.substr(0, key.size()) != key) continue;
    rest.remove_prefix(key.size());
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    // The key was compared as a prefix only, so this check also turns away longer names:
    // XDG_DOCUMENTS_DIRX leaves "X=", which does not start with "=".
    if (rest.empty() || rest.front() != '=') continue;
    rest.remove_prefix(1);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    if (rest.empty() || rest.front() != '"') continue;
    rest.remove_prefix(1);
    // The value runs to the closing quote; a backslash escapes the next character.
    std::string value;
    bool closed = false;
    for (size_t i = 0; i < rest.size(); ++i) {
      // The bound keeps a backslash at the very end of the line from reading past it; such a
      // backslash is taken literally.
      if (rest[i] == '\\' && i + 1 < rest.size()) {
        value += rest[++i];
      } else if (rest[i] == '"') {
        closed = true;
        break;
      } else {
        value += rest[i];
      }
    }
    if (!closed) continue;
    std::string path;
    // Only $HOME alone or followed by a slash is replaced, so "$HOMEX" is not. Dropping its five
    // characters from "$HOME/Docs" leaves "/Docs", which with home "/h" makes "/h/Docs".
    if (value == "$HOME" || value.rfind("$HOME/", 0) == 0) {
      path = std::string(home) + value.substr(5);
    } else if (!value.empty() && value.front() == '/') {
      path = value;
    } else {
      continue;  // xdg-user-dirs writes only these two forms
    }
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    found = path;  // the last assignment wins, as in the shell
  }
  return found;
}

std::vector<KnownFolder> known_folders(const platform::Env& env) {
  std::vector<KnownFolder> list;
  auto commercial = env.get("OneDriveCommercial");
  auto consumer = env.get("OneDriveConsumer");
  // The subfolders below are looked up under the commercial folder when it is set, otherwise under
  // the one in OneDrive.
  auto od = commercial ? commercial : env.get("OneDrive");
  push_known_folder(list, "OneDrive（会社）", "native.folder.companyOneDrive", commercial);
  push_known_folder(list, "OneDrive", "native.folder.oneDrive", consumer);
  if (od) {
    // The Japanese and the English folder names are both tried. Whichever exists gets a row, and
    // if both exist both do, as their paths differ.
    push_known_folder(list, "ドキュメント（OneDrive）", "native.folder.oneDriveDocuments", joined(*od, "ドキュメント"));
    push_known_folder(list, "ドキュメント（OneDrive）", "native.folder.oneDriveDocuments", joined(*od, "Documents"));
    push_known_folder(list, "デスクトップ（OneDrive）", "native.folder.oneDriveDesktop", joined(*od, "デスクトップ"));
    push_known_folder(list, "デスクトップ（OneDrive）", "native.folder.oneDriveDesktop", joined(*od, "Desktop"));
  }
  auto home = env.get("HOME");
  if (home && !home->empty()) {
    std::string user_dirs;
    auto config = env.get("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored in favour of ~/.config, as the XDG base directory
    // rules ask.
    std::string config_dir = config && !config->empty() && config->front() == '/' ? *config : joined(*home, ".config");
    std::ifstream in(joined(config_dir, "user-dirs.dirs"), std::ios::binary);
    // A file that cannot be opened leaves the text empty, so the lookups below fall back to the
    // default names.
    if (in) user_dirs.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // parse_user_dir strips trailing slashes from its result, so home needs the same form for the
    // comparison below: "$HOME/" and "/h/" both end up as "/h".
    std::string home_text = *home;
    while (home_text.size() > 1 && home_text.back() == '/') home_text.pop_back();
    auto user_dir = [&](std::string_view key, std::string_view fallback) -> std::optional<std::string> {
      auto path = parse_user_dir(user_dirs, key, home_text);
      if (!path) return joined(home_text, fallback);
      if (*path == home_text) return std::nullopt;  // a disabled folder points at HOME
      return path;
    };
    push_known_folder(list, "ドキュメント（このPC）", "native.folder.pcDocuments", user_dir("XDG_DOCUMENTS_DIR", "Documents"));
    push_known_folder(list, "デスクトップ（このPC）", "native.folder.pcDesktop", user_dir("XDG_DESKTOP_DIR", "Desktop"));
    push_known_folder(list, "ダウンロード", "native.folder.downloads", user_dir("XDG_DOWNLOAD_DIR", "Downloads"));
  }
  return list;
}

// A leading dot alone starts no extension, so ".pdf" is Other, while "a.b.PDF" goes by its last
// part and is Pdf.
DeskKind kind_of_name(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return DeskKind::Other;
  std::string ext = ascii_lower(name.substr(dot + 1));
  if (ext == "pdf") return DeskKind::Pdf;
  if (ext == "xdw") return DeskKind::Xdw;
  if (ext == "xbd") return DeskKind::Xbd;
  // This check gets the whole lower-cased name, not the extension cut out above.
  if (pdf::image_pdf::is_supported_image_extension(ascii_lower(name))) return DeskKind::Image;
  return DeskKind::Other;
}

std::vector<DeskEntry> list_folder(const std::filesystem::path& folder) {
  // With O_DIRECTORY the open itself fails with ENOTDIR on a plain file, so no separate check is
  // needed beforehand.
  int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) {
    int err = errno;
    struct stat st {};
    // The saved error is used because stat can overwrite errno. A directory that exists but may
    // not be opened, for example for lack of permission, gets past this test and is reported as
    // Io.
    if (err == ENOENT || err == ENOTDIR || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      throw AppError::not_found(util::lossy_utf8(folder.string()));
    }
    throw AppError::io(err, folder.string());
  }
  // On success the stream owns the descriptor, and closedir closes it. dir_fd stays usable for
  // fstatat until then. On failure it is still ours to close.
  DIR* dir = ::fdopendir(dir_fd);
  if (!dir) {
    int err = errno;
    ::close(dir_fd);
    throw AppError::io(err, folder.string());
  }
  struct Sorted {
    std::string key;
    DeskEntry entry;
  };
  std::vector<Sorted> entries;
  std::string base = folder.string();
  while (true) {
    errno = 0;
    struct dirent* d = ::readdir(dir);
    if (!d) break;
    // The view points into the directory stream's buffer and holds only until the next readdir, so
    // whatever is kept has to be copied in this pass.
    std::string_view name(d->d_name);
    if (name == "." || name == ".." || name.substr(0, 2) == "~$") continue;
    struct stat st {};
    // Links are not followed, so they can be told apart below. An entry deleted since its name was
    // read fails here and is left out.
    if (::fstatat(dir_fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    DeskEntry e;
    e.name = util::lossy_utf8(name);
    e.path = util::lossy_utf8(joined(base, name));
    if (S_ISDIR(st.st_mode)) {
      e.kind = DeskKind::Folder;
    } else if (S_ISLNK(st.st_mode)) {
      // A link to a folder is no folder of this listing; a link to a file goes by its name.
      struct stat target {};
      // Flag 0 follows the link. A broken link fails here and is classed by its own name.
      bool to_dir = ::fstatat(dir_fd, d->d_name, &target, 0) == 0 && S_ISDIR(target.st_mode);
      e.kind = to_dir ? DeskKind::Other : kind_of_name(name);
    } else {
      e.kind = kind_of_name(name);
    }
    e.size = e.kind == DeskKind::Folder ? 0 : static_cast<uint64_t>(st.st_size);
    e.modified_ms = millis_since_epoch(st.st_mtim);
    e.hidden = name.front() == '.';
    // Braces evaluate from left to right, so the key is made from e.name before e is moved away.
    entries.push_back({util::to_lower_unicode(e.name), std::move(e)});
  }
  ::closedir(dir);
  // Names that differ only in case have equal keys and keep the order readdir gave them. The keys
  // are computed once per entry, not on each comparison.
  std::stable_sort(entries.begin(), entries.end(), [](const Sorted& a, const Sorted& b) {
    bool fa = a.entry.kind == DeskKind::Folder, fb = b.entry.kind == DeskKind::Folder;
    if (fa != fb) return fa;
    return a.key < b.key;  // byte order of UTF-8 is code point order
  });
  std::vector<DeskEntry> out;
  out.reserve(entries.size());
  for (auto& s : entries) out.push_back(std::move(s.entry));
  return out;
}

// Strips the two leading backslashes and trailing separators; what remains must be one part.
// "\\nas\" gives "nas", while "\\nas\docs" still holds a separator and gives nothing.
std::optional<std::string> unc_server_root(std::string_view path) {
  if (path.size() <= 2 || path[0] != '\\' || path[1] != '\\') return std::nullopt;
  std::string_view rest = path.substr(2);
  while (!rest.empty() && (rest.back() == '\\' || rest.back() == '/')) rest.remove_suffix(1);
  if (rest.empty()) return std::nullopt;
  // "\\." and "\\?" begin Windows device paths and name no server.
  if (rest == "." || rest == "?") return std::nullopt;
  // The length 3 is given so that the NUL belongs to the set; without it the text would end at its
  // first character.
  if (rest.find_first_of(std::string_view("\0\\/", 3)) != std::string_view::npos) return std::nullopt;
  return std::string(rest);
}

std::vector<DeskEntry> list_server_shares(const std::string& server) {
  constexpr int kNotSupported = 50;  // the status a server answers for an enumeration it does not offer
  throw AppError::localized(AppError::general(server + " の共有フォルダの一覧を読めませんでした（コード " +
                                              std::to_string(kNotSupported) +
                                              "）。共有フォルダを直接開くか、［エクスプローラーで表示］で開いてください"),
                            "deskNav.error.shares")
      .with_param("server", server)
      .with_param("code", kNotSupported);
}

void open_in_explorer(platform::Opener& opener, const std::filesystem::path& folder) {
  std::string text = util::lossy_utf8(folder.string());
  // A std::exception from the opener is replaced by one error with a fixed key, so callers need
  // not know how the opener fails.
  try {
    opener.open_folder(folder);
  } catch (const std::exception&) {
    throw AppError::localized(AppError::general("エクスプローラーで開けませんでした: " + text), "deskNav.error.openFolder")
        .with_param("path", text);
  }
}

std::string serialize_desk_kind(DeskKind kind) {
  switch (kind) {
    case DeskKind::Folder: return "folder";
    case DeskKind::Pdf: return "pdf";
    case DeskKind::Xdw: return "xdw";
    case DeskKind::Xbd: return "xbd";
    case DeskKind::Image: return "image";
    case DeskKind::Other: return "other";
  }
  // Reached only by a value outside the enum. With no default branch above, a compiler can warn
  // when a new kind lacks its case.
  return "other";
}

// Keys come out in the order they are added here, and a test compares the exact text. dump()
// throws on text that is not UTF-8, so the strings must already be converted, as list_folder does.
// It leaves cloud_only at false.
nlohmann::ordered_json serialize_desk_entry(const DeskEntry& e) {
  nlohmann::ordered_json j;
  j["name"] = e.name;
  j["path"] = e.path;
  j["kind"] = serialize_desk_kind(e.kind);
  j["size"] = e.size;
  j["modifiedMs"] = e.modified_ms;
  j["cloudOnly"] = e.cloud_only;
  j["hidden"] = e.hidden;
  return j;
}

nlohmann::ordered_json serialize_known_folder(const KnownFolder& f) {
  nlohmann::ordered_json j;
  j["label"] = f.label;
  j["labelKey"] = f.label_key;
  j["path"] = f.path;
  return j;
}

}  // namespace tavlendo::desk
