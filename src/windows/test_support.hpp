#pragma once
// Test access to the window registry's locks (tests only).

#include <stdexcept>

#include "windows/registry.hpp"

namespace tavlendo::windows {

// Marks the registry's locks as a holder that failed would leave them.
struct WindowsTestAccess {
  template <typename M>
  static void poison(M& mutex) {
    try {
      auto guard = mutex.lock();
      throw std::runtime_error("holder failed");
    } catch (const std::runtime_error&) {
    }
  }
  static void poison_waiters(Windows& w) { poison(w.waiters_); }
  static void poison_pending(Windows& w) { poison(w.pending_); }
  static void poison_focus(Windows& w) { poison(w.last_focused_); }
};

}  // namespace tavlendo::windows
