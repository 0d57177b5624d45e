#pragma once
// The input check both verbs start with.

#include <optional>
#include <string>

#include "xdw/xdw_error.hpp"

namespace tavlendo::xdw::convert {

// Nothing when `path` names an existing entry that is not a folder (links followed); otherwise the Io
// error "ファイルが見つかりません: {path}" with the path as the caller wrote it.
std::optional<XdwError> check_input_file(const std::string& path);

}  // namespace tavlendo::xdw::convert
