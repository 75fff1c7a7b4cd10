// The effects built around figures: the ice and its four-piece break, the dragon, the water god
// and the death god.
#include "CEffectNodes.h"

namespace {
// A share of the picture's height, not a distance: ice 100 high has its foot 40 below the effect
// point.
const float kIceSink = 0.4f;
// Seconds from the start of the break to the end of the effect.
const float kIceEnd = 0.41f;
// The order matters: CLockBreak places them top left, bottom left, top right and bottom right.
const char* const kIcePieces[] = {"kuangbao3 (1).png", "kuangbao3 (3).png", "kuangbao3 (4).png", "kuangbao3 (5).png"};
const float kBreakDistance = 60.0f;
const float kBreakFly = 0.4f;
const float kBreakTurn = 240.0f;
// Distance for each call of fall, not for each second.
const float kBreakSink = 10.0f;
const float kBreakFall = 0.6f;
const float kDragonSide = 50.0f;
const float kDragonRise = 30.0f;
const float kFireRise = 20.0f;
const int kWaterColumns = 5;
const float kWaterSpread = 80.0f;
const float kWaterStagger = 0.2f;
const float kBubbleDelay = 1.0f;
const float kGodMove = 0.3f;
const float kGodWait = 0.4f;
const int kOrbs = 3;
const float kOrbSpread = 50.0f;
const int kSkulls = 3;
const float kSkullStagger = 0.2f;
const float kSkullMove = 0.5f;
const float kDeathGodTime = 2.0f;

// Null passes through, so it can be wrapped directly around a picture lookup that may fail.
eng::SpriteNode* mirror(eng::SpriteNode* picture, bool on) {
  if (picture) picture->setFlipX(on);
  return picture;
}
}  // namespace

// ---- ice ----

CEffectKuangbao3* CEffectKuangbao3::create() { return CUiTools::createNode<CEffectKuangbao3>(); }

// The ice grows from its foot by one step per tick until cfUpdateBamboo finds it complete. Without
// the frame nothing is added to m_reveal, so the first tick already goes on to the break and the
// effect still ends.
void CEffectKuangbao3::doAction() {
  eng::PictureFrame* frame = eng::FrameCache::get()->frame("kuangbao3_ice.png");
  m_pIce = frame ? eng::SpriteNode::createWithFrame(frame) : nullptr;
  if (m_pIce) {
    const float height = frame->originalSize().height;
    addBottomAnchored(m_pIce, eng::Point(m_ptEffect.x, m_ptEffect.y - kIceSink * height));
    m_reveal.add(m_pIce, frame);
  }
  schedule(ENG_SEL(CEffectKuangbao3::cfUpdateBamboo));
}

void CEffectKuangbao3::cfUpdateBamboo(float) {
  if (m_reveal.grow()) return;
  unschedule(ENG_SEL(CEffectKuangbao3::cfUpdateBamboo));
  // Hides the ice together with this node. The break is therefore added to the parent: as a child
  // it would be hidden too, and it would be removed after 0.41 seconds although it runs for 1.0.
  setVisible(false);
  if (CLockBreak* shatter = CLockBreak::create(); shatter && getParent()) {
    shatter->setPosition(m_ptEffect);
    shatter->setFrameName(kIcePieces[0], kIcePieces[1], kIcePieces[2], kIcePieces[3]);
    // Only the anchor point of the ice is used, to arrange the pieces around it; this node stands
    // in when there is no ice.
    shatter->doAction(m_pIce ? static_cast<eng::Node*>(m_pIce) : this);
    getParent()->addChild(shatter, BREAK_Z);
  }
  // Set even when no break could be made, so the battle always gets its next step.
  schedule(ENG_SEL(CEffectKuangbao3::cfTimeOut), kIceEnd);
}

void CEffectKuangbao3::cfTimeOut(float) { endEffect(); }

// ---- the four-piece break ----

CLockBreak* CLockBreak::create() { return CUiTools::createNode<CLockBreak>(); }

// Must be called before doAction, which makes one piece per name. It always stores four names, the
// number of starting points there; a null becomes an empty string, since a std::string can't be
// built from null.
void CLockBreak::setFrameName(const char* a, const char* b, const char* c, const char* d) {
  m_vecFrames.clear();
  for (const char* name : {a, b, c, d}) m_vecFrames.push_back(name ? name : "");
}

void CLockBreak::doAction(eng::Node* around) {
  // The starting points depend on the anchor of the broken picture. With scale 1 and the ice's
  // anchor (0.5, 0), the pieces start at (-30, 60), (-30, 0), (30, 60) and (30, 0), then each
  // flies 60 further out both ways while turning.
  const float s = CBattleFx::scale();
  const float d = kBreakDistance * s;
  const eng::Point anchor = around ? around->getAnchorPoint() : eng::Point();
  const eng::Point starts[] = {{-d * anchor.x, (1 - anchor.y) * d},
                               {-d * anchor.x, -d * anchor.y},
                               {d * anchor.x, (1 - anchor.y) * d},
                               {d * anchor.x, -d * anchor.y}};
  const eng::Point outward[] = {{-d, d}, {-d, -d}, {d, d}, {d, -d}};
  for (size_t i = 0; i < m_vecFrames.size(); ++i) {
    eng::SpriteNode* piece = CBattleFx::picture(m_vecFrames[i]);
    // A missing piece is skipped without shifting the others, because the corner is chosen by the
    // name's index.
    if (!piece) continue;
    piece->setPosition(starts[i]);
    addChild(piece);
    m_vecPieces.push_back(piece);
    piece->runAction(eng::Spawn::create(
        {eng::MoveBy::create(kBreakFly, outward[i]), eng::RotateBy::create(kBreakFly, kBreakTurn * s)}));
  }
  // Falling begins when the flight is over, so the two movements don't add up.
  scheduleOnce(ENG_SEL(CLockBreak::delay), kBreakFly);
}

// Falls for 0.6 seconds after the 0.4 of flight, 1.0 in all.
void CLockBreak::delay(float) {
  schedule(ENG_SEL(CLockBreak::fall));
  scheduleOnce(ENG_SEL(CLockBreak::cfTimeOut), kBreakFall);
}

// The drop depends on the frame rate: at 60 frames per second and scale 1, 0.6 seconds give about
// 36 calls and 360 of distance.
void CLockBreak::fall(float) {
  const float sink = kBreakSink * CBattleFx::scale();
  for (eng::SpriteNode* piece : m_vecPieces) piece->setPositionY(piece->getPositionY() - sink);
}

// Removes only itself. The next battle step is called by CEffectKuangbao3 through endEffect and
// must not be called here again.
void CLockBreak::cfTimeOut(float) {
  unschedule(ENG_SEL(CLockBreak::fall));
  removeFromParentAndCleanup(true);
}

// ---- dragon ----

CEffectLongyan* CEffectLongyan::create() { return CUiTools::createNode<CEffectLongyan>(); }

// Each stage starts the next through the call at its animation's end: the dragon fades in, cfFire
// adds glow and fire, cfFadeout sends the dragon away and cfTimeOut ends the effect. A stage
// without its call would leave the battle waiting.
void CEffectLongyan::doAction() {
  const float s = CBattleFx::scale();
  const float side = mirrored() ? -kDragonSide : kDragonSide;
  m_pDragon = mirror(
      CBattleFx::animationNode("longfadein", eng::Call::create(this, ENG_SEL(CEffectLongyan::cfFire))), mirrored());
  m_pDragon->setPosition(m_ptEffect + eng::Point(side * s, kDragonRise * s));
  addChild(m_pDragon);
}

void CEffectLongyan::cfFire() {
  const float s = CBattleFx::scale();
  m_pGlow = mirror(CBattleFx::animationNode("huanguang"), mirrored());
  m_pGlow->setPosition(m_ptEffect);
  addChild(m_pGlow);
  // The sign is opposite to the dragon's, so the fire is on the other side of the target. With
  // scale 1 and the effect at x 100, the unmirrored dragon is at 150 and the fire at 50.
  const float side = mirrored() ? kDragonSide : -kDragonSide;
  m_pFire = mirror(CBattleFx::animationNode("fire", eng::Call::create(this, ENG_SEL(CEffectLongyan::cfFadeout))),
                   mirrored());
  m_pFire->setPosition(m_ptEffect + eng::Point(side * s, kFireRise * s));
  addChild(m_pFire);
}

void CEffectLongyan::cfFadeout() {
  // Fire and glow are only hidden; they are removed with this node at the end.
  if (m_pFire) m_pFire->setVisible(false);
  if (m_pGlow) m_pGlow->setVisible(false);
  m_pDragon->runAction(CBattleFx::sequence(
      {CBattleFx::animationOnce("longfadeout"), eng::Call::create(this, ENG_SEL(CEffectLongyan::cfTimeOut))}));
}

void CEffectLongyan::cfTimeOut() { endEffect(); }

// ---- water god ----

CEffectShuishen* CEffectShuishen::create() { return CUiTools::createNode<CEffectShuishen>(); }

// The god appears in the middle of the window, while the water rises at the effect point. Fade-in,
// water, fade-out and end follow one another through calls.
void CEffectShuishen::doAction() {
  const eng::Size window = CBattleFx::window();
  m_pGod = mirror(
      CBattleFx::animationNode("shuishenfadein", eng::Call::create(this, ENG_SEL(CEffectShuishen::cfShowShui))),
      m_nFaceDir == CConstants::FACE_MIRRORED);
  m_pGod->setPosition(eng::Point(window.width / 2, window.height / 2));
  addChild(m_pGod);
}

// The columns start at 0, 0.2, 0.4, 0.6 and 0.8 seconds at scattered places and remove themselves.
// The bubble starts at 1.0, after the last of them has begun, and its end alone triggers the
// fade-out.
void CEffectShuishen::cfShowShui() {
  for (int i = 0; i < kWaterColumns; ++i) {
    eng::SpriteNode* column = eng::SpriteNode::create();
    column->setPosition(eng::Point(m_ptEffect.x + CBattleFx::spread(kWaterSpread), m_ptEffect.y));
    addChild(column);
    column->runAction(CBattleFx::sequence(
        {eng::Delay::create(kWaterStagger * i), CBattleFx::animationOnce("shui"), CBattleFx::removeSelf()}));
  }
  eng::SpriteNode* bubble = eng::SpriteNode::create();
  bubble->setPosition(m_ptEffect);
  addChild(bubble);
  bubble->runAction(CBattleFx::sequence({eng::Delay::create(kBubbleDelay), CBattleFx::animationOnce("shuipao"),
                                         eng::Call::create(this, ENG_SEL(CEffectShuishen::cfShuishenFadeout))}));
}

void CEffectShuishen::cfShuishenFadeout() {
  m_pGod->runAction(CBattleFx::sequence(
      {CBattleFx::animationOnce("shuishenfadeout"), eng::Call::create(this, ENG_SEL(CEffectShuishen::cfTimeOut))}));
}

void CEffectShuishen::cfTimeOut() { endEffect(); }

// ---- death god ----

CEffectSishen* CEffectSishen::create() { return CUiTools::createNode<CEffectSishen>(); }

void CEffectSishen::doAction() {
  const bool turned = m_nFaceDir == CConstants::FACE_MIRRORED;
  eng::SpriteNode* god = mirror(CBattleFx::picture("sishen2 (4).png"), turned);
  eng::Action* next = eng::Call::create(this, ENG_SEL(CEffectSishen::cfShowQiu));
  // Without the god's picture this node runs the call itself, so the orbs and skulls still come
  // and the effect still reaches its end.
  if (!god) {
    runAction(next);
    return;
  }
  const float width = god->getContentSize().width;
  // The god starts one picture width to the side, right or left by the facing, plays its animation
  // there and only then moves onto the target.
  god->setPosition(eng::Point(m_ptEffect.x + (turned ? -width : width), m_ptEffect.y));
  addChild(god);
  god->runAction(CBattleFx::sequence({CBattleFx::animationOnce("sishen"), eng::MoveTo::create(kGodMove, m_ptEffect),
                                      eng::Delay::create(kGodWait), next}));
}

void CEffectSishen::cfShowQiu() {
  for (int i = 0; i < kOrbs; ++i) {
    eng::SpriteNode* orb = CBattleFx::animationNode("qiu");
    orb->setPosition(eng::Point(m_ptEffect.x + CBattleFx::spread(kOrbSpread), m_ptEffect.y));
    addChild(orb);
  }
  const bool turned = m_nFaceDir == CConstants::FACE_MIRRORED;
  const float right = CBattleFx::window().width;
  // A missing frame counts as width 0; the warning then starts right at the window's edge.
  const float half = eng::FrameCache::get()->frame("weixian (1).png")
                         ? eng::FrameCache::get()->frame("weixian (1).png")->originalSize().width / 2
                         : 0.0f;
  const float y = m_ptEffect.y;
  // Skull and warning come in pairs, 0.2 seconds apart, from the right edge or from the left when
  // turned. With a window 480 wide and a half width of 20, the warning moves from 500 to 20 right
  // of the target, keeping its offset from the skull.
  for (int j = 0; j < kSkulls; ++j) {
    const float wait = kSkullStagger * j;
    comeIn("kuloutou", eng::Point(turned ? 0 : right, y), m_ptEffect, wait);
    comeIn("weixian", eng::Point(turned ? -half : right + half, y),
           eng::Point(m_ptEffect.x + (turned ? -half : half), y), wait);
  }
  // The end is timed, not tied to the skulls. The last pair starts at 0.4 and arrives at 0.9; a
  // longer stagger or move must still fit into the 2.0 seconds, or it is cut off.
  runAction(CBattleFx::sequence(
      {eng::Delay::create(kDeathGodTime), eng::Call::create(this, ENG_SEL(CEffectSishen::cfTimeOut))}));
}

// The node is created without a picture and gets its first one from the animation, after the
// delay. Animation and movement run side by side, and the node removes itself when the longer one
// is done.
void CEffectSishen::comeIn(const std::string& animation, const eng::Point& from, const eng::Point& to, float delay) {
  eng::SpriteNode* node = mirror(eng::SpriteNode::create(), m_nFaceDir == CConstants::FACE_MIRRORED);
  node->setPosition(from);
  addChild(node);
  node->runAction(CBattleFx::sequence(
      {eng::Delay::create(delay),
       eng::Spawn::create({CBattleFx::animationOnce(animation), eng::MoveTo::create(kSkullMove, to)}),
       CBattleFx::removeSelf()}));
}

void CEffectSishen::cfTimeOut() { endEffect(); }
