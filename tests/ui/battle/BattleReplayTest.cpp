// The step loop of the battle replay: the time each kind of step takes, what the creature effects
// change and show, deaths, the ticker, the pop-ups at their points, and scripts that name
// creatures, roles or steps that are not there.
#include "BattleTestKit.h"
#include "CBattleNumbers.h"
#include "CConfig.h"
#include "CPbModel.h"
#include "CTools.h"
#include "CUiKit.h"
#include "eng/Action.h"
#include "eng/ProgressBar.h"

using namespace battletest;

namespace {

// The tests write a short battle script, hold it as the server's answer, open the battle screen
// and run the frame clock until a chosen step starts, then read roles, number labels, pop-ups and
// the log. The order matters: the screen takes its battle from the held one, so hold comes before
// opening. untilStep gives a point on the clock, so two results are subtracted, while until gives
// the time waited since its call. A script is a list of steps, each an acting creature's index
// with its actions, and each action lists the creatures it touches with their effects.
class BattleReplay : public BattleFlowTest {
protected:
  // The pop-ups come after the base set-up, the same order that tests restarting the harness
  // follow: startHarness, loadScreenText, withPopups.
  void SetUp() override {
    BattleFlowTest::SetUp();
    withPopups();
  }
  // False also while no battle screen is open, so until can poll it at any moment.
  bool resultShown() const { return battle() && battle()->getChildByTag(CBattleLayer::RESULT_TAG); }
  bool furyShown() const { return battle() && battle()->getChildByTag(CBattleLayer::FURY_TAG); }
  // Text and font file are joined, so one comparison checks both the amount and whether it was
  // drawn as a gain or a loss.
  std::vector<std::string> numbers() const {
    std::vector<std::string> out;
    for (CLbBmfFadeOut* label : childrenOf<CLbBmfFadeOut>()) out.push_back(label->getString() + " " + label->fntFile());
    return out;
  }
};

// A step and then a plain one: the time from the first step's start to the second's.
struct TimingCase {
  const char* name;
  StepSpec step;
  // The expected gap in seconds, compared with a tolerance of 0.05 s.
  float seconds;
};

// Ten points off creature 2, the first rival in twoAgainstTwo. It has 80, so the hit never kills
// and no death disturbs the timing.
const EffectSpec kHit{2, {{pb::HP, -10}}};

// The sums in the table are built from flight, frames and closing pause: the needle skill is 0.3 +
// 4 x 0.08 + 0.8 = 1.42 s. A step with nothing to show costs a flat 0.6 s, and an action that
// lacks its id costs 2.0 s.
TEST_F(BattleReplay, EachKindOfStepTakesItsTime) {
  const TimingCase cases[] = {
      {"initial step", {-1, {{pb::SKILL, 11, {}}}}, 0.6f},
      {"step without actions", {0, {}}, 0.6f},
      {"failed cast", {0, {{pb::SKILL, 301, {kHit}, pb::CAST_FAILED}}}, 0.6f},
      {"skill in neither table", {0, {{pb::SKILL, 99999, {kHit}}}}, 0.6f},
      {"skill without id", {0, {{pb::SKILL, -1, {kHit}}}}, 2.0f},
      {"durable effect without id", {0, {{pb::DURABLE_EFFECT, -1, {kHit}}}}, 2.0f},
      {"creature not in the list", {9, {{pb::COMMON_ATTACK, -1, {kHit}}}}, 0.6f},
      // fengren: a 0.3 s flight and 6 frames of 0.08 s, then 0.8 s.
      {"attack", {0, {{pb::COMMON_ATTACK, -1, {kHit}}}}, 0.3f + 0.48f + 0.8f},
      // fx_gold: 6 frames of 0.08 s at the target, then 0.8 s.
      {"frame-animation skill", {0, {{pb::SKILL, 306, {kHit}}}}, 0.48f + 0.8f},
      // duzhen: a needle (0.3 s, 4 frames), then 0.8 s.
      {"needle skill", {0, {{pb::SKILL, 361, {kHit}}}}, 0.3f + 0.32f + 0.8f},
      // shanbeng: the rock falls 0.5 s and rests 0.2 s.
      {"rock", {0, {{pb::SKILL, 341, {kHit}}}}, 0.7f + 0.8f},
      // longyan with its banner: 1.0 s, then the dragon (5 + 8 + 5 frames), then 0.8 s.
      {"banner skill", {0, {{pb::SKILL, 736, {kHit}}}}, 1.0f + 1.44f + 0.8f},
  };
  for (const TimingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh clock and a fresh screen. The old harness is dropped before the next
    // one starts, and text and pop-ups must then be set up again, because the fixture's SetUp ran
    // only for the first.
    m_pHarness.reset();
    startHarness();
    loadScreenText();
    withPopups();
    // The plain second step only marks the moment the first one is over; its own length does not
    // enter the result.
    hold(script(twoAgainstTwo(), {c.step, {1, {}}}));
    ASSERT_TRUE(openBattle());
    const float first = untilStep(0);
    const float second = untilStep(1);
    ASSERT_GT(second, 0.0f);
    EXPECT_NEAR(second - first, c.seconds, 0.05f);
  }
}

TEST_F(BattleReplay, TheFirstStepComesHalfASecondAfterTheStartAndTheResultAfterTheLast) {
  hold(script(twoAgainstTwo(), {{0, {}}, {1, {}}}));
  // Read before the screen opens, so the half second measured below includes the opening itself.
  const float opened = now();
  ASSERT_TRUE(openBattle());
  EXPECT_NEAR(untilStep(0) - opened, 0.5f, 0.04f);
  const float last = untilStep(1);
  // The last step has no actions and still costs its 0.6 s before the result appears.
  EXPECT_NEAR(until([&] { return resultShown(); }), 0.6f, 0.04f);
  EXPECT_GT(last, 0.0f);
  eng::Node* result = battle()->getChildByTag(CBattleLayer::RESULT_TAG);
  EXPECT_EQ(result->getZOrder(), CBattleLayer::Z_POPUP);
  // The battle's own menu is switched off while the result lies over it.
  EXPECT_FALSE(dynamic_cast<eng::Menu*>(findMember(battle(), "m_pMenu"))->isEnabled());
}

TEST_F(BattleReplay, ABattleWithoutStepsEndsAtOnce) {
  hold(script(twoAgainstTwo(), {}));
  ASSERT_TRUE(openBattle());
  // Only the half second before the first step remains; no 0.6 s is added, as no step is played.
  EXPECT_NEAR(until([&] { return resultShown(); }), 0.5f, 0.04f);
}

TEST_F(BattleReplay, HpChangesMoveTheBarsShowNumbersAndStopAtTheMaximum) {
  // Creature 2 goes 80 - 30 = 50, then +50 would give 100 and stops at 80; its magic goes 40 - 70
  // and stops at 0. Creature 3 goes 80 - 5 - 5 = 70, and +30 on its full 40 magic changes nothing.
  hold(script(twoAgainstTwo(), {{0, {{pb::COMMON_ATTACK, -1, {{2, {{pb::HP, -30}, {pb::DODGE, 0}}}, {3, {{pb::HP, -5}, {pb::HP, -5}}}}}}},
                                {2, {{pb::SKILL, 11, {{2, {{pb::HP, 50}, {pb::MP, -70}}}, {3, {{pb::MP, 30}}}}}}}}));
  ASSERT_TRUE(openBattle());
  untilStep(0);
  EXPECT_EQ(roleText(2, "hp"), "50 / 80");
  // 50 of 80 is 62.5 percent; the bar has its new value as soon as the step starts.
  EXPECT_NEAR(battle()->hpBar(2)->percentage(), 62.5f, 0.01f);
  EXPECT_EQ(roleText(3, "hp"), "70 / 80");
  // A dodge after a hit shows one number; two hits on one creature start 0.2 s apart.
  EXPECT_EQ(numbers(), (std::vector<std::string>{"-30 bmf_battle_sub.fnt", "-5 bmf_battle_sub.fnt", "-5 bmf_battle_sub.fnt"}));
  std::vector<CLbBmfFadeOut*> labels = childrenOf<CLbBmfFadeOut>();
  EXPECT_EQ(labels[0]->getZOrder(), CBattleLayer::Z_NUMBER);
  // Labels 1 and 2 are the two hits on creature 3. After 0.1 s the first is moving and the second,
  // due at 0.2 s, still stands at its starting point.
  const eng::Point before = labels[2]->getPosition();
  harness().advance(0.1f);
  EXPECT_NE(labels[1]->getPosition(), before);
  EXPECT_EQ(labels[2]->getPosition(), before);
  untilStep(1);
  EXPECT_EQ(roleText(2, "hp"), "80 / 80");
  EXPECT_EQ(roleText(2, "mp"), "0 / 40");
  EXPECT_EQ(roleText(3, "mp"), "40 / 40");
}

// A raised limit lifts the current points with it: 80 + 20 makes both the maximum and the points
// 100. A lowered one takes both down, 80 - 20 = 60, and magic stops at 0 where 40 - 50 would be
// negative.
TEST_F(BattleReplay, LimitChangesShowTheirAmountWithoutRedrawingTheBar) {
  hold(script(twoAgainstTwo(), {{0, {{pb::SKILL, 11, {{2, {{pb::HP_LIMIT, 20}}}, {3, {{pb::HP_LIMIT, -20}, {pb::MP_LIMIT, -50}}}}}}},
                                {0, {}}}));
  ASSERT_TRUE(openBattle());
  untilStep(0);
  // The loss is drawn without a minus sign, and the change of the magic limit shows no number at
  // all.
  EXPECT_EQ(numbers(), (std::vector<std::string>{"+20 bmf_battle_add.fnt", "20 bmf_battle_sub.fnt"}));
  EXPECT_EQ(roleText(2, "hp"), "80 / 80") << "not redrawn yet";
  EXPECT_EQ(battle()->roleHp(2), 100);
  EXPECT_EQ(battle()->roleMp(3), 0);
  // The new maximum is kept in the screen's copy of the creature, in inithp, so later gains are
  // capped by it.
  EXPECT_EQ(battle()->creatures()[2].inithp(), 100);
  EXPECT_EQ(battle()->creatures()[3].inithp(), 60);
}

TEST_F(BattleReplay, AKilledCreatureLeavesItsRoleAndIsHiddenATenthOfASecondLater) {
  // One hit takes exactly the 80 points and the other far more; both count as a death, and the
  // points stop at 0.
  hold(script(twoAgainstTwo(), {{0, {{pb::COMMON_ATTACK, -1, {{2, {{pb::HP, -80}}}, {3, {{pb::HP, -200}}}}}}}, {1, {}}}));
  ASSERT_TRUE(openBattle());
  untilStep(0);
  CBattleLayer* layer = battle();
  // The role is free at once, while the picture stays for the short delay. Code that asks for a
  // role's creature must therefore expect -1 while something is still drawn there.
  EXPECT_EQ(layer->roleCreature(2), -1);
  EXPECT_EQ(layer->roleCreature(3), -1);
  EXPECT_EQ(layer->rivalCount(), 0);
  EXPECT_EQ(roleText(3, "hp"), "0 / 80");
  EXPECT_TRUE(layer->rolePicture(2)->isVisible());
  harness().advance(0.1f);
  // One more frame carries the clock past the 0.1 s mark, so the hiding has run.
  harness().step(1);
  // Both deaths of the one action are hidden.
  EXPECT_FALSE(layer->rolePicture(2)->isVisible());
  EXPECT_FALSE(layer->rolePicture(3)->isVisible());
}

TEST_F(BattleReplay, AThirdCreatureTakesAFreedRoleAndShowsItselfThere) {
  std::vector<CreatureSpec> creatures = twoAgainstTwo();
  // Appended after the four of twoAgainstTwo, this creature has index 4. Both rival roles are
  // taken, so it starts without one.
  creatures.push_back({pb::MONSTER, 31, true, 60, 30, 9});
  hold(script(creatures, {{0, {{pb::COMMON_ATTACK, -1, {{2, {{pb::HP, -80}}}}}}},
                          {1, {{pb::COMMON_ATTACK, -1, {{4, {{pb::DODGE, 0}}}}}}}}));
  ASSERT_TRUE(openBattle());
  // The newcomer takes role 2 when an action first names it, not when the role falls free. A dodge
  // changes no points, so the 60 / 60 below comes from the creature's own values.
  untilStep(1);
  EXPECT_EQ(battle()->roleCreature(2), 4);
  EXPECT_EQ(roleText(2, "name"), CConfig::sharedConfig()->getPetDataCfg(31)->name);
  EXPECT_EQ(roleText(2, "hp"), "60 / 60");
  EXPECT_EQ(battle()->rolePicture(2)->fileName(), "sprite/" + CConfig::sharedConfig()->getPetDataCfg(31)->bodyImage + ".png");
}

TEST_F(BattleReplay, EveryActionOfAStepChangesTheRolesButOnlyTheFirstAttackIsShown) {
  // Creature 2 ends at 80 - 10 = 70, not 65, because the failed cast's effects are not applied;
  // creature 3 ends at 80 - 20 = 60.
  hold(script(twoAgainstTwo(), {{0, {{pb::COMMON_ATTACK, -1, {{2, {{pb::HP, -10}}}}},
                                     {pb::SKILL, 306, {{3, {{pb::HP, -20}}}}},
                                     {pb::SKILL, 301, {{2, {{pb::HP, -5}}}}, pb::CAST_FAILED}}},
                                {1, {}}}));
  ASSERT_TRUE(openBattle());
  const float first = untilStep(0);
  EXPECT_EQ(battle()->roleHp(2), 70);
  EXPECT_EQ(battle()->roleHp(3), 60);
  EXPECT_EQ(childrenAt(CBattleLayer::Z_EFFECT).size(), 1u) << "the attack's needle only";
  // The attack alone sets the length: 0.3 + 0.48 + 0.8 = 1.58 s. The skill's frames add nothing.
  EXPECT_NEAR(untilStep(1) - first, 1.58f, 0.05f);
}

TEST_F(BattleReplay, TheTickerShowsOneMessagePerEffectEverySecond) {
  hold(script(twoAgainstTwo(), {{0, {{pb::COMMON_ATTACK, -1, {{2, {{pb::HP, -30}, {pb::DODGE, 0}}}}}}}}));
  ASSERT_TRUE(openBattle());
  untilStep(0);
  const std::string attacker = "金角兽 " + CConfig::sharedConfig()->getString("attackTo") + ", ";
  const std::string target = "城堡守卫·汤姆 ";
  const std::string hit = CTools::formatString("subPoint", CConfig::sharedConfig()->getString("blood"), 30);
  // The messages build up: the second repeats the whole first one and adds the dodge, so the
  // ticker reads as one growing sentence.
  EXPECT_EQ(battle()->waitingMessages(),
            (std::vector<std::string>{attacker + target + hit + ", ",
                                      attacker + target + hit + ", " + target +
                                          CConfig::sharedConfig()->getString("dodgemsg") + ", "}));
  auto* ticker = dynamic_cast<eng::Label*>(findMember(battle(), "m_pLbTtfBattleDialog"));
  until([&] { return !ticker->getString().empty(); }, 2);
  EXPECT_EQ(ticker->getString(), attacker + target + hit + ", ");
  // Showing a message takes it off the waiting list, so one of the two is left, and it follows a
  // second later.
  EXPECT_EQ(battle()->waitingMessages().size(), 1u);
  const float wait = until([&] { return battle()->waitingMessages().empty(); }, 2);
  EXPECT_NEAR(wait, 1.0f, 0.04f);
}

TEST_F(BattleReplay, ASuspendedActionOpensTheFurySkillPopupAndTheReplayResumesAfterTheCast) {
  hold(script(twoAgainstTwo(), {{0, {{pb::COMMON_ATTACK, -1, {kHit}}}}, {1, {{pb::SKILL, 736, {}, pb::SUSPENDED}}}, {0, {}}}));
  ASSERT_TRUE(openBattle());
  // The suspended action is already known when the screen opens, before the step that holds it is
  // reached.
  EXPECT_EQ(battle()->furyActionId(), 736);
  playToEnd();
  ASSERT_TRUE(furyShown());
  EXPECT_EQ(battle()->getChildByTag(CBattleLayer::FURY_TAG)->getZOrder(), CBattleLayer::Z_POPUP);
  EXPECT_EQ(popups().furySkillId, 736);
  EXPECT_EQ(popups().furyRoles, 1);
  EXPECT_EQ(popups().furyFace, 0);
  // The script has three steps; the counter stands at 2 and stays there for as long as the pop-up
  // is open.
  EXPECT_EQ(battle()->currentStep(), 2);
  // Nothing moves on while the pop-up is open.
  harness().advance(5);
  EXPECT_EQ(battle()->currentStep(), 2);
  EXPECT_FALSE(resultShown());

  // The cast's answer replaces the held battle; the fury layer restarts the replay and goes.
  hold(script(twoAgainstTwo(), {{1, {{pb::COMMON_ATTACK, -1, {{2, {{pb::HP, -15}}}}}}}}));
  battle()->getChildByTag(CBattleLayer::FURY_TAG)->removeFromParentAndCleanup(true);
  // startPlay takes up the battle held now, goes back to step 0 and clears the fury action, since
  // the new script suspends nothing. The roles are not refilled: 80 - 10 - 15 = 55.
  battle()->startPlay();
  EXPECT_EQ(battle()->currentStep(), 0);
  EXPECT_EQ(battle()->furyActionId(), -1);
  playToEnd();
  EXPECT_TRUE(resultShown());
  EXPECT_EQ(battle()->roleHp(2), 55) << "the second part plays on the roles the first left";
}

TEST_F(BattleReplay, ASuspendedStepOfACreatureOutsideTheListStillEndsInTheFuryPopup) {
  // There are four creatures, so index 7 is outside. An ordinary step like this would be passed
  // over, but passing over a suspended one would lose the player's cast, so the skill id still
  // reaches the pop-up.
  hold(script(twoAgainstTwo(), {{0, {}}, {7, {{pb::SKILL, 736, {}, pb::SUSPENDED}}}}));
  ASSERT_TRUE(openBattle());
  playToEnd();
  EXPECT_TRUE(furyShown());
  EXPECT_FALSE(resultShown());
  EXPECT_EQ(popups().furySkillId, 736);
  EXPECT_EQ(popups().furyRoles, 0) << "no caster to show";
}

TEST_F(BattleReplay, WithoutTheFuryScreenTheBattleGoesOnToItsResult) {
  // With no maker for its class the pop-up cannot be built. The replay must then carry on by
  // itself, or the battle would wait for a cast that cannot come.
  CUiKit::registerLoaderMaker("CFurySkillLayer", nullptr);
  hold(script(twoAgainstTwo(), {{1, {{pb::SKILL, 736, {}, pb::SUSPENDED}}}, {0, {}}}));
  ASSERT_TRUE(openBattle());
  playToEnd();
  EXPECT_TRUE(resultShown());
  EXPECT_TRUE(logged("CBattleLayer::popupFurySkillLayer  screen missing: ccbi/CFurySkillLayer.ccbi"));
}

TEST_F(BattleReplay, WithoutTheResultScreenTheBattleLeavesTwoSecondsAfterTheEnd) {
  CUiKit::registerLoaderMaker("CBattleResultLayer", nullptr);
  eng::Scene* below = eng::Scene::create();
  runScene(below);
  hold(script(twoAgainstTwo(), {{0, {}}}));
  // Pushed over another scene by hand, so that leaving the battle has somewhere to return to.
  eng::Director::get()->pushScene(CBattleLayer::createScene());
  harness().step(1);
  ASSERT_NE(battle(), nullptr);
  untilStep(0);
  const float left = until([&] { return eng::Director::get()->runningScene() == below; }, 5);
  // Counted from the start of the only step: its 0.6 s, then LEAVE_DELAY.
  EXPECT_NEAR(left, 0.6f + CBattleLayer::LEAVE_DELAY, 0.05f);
  EXPECT_TRUE(logged("CBattleLayer::popupResultLayer  screen missing: ccbi/CBattleResultLayer.ccbi"));
  settle(1);
  EXPECT_EQ(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_BATTLE_RESPONSE), nullptr);
}

TEST_F(BattleReplay, LeavingTheBattleSceneByAnyWayLetsTheHeldBattleGo) {
  eng::Scene* below = eng::Scene::create();
  runScene(below);
  hold(script(twoAgainstTwo(), {{0, {}}, {1, {}}, {2, {}}}));
  eng::Director::get()->pushScene(CBattleLayer::createScene());
  untilStep(0);
  // A duplicate answer stored while the battle runs goes as well.
  hold(script(oneAgainstOne(), {{0, {}}}));
  eng::Director::get()->popScene();  // before its end, as a back key or a lost session would
  // The held battle is let go as the scene is torn down, which takes a moment after the pop.
  settle(2);
  ASSERT_EQ(eng::Director::get()->runningScene(), below);
  EXPECT_EQ(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_BATTLE_RESPONSE), nullptr);
  // So nothing can replay it.
  EXPECT_EQ(CBattleLayer::createScene(), nullptr);
}

TEST_F(BattleReplay, ALateBattleReplyDoesNotChangeTheBattleBeingReplayed) {
  hold(script(twoAgainstTwo(), {{0, {{pb::COMMON_ATTACK, -1, {{2, {{pb::HP, -10}}}}}}}, {0, {{pb::COMMON_ATTACK, -1, {{2, {{pb::HP, -10}}}}}}}}));
  ASSERT_TRUE(openBattle());
  untilStep(0);
  // The screen replays its own copy, so storing a new answer has no effect until startPlay. Had
  // the late script been read, creature 0 would have lost 99 of its 100 points.
  hold(script(oneAgainstOne(), {{5, {{pb::COMMON_ATTACK, -1, {{0, {{pb::HP, -99}}}}}}}}));
  playToEnd();
  EXPECT_TRUE(resultShown());
  EXPECT_EQ(battle()->roleHp(2), 60);
  EXPECT_EQ(battle()->roleHp(0), 100);
  EXPECT_EQ(battle()->battle().battleppocedure().battlesteps_size(), 2);
}

TEST_F(BattleReplay, IndicesOutsideTheScriptAreLoggedAndPassedOver) {
  // With four creatures the valid indices are 0 to 3, so 4 is the first one outside. A bad acting
  // creature drops its whole step, hence creature 2 keeps its 80; a bad target drops only itself,
  // so the third target still goes from 80 to 79.
  hold(script(twoAgainstTwo(), {{-7, {}},
                                {4, {{pb::COMMON_ATTACK, -1, {kHit}}}},
                                {0, {{pb::COMMON_ATTACK, -1, {{99, {{pb::HP, -50}}}, {-2, {{pb::HP, -50}}}, {3, {{pb::HP, -1}}}}}}},
                                {0, {{pb::SKILL, 306, {}}}}}));
  ASSERT_TRUE(openBattle());
  playToEnd();
  EXPECT_TRUE(resultShown());
  EXPECT_TRUE(logged("CBattleLayer::cfPlayBattleProc  step 1 names creature 4 of 4, passed over"));
  EXPECT_TRUE(logged("CBattleLayer::playCreatureEffect  creature 99 passed over"));
  EXPECT_TRUE(logged("CBattleLayer::playCreatureEffect  creature -2 passed over"));
  // No bad index has freed a role or put another creature into one.
  for (int role = 0; role < CBattleLayer::ROLE_COUNT; ++role) EXPECT_EQ(battle()->roleCreature(role), role);
  EXPECT_EQ(battle()->roleHp(3), 79);
  EXPECT_EQ(battle()->roleHp(2), 80);
}

TEST_F(BattleReplay, ARainMovesTheBattleOnWhenItsFirstPieceEnds) {
  for (int skill : {321, 351}) {  // bingtian, guangyu
    SCOPED_TRACE(skill);
    m_pHarness.reset();
    startHarness();
    loadScreenText();
    withPopups();
    hold(script(twoAgainstTwo(), {{0, {{pb::SKILL, skill, {kHit}}}}, {1, {}}}));
    ASSERT_TRUE(openBattle());
    const float first = untilStep(0);
    std::vector<eng::Node*> pieces = childrenAt(CBattleLayer::Z_EFFECT);
    ASSERT_EQ(pieces.size(), 20u);
    // The piece's length is read from its running action, not written here as a constant; the
    // usual 0.8 s pause follows it.
    std::vector<eng::ActionInfo> actions = eng::Director::get()->actionManager()->actionsOf(pieces.front());
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_NEAR(untilStep(1) - first, actions.front().duration + 0.8f, 0.05f);
  }
}

TEST_F(BattleReplay, TheResultStopsEveryEffectAndHidesTheEffectNodes) {
  hold(script(twoAgainstTwo(), {{0, {{pb::SKILL, 321, {kHit}}}}}));
  ASSERT_TRUE(openBattle());
  untilStep(0);
  harness().step(2);
  ASSERT_FALSE(childrenAt(CBattleLayer::Z_EFFECT).empty());
  // Called in the middle of the rain. The end of the first piece would move the battle on, so
  // stopping the effects also keeps the replay from going on behind the result.
  battle()->popupResultLayer();
  for (eng::Node* effect : childrenAt(CBattleLayer::Z_EFFECT)) {
    EXPECT_FALSE(effect->isVisible());
    EXPECT_EQ(effect->numberOfRunningActions(), 0u);
  }
  const int step = battle()->currentStep();
  harness().advance(5);
  EXPECT_EQ(battle()->currentStep(), step);
}

}  // namespace
