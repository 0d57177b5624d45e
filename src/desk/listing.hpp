#pragma once
// The desk's folder browsing: the start locations, the listing of one folder, server roots and opening a
// folder in the file manager.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/env.hpp"
#include "platform/opener.hpp"

namespace tavlendo::desk {

enum class DeskKind { Folder, Pdf, Xdw, Xbd, Image, Other };

struct DeskEntry {
  std::string name;
  std::string path;
  DeskKind kind = DeskKind::Other;
  uint64_t size = 0;
  int64_t modified_ms = 0;
  bool cloud_only = false;
  bool hidden = false;
};

struct KnownFolder {
  std::string label;
  std::string label_key;
  std::string path;
};

// The start locations that exist, in their fixed order, without duplicates. Never fails.
std::vector<KnownFolder> known_folders(const platform::Env& env);
// Appends the row when `path` is given, names an existing directory and is not in the list yet (exact
// comparison: letter case matters on Linux).
void push_known_folder(std::vector<KnownFolder>& list, std::string_view label, std::string_view label_key,
                       const std::optional<std::string>& path);
// The XDG user folder named `key` ("XDG_DOCUMENTS_DIR" ...) from the text of a user-dirs.dirs file, with
// "$HOME" replaced by `home`; nothing when the file does not set it or sets it unreadably.
std::optional<std::string> parse_user_dir(std::string_view file_text, std::string_view key, std::string_view home);

// The kind of a file by its name (the extension in any letter case).
DeskKind kind_of_name(std::string_view name);
// The entries of a folder: folders first, then by the fully lower-cased name. Throws NotFound (text: the
// path) when the path is not an existing directory, Io when it cannot be read.
std::vector<DeskEntry> list_folder(const std::filesystem::path& folder);
// The server of a bare server root ("\\nas", "\\nas\"), or nothing.
std::optional<std::string> unc_server_root(std::string_view path);
// Linux paths have no server shares: always the "deskNav.error.shares" error.
std::vector<DeskEntry> list_server_shares(const std::string& server);
// Opens a folder in the file manager; failure is "deskNav.error.openFolder".
void open_in_explorer(platform::Opener& opener, const std::filesystem::path& folder);

std::string serialize_desk_kind(DeskKind kind);
nlohmann::ordered_json serialize_desk_entry(const DeskEntry& entry);
nlohmann::ordered_json serialize_known_folder(const KnownFolder& folder);

}  // namespace tavlendo::desk
