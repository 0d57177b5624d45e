#pragma once
// The input check both verbs start with.

#include <optional>
#include <string>

#include "xdw/xdw_error.hpp"

namespace tavlendo::xdw::convert {

// Nothing when `path` names an existing regular file (links followed); otherwise (missing, a folder, a
// FIFO, a socket, a device) the Io
// error "ファイルが見つかりません: {path}" with the path as the caller wrote it.
std::optional<XdwError> check_input_file(const std::string& path);

}  // namespace tavlendo::xdw::convert
