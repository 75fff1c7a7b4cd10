// The battle's self-running nodes on a plain stepper screen: the special-skill effect nodes, the
// four-piece break, the floating number and the skill banner.
#include <cmath>

#include "BattleTestKit.h"
#include "CAnimateFactory.h"
#include "CBattleNumbers.h"
#include "CConfig.h"
#include "CEffectNodes.h"
#include "CPlayerPose.h"
#include "eng/FileUtils.h"

using namespace battletest;

namespace {

// A screen that counts the effects' requests for the next step.
class StepCounter : public eng::Layer, public IBattleStepper {
public:
  static StepCounter* create() { return CUiTools::createNode<StepCounter>(); }
  void nextStep() override { ++m_nSteps; }
  int m_nSteps = 0;
};

// Puts each node under test on a StepCounter screen, so the tests read from m_nSteps how often a
// step was asked for. The nodes remove themselves, so a test holds a RefGuard on each node it
// still reads afterwards.
class BattleEffects : public BattleFlowTest {
protected:
  void SetUp() override {
    BattleFlowTest::SetUp();
    // The base SetUp has to come first, and the animation table is loaded before the loop below
    // asks for animations by name.
    CConfig::sharedConfig()->loadAnimateCfg(eng::FileUtils::get()->fullPath("config/animate.csv").c_str());
    eng::FrameCache::get()->addSheet(eng::FileUtils::get()->fullPath("ccbi/battle.plist"));
    // The battle preloads these before a replay; the ice's break and the death god's warnings use
    // frames of their sheets.
    for (const char* animation : {"kuangbao3", "weixian"}) CAnimateFactory::getAnimateByName(animation);
    eng::Scene* scene = eng::Scene::create();
    m_pScreen = StepCounter::create();
    scene->addChild(m_pScreen);
    runScene(scene);
  }
  template <class T>
  T* play(T* node, const eng::Point& at, CConstants::FaceDir facing = CConstants::FACE_NORMAL) {
    // The node joins the screen and gets its side and place before doAction, because the effects
    // lay out their sprites around that point as soon as they start.
    m_pScreen->addChild(node, CBattleLayer::Z_EFFECT);
    node->setFaceDir(facing);
    node->setEffectPos(at);
    node->doAction();
    return node;
  }
  // Frames until the node has left the screen; the time it took.
  float untilGone(eng::Node* node, float maxSeconds = 10) {
    // A null parent is the sign of removal. The pointer is read again after the node has left, so
    // the caller must hold a reference.
    return until([&] { return node->getParent() == nullptr; }, maxSeconds);
  }
  // A banner on the screen with the head, started; the screen holds it.
  CReleaseSkill* startBanner(eng::Node* head, CConstants::FaceDir facing) {
    CReleaseSkill* banner = CReleaseSkill::create();
    m_pScreen->addChild(banner, CBattleLayer::Z_POPUP);
    banner->setFaceDir(facing);
    banner->setHead(head);
    banner->doAction();
    return banner;
  }
  static CPlayerPose* figure() {
    return CUiTools::readLayer<CPlayerPose>(CPlayerPose::CCBI, {{"CPlayerPose", CPlayerPoseLoader::loader()}}, nullptr);
  }
  StepCounter* m_pScreen = nullptr;
  const eng::Point m_ptTarget{300, 100};
};

// One row of the timing table. The maker is a function pointer, so each node is created only when
// its turn in the loop comes.
struct NodeCase {
  const char* name;
  CEffectNode* (*make)();
  float seconds;
};

// Gives every effect class the same signature: a create() returning T* does not convert to a
// pointer to a function returning CEffectNode*, even though T* itself converts.
template <class T>
CEffectNode* make() {
  return T::create();
}

TEST_F(BattleEffects, EveryEffectNodeAsksForTheNextStepOnceAtItsEndAndRemovesItself) {
  // The reveals take one frame more than the height divided by the speed: 120 / 2 = 60 gives 61
  // frames for the swords, 100 / 2 = 50 gives 51 for the ice. The animation parts count 0.08 s a
  // frame, so the death god adds up to 0.64 + 0.7 + 2.0 = 3.34 s.
  const NodeCase cases[] = {
      {"rock", make<CEffectShanbeng>, 0.7f},
      // the 120-point swords reveal 2 points a frame, then 1.0 s of rain
      {"swords", make<CEffectJian>, 61 / 60.0f + 1.0f},
      // the 100-point ice, then 0.41 s
      {"ice", make<CEffectKuangbao3>, 51 / 60.0f + 0.41f},
      // "sishen" (8 frames of 0.08 s), the move and the wait, then 2.0 s
      {"death god", make<CEffectSishen>, 0.64f + 0.7f + 2.0f},
      // the stones fall 0.5 s, then the fog (6 frames)
      {"stones", make<CEffectShan>, 0.5f + 0.48f},
      // dragon in (5 frames), fire (8), dragon out (5)
      {"dragon", make<CEffectLongyan>, 0.4f + 0.64f + 0.4f},
      // god in (5), 1.0 s and the bubble (6), god out (5)
      {"water god", make<CEffectShuishen>, 0.4f + 1.0f + 0.48f + 0.4f},
  };
  for (const NodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one screen, so the count starts again from zero for each.
    m_pScreen->m_nSteps = 0;
    CEffectNode* node = play(c.make(), m_ptTarget);
    eng::RefGuard hold(node);
    // The tolerance of 0.05 s is three frames at 60 a second.
    EXPECT_NEAR(untilGone(node), c.seconds, 0.05f);
    EXPECT_EQ(m_pScreen->m_nSteps, 1);
    EXPECT_TRUE(node->hasEnded());
    // Runs on well after the removal, so that a late second request would show in the count.
    harness().advance(1.5f);
    EXPECT_EQ(m_pScreen->m_nSteps, 1);
  }
}

TEST_F(BattleEffects, TheThreeStonesLandTogetherAndTheirFogsEndTheEffectOnce) {
  CEffectShan* node = play(CEffectShan::create(), m_ptTarget);
  eng::RefGuard hold(node);
  // A copy of the child list, taken while it holds only the stones; the fogs join the node's own
  // list later.
  std::vector<eng::Node*> stones = node->getChildren();
  ASSERT_EQ(stones.size(), 3u);
  for (size_t i = 0; i < stones.size(); ++i) {
    EXPECT_EQ(stones[i]->getTag(), static_cast<int>(i) + 1);
    EXPECT_GE(stones[i]->getPositionY(), 320);
    EXPECT_LT(stones[i]->getPositionY(), 320 + 100);
  }
  // Six children are the three stones plus a fog for each. All stones are checked at this one
  // moment, which is what proves that they land together.
  until([&] { return node->getChildren().size() == 6; }, 1);
  for (eng::Node* stone : stones) {
    EXPECT_EQ(stone->getPosition(), m_ptTarget);
    EXPECT_NE(dynamic_cast<eng::SpriteNode*>(stone)->displayFrameName().find("(2)"), std::string::npos);
  }
  untilGone(node);
  // Three fogs finish, yet only one request may reach the screen.
  EXPECT_EQ(m_pScreen->m_nSteps, 1);
}

TEST_F(BattleEffects, TheDragonFacesItsCasterSide) {
  // The offsets are from the target's x of 300: facing normally, the dragon stands at 350 and the
  // fire at 250; mirrored, they change places.
  const struct {
    CConstants::FaceDir facing;
    float dragonSide;
    float fireSide;
  } cases[] = {{CConstants::FACE_NORMAL, 50, -50}, {CConstants::FACE_MIRRORED, -50, 50}};
  for (const auto& c : cases) {
    CEffectLongyan* node = play(CEffectLongyan::create(), m_ptTarget, c.facing);
    eng::RefGuard hold(node);
    auto* dragon = dynamic_cast<eng::SpriteNode*>(node->getChildren().front());
    EXPECT_EQ(dragon->getPosition(), m_ptTarget + eng::Point(c.dragonSide, 30));
    EXPECT_EQ(dragon->isFlipX(), c.facing == CConstants::FACE_MIRRORED);
    // The fire is the newest child when the count reaches three, hence back() below.
    until([&] { return node->getChildren().size() == 3; }, 2);
    auto* fire = dynamic_cast<eng::SpriteNode*>(node->getChildren().back());
    EXPECT_EQ(fire->getPosition(), m_ptTarget + eng::Point(c.fireSide, 20));
    untilGone(node);
  }
  // The count is not reset between the facings, so two means one request from each run.
  EXPECT_EQ(m_pScreen->m_nSteps, 2);
}

TEST_F(BattleEffects, TheDeathGodsSkullsComeInFromTheRightForARivalCaster) {
  CEffectSishen* node = play(CEffectSishen::create(), m_ptTarget);
  eng::RefGuard hold(node);
  // The god is alone at first. The full count is asserted as soon as a second child appears, so
  // orbs, skulls and warnings must all arrive in the same step.
  until([&] { return node->getChildren().size() > 1; }, 3);
  // The god, three orbs, then a skull and a warning for each of three waves.
  ASSERT_EQ(node->getChildren().size(), 1u + 3 + 6);
  // Index 4 is the first skull, after the god at 0 and the orbs at 1 to 3.
  const eng::Node* skull = node->getChildren()[4];
  EXPECT_EQ(skull->getPosition(), eng::Point(480, m_ptTarget.y));
  for (int orb = 1; orb <= 3; ++orb) EXPECT_LT(std::fabs(node->getChildren()[orb]->getPositionX() - m_ptTarget.x), 50.0f);
  EXPECT_FALSE(dynamic_cast<const eng::SpriteNode*>(skull)->isFlipX());
}

TEST_F(BattleEffects, TheSwordsLandWithinTheirSpreadAfterTheReveal) {
  CEffectJian* node = play(CEffectJian::create(), m_ptTarget);
  eng::RefGuard hold(node);
  auto* left = dynamic_cast<eng::SpriteNode*>(node->getChildren()[0]);
  EXPECT_EQ(left->getPosition(), m_ptTarget + eng::Point(-50, 0));
  EXPECT_EQ(left->getContentSize().height, 120) << "the untrimmed size at the start";
  // The first frame cuts the picture from its full 120 points to 2, and the reveal grows from
  // there.
  harness().step(1);
  EXPECT_EQ(left->getContentSize().height, 2);
  // Two children exist from the start and twelve swords join them, so the swords begin at index 2.
  until([&] { return node->getChildren().size() == 14; }, 2);
  // Half a second lets the swords come down, while the 1.0 s rain still keeps the effect and its
  // children on the screen.
  harness().advance(0.5f);
  for (size_t i = 2; i < node->getChildren().size(); ++i) {
    const eng::Node* sword = node->getChildren()[i];
    EXPECT_EQ(sword->getPositionY(), m_ptTarget.y);
    EXPECT_LT(std::fabs(sword->getPositionX() - m_ptTarget.x), 80.0f);
  }
}

TEST_F(BattleEffects, TheIceHidesItselfBeforeItsBreakWhichLivesOnForASecond) {
  CEffectKuangbao3* node = play(CEffectKuangbao3::create(), m_ptTarget);
  eng::RefGuard hold(node);
  until([&] { return !node->isVisible(); }, 2);
  std::vector<CLockBreak*> breaks;
  // The break is looked for among the screen's children, not the ice's: as a child it would vanish
  // with the hidden ice and leave with it.
  for (eng::Node* child : m_pScreen->getChildren())
    if (auto* shatter = dynamic_cast<CLockBreak*>(child)) breaks.push_back(shatter);
  ASSERT_EQ(breaks.size(), 1u);
  CLockBreak* shatter = breaks.front();
  eng::RefGuard holdBreak(shatter);
  EXPECT_EQ(shatter->getZOrder(), CEffectKuangbao3::BREAK_Z);
  ASSERT_EQ(shatter->getChildren().size(), 4u);
  // Bottom-anchored ice: upper left, lower left, upper right, lower right.
  EXPECT_EQ(shatter->getChildren()[0]->getPosition(), eng::Point(-30, 60));
  EXPECT_EQ(shatter->getChildren()[3]->getPosition(), eng::Point(30, 0));
  // The pieces fly out and turn for 0.4 s, the ice effect ends 0.41 s after the break began.
  harness().advance(0.4f);
  // In 0.4 s the upper left piece moves 60 points out and 60 up, from (-30, 60) to (-90, 120).
  EXPECT_EQ(shatter->getChildren()[0]->getRotation(), 240);
  EXPECT_EQ(shatter->getChildren()[0]->getPosition(), eng::Point(-90, 120));
  EXPECT_NEAR(untilGone(node), 0.01f, 0.02f);
  // 0.4 + 0.01 + 0.59 s makes the one second that the break lives.
  EXPECT_NEAR(untilGone(shatter), 0.59f, 0.03f);
  // After flying out the piece falls: from 120 it must end below 120 - 300 = -180.
  EXPECT_LT(shatter->getChildren()[0]->getPositionY(), 120 - 10 * 30);
}

TEST_F(BattleEffects, ANumberJumpsToItsSideAndIsGoneAfterItsDelayAndEightTenths) {
  for (bool toRight : {true, false}) {
    CLbBmfFadeOut* number =
        CLbBmfFadeOut::create("-30", CLbBmfFadeOut::FONT_SUB, -1, eng::TextHAlignment::Left, eng::Point());
    ASSERT_NE(number, nullptr);
    eng::RefGuard hold(number);
    number->setPosition(m_ptTarget);
    m_pScreen->addChild(number, CBattleLayer::Z_NUMBER);
    number->doAction(toRight, 0.2f);
    // The number must not move during its delay of 0.2 s.
    harness().advance(0.2f);
    EXPECT_NEAR(number->getPositionX(), m_ptTarget.x, 0.001f);
    EXPECT_NEAR(number->getPositionY(), m_ptTarget.y, 0.01f);
    harness().advance(0.6f);
    EXPECT_NEAR(number->getPositionX(), m_ptTarget.x + (toRight ? 50 : -50), 1.0f);
    // 0.2 s of delay, 0.6 s and these last 0.2 s make 1.0 s, the delay plus eight tenths. The
    // number ends at x 370 or 230 and y 60.
    EXPECT_NEAR(untilGone(number), 0.2f, 0.04f);
    EXPECT_NEAR(number->getPositionX(), m_ptTarget.x + (toRight ? 70 : -70), 0.01f);
    EXPECT_NEAR(number->getPositionY(), m_ptTarget.y - 40, 0.01f);
  }
}

TEST_F(BattleEffects, TheBannerUnrollsWithItsHeadAndGivesAPlayerFigureBackUntouched) {
  CPlayerPose* pose = figure();
  ASSERT_NE(pose, nullptr);
  eng::RefGuard holdFigure(pose);
  CReleaseSkill* banner = startBanner(pose, CConstants::FACE_NORMAL);
  eng::RefGuard holdBanner(banner);
  EXPECT_TRUE(banner->banner()->isFlipX());
  EXPECT_EQ(pose->getPosition(), eng::Point(480 - 100, -50));
  EXPECT_EQ(banner->banner()->getContentSize().height, 120);
  // 120 texture points at 10 a frame: 12 frames, then whole for 0.5 s.
  const float whole = until([&] { return !banner->isScheduled(ENG_SEL(CReleaseSkill::cfUpdateHeadBg)); }, 2);
  EXPECT_NEAR(whole, 13 / 60.0f, 0.001f);
  EXPECT_EQ(banner->banner()->getContentSize().height, 120);
  EXPECT_NEAR(untilGone(banner), 0.5f, 0.04f);
  EXPECT_EQ(pose->getParent(), nullptr);
  EXPECT_EQ(pose->getPosition(), eng::Point(480 - 100, 50)) << "the head rose into the banner";

  // A creature picture as head goes with the banner.
  eng::SpriteNode* picture = eng::SpriteNode::create();
  eng::RefGuard holdPicture(picture);
  CReleaseSkill* second = startBanner(picture, CConstants::FACE_MIRRORED);
  eng::RefGuard holdSecond(second);
  EXPECT_FALSE(second->banner()->isFlipX());
  // Unlike the figure, which starts at -50 and rises, the picture is at its final height at once.
  EXPECT_EQ(picture->getPosition(), eng::Point(100, 50));
  second->removeFromParentAndCleanup(true);
  EXPECT_EQ(picture->numberOfRunningActions(), 0u);
}

TEST_F(BattleEffects, ABannerRemovedMidwayLeavesTheFiguresRiseForItsNextUse) {
  CPlayerPose* pose = figure();
  eng::RefGuard holdFigure(pose);
  CReleaseSkill* banner = startBanner(pose, CConstants::FACE_MIRRORED);
  eng::RefGuard holdBanner(banner);
  // Three of the twelve unrolling frames, so the figure is still rising when the banner goes.
  harness().step(3);
  banner->removeFromParentAndCleanup(true);
  EXPECT_EQ(pose->getParent(), nullptr);
  // The banner is removed with cleanup, which would also stop the actions of a head still
  // attached; the one action left shows that the figure was detached first.
  EXPECT_EQ(pose->numberOfRunningActions(), 1u) << "detached without cleanup";
}

}  // namespace
