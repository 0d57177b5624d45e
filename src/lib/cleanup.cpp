/*
 * Deletes old entries from the jobs folder, and old entries with our own names from the temp
 * folder, looking one level down and judging each entry by its own modification time.
 */
#include "lib/cleanup.hpp"

#include <sys/stat.h>

#include <chrono>

#include "log/log.hpp"
#include "paths/paths.hpp"

namespace tavlendo::lib {

namespace fs = std::filesystem;

namespace {

constexpr auto kStaleAfter = std::chrono::seconds(86'400);

size_t sweep(const fs::path& folder, bool own_names_only, std::chrono::system_clock::time_point now) {
  size_t removed = 0;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return 0;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path& path = it->path();
    if (own_names_only && !paths::is_own_temp_name(path.filename().string())) continue;
    struct stat st {};
    // lstat reads a link's own time and type, so S_ISDIR below is false for a link to a folder and
    // only the link goes.
    if (::lstat(path.c_str(), &st) != 0) continue;
    auto written = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    // Exactly 86,400 s old stays; one millisecond more goes.
    if (written > now || now - written <= kStaleAfter) continue;
    std::error_code remove_error;
    if (S_ISDIR(st.st_mode)) {
      fs::remove_all(path, remove_error);  // removes links inside as links
    } else {
      fs::remove(path, remove_error);
    }
    // An entry that could not be removed is left out of the count.
    if (!remove_error) ++removed;
  }
  return removed;
}

}  // namespace

size_t remove_stale_work(const fs::path& jobs_dir, const fs::path& temp_dir, const platform::Clock& clock) {
  auto now = clock.now();
  size_t removed = sweep(jobs_dir, false, now);
  if (!temp_dir.empty()) removed += sweep(temp_dir, true, now);
  if (removed > 0) log::info("tavlendo", "Removed {} stale work item(s)", removed);
  return removed;
}

}  // namespace tavlendo::lib
