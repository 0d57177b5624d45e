/*
 * Runs a caller's work on the shared engine under its lock, and reports a poisoned lock or absent
 * engine as an AppError.
 */
#pragma once
// Template part of engine.hpp.

#include <optional>
#include <utility>

#include "error/error.hpp"

namespace tavlendo::pdf {

template <typename F>
auto with_engine(LockedEngine& locked, F&& work) -> decltype(work(std::declval<PdfEngine&>())) {
  std::optional<error::AppError> failure;
  {
    auto guard = locked.lock();
    if (locked.poisoned()) {
      failure = error::from_poisoned_lock();
    } else if (!*guard) {
      failure = error::AppError::pdf("PDFiumを読み込めていません");
    } else {
      try {
        return std::forward<F>(work)(**guard);
      } catch (const error::AppError& e) {
        // Held until the guard is released, since an exception that unwinds through the guard
        // poisons the lock for good.
        failure = e;
      }
    }
  }
  throw *failure;
}

}  // namespace tavlendo::pdf
