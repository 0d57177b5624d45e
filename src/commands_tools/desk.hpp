#pragma once
// The desk's asynchronous commands; their file-system work runs on the blocking pool.
//   desk_list {path} → [DeskEntry]; desk_open_folder {path} → null; desk_import {paths, folder} →
//   [DeskImportResult]; desk_thumbnail {path, width} → PNG bytes (raw); desk_known_folders → [KnownFolder];
//   desk_merge {paths, target} → SaveResult.

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "files/seams.hpp"
#include "pdf/tools.hpp"
#include "wire/call.hpp"
#include "wire/shell.hpp"
#include "wire/state.hpp"

namespace tavlendo::commands_tools {

void desk_list_future(wire::Shell& shell, wire::Call call);
void desk_open_folder_future(wire::Shell& shell, wire::Call call);
void desk_import_future(wire::Shell& shell, wire::Call call);
void desk_thumbnail_future(wire::Shell& shell, wire::Call call);
void desk_known_folders_future(wire::Shell& shell, wire::Call call);
void desk_merge_future(wire::Shell& shell, wire::Call call);

// The thumbnail of a checked path: the engine must be loaded (images too); the width is clamped to
// 64 … 1200; the cache is the data folder's "thumbs".
std::string desk_thumbnail_blocking(const pdf::PdfTools& tools, const std::filesystem::path& data_dir,
                                    const std::filesystem::path& path, uint32_t width);
// Merges the checked paths with qpdf and writes the result through the save pipeline's create-only mode
// under the first free name beside `target` (`target`, "stem (2).ext", …): a name taken meanwhile, by
// another merge or program, is never replaced; the next free one is taken. Answers the SaveResult, whose
// snapshot names the file written. File-system calls go through `seams`.
nlohmann::ordered_json desk_merge_blocking(const wire::AppState& state, const std::vector<std::filesystem::path>& paths,
                                           const std::filesystem::path& target, const files::Seams& seams = {});

}  // namespace tavlendo::commands_tools
