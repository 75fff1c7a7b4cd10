#pragma once
// Arithmetic of the stat formulas: single-precision floats, and truncation toward zero each time a
// value becomes an integer. Table values arrive by download, so every conversion saturates at the
// int range (NaN gives 0) instead of overflowing.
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

}  // namespace statmath
