#pragma once
// A mutex that stays marked when a holder left it by an exception. Later lockers still get the lock,
// but `poisoned()` tells them that the protected value may be half-changed.

#include <mutex>

namespace tavlendo::util {

template <typename T>
class PoisonMutex {
 public:
  class Guard {
   public:
    Guard(PoisonMutex& owner) : owner_(&owner), lock_(owner.mutex_), exceptions_(std::uncaught_exceptions()) {}
    Guard(Guard&&) = default;
    ~Guard() {
      if (owner_ && std::uncaught_exceptions() > exceptions_) owner_->poisoned_ = true;
    }
    T& operator*() { return owner_->value_; }
    T* operator->() { return &owner_->value_; }
    // Marks the lock healthy again after the caller restored the value.
    void clear_poison() { owner_->poisoned_ = false; }

   private:
    PoisonMutex* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  template <typename... Args>
  explicit PoisonMutex(Args&&... args) : value_(std::forward<Args>(args)...) {}

  // Locks; the guard marks the mutex poisoned if it is destroyed while an exception unwinds.
  Guard lock() { return Guard(*this); }
  bool poisoned() const { return poisoned_; }

 private:
  std::mutex mutex_;
  T value_;
  bool poisoned_ = false;
};

}  // namespace tavlendo::util
