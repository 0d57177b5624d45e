#pragma once
// The setup step: run once when the shell's event loop is ready, before any command.

#include <functional>
#include <memory>

#include "wire/shell.hpp"
#include "wire/state.hpp"
#include "platform/clock.hpp"
#include "platform/env.hpp"

namespace tavlendo::lib {

struct SetupOptions {
  const platform::Env* env = &platform::process_env();
  const platform::Clock* clock = &platform::system_clock();
  // Loads the PDF engine and finds qpdf (logging what is missing); tests pass their own.
  std::function<std::shared_ptr<pdf::PdfTools>()> load_tools;
};

// Lays out the data folder, probes the locale, creates "history" and "jobs", opens the database, closes
// interrupted saves, prunes the version history, removes stale work, loads the PDF tools and registers
// the wire::AppState with the shell. Throws AppError for the fatal failures (no data folder, locale probe,
// folders, database); the others are logged and the program runs without what they provide.
void setup_application(wire::Shell& shell, std::shared_ptr<wire::WaitingDocuments> waiting, const SetupOptions& options = {});

}  // namespace tavlendo::lib
