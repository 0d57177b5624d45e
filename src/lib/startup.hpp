#pragma once
// Start-up helpers of application mode: the document rule of the command line.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tavlendo::lib {

// True when the argument names a document we open: ".pdf", ".xdw", ".xbd" or a supported image
// extension, after Unicode lower-casing. Whether the file exists is not tested.
bool is_startup_document(std::string_view argument);

// The document arguments (argv[1..]) in order. A relative path is made absolute against `cwd` and every
// path is normalised lexically ("." and ".." parts folded): the commands refuse relative paths and paths
// with such parts, so one passed on unchanged could never be opened.
std::vector<std::string> collect_startup_documents(const std::vector<std::string>& args,
                                                   const std::filesystem::path& cwd);

}  // namespace tavlendo::lib
