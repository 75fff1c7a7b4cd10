// The newbie guide's driver on the home: which guide starts on an entry and in which order, the
// start request, the prompt and the pointing hand, a guide moved on through the function frame,
// and what entering the home again resumes or finishes.
#include "CConfig.h"
#include "CFunctionFrameLayer.h"
#include "CGuideSign.h"
#include "CHomeLayer.h"
#include "CPbModel.h"
#include "CRunTimeData.h"
#include "CTools.h"
#include "ConfigRows.h"
#include "HomeTestKit.h"

using namespace hometest;

namespace {

// Fixture for the guide driver. The tests give the player a level, creatures and a list of
// unfinished guides such as "2,3", let the home enter, and then compare three views of the result:
// the start requests the server received, the guide id and step held at run time, and what the
// screen shows through prompts, enabled buttons and the hand's position.
class GuideDriver : public HomeFlowTest {
protected:
  std::string text(const char* key) { return CConfig::sharedConfig()->getString(key); }
  // The guide ids the server was told of, in order.
  std::vector<int> startedGuides() {
    std::vector<int> ids;
    for (const RecordedRequest& request : m_game.requestsOf(pb::GUIDE_START_REQUEST))
      ids.push_back(request.as<pb::PBGuideStartRequest>().guideid());
    return ids;
  }
  // Doesn't fail when the limit runs out; the comparison of startedGuides that follows does, and
  // it shows the ids that did arrive.
  void awaitStarts(int count) { pump([&] { return m_game.countRequests(pb::GUIDE_START_REQUEST) >= count; }, 300); }
  // A pushed scene popped again: the home enters once more.
  void returnToHome() {
    eng::Director::get()->pushScene(eng::Scene::create());
    // Lets the empty scene really take the screen, so that the home has left before the pop makes
    // it enter again.
    settle(2);
    eng::Director::get()->popScene();
    settle(2);
  }
  eng::Point positionOf(const std::string& member) { return findMember(scene(), member)->getPosition(); }
};

TEST_F(GuideDriver, QuestGuideStartsPointsAtTheBarAndMovesOnWhenItOpens) {
  enterHome(player(3, {}, "2,3"));
  awaitStarts(1);
  // Guides 2 and 3 are both unfinished, but one guide runs at a time and the first in the list
  // wins.
  EXPECT_EQ(startedGuides(), std::vector<int>{2});
  EXPECT_EQ(guideId(), 2);
  EXPECT_EQ(guideStep(), 0);
  EXPECT_EQ(prompts(), std::vector<std::string>{text("guideMission")});
  EXPECT_FALSE(menuEnabled("m_pMenu"));
  EXPECT_EQ(signPosition(), findMember(functionFrame(), "m_mMenu")->getPosition());

  // Opening the bar is what the first step waits for, so this tap moves the guide from step 0 to
  // step 1 and the hand from the bar's button to the quest button.
  tap("menuCallback");
  EXPECT_EQ(guideStep(), 1);
  EXPECT_EQ(enabledItems("m_mSubMenu", functionFrame()), std::vector<std::string>{"m_mMission"});
  EXPECT_EQ(signPosition(), positionOf("m_mMission"));
  // The prompt goes away by itself within this time, without a tap.
  advance(4.1f);
  EXPECT_TRUE(prompts().empty());

  // Back from the quest screen at step 3: only the go-out button, at once and without a prompt.
  CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_GUIDE_STEP, 3);
  returnToHome();
  EXPECT_EQ(enabledItems("m_pMenu"), std::vector<std::string>{"m_pMiiGo"});
  EXPECT_TRUE(menuEnabled("m_pMenu"));
  EXPECT_EQ(signPosition(), positionOf("m_pMiiGo"));
  EXPECT_TRUE(prompts().empty());
  // Resuming a running guide sends no second start request.
  EXPECT_EQ(startedGuides(), std::vector<int>{2});
}

TEST_F(GuideDriver, AStepOfTheQuestGuideDoesNotMakeTheEquipmentGuideRun) {
  const pb::PBPlayerInfo info = player(12, {{11, 6, 1}}, "2,3,4");
  // The reply is delivered and the home run separately, so that the guide id and step can be set
  // between them. The entry then finds guide 2 already at step 4.
  deliverEnterGame(&info, false, false);
  CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_GUIDE_ID, 2);
  CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_GUIDE_STEP, 4);
  runHome();
  settle(10);
  EXPECT_EQ(guideId(), 2);
  EXPECT_EQ(guideStep(), 4);
  // Guides 3 and 4 are unfinished too, but a running guide keeps others from starting, even at a
  // step where it holds nothing on the home.
  EXPECT_TRUE(startedGuides().empty());
  EXPECT_EQ(enabledItems("m_pMenu").size(), 9u);
}

TEST_F(GuideDriver, EquipmentGuideFinishesOnTheHomeAtStepSeven) {
  const pb::PBPlayerInfo info = player(12, {}, "3");
  deliverEnterGame(&info, false, true);
  // Guide 3 at step 7 is the state in which entering the home ends the guide: the end prompt
  // appears, the guide leaves the unfinished list, and id and step go back to 0.
  CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_GUIDE_ID, 3);
  CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_GUIDE_STEP, 7);
  runHome();
  EXPECT_EQ(prompts(), std::vector<std::string>{text("guideEquipEnd")});
  EXPECT_FALSE(CTools::checkGuideUnFinish(3));
  EXPECT_EQ(guideId(), 0);
  EXPECT_EQ(guideStep(), 0);
  // The same entry goes on to the pending lottery.
  EXPECT_NE(home()->getChildByTag(CHomeLayer::LOTTERY_TAG), nullptr);
  // With no guide running, the hand waits at its parking position.
  EXPECT_EQ(signPosition(), eng::Point(CGuideSign::PARK_X, CGuideSign::PARK_Y));
}

TEST_F(GuideDriver, TrainingGuideNamesTheCreatureAndPointsAtResearchLater) {
  // The guide needs a creature above level 4. Creature 11 is exactly at 4 and doesn't count, so
  // creature 21 at level 5 is the one named in the prompt.
  enterHome(player(12, {{11, 4, 1}, {21, 5, 0}}, "4,5"));
  awaitStarts(1);
  EXPECT_EQ(startedGuides(), std::vector<int>{4});
  const std::string name = CConfig::sharedConfig()->getPetDataCfg(21)->name;
  EXPECT_EQ(prompts(), std::vector<std::string>{CTools::formatString("guidePetTrain", name.c_str())});
  EXPECT_TRUE(CRunTimeData::sharedRunTimeData()->getDataString(CRunTimeData::RT_GUIDE_SPRITE_NAME).empty());
  EXPECT_EQ(signPosition(), eng::Point(CGuideSign::PARK_X, CGuideSign::PARK_Y));
  // The hand stays parked while the prompt is up; after four seconds the research button alone is
  // enabled and the hand moves to it.
  advance(4.0f);
  EXPECT_EQ(enabledItems("m_pMenu"), std::vector<std::string>{"m_pMiiResearch"});
  EXPECT_EQ(signPosition(), positionOf("m_pMiiResearch"));
}

TEST_F(GuideDriver, AWaitingGuideStopsTheSearch) {
  // Guide 4 waits for a creature above level 4; guide 6 could start but is not looked at.
  enterHome(player(12, {{11, 4, 1}}, "4,6"));
  // Nothing is expected to arrive, so the test has to give a wrong start request time to show up
  // before it counts.
  settle(20);
  EXPECT_TRUE(startedGuides().empty());
  EXPECT_EQ(enabledItems("m_pMenu").size(), 9u);
}

TEST_F(GuideDriver, ArenaGuideWaitsForLevelTwentyThenPointsAtAFixedPoint) {
  enterHome(player(19, {}, "8"));
  settle(20);
  EXPECT_TRUE(startedGuides().empty());

  // Starts afresh, so the second player's requests are not mixed with those of the level 19
  // player.
  restart();
  enterHome(player(20, {}, "8"));
  awaitStarts(1);
  EXPECT_EQ(startedGuides(), std::vector<int>{8});
  EXPECT_EQ(prompts(), std::vector<std::string>{text("guideArena")});
  advance(4.0f);
  EXPECT_EQ(enabledItems("m_pMenu"), std::vector<std::string>{"m_pMiiArena"});
  // Unlike the other guides here, the hand goes to a fixed point and not to the button's own
  // position.
  EXPECT_EQ(signPosition(), eng::Point(380, 260));
}

TEST_F(GuideDriver, ForgingGuideNeedsEveryMaterialElseEvolutionIsTried) {
  const _EquipmentDataCfg* row = CConfig::sharedConfig()->getEquipmentDataCfg(149);
  ASSERT_NE(row, nullptr);
  // Pairs of goods id and count. A zero in either means that the slot asks for nothing, and the
  // loop below skips it.
  const std::pair<int, int> needs[] = {{row->forgeGoodsId, row->forgeGoodsCount}, {row->material1Id, row->material1Count},
                                       {row->material2Id, row->material2Count},   {row->material3Id, row->material3Count},
                                       {row->material4Id, row->material4Count}};
  // A creature at exactly its species' evolution level.
  const _PetDataCfg* species = CConfig::sharedConfig()->getPetDataCfg(11);
  ASSERT_NE(species, nullptr);
  // The test sets the creature's level from this column, so a zero would make the evolution case
  // meaningless.
  ASSERT_GT(species->col4, 0);
  pb::PBPlayerInfo info = player(30, {{11, species->col4, 1}}, "11,12");
  addEquipment(info, 149, 5001, false);
  bool first = true;
  for (const auto& need : needs) {
    if (need.first == 0 || need.second == 0) continue;
    // One short of the first material.
    addMaterial(info, need.first, first ? need.second - 1 : need.second);
    first = false;
  }
  enterHome(info);
  awaitStarts(1);
  // Guide 11 lacks its material, yet the search goes on to guide 12, whereas guide 4 waiting for a
  // creature stops it.
  EXPECT_EQ(startedGuides(), std::vector<int>{12});
  // This guide keeps the creature's name at run time, while the training guide leaves that entry
  // empty.
  EXPECT_EQ(CRunTimeData::sharedRunTimeData()->getDataString(CRunTimeData::RT_GUIDE_SPRITE_NAME), species->name);
  EXPECT_EQ(prompts(), std::vector<std::string>{CTools::formatString("guidePetEvolve", species->name.c_str())});
}

TEST_F(GuideDriver, ForgingGuideStartsWithEveryMaterialHeld) {
  const _EquipmentDataCfg* row = CConfig::sharedConfig()->getEquipmentDataCfg(149);
  ASSERT_NE(row, nullptr);
  pb::PBPlayerInfo info = player(30, {}, "11");
  addEquipment(info, 149, 5001, false);
  const std::pair<int, int> needs[] = {{row->forgeGoodsId, row->forgeGoodsCount}, {row->material1Id, row->material1Count},
                                       {row->material2Id, row->material2Count},   {row->material3Id, row->material3Count},
                                       {row->material4Id, row->material4Count}};
  // Gives exactly the needed counts, so holding just enough is enough to start the guide.
  for (const auto& need : needs)
    if (need.first != 0 && need.second != 0) addMaterial(info, need.first, need.second);
  enterHome(info);
  awaitStarts(1);
  EXPECT_EQ(startedGuides(), std::vector<int>{11});
  advance(4.0f);
  EXPECT_EQ(enabledItems("m_pMenu"), std::vector<std::string>{"m_pMiiSmithy"});
}

TEST_F(GuideDriver, TeamGuideOpensTheBarOnceAndKeepsItsLookAfterTheSlide) {
  enterHome(player(12, {{11, 3, 0}}, "7"));
  awaitStarts(1);
  EXPECT_EQ(startedGuides(), std::vector<int>{7});
  CFunctionFrameLayer* bar = functionFrame();
  // The guide opens the bar by itself; nobody has tapped the menu button.
  EXPECT_TRUE(bar->isOpen());
  // Lets the slide run out, since its end could turn the bar's menus back on and undo the guide's
  // look.
  advance(1.0f);
  // The slide has ended: the toggle stays off and only the creature-team button works.
  EXPECT_TRUE(bar->isOpen());
  EXPECT_FALSE(menuEnabled("m_mMainMenu", functionFrame()));
  EXPECT_TRUE(menuEnabled("m_mSubMenu", functionFrame()));
  EXPECT_EQ(enabledItems("m_mSubMenu", functionFrame()), std::vector<std::string>{"m_mSprite"});
  EXPECT_EQ(signPosition(), positionOf("m_mSprite"));
  // Applied again while open, the look leaves the bar open.
  home()->updateGuideState();
  advance(1.0f);
  EXPECT_TRUE(bar->isOpen());
  tap("spriteCallback");
  EXPECT_EQ(guideStep(), 1);
  EXPECT_TRUE(pump([&] { return screen() == "CSpriteLayer"; }));
}

TEST_F(GuideDriver, NoListNoGuide) {
  // Level 40 and a creature at level 30 are beyond the levels that the training and arena guides
  // ask for, so the empty list is what keeps them from starting.
  enterHome(player(40, {{11, 30, 0}}, ""));
  settle(20);
  EXPECT_TRUE(startedGuides().empty());
  EXPECT_EQ(enabledItems("m_pMenu").size(), 9u);
}

}  // namespace
