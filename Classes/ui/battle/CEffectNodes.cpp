// The common end of the effect nodes, the bottom-up reveal, and the effects that fall from the
// top of the window: swords, stones and the rock.
#include <algorithm>
#include <cstdio>

#include "CEffectNodes.h"

namespace {
// Distance revealed by each call of grow, before scaling.
const float kRevealStep = 2.0f;
const float kSwordSide = 50.0f;
const float kSwordSpread = 80.0f;
const float kSwordFall = 0.2f;
const float kSwordRainTime = 1.0f;
const float kStoneOffsets[] = {30.0f, 0.0f, -30.0f};
const float kStoneRise = 100.0f;
const float kStoneFall = 0.5f;
const float kRockRest = 0.2f;

// A format with a single number ignores j, so the default serves it. Names longer than 63
// characters are cut.
std::string numbered(const char* format, int i, int j = 0) {
  char name[64];
  std::snprintf(name, sizeof name, format, i, j);
  return name;
}
}  // namespace

// ---- the common end ----

void CEffectNode::endEffect() {
  // The guard matters where several calls can arrive: the three stones each bring a fog that ends
  // here, yet the battle may advance only once.
  if (m_bEnded) return;
  m_bEnded = true;
  // nextStep may lead to this node's removal; the guard keeps it alive for the lines after it.
  eng::RefGuard hold(this);
  // The parent must be the battle screen itself. Under another parent the step is only logged, and
  // the node is removed all the same.
  if (auto* stepper = dynamic_cast<IBattleStepper*>(getParent()))
    stepper->nextStep();
  else
    eng::log("%s::cfTimeOut  not on a battle screen", className().c_str());
  removeFromParentAndCleanup(true);
}

// With this anchor, at is the middle of the picture's foot, so falling pictures land with their
// foot on the target. Null passes through for callers that look a picture up in the same call.
eng::SpriteNode* CEffectNode::addBottomAnchored(eng::SpriteNode* picture, const eng::Point& at) {
  if (!picture) return nullptr;
  picture->setAnchorPoint(eng::Point(0.5f, 0.0f));
  picture->setPosition(at);
  addChild(picture);
  return picture;
}

// ---- the bottom-up reveal ----

void CBottomReveal::add(eng::SpriteNode* picture, eng::PictureFrame* frame) {
  if (!picture || !frame) return;
  // Starts with an empty strip at the frame's lower edge, as texture y runs downwards. A frame at
  // y 10 with height 100 starts at y 110 with height 0.
  eng::Rect shown = frame->rect();
  shown.size.height = 0;
  shown.origin.y += frame->originalSize().height;
  CBattleFx::showPart(picture, frame, shown, frame->originalSize());
  // The frame is retained because grow needs its rectangle on later ticks.
  m_vecParts.push_back(Part{picture, eng::Retained<eng::PictureFrame>(frame), shown});
}

// Moves each strip's top edge up until it reaches the frame's own. At scale 1, the strip from 110
// to 10 takes 50 calls, and the next one returns false. Parts of different heights finish on their
// own, and without parts the answer is false at once, so callers go straight on.
bool CBottomReveal::grow() {
  const float step = kRevealStep * CBattleFx::scale();
  bool grew = false;
  for (Part& part : m_vecParts) {
    if (part.shown.origin.y <= part.frame->rect().origin.y) continue;
    part.shown.origin.y -= step;
    part.shown.size.height += step;
    CBattleFx::showPart(part.picture, part.frame, part.shown, part.shown.size);
    grew = true;
  }
  return grew;
}

// ---- swords ----

CEffectJian* CEffectJian::create() { return CUiTools::createNode<CEffectJian>(); }

void CEffectJian::doAction() {
  const float s = CBattleFx::scale();
  const struct {
    const char* frame;
    float side;
  } swords[] = {{"jian-left.png", -kSwordSide}, {"jian-right.png", kSwordSide}};
  for (const auto& sword : swords) {
    eng::PictureFrame* frame = eng::FrameCache::get()->frame(sword.frame);
    eng::SpriteNode* picture = frame ? eng::SpriteNode::createWithFrame(frame) : nullptr;
    // A missing frame gives a null picture, which both calls accept, so the other sword still
    // rises.
    addBottomAnchored(picture, eng::Point(m_ptEffect.x + sword.side * s, m_ptEffect.y));
    m_reveal.add(picture, frame);
  }
  schedule(ENG_SEL(CEffectJian::cfUpdateBamboo));
}

void CEffectJian::cfUpdateBamboo(float) {
  if (m_reveal.grow()) return;
  unschedule(ENG_SEL(CEffectJian::cfUpdateBamboo));
  rainSwords();
  scheduleOnce(ENG_SEL(CEffectJian::cfTimeOut), kSwordRainTime);
}

void CEffectJian::rainSwords() {
  const float height = CBattleFx::window().height;
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 3; ++j) {
      // Offset and wait are drawn even for a missing picture, so the later swords don't depend on
      // which pictures exist. The same dx is used for start and target, which makes the fall
      // vertical.
      const float dx = CBattleFx::spread(kSwordSpread);
      eng::SpriteNode* sword =
          addBottomAnchored(CBattleFx::picture(numbered("jian-%d (%d).png", i, j)),
                            eng::Point(m_ptEffect.x + dx, m_ptEffect.y + height));
      // The wait is capped at 0.2: a draw of 0.05 waits 0.05, a draw of 0.7 waits 0.2.
      const float wait = std::min(static_cast<float>(CBattleFx::draw()), kSwordFall);
      if (sword)
        sword->runAction(CBattleFx::sequence(
            {eng::Delay::create(wait), eng::MoveTo::create(kSwordFall, eng::Point(m_ptEffect.x + dx, m_ptEffect.y))}));
    }
}

void CEffectJian::cfTimeOut(float) { endEffect(); }

// ---- stones ----

CEffectShan* CEffectShan::create() { return CUiTools::createNode<CEffectShan>(); }

void CEffectShan::doAction() {
  const float s = CBattleFx::scale();
  const float height = CBattleFx::window().height;
  for (int i = 1; i <= 3; ++i) {
    // Cut to a whole number: a draw of 0.456 at scale 1 gives 45. The stones start side by side at
    // different heights above the window and all fall to the same point in the same time.
    const float rise = static_cast<float>(static_cast<int>(CBattleFx::draw() * kStoneRise * s));
    eng::SpriteNode* stone =
        addBottomAnchored(CBattleFx::picture(numbered("shan%d (1).png", i)),
                          eng::Point(m_ptEffect.x + kStoneOffsets[i - 1] * s, height + rise));
    if (!stone) continue;
    // The tag carries the stone's number to cfDrop, which picks the matching landed picture.
    stone->setTag(i);
    stone->runAction(CBattleFx::sequence(
        {eng::MoveTo::create(kStoneFall, m_ptEffect), eng::CallN::create(this, ENG_SEL(CEffectShan::cfDrop))}));
  }
  // Without a single stone nothing would ever land.
  if (getChildren().empty()) runAction(eng::Call::create(this, ENG_SEL(CEffectShan::cfTimeOut)));
}

// Each landing stone gets a fog, and the first fog to finish ends the whole effect. A stone
// without its second picture keeps the first.
void CEffectShan::cfDrop(eng::Node* stone) {
  if (auto* picture = dynamic_cast<eng::SpriteNode*>(stone))
    if (eng::PictureFrame* frame = eng::FrameCache::get()->frame(numbered("shan%d (2).png", stone->getTag())))
      picture->setDisplayFrame(frame);
  eng::SpriteNode* fog = CBattleFx::animationNode("fog", eng::Call::create(this, ENG_SEL(CEffectShan::cfTimeOut)));
  fog->setPosition(stone->getPosition());
  addChild(fog);
}

void CEffectShan::cfTimeOut() { endEffect(); }

// ---- the rock ----

CEffectShanbeng* CEffectShanbeng::create() { return CUiTools::createNode<CEffectShanbeng>(); }

void CEffectShanbeng::doAction() {
  eng::SpriteNode* rock = addBottomAnchored(CBattleFx::picture("shanbeng (1).png"),
                                            eng::Point(m_ptEffect.x, CBattleFx::window().height));
  if (!rock) {
    // Waits as long as fall and rest would have taken, 0.7 seconds, so the battle keeps its pace
    // without the picture.
    scheduleOnce(ENG_SEL(CEffectShanbeng::cfTimeOut), kStoneFall + kRockRest);
    return;
  }
  rock->runAction(CBattleFx::sequence(
      {eng::MoveTo::create(kStoneFall, m_ptEffect), eng::CallN::create(this, ENG_SEL(CEffectShanbeng::cfDrop))}));
}

// Swaps in the landed picture if there is one, and leaves it lying for 0.2 seconds before the
// effect ends.
void CEffectShanbeng::cfDrop(eng::Node* rock) {
  if (auto* picture = dynamic_cast<eng::SpriteNode*>(rock))
    if (eng::PictureFrame* frame = eng::FrameCache::get()->frame("shanbeng (2).png")) picture->setDisplayFrame(frame);
  scheduleOnce(ENG_SEL(CEffectShanbeng::cfTimeOut), kRockRest);
}

void CEffectShanbeng::cfTimeOut(float) { endEffect(); }
