/*
 * Colour constants and the basic point and rectangle tests.
 */
#include "eng/Geometry.h"

#include <cmath>

namespace eng {

const Color3B Color3B::BLACK{0, 0, 0};
const Color3B Color3B::WHITE{255, 255, 255};
const Color3B Color3B::RED{255, 0, 0};

float Point::distance(const Point& o) const { return (*this - o).length(); }

float Point::length() const { return std::sqrt(x * x + y * y); }

bool Rect::containsPoint(const Point& p) const {
  // The right and top edges are outside, so a point on a shared edge belongs to just one of two
  // neighbours.
  return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool Rect::intersectsRect(const Rect& o) const {
  // Rectangles that only touch do not intersect.
  return minX() < o.maxX() && o.minX() < maxX() && minY() < o.maxY() && o.minY() < maxY();
}

}  // namespace eng
