#pragma once
// The outside world as the storage functions see it: the file system, the clock (times and pauses) and
// the environment. Production code uses the defaults; tests pass fakes to make any step fail or to skip
// the waits.

#include "platform/clock.hpp"
#include "platform/env.hpp"
#include "platform/fs.hpp"

namespace tavlendo::files {

struct Seams {
  platform::FileSystem* fs = &platform::real_fs();
  const platform::Clock* clock = &platform::system_clock();
  const platform::Env* env = &platform::process_env();
};

}  // namespace tavlendo::files
