/*
 * Builds the pointing hand from a cached frame, loading its sheet on demand, and starts its
 * animation.
 */
#include "CGuideSign.h"

#include "CAnimateFactory.h"

CGuideSign* CGuideSign::create() {
  eng::FrameCache* frames = eng::FrameCache::get();
  if (!frames->hasFrame(FRAME)) frames->addSheet(eng::FileUtils::get()->fullPath(SHEET));
  CGuideSign* sign = new CGuideSign();
  // Until autorelease is called this function is the only owner, so a failed init has to delete
  // the hand here.
  if (!sign->initWithFrame(frames->frame(FRAME), FRAME)) {
    delete sign;
    return nullptr;
  }
  // Positions refer to the left edge, four fifths up: 40 units above the bottom of a hand 50 high.
  sign->setAnchorPoint(eng::Point(0.0f, 0.8f));
  // Without an animation row the hand stays still.
  if (eng::Action* animation = CAnimateFactory::getAnimateByName(ANIMATION)) sign->runAction(animation);
  sign->autorelease();
  return sign;
}

CGuideSign* CGuideSign::parkedOn(eng::Node* parent) {
  CGuideSign* sign = parent ? create() : nullptr;
  if (!sign) return nullptr;
  sign->park();
  parent->addChild(sign);
  return sign;
}

CGuideSign::~CGuideSign() { stopAllActions(); }

void CGuideSign::park() { setPosition(eng::Point(PARK_X, PARK_Y)); }
