// The actions that need a picture node or a progress bar: Animate and ProgressTo.
#include "eng/Action.h"
#include "eng/Animation.h"
#include "eng/FrameCache.h"
#include "eng/Log.h"
#include "eng/ProgressBar.h"
#include "eng/SpriteNode.h"
#include "eng/Time.h"

namespace eng {

// Without an animation there is no action at all, so callers must be ready for null. The length is
// taken from the animation now, while update reads its frames and delay on every step.
Animate* Animate::create(Animation* animation) {
  if (!animation) {
    log("Animate::create  no animation");
    return nullptr;
  }
  auto* a = new Animate();
  a->m_pAnimation = animation;
  animation->retain();
  a->initDuration(animation->duration());
  a->autorelease();
  return a;
}

Animate::~Animate() {
  if (m_pAnimation) m_pAnimation->release();
}

void Animate::onStart() {
  IntervalAction::onStart();
  // No frame has index -1, so the first update after a start or restart sets a picture.
  m_iShown = -1;
  if (!dynamic_cast<SpriteNode*>(m_pTarget)) {
    log("Animate: the target %s is not a picture node; only the timing runs", m_pTarget->className().c_str());
  }
}

void Animate::update(float t) {
  const auto& frames = m_pAnimation->frames();
  auto* sprite = dynamic_cast<SpriteNode*>(m_pTarget);
  if (frames.empty() || !sprite) return;
  long count = static_cast<long>(frames.size());
  int64_t delayUs = toMicros(m_pAnimation->delayPerFrame());
  long index = count - 1;
  // The index comes from whole microseconds, and the remainder wraps it for loops. With 4 frames
  // of 100000 and 500000 elapsed, 5 % 4 shows frame 1. At the end, or with no delay, the last
  // frame is used.
  if (t < 1.0f && delayUs > 0) index = static_cast<long>((elapsedUs() / delayUs) % count);
  // Several steps can fall within one frame's delay; the sprite is touched only when the index
  // changes.
  if (index == m_iShown) return;
  m_iShown = index;
  sprite->setDisplayFrame(frames[static_cast<size_t>(index)]);
}

ProgressTo* ProgressTo::create(float d, float percent) {
  auto* a = new ProgressTo();
  a->initDuration(d);
  a->m_fEnd = percent;
  a->autorelease();
  return a;
}

void ProgressTo::onStart() {
  IntervalAction::onStart();
  auto* bar = dynamic_cast<ProgressBar*>(m_pTarget);
  if (!bar) log("ProgressTo: the target %s is not a progress bar", m_pTarget->className().c_str());
  // Any other kind of target starts from 0, and update then does nothing, so only the time passes.
  m_fStart = bar ? bar->percentage() : 0;
}

void ProgressTo::update(float t) {
  if (auto* bar = dynamic_cast<ProgressBar*>(m_pTarget)) {
    bar->setPercentage(t >= 1.0f ? m_fEnd : m_fStart + (m_fEnd - m_fStart) * t);
  }
}

}  // namespace eng
