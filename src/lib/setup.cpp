/*
 * Builds the application state in dependency order: the data path, the locale probe, the private
 * folders, the database, then the repairs that need the open pool. A failure up to and including
 * the database leaves as an AppError, while recovery, pruning and the temporary folder may fail
 * with only a log record. The state is registered last, so a throw leaves the shell without one.
 */
#include "lib/setup.hpp"

#include "db/connection.hpp"
#include "error/error.hpp"
#include "files/history.hpp"
#include "files/recovery.hpp"
#include "lib/cleanup.hpp"
#include "locale/locale.hpp"
#include "log/log.hpp"
#include "paths/paths.hpp"
#include "paths/temp.hpp"
#include "pdf/engine/tools.hpp"

namespace tavlendo::lib {

using error::AppError;
namespace fs = std::filesystem;

void setup_application(wire::Shell& shell, std::shared_ptr<wire::WaitingDocuments> waiting, const SetupOptions& options) {
  auto data_dir = paths::data_dir(*options.env);
  if (!data_dir) throw AppError::io_other("the local application-data folder cannot be determined");
  auto app_paths = std::make_shared<const paths::AppPaths>(paths::app_data_layout(*data_dir));

  // Must run before open_database: the probe reports a profile when the database file exists, and
  // a first start creates that file further down.
  locale::LocaleBootstrap locale = locale::probe_locale_bootstrap(*app_paths, *options.env);
  paths::ensure_private_dir(app_paths->data_dir);
  paths::ensure_private_dir(app_paths->history_dir);
  paths::ensure_private_dir(app_paths->jobs_dir);

  std::shared_ptr<db::DbPool> pool;
  try {
    pool = std::make_shared<db::DbPool>(db::connection::open_database(app_paths->db_file));
  } catch (const AppError& e) {
    // Wrapped anew so that the caller sees an I/O error whatever kind the open failed with.
    throw AppError::io_other(e.fmt());
  }

  try {
    size_t recovered = files::save::recover_interrupted_jobs(*pool);
    if (recovered > 0) log::warn("tavlendo", "Recovered {} unfinished job(s)", recovered);
  } catch (const AppError& e) {
    log::error("tavlendo", "Job recovery failed: {}", e.fmt());
  }
  try {
    files::history::prune_all_histories(*pool);
  } catch (const AppError& e) {
    log::error("tavlendo", "History prune failed: {}", e.fmt());
  }

  fs::path temp_dir;
  try {
    temp_dir = paths::private_temp_dir(*options.env);
  } catch (const AppError& e) {
    log::error("tavlendo", "Private temporary folder unavailable: {}", e.fmt());
  }
  // temp_dir is still the empty path here when the private folder was refused.
  remove_stale_work(app_paths->jobs_dir, temp_dir, *options.clock);

  auto tools = options.load_tools ? options.load_tools() : pdf::PdfTools::load_bundled();

  auto state = std::make_shared<wire::AppState>();
  state->locale = std::move(locale);
  state->db = std::move(pool);
  state->paths = std::move(app_paths);
  state->tools = std::move(tools);
  // A null queue is replaced by an empty one, so readers of the state need no null check.
  state->waiting_documents = waiting ? std::move(waiting) : std::make_shared<wire::WaitingDocuments>();
  shell.manage_state(std::move(state));
}

}  // namespace tavlendo::lib
