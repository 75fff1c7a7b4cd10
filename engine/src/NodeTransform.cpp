/*
 * Converts points between a node's own space, its parent's and the world. toParentSpace takes the
 * point relative to the anchor, scales it, rotates it and adds the position; fromParentSpace
 * undoes these steps in reverse. The world conversions chain them but leave out the topmost node,
 * so world space is that node's own space.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "eng/Node.h"
#include "eng/Touch.h"

namespace eng {
namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
// A point no rectangle contains, for transforms that cannot be inverted (a zero scale).
constexpr float kNowhere = -std::numeric_limits<float>::max();
}  // namespace

Point Node::toParentSpace(const Point& local) const {
  Point a = anchorPointInPoints();
  float x = (local.x - a.x) * m_fScaleX;
  float y = (local.y - a.y) * m_fScaleY;
  if (m_fRotation != 0.0f) {
    float r = m_fRotation * kDegToRad, c = std::cos(r), s = std::sin(r);
    // With y pointing up, a positive angle turns clockwise: at 90 degrees (10, 0) becomes (0,
    // -10).
    float rx = x * c + y * s;
    float ry = -x * s + y * c;
    x = rx;
    y = ry;
  }
  return {m_ptPosition.x + x, m_ptPosition.y + y};
}

Point Node::fromParentSpace(const Point& p) const {
  float x = p.x - m_ptPosition.x;
  float y = p.y - m_ptPosition.y;
  if (m_fRotation != 0.0f) {
    float r = m_fRotation * kDegToRad, c = std::cos(r), s = std::sin(r);
    float rx = x * c - y * s;
    float ry = x * s + y * c;
    x = rx;
    y = ry;
  }
  if (m_fScaleX == 0.0f || m_fScaleY == 0.0f) return {kNowhere, kNowhere};
  Point a = anchorPointInPoints();
  return {x / m_fScaleX + a.x, y / m_fScaleY + a.y};
}

Point Node::convertToWorldSpace(const Point& local) const {
  Point p = local;
  for (const Node* n = this; n->getParent(); n = n->getParent()) p = n->toParentSpace(p);
  return p;
}

Point Node::convertToNodeSpace(const Point& world) const {
  std::vector<const Node*> chain;
  for (const Node* n = this; n->getParent(); n = n->getParent()) chain.push_back(n);
  Point p = world;
  // The chain was filled from this node upwards, so it is undone from its far end.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = (*it)->fromParentSpace(p);
  return p;
}

Point Node::convertTouchToNodeSpace(const Touch* touch) const {
  return touch ? convertToNodeSpace(touch->getLocation()) : Point();
}

Rect Node::boundingBox() const {
  const Point corners[4] = {toParentSpace({0, 0}), toParentSpace({m_size.width, 0}),
                            toParentSpace({0, m_size.height}), toParentSpace({m_size.width, m_size.height})};
  // Rotation or a negative scale can make any corner the outermost one. A 10 by 20 node turned by
  // 90 degrees gives a box 20 wide and 10 high.
  float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
  for (const Point& c : corners) {
    minX = std::min(minX, c.x);
    maxX = std::max(maxX, c.x);
    minY = std::min(minY, c.y);
    maxY = std::max(maxY, c.y);
  }
  return {minX, minY, maxX - minX, maxY - minY};
}

}  // namespace eng
