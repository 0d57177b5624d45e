#pragma once
// Numbers from outside input, bounded.

#include <cmath>
#include <cstdint>
#include <limits>

namespace tavlendo::util {

// Truncates toward zero to a signed 64-bit integer without overflow: not-a-number gives 0, a value beyond
// the range (an infinity included) the nearest end of it.
inline int64_t saturating_i64(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  if (v <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

}  // namespace tavlendo::util
