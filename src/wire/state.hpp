#pragma once
// The application state registered by the setup step, shared by every command.

#include <memory>
#include <mutex>
#include <utility>
#include <string>
#include <vector>

#include "locale/locale.hpp"
#include "paths/paths.hpp"

namespace tavlendo::db {
class DbPool;
}
namespace tavlendo::pdf {
struct PdfTools;
}

namespace tavlendo::wire {

// Document paths waiting for the front end: filled from the command line and by second launches,
// emptied by startup_files.
struct WaitingDocuments {
  std::mutex mutex;
  std::vector<std::string> paths;

  void append(std::vector<std::string> more) {
    std::lock_guard lock(mutex);
    for (auto& p : more) paths.push_back(std::move(p));
  }
  std::vector<std::string> take() {
    std::lock_guard lock(mutex);
    return std::exchange(paths, {});
  }
};

struct AppState {
  locale::LocaleBootstrap locale;
  std::shared_ptr<db::DbPool> db;
  std::shared_ptr<const paths::AppPaths> paths;
  std::shared_ptr<pdf::PdfTools> tools;
  std::shared_ptr<WaitingDocuments> waiting_documents;
};

}  // namespace tavlendo::wire

namespace tavlendo::commands {
// A copy of the state for a blocking task: the locale is copied, the shared members gain an owner.
inline wire::AppState clone_state_for_task(const wire::AppState& state) { return state; }
}  // namespace tavlendo::commands
