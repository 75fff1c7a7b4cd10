// The effects of attacks and skills between the caster's point and the target's point: the skill
// banner first when the skill shows one, then a special effect or the skill's frame animation;
// and the shake of struck creatures and of the whole battle layer.
#include "CBattleLayer.h"
#include "CBattleNumbers.h"
#include "CEffectNodes.h"
#include "CTools.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
const float kNeedleTime = 0.3f;
const int kRainPieces = 20;
const float kRainJitter = 10.0f;
// The shortest fall of a rain piece in seconds; a random draw is added to it, so the pieces land
// one after another.
const float kRainBase = 0.2f;
const float kRainStop = 20.0f;
const float kLiequanSide = 50.0f;
const float kLiequanStop = 20.0f;
const float kLiequanWait = 0.2f;
const float kLiequanMove = 0.5f;
const float kJianDrop = 50.0f;
const char* const kAttackEffect = "fengren";
const char* const kNeedleFrame = "ci_needle.png";
const char* const kFlashEffect = "shifang";
const char* const kBurstEffect = "baoza";
// These animations play once in the middle of the window, not at the target.
const char* const kWholeScreenEffects[] = {"guang", "heian", "tiandi", "yangguang"};

// The one-move offsets of the shake directions.
const eng::Point kShakeMoves[] = {{-1, 1}, {1, 1}, {-1, 0}, {1, 0}};

// The create functions return different pointer types, and such function pointers do not convert
// to each other. This wrapper gives them one signature, so they fit in the table below.
template <class T>
CEffectNode* makeNode() {
  return T::create();
}
// The special effects played by nodes of their own: index, maker, depth, whether the node turns
// for a caster on the own side, and how far below the target it plays.
const struct {
  // Must agree with the cases of playSpecialSkillEffect that lead to playEffectNode. An index with
  // a case but no entry here shows no effect and just passes the step.
  int index;
  CEffectNode* (*make)();
  int z;
  bool faces;
  float drop;
} kEffectNodes[] = {{5, makeNode<CEffectJian>, CBattleLayer::Z_EFFECT, false, kJianDrop},
                    {7, makeNode<CEffectLongyan>, CBattleLayer::Z_CREATURE, true, 0},
                    {8, makeNode<CEffectShan>, CBattleLayer::Z_EFFECT, false, 0},
                    {9, makeNode<CEffectShanbeng>, CBattleLayer::Z_EFFECT, false, 0},
                    {10, makeNode<CEffectShuishen>, CBattleLayer::Z_EFFECT, true, 0},
                    {11, makeNode<CEffectSishen>, CBattleLayer::Z_EFFECT, true, 0},
                    {13, makeNode<CEffectKuangbao3>, CBattleLayer::Z_EFFECT, false, 0}};

bool wholeScreen(const std::string& name) {
  for (const char* effect : kWholeScreenEffects)
    if (name == effect) return true;
  return false;
}
}  // namespace

void CBattleLayer::removeSkillEffect(eng::Node* node) {
  if (node) node->removeFromParentAndCleanup(true);
}

// Takes the battle on and then removes the effect's sprite.
void CBattleLayer::removeSkillEffectAndNextStep(eng::Node* node) {
  nextStep();
  removeSkillEffect(node);
}

// Exactly one sequence of an effect may end with this. With none the battle would wait for its
// next step; with two it would advance twice. The other sprites of the effect end with endQuietly.
eng::Action* CBattleLayer::endWithNextStep() {
  return eng::CallN::create(this, ENG_SEL(CBattleLayer::removeSkillEffectAndNextStep));
}

eng::Action* CBattleLayer::endQuietly() { return eng::CallN::create(this, ENG_SEL(CBattleLayer::removeSkillEffect)); }

// A null picture becomes a blank sprite for an animation to fill, so callers can chain runAction
// on the result.
eng::SpriteNode* CBattleLayer::addEffectPicture(eng::SpriteNode* picture, const eng::Point& at, bool flip, int z) {
  if (!picture) picture = eng::SpriteNode::create();
  picture->setPosition(at);
  picture->setFlipX(flip);
  picture->setScale(CBattleFx::scale());
  addChild(picture, z);
  return picture;
}

// Runs twice for a skill with a banner: the first call shows the banner and stores its arguments,
// then cfDelayPlaySkill calls again with banner false to play the effect. The ways to play it are
// tried in order: special effect, whole screen, flying needle, animation at the target.
void CBattleLayer::playSkillEffect(int role, const std::string& name, const eng::Point& from, const eng::Point& to,
                                   bool banner) {
  const bool own = ownRole(role);
  if (banner) {
    // The timer callback receives only a time, so the call is kept in members. There is one set of
    // them, so one banner can be pending at a time.
    m_nSkillRole = role;
    m_strSkillEffect = name;
    m_ptSkillFrom = from;
    m_ptSkillTo = to;
    CReleaseSkill* release = CReleaseSkill::create();
    release->setScale(CBattleFx::scale());
    addChild(release, Z_POPUP);
    if (!own) release->setFaceDir(CConstants::FACE_NORMAL);
    if (m_nAtkerType == pb::PLAYER) {
      // This is the second, dressed figure, which is not a child of the layer; the one standing in
      // the battle already has a parent.
      release->setHead(own ? m_pSelfHead.get() : m_pRivalHead.get());
    } else if (validRole(role) && m_pRole[role] && m_pRole[role]->texture()) {
      // A new sprite with the same texture is made because the role's own sprite is already in the
      // layer.
      eng::SpriteNode* head = eng::SpriteNode::createWithTexture(m_pRole[role]->texture());
      if (head) head->setFlipX(own);
      release->setHead(head);
    }
    release->doAction();
    scheduleOnce(ENG_SEL(CBattleLayer::cfDelayPlaySkill), BANNER_DELAY);
    return;
  }
  // Special effects come first, so a name in this map does not reach the plain animation below.
  auto special = CTools::s_mapSpecialSkill.find(name);
  if (special != CTools::s_mapSpecialSkill.end()) {
    playSpecialSkillEffect(role, name, special->second, from, to);
    return;
  }
  eng::Action* animation = CBattleFx::findAnimation(name);
  if (!animation) {
    logOnce("CBattleLayer::playSkillEffect  no animation " + name);
    // No sequence runs here to end with nextStep, so the step has to be passed on explicitly.
    passStep(PASS_DELAY);
    return;
  }
  if (wholeScreen(name)) {
    const eng::Size window = CBattleFx::window();
    addEffectPicture(nullptr, eng::Point(window.width / 2, window.height / 2), false)
        ->runAction(CBattleFx::sequence({animation, endWithNextStep()}));
  } else if (name == kAttackEffect) {
    addEffectPicture(CBattleFx::picture(kNeedleFrame), from, own)
        ->runAction(CBattleFx::sequence({eng::MoveTo::create(kNeedleTime, to), animation, endWithNextStep()}));
  } else {
    addEffectPicture(nullptr, to, own)->runAction(CBattleFx::sequence({animation, endWithNextStep()}));
  }
}

void CBattleLayer::cfDelayPlaySkill(float) {
  if (popupOpen(true)) return;
  eng::SpriteNode* flash = addEffectPicture(nullptr, m_ptSkillFrom, false);
  // addEffectPicture has applied the battle scale; the flash at the caster is set back to its
  // natural size.
  flash->setScale(1.0f);
  // The flash ends quietly because the skill started on the next line carries the step.
  flash->runAction(CBattleFx::sequence({CBattleFx::animationOnce(kFlashEffect), endQuietly()}));
  playSkillEffect(m_nSkillRole, m_strSkillEffect, m_ptSkillFrom, m_ptSkillTo, false);
}

void CBattleLayer::playSpecialSkillEffect(int role, const std::string& name, int index, const eng::Point& from,
                                          const eng::Point& to) {
  const bool own = ownRole(role);
  switch (index) {
    case 0:
    case 3:
      playRain(index, name, role, to);
      break;
    case 1:
      playNeedle(kNeedleFrame, name, role, from, to);
      break;
    case 2:
      playNeedle("duzhen_needle.png", name, role, from, to);
      break;
    case 4:
      // The one special effect played at the caster's point instead of the target's.
      addEffectPicture(nullptr, from, own)->runAction(CBattleFx::sequence({CBattleFx::animationOnce(name), endWithNextStep()}));
      break;
    case 6:
      playLiequan(name, role, from, to);
      break;
    case 5:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 13:
      playEffectNode(index, role, to);
      break;
    default:
      playBurst(name, to, kBurstEffect);
      break;
  }
  // Every special effect also shakes the whole layer in a random direction. A draw of 0.73 at
  // scale 1 gives 7, and 7 % 4 = 3, the move to the right.
  shake(this, static_cast<int>(CBattleFx::draw() * 10 * CBattleFx::scale()) % 4, SCREEN_SHAKE_COUNT);
}

// One sprite does it all in turn: it flies to the target, plays the hit animation there and ends
// the step.
void CBattleLayer::playNeedle(const char* frame, const std::string& name, int role, const eng::Point& from,
                              const eng::Point& to) {
  addEffectPicture(CBattleFx::picture(frame), from, ownRole(role))
      ->runAction(CBattleFx::sequence(
          {eng::MoveTo::create(kNeedleTime, to), CBattleFx::animationOnce(name), endWithNextStep()}));
}

void CBattleLayer::playRain(int index, const std::string& name, int role, const eng::Point& to) {
  const float s = CBattleFx::scale();
  const eng::Size window = CBattleFx::window();
  const bool own = ownRole(role);
  const bool slanted = index == 3;
  // In a window 960 wide the pieces start 48 apart, at 0, 48 and so on to 912, before the jitter.
  const int step = static_cast<int>(window.width / kRainPieces);
  // Slanted pieces drift sideways by half the window height, so they start that far to the other
  // side. At a height of 640 the own side starts at -320 and moves 320 right, so the rain still
  // lands across the window from 0 on.
  const float x0 = slanted ? (own ? -window.height / 2 : window.height / 2) : 0.0f;
  for (int k = 0; k < kRainPieces; ++k) {
    const char* frame = slanted ? "guangyu-rain.png" : CBattleFx::draw() < 0.5 ? "bingtian-1.png" : "bingtian-2.png";
    const eng::Point start(x0 + static_cast<float>(k * step) + CBattleFx::spread(kRainJitter), window.height);
    const eng::Point end = slanted ? eng::Point(start.x + (own ? 1 : -1) * window.height / 2, to.y)
                                   : eng::Point(start.x, to.y - kRainStop * s);
    // Only the first piece carries the step. Fall times differ, so other pieces may still be
    // falling when the battle moves on; they remove themselves.
    addEffectPicture(CBattleFx::picture(frame), start, slanted && own)
        ->runAction(CBattleFx::sequence({eng::MoveTo::create(static_cast<float>(CBattleFx::draw()) + kRainBase, end),
                                         CBattleFx::animationOnce(name), k == 0 ? endWithNextStep() : endQuietly()}));
  }
}

void CBattleLayer::playLiequan(const std::string& name, int role, const eng::Point& from, const eng::Point& to) {
  const float s = CBattleFx::scale();
  // The halves start above and below the caster and stop closer together around the target: at
  // scale 2, 100 from the caster's height and 40 from the target's. Both take equally long, so the
  // last one can end the step for the pair.
  const struct {
    const char* frame;
    float side;
    bool last;
  } halves[] = {{"liequan-1.png", 1, false}, {"liequan-2.png", -1, true}};
  for (const auto& half : halves)
    addEffectPicture(CBattleFx::picture(half.frame), eng::Point(from.x, from.y + half.side * kLiequanSide * s),
                     ownRole(role))
        ->runAction(CBattleFx::sequence(
            {eng::Delay::create(kLiequanWait),
             eng::MoveTo::create(kLiequanMove, eng::Point(to.x, to.y + half.side * kLiequanStop * s)),
             CBattleFx::animationOnce(name), half.last ? endWithNextStep() : endQuietly()}));
}

// The node is placed and turned before doAction starts it. If the index has no entry or the node
// cannot be made, the loop is left and the step is passed on.
void CBattleLayer::playEffectNode(int index, int role, const eng::Point& to) {
  for (const auto& entry : kEffectNodes) {
    if (entry.index != index) continue;
    CEffectNode* node = entry.make();
    if (!node) break;
    node->setScale(CBattleFx::scale());
    addChild(node, entry.z);
    if (entry.faces && ownRole(role)) node->setFaceDir(CConstants::FACE_MIRRORED);
    node->setEffectPos(eng::Point(to.x, to.y - entry.drop * CBattleFx::scale()));
    node->doAction();
    return;
  }
  passStep(PASS_DELAY);
}

// Both animations play one after the other in the same sprite, and the step ends after the second.
void CBattleLayer::playBurst(const std::string& name, const eng::Point& at, const char* second) {
  addEffectPicture(nullptr, at, false)
      ->runAction(CBattleFx::sequence({CBattleFx::animationOnce(name), CBattleFx::animationOnce(second), endWithNextStep()}));
}

void CBattleLayer::shake(eng::Node* node, int direction, int count) {
  // The count becomes unsigned below, where a negative one would turn into a huge number of
  // repeats.
  if (!node || count <= 0) return;
  const eng::Point unit = direction >= 0 && direction < 4 ? kShakeMoves[direction] : eng::Point();
  const float s = CBattleFx::scale();
  const eng::Point move(unit.x * SHAKE_DIS_X * s, unit.y * SHAKE_DIS_Y * s);
  // Each round moves out and back by the same amount, so the node ends where it began. A direction
  // outside 0 to 3 gives rounds without movement.
  node->runAction(eng::Repeat::create(
      eng::Sequence::create({eng::MoveBy::create(SHAKE_TIME, move), eng::MoveBy::create(SHAKE_TIME, -move)}),
      static_cast<unsigned>(count)));
}
