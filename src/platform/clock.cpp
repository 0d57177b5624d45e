/*
 * Serves time and sleep from the standard library through one stateless object, which is built on
 * the first call and shared afterwards.
 */
#include "platform/clock.hpp"

#include <thread>

namespace tavlendo::platform {
namespace {
class SystemClock final : public Clock {
 public:
  std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now(); }
  void sleep_for(std::chrono::milliseconds d) const override { std::this_thread::sleep_for(d); }
};
}  // namespace

const Clock& system_clock() {
  static const SystemClock clock;
  return clock;
}

}  // namespace tavlendo::platform
