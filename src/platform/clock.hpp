#pragma once
// The wall clock behind an interface, so that tests can set the time.

#include <chrono>
#include <memory>

namespace tavlendo::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::system_clock::time_point now() const = 0;
  // Sleeps for `d`; fakes advance their time instead.
  virtual void sleep_for(std::chrono::milliseconds d) const = 0;
};

// The real clock. Never null.
const Clock& system_clock();

class FakeClock : public Clock {
 public:
  explicit FakeClock(std::chrono::system_clock::time_point start = std::chrono::system_clock::time_point{})
      : now_(start) {}
  std::chrono::system_clock::time_point now() const override { return now_; }
  void sleep_for(std::chrono::milliseconds d) const override { now_ += d; }
  void set(std::chrono::system_clock::time_point t) { now_ = t; }
  void advance(std::chrono::milliseconds d) { now_ += d; }

 private:
  mutable std::chrono::system_clock::time_point now_;
};

}  // namespace tavlendo::platform
