#pragma once
// The request of apply_page_ops ("x-page-ops") under the names the commands use; the type and its
// reader live in pdf/ beside the page operations that take it.

#include "pdf/pages/page_ops_request.hpp"

namespace tavlendo::commands {

using pdf::page_ops::PageOpsRequest;
using pdf::page_ops::PageSource;
using pdf::page_ops::PageSpec;
using pdf::page_ops::parse_page_ops_request;

}  // namespace tavlendo::commands
