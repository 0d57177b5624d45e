#pragma once
// The desk's file operations: typed names, free destination names, rename, new folder, move, import and
// the trash. None of them ever replaces an existing item: every rename is a RENAME_NOREPLACE rename and
// every copy an exclusive create; a name taken in the meantime moves on to the next free name.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/fs.hpp"
#include "platform/trash.hpp"

namespace tavlendo::desk {

struct DeskImportResult {
  std::string path;
  bool removed = true;
};

// Throws the Localized "native.desk.invalidCharacters" error (param name) when the typed name is empty,
// has surrounding white space, holds one of " * / : < > ? \ | or is "." or "..".
void validate_name(std::string_view name);
// `path` when nothing is there (not even a dangling link), else "stem (n).ext" for the first free n >= 2.
std::filesystem::path unique_destination(platform::FileSystem& fs, const std::filesystem::path& path);

// Renames the item to `new_name` in its folder and answers the new path. "native.desk.nameExists" (param
// name) when another item has that name; a case-only rename on a case-insensitive mount, where the name
// finds the item itself, is allowed.
std::string desk_rename(platform::FileSystem& fs, const std::filesystem::path& path, std::string_view new_name);
// Creates `name` (or the next free name) in `parent` and answers its path.
std::string desk_create_folder(platform::FileSystem& fs, const std::filesystem::path& parent, std::string_view name);
// Moves one item into `folder` (under a free name) and answers where it is. An item already in that
// folder (same device and inode of the folders) stays where it is. Across file systems a file is copied,
// then its source deleted; a failed deletion removes the copy again and fails.
std::string move_one(platform::FileSystem& fs, const std::filesystem::path& source, const std::filesystem::path& folder);
// Moves one item into `folder`, copying when it cannot be renamed; removed is false when the source
// could not be deleted after the copy.
DeskImportResult import_one(platform::FileSystem& fs, const std::filesystem::path& source,
                            const std::filesystem::path& folder);
// Sends each item to the trash in order; the first failure ends it. "native.desk.trashUnavailable" when the
// item's mount has no trash (nothing changed), "native.desk.trashFailed" (param code) otherwise.
void desk_trash(platform::Trash& trash, const std::vector<std::filesystem::path>& paths);

nlohmann::ordered_json serialize_import_result(const DeskImportResult& result);

}  // namespace tavlendo::desk
