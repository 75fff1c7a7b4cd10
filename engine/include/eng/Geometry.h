/*
 * Supplies small value types that are copied freely, own no memory and need no clean-up. Rect is
 * built from a Point and a Size and compares through their operators, so equality is exact on each
 * float, with no tolerance. Default construction gives zeros, except for a colour, which starts
 * white.
 */
#pragma once
// Plain geometric values in design points: points, sizes, rectangles, colours, time of day.
#include <cstdint>

namespace eng {

struct Point {
  float x = 0.0f;
  float y = 0.0f;

  constexpr Point() = default;
  constexpr Point(float px, float py) : x(px), y(py) {}

  constexpr Point operator+(const Point& o) const { return {x + o.x, y + o.y}; }
  constexpr Point operator-(const Point& o) const { return {x - o.x, y - o.y}; }
  constexpr Point operator-() const { return {-x, -y}; }
  constexpr Point operator*(float s) const { return {x * s, y * s}; }
  Point& operator+=(const Point& o) { x += o.x; y += o.y; return *this; }
  // Exact comparison: values reached by different arithmetic may differ in the last bit, and a NaN
  // coordinate makes a point unequal even to itself.
  constexpr bool operator==(const Point& o) const { return x == o.x && y == o.y; }
  constexpr bool operator!=(const Point& o) const { return !(*this == o); }

  float distance(const Point& o) const;
  float length() const;
};

struct Size {
  float width = 0.0f;
  float height = 0.0f;

  constexpr Size() = default;
  constexpr Size(float w, float h) : width(w), height(h) {}
  constexpr bool operator==(const Size& o) const { return width == o.width && height == o.height; }
  constexpr bool operator!=(const Size& o) const { return !(*this == o); }
};

struct Rect {
  Point origin;
  Size size;

  constexpr Rect() = default;
  // Takes a corner and an extent, not two corners: Rect(10, 20, 30, 40) has maxX 40 and maxY 60.
  constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
  constexpr Rect(Point o, Size s) : origin(o), size(s) {}

  float minX() const { return origin.x; }
  float minY() const { return origin.y; }
  // Computed on each call, so it follows changes to origin or size; a negative width puts it below
  // minX.
  float maxX() const { return origin.x + size.width; }
  float maxY() const { return origin.y + size.height; }

  // origin <= p < origin + size, on both axes.
  bool containsPoint(const Point& p) const;
  // True when the two rectangles share inner points (touching edges do not count).
  bool intersectsRect(const Rect& o) const;
  bool operator==(const Rect& o) const { return origin == o.origin && size == o.size; }
  bool operator!=(const Rect& o) const { return !(*this == o); }
};

struct Color3B {
  uint8_t r = 255;
  uint8_t g = 255;
  uint8_t b = 255;

  constexpr Color3B() = default;
  constexpr Color3B(uint8_t pr, uint8_t pg, uint8_t pb) : r(pr), g(pg), b(pb) {}
  constexpr bool operator==(const Color3B& o) const { return r == o.r && g == o.g && b == o.b; }
  constexpr bool operator!=(const Color3B& o) const { return !(*this == o); }

  // Only declared here, because Color3B is still incomplete inside its own body; the definitions
  // must follow outside it.
  static const Color3B BLACK;
  static const Color3B WHITE;
  static const Color3B RED;
};

// A time of day, as gettimeofday gives it.
struct TimeVal {
  // Widen to 64 bits before converting to microseconds: 3000 s is 3,000,000,000 us, beyond
  // int32_t.
  int32_t sec = 0;
  int32_t usec = 0;
};

}  // namespace eng
