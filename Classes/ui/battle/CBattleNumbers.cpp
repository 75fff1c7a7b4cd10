/*
 * Runs two short animations that finish by removing their own node. The floating number is a
 * single chain of actions whose last link is the removal. The banner divides its work: doAction
 * builds the picture and sends the head in, a per-frame timer uncovers the picture strip by strip,
 * and a one-shot timer ends it. Face direction and head have to be set before doAction, which
 * reads them while it builds. Distances are multiplied by the battle's scale, the times are not.
 */
#include "CBattleNumbers.h"

#include "CBattleFx.h"
#include "CPlayerPose.h"

namespace {
const float kJumpTime = 0.6f;
const float kJumpSide = 50.0f;
const float kJumpHeight = 40.0f;
const float kDriftTime = 0.2f;
const float kDriftSide = 20.0f;
const float kDriftDown = 40.0f;
const float kHeadSide = 100.0f;
const float kHeadBelow = 50.0f;
const float kHeadRise = 100.0f;
const float kHeadRiseTime = 0.5f;
const float kUnrollStep = 10.0f;
const float kWholeTime = 0.5f;
}  // namespace

// ---- the floating number ----

CLbBmfFadeOut* CLbBmfFadeOut::create(const char* text, const char* fntFile, float width, eng::TextHAlignment align,
                                     const eng::Point& imageOffset) {
  auto* label = new CLbBmfFadeOut();
  if (!label->initWithString(text ? text : "", fntFile ? fntFile : "", width, align, imageOffset)) {
    delete label;
    return nullptr;
  }
  label->autorelease();
  return label;
}

void CLbBmfFadeOut::doAction(bool toRight, float delay) {
  const float s = CBattleFx::scale();
  // One sign serves both sideways moves, so the drift goes on in the jump's direction: to the left
  // at scale 1 the label ends at -50 - 20 = -70 and 40 lower.
  const float side = toRight ? 1.0f : -1.0f;
  runAction(CBattleFx::sequence({eng::Delay::create(delay),
                                 eng::JumpBy::create(kJumpTime, eng::Point(side * kJumpSide * s, 0), kJumpHeight * s, 1),
                                 eng::MoveBy::create(kDriftTime, eng::Point(side * kDriftSide * s, -kDriftDown * s)),
                                 eng::Call::create(this, ENG_SEL(CLbBmfFadeOut::cfTimeOut))}));
}

void CLbBmfFadeOut::cfTimeOut() { removeFromParentAndCleanup(true); }

// ---- the skill banner ----

CReleaseSkill* CReleaseSkill::create() { return CUiTools::createNode<CReleaseSkill>(); }

void CReleaseSkill::setHead(eng::Node* head) { m_pHead = head; }

void CReleaseSkill::doAction() {
  const float s = CBattleFx::scale();
  const eng::Size window = CBattleFx::window();
  m_pFrame = eng::FrameCache::get()->frame(FRAME);
  if (!m_pFrame) {
    eng::log("CReleaseSkill::doAction  no frame %s", FRAME);
    // Without a picture the banner still ends through the usual timer rather than inside this
    // call, so the caller's node is not removed under its hands.
    scheduleOnce(ENG_SEL(CReleaseSkill::cfTimeOut), 0);
    return;
  }
  m_pBanner = eng::SpriteNode::createWithFrame(m_pFrame);
  m_pBanner->setPosition(eng::Point(window.width / 2, window.height / 2));
  addChild(m_pBanner);

  const bool right = m_nFaceDir == CConstants::FACE_NORMAL;
  if (right) m_pBanner->setFlipX(true);
  if (m_pHead) {
    // A figure still shown by an earlier banner moves to this one.
    if (m_pHead->getParent()) m_pHead->removeFromParentAndCleanup(false);
    addChild(m_pHead.get());
    const bool figure = dynamic_cast<CPlayerPose*>(m_pHead.get()) != nullptr;
    // At scale 1 a player figure starts at y = -50 and rises to 50, while any other head goes from
    // 50 to 150.
    m_pHead->setPosition(
        eng::Point(right ? window.width - kHeadSide * s : kHeadSide * s, (figure ? -kHeadBelow : kHeadBelow) * s));
    m_pHead->runAction(eng::MoveBy::create(kHeadRiseTime, eng::Point(0, kHeadRise * s)));
  }

  m_rcShown = m_pFrame->rect();
  // Starts as an empty strip at the picture's bottom edge. With a frame at y = 200 and 120 high,
  // the origin begins at 320; at scale 1 each tick takes 10 off the origin and adds 10 to the
  // height, so the bottom edge stays at 320 and the top is reached after 12 ticks.
  m_rcShown.size.height = 0;
  m_rcShown.origin.y += m_pFrame->originalSize().height;
  CBattleFx::showPart(m_pBanner, m_pFrame, m_rcShown, m_pFrame->originalSize());
  schedule(ENG_SEL(CReleaseSkill::cfUpdateHeadBg));
}

void CReleaseSkill::cfUpdateHeadBg(float) {
  if (m_rcShown.origin.y > m_pFrame->rect().origin.y) {
    const float step = kUnrollStep * CBattleFx::scale();
    m_rcShown.origin.y -= step;
    m_rcShown.size.height += step;
    CBattleFx::showPart(m_pBanner, m_pFrame, m_rcShown, m_rcShown.size);
    return;
  }
  unschedule(ENG_SEL(CReleaseSkill::cfUpdateHeadBg));
  scheduleOnce(ENG_SEL(CReleaseSkill::cfTimeOut), kWholeTime);
}

void CReleaseSkill::cfTimeOut(float) {
  // The removal may release the last reference to this node; the guard keeps it alive until the
  // function returns.
  eng::RefGuard hold(this);
  giveBackLentHead();
  removeFromParentAndCleanup(true);
}

void CReleaseSkill::cleanup() {
  giveBackLentHead();
  eng::Layer::cleanup();
}

void CReleaseSkill::giveBackLentHead() {
  // Runs from both cfTimeOut and cleanup, so the parent test makes a second call harmless and
  // leaves alone a figure that a later banner has already taken over. Passing false detaches the
  // figure without stopping its own actions and timers.
  if (m_pHead && m_pHead->getParent() == this && dynamic_cast<CPlayerPose*>(m_pHead.get()))
    removeChild(m_pHead.get(), false);
}
