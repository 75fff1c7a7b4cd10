/*
 * Keeps a picture, its fill settings and a percentage as state on a node; the inline setters only
 * store their value, so changing the type or midpoint leaves the percentage and size untouched.
 */
#pragma once
// Progress bars (bar or radial) over a picture; everything is recorded.
#include "eng/Node.h"

namespace eng {

// A declaration is enough here because only pointers are used; code that calls into the sprite
// must include its full definition.
class SpriteNode;

enum class ProgressType { Bar, Radial };

class ProgressBar : public Node {
public:
  static ProgressBar* create(SpriteNode* sprite);
  ~ProgressBar() override;

  void setType(ProgressType t) { m_type = t; }
  ProgressType type() const { return m_type; }
  void setMidpoint(const Point& p) { m_ptMidpoint = p; }
  const Point& midpoint() const { return m_ptMidpoint; }
  void setBarChangeRate(const Point& p) { m_ptRate = p; }
  const Point& barChangeRate() const { return m_ptRate; }
  void setReverseDirection(bool on) { m_bReverse = on; }
  bool isReverseDirection() const { return m_bReverse; }
  // Passing 130 therefore reads back from percentage() as 100, and -5 as 0.
  void setPercentage(float p);  // clamped to 0-100
  float percentage() const { return m_fPercentage; }
  SpriteNode* sprite() const { return m_pSprite; }
  void setSprite(SpriteNode* s);  // the content size follows

protected:
  // Protected, so outside code obtains bars through create() and cannot construct one directly.
  ProgressBar();

private:
  SpriteNode* m_pSprite = nullptr;
  ProgressType m_type = ProgressType::Radial;
  Point m_ptMidpoint{0.5f, 0.5f};
  Point m_ptRate{1, 1};
  float m_fPercentage = 0;
  bool m_bReverse = false;
};

}  // namespace eng
