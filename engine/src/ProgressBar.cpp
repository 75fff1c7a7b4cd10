/*
 * Holds a retained sprite, takes over its size, and keeps a percentage within 0 to 100.
 */
#include "eng/ProgressBar.h"

#include <algorithm>
#include <cmath>

#include "eng/Log.h"
#include "eng/SpriteNode.h"

namespace eng {

ProgressBar::ProgressBar() = default;

ProgressBar::~ProgressBar() {
  if (m_pSprite) m_pSprite->release();
}

ProgressBar* ProgressBar::create(SpriteNode* sprite) {
  auto* p = new ProgressBar();
  p->setAnchorPoint(Point(0.5f, 0.5f));
  p->setSprite(sprite);
  return finishCreate(p, true);
}

void ProgressBar::setSprite(SpriteNode* s) {
  assignRetained(m_pSprite, s);
  setContentSize(s ? s->getContentSize() : Size());
}

void ProgressBar::setPercentage(float p) {
  // Infinity counts as 0, not as 100. Finite values are clamped: 150 gives 100, and -5 gives 0.
  if (!std::isfinite(p)) p = 0;
  m_fPercentage = std::min(100.0f, std::max(0.0f, p));
}

}  // namespace eng
