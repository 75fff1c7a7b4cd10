#pragma once
// Arithmetic of the stat formulas: single-precision floats, and truncation toward zero each time a
// value becomes an integer. Table values arrive by download and counts by the server, so every
// conversion saturates at the int range (NaN gives 0) instead of overflowing, and so does every sum
// of a held value and such a value (addSaturated).
#include <cmath>
#include <cstdint>
#include <limits>

namespace statmath {

inline int truncToInt(float value) {
  if (std::isnan(value)) return 0;
  // 2^31 is exactly representable; every float below it converts without overflow.
  if (value >= 2147483648.0f) return std::numeric_limits<int>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

inline int clampToInt(int64_t value) {
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

// held + delta, saturated at the int range.
inline int addSaturated(int held, int64_t delta) {
  constexpr int64_t kReach = int64_t{1} << 33;  // beyond any int sum; keeps the 64-bit sum exact
  if (delta > kReach) delta = kReach;
  if (delta < -kReach) delta = -kReach;
  return clampToInt(static_cast<int64_t>(held) + delta);
}

}  // namespace statmath
