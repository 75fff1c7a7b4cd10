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
  if (!sprite) {
    log("ProgressBar::create  no picture");
    return finishCreate(p, false);
  }
  assignRetained(p->m_pSprite, sprite);
  p->setContentSize(sprite->getContentSize());
  return finishCreate(p, true);
}

void ProgressBar::setPercentage(float p) {
  if (!std::isfinite(p)) p = 0;
  m_fPercentage = std::min(100.0f, std::max(0.0f, p));
}

}  // namespace eng
