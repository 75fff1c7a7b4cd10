/*
 * Small helpers for the battle screen: scale and random offsets, animations looked up by name, and
 * ready-made nodes and actions. A missing animation becomes an empty delay and null steps are
 * dropped from sequences, so callers can chain actions without checking each one.
 */
#include "CBattleFx.h"

#include <climits>
#include <set>

#include "CAnimateFactory.h"
#include "eng/Animation.h"
#include "eng/Time.h"

float CBattleFx::scale() { return eng::Director::get()->relativeScaleFactor(); }

eng::Size CBattleFx::window() { return eng::Director::get()->winSize(); }

// INT_MIN has no positive counterpart in an int, so it maps to INT_MAX instead of overflowing.
int CBattleFx::magnitude(int v) { return v == INT_MIN ? INT_MAX : v < 0 ? -v : v; }

double CBattleFx::draw() { return eng::random01(); }

float CBattleFx::spread(float k) {
  // The offset is cut to whole units before a second draw picks its side: k 30 at scale 1 and a
  // draw of 0.5 give 15 or -15.
  float dx = static_cast<float>(static_cast<int>(draw() * k * scale()));
  if (draw() < 0.5) dx = -dx;
  return dx;
}

eng::Action* CBattleFx::findAnimation(const std::string& name) {
  eng::Action* action = CAnimateFactory::getAnimateByName(name);
  // A repeating animation is unwrapped to a single run, since a sequence would otherwise be held
  // up by it before its next step.
  if (auto* endless = dynamic_cast<eng::Repeat*>(action))
    if (auto* inner = dynamic_cast<eng::Animate*>(endless->inner())) return eng::Animate::create(inner->animation());
  return action;
}

eng::Action* CBattleFx::animationOnce(const std::string& name) {
  if (eng::Action* action = findAnimation(name)) return action;
  static std::set<std::string> s_setReported;
  // The insert succeeds only for a new name, so each missing animation is logged once.
  if (s_setReported.insert(name).second) eng::log("CBattleFx::animationOnce  no animation %s", name.c_str());
  return eng::Delay::create(0);
}

eng::SpriteNode* CBattleFx::animationNode(const std::string& name, eng::Action* then) {
  eng::SpriteNode* node = eng::SpriteNode::create();
  node->runAction(sequence({animationOnce(name), then}));
  return node;
}

eng::ProgressBar* CBattleFx::fillingBar(eng::SpriteNode* picture, const eng::Point& at, const eng::Point& anchor) {
  eng::ProgressBar* bar = eng::ProgressBar::create(picture);
  bar->setType(eng::ProgressType::Bar);
  bar->setMidpoint(eng::Point(0, 0));
  // A change rate of 1 across and 0 upward makes the bar grow sideways only, from the left edge
  // set by the midpoint.
  bar->setBarChangeRate(eng::Point(1, 0));
  bar->setAnchorPoint(anchor);
  bar->setPosition(at);
  bar->setPercentage(100);
  return bar;
}

eng::SpriteNode* CBattleFx::picture(const std::string& frameName) {
  eng::SpriteNode* node = eng::SpriteNode::createWithFrameName(frameName);
  if (!node) eng::log("CBattleFx::picture  no frame %s", frameName.c_str());
  return node;
}

eng::Action* CBattleFx::sequence(std::initializer_list<eng::Action*> actions) {
  std::vector<eng::Action*> steps;
  for (eng::Action* action : actions)
    if (action) steps.push_back(action);
  if (steps.empty()) return eng::Delay::create(0);
  // A single remaining step is returned as it is, without a sequence around it.
  if (steps.size() == 1) return steps.front();
  return eng::Sequence::create(steps);
}

eng::Action* CBattleFx::removeSelf() {
  return eng::CallN::create(
      eng::CallNHandler::lambda("CBattleFx::removeSelf", [](eng::Node* node) { node->removeFromParentAndCleanup(true); }));
}

void CBattleFx::showPart(eng::SpriteNode* picture, const eng::PictureFrame* frame, const eng::Rect& shown,
                         const eng::Size& untrimmed) {
  picture->setTextureRect(shown, frame->isRotated(), untrimmed);
}
