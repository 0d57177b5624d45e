#pragma once
// The start-up clean-up of stale work items.

#include <filesystem>

#include "platform/clock.hpp"

namespace tavlendo::lib {

// Removes entries last written more than 86,400 s before `clock.now()`: every entry of `jobs_dir`, and
// the entries of `temp_dir` whose names are our own (paths::is_own_temp_name). Folders go with their
// content, links are removed as links and never followed; entries from the future stay. Failures are
// ignored. Logs "Removed {} stale work item(s)" when anything went, and returns the count.
size_t remove_stale_work(const std::filesystem::path& jobs_dir, const std::filesystem::path& temp_dir,
                         const platform::Clock& clock = platform::system_clock());

}  // namespace tavlendo::lib
