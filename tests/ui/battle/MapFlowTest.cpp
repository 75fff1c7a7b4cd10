// The adventure map as a player meets it: the go button of the home opens it, the places open by
// the player's level, an open place lays the adventure chooser over the map, the guides of the
// NPC challenge and of the capture lead to the castle, and the home button goes back.
#include "AdventureTestKit.h"
#include "CGameData.h"
#include "CGuidePromptLayer.h"
#include "CGuideSign.h"
#include "CMapOneLayer.h"

namespace {

using namespace adventuretest;

// In the order of CMapOneLayer::place(i), so index 0 is the castle. openPlaces() reads it by that
// index, and a place added to the map needs its name here too.
const char* const kPlaces[] = {"m_mCastle", "m_mMonuments", "m_mVolcano", "m_mForest", "m_mStars", "m_mAbyss"};

class MapFlow : public HomeFlowTest {
protected:
  CMapOneLayer* map() const { return firstOf<CMapOneLayer>(scene()); }
  CAdventureTypeChooseLayer* chooser() const { return firstOf<CAdventureTypeChooseLayer>(scene()); }
  void openMap(int level) {
    enterHome(player(level, {{11, 6, 1}}));
    tap("CHomeLayer::goCallback");
    settle(2);
    // A fatal failure here ends only this helper, and the calling test runs on.
    ASSERT_EQ(screen(), "CMapOneLayer");
  }
  std::vector<std::string> openPlaces() const {
    std::vector<std::string> out;
    for (int i = 0; i < CMapOneLayer::PLACE_COUNT; ++i)
      if (map()->place(i)->isEnabled()) out.push_back(kPlaces[i]);
    return out;
  }
  // Only writes the run-time data. The map takes it up when it is entered or when
  // updateGuideState() is called, so set it before the go button or call that afterwards.
  void setGuide(int id, int step) {
    CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_GUIDE_ID, id);
    CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_GUIDE_STEP, step);
  }
};

TEST_F(MapFlow, TheGoButtonOpensTheMapWithEachPlacesLevels) {
  openMap(12);
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(map()));
  // Place 1 keeps the text of the scene file; the others show their row's range.
  const char* const ranges[] = {"Lv.1-Lv.10", "Lv.8-Lv.20", "Lv.18-Lv.30", "Lv.28-Lv.40", "Lv.38-Lv.55", "Lv.50-Lv.70"};
  // Neighbouring ranges overlap, so levels 8 to 10 fit both of the first two places. The lower
  // ends are the levels at which places open; the upper ends lock nothing, as a player of level 50
  // still finds the castle open.
  for (int i = 0; i < CMapOneLayer::PLACE_COUNT; ++i) EXPECT_EQ(map()->levelLabel(i)->getString(), ranges[i]);
  tap("CMapOneLayer::homeCallback");
  settle(2);
  EXPECT_EQ(screen(), "CHomeLayer");
}

TEST_F(MapFlow, PlacesOpenFromTheirMinimumLevel) {
  struct LevelCase {
    int level;
    std::vector<std::string> open;
  };
  // Levels 17 and 18 stand on both sides of the third place's minimum, and 8 and 50 are exactly
  // the minimums of the second and the last.
  const LevelCase cases[] = {
      {1, {"m_mCastle"}},
      {8, {"m_mCastle", "m_mMonuments"}},
      {17, {"m_mCastle", "m_mMonuments"}},
      {18, {"m_mCastle", "m_mMonuments", "m_mVolcano"}},
      {50, {"m_mCastle", "m_mMonuments", "m_mVolcano", "m_mForest", "m_mStars", "m_mAbyss"}},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.level);
    restart();
    openMap(c.level);
    EXPECT_EQ(openPlaces(), c.open);
  }
}

TEST_F(MapFlow, ALockedPlaceTappedDoesNothing) {
  openMap(7);
  // Level 7 is one short of this place's 8. The callback is called directly, so the check is on
  // what it does itself and not only on the disabled item keeping the tap away.
  map()->placeCallback(map()->place(1));
  settle(2);
  EXPECT_EQ(chooser(), nullptr);
  EXPECT_TRUE(menuEnabled("m_mMenu", map()));
}

TEST_F(MapFlow, AnOpenPlaceLaysTheChooserOverTheMapAndItsCloseGivesTheMenusBack) {
  openMap(20);
  tapNode(map()->place(1));
  settle(2);
  ASSERT_NE(chooser(), nullptr);
  EXPECT_EQ(chooser()->getParent(), map());
  EXPECT_EQ(chooser()->getTag(), CMapOneLayer::CHOOSER_TAG);
  // Scene ids count from 1 while places count from 0, so place(1) stores 2.
  EXPECT_EQ(CRunTimeData::sharedRunTimeData()->getDataInt(CRunTimeData::RT_BATTLE_SCENE_ID), 2);
  // The map's menu is off while the chooser lies over it, or a tap could reach a second place
  // underneath.
  EXPECT_FALSE(menuEnabled("m_mMenu", map()));
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(chooser()));
  tapNode(findCallback(chooser(), "closeCallback"));
  settle(2);
  EXPECT_EQ(chooser(), nullptr);
  EXPECT_TRUE(menuEnabled("m_mMenu", map()));
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(map()));
}

TEST_F(MapFlow, TheNpcStarsAreAskedForOnlyWhileNoneAreHeld) {
  const pb::PBPlayerInfo info = player(12);
  deliverEnterGame(&info, false, false);
  // One grade is enough for the save to count as holding stars.
  CGameData::sharedGameData()->setNpcBattleRecord(11, 3);
  runHome();
  tap("CHomeLayer::goCallback");
  settle(10);
  EXPECT_EQ(m_game.countRequests(pb::CHALLENGE_RECORDS_REQUEST), 0);
  // The map has to be left and entered again, because it asks for the records on entering.
  tap("CMapOneLayer::homeCallback");
  settle(2);
  CGameData::sharedGameData()->clearNpcBattleRecord();
  tap("CHomeLayer::goCallback");
  settle(2);
  // The map asks on its own entering once the save holds none.
  EXPECT_TRUE(nextRequest(m_game, pb::CHALLENGE_RECORDS_REQUEST).has_value());
}

TEST_F(MapFlow, GuideTwoShowsTheCastleOnlyAfterThePrompt) {
  enterHome(player(12, {{11, 6, 1}}));
  setGuide(2, 0);
  tap("CHomeLayer::goCallback");
  settle(2);
  ASSERT_EQ(screen(), "CMapOneLayer");
  EXPECT_EQ(guideStep(), 4);
  EXPECT_FALSE(menuEnabled("m_mMenu", map()));
  EXPECT_EQ(prompts().back(), CConfig::sharedConfig()->getString("guideCastle"));
  // The prompt holds the menu for somewhere between 2.5 and 3.5 seconds after the map has settled,
  // and both sides of that are checked.
  advance(2.5f);
  EXPECT_FALSE(menuEnabled("m_mMenu", map()));
  advance(1.0f);
  EXPECT_TRUE(menuEnabled("m_mMenu", map()));
  // Level 12 would also open the second place, but the guide leaves only the castle enabled.
  EXPECT_EQ(enabledItems("m_mMenu", map()), std::vector<std::string>{"m_mCastle"});
  EXPECT_EQ(map()->getGuideSign()->getPosition(), map()->place(0)->getPosition());
  tapNode(map()->place(0));
  settle(2);
  EXPECT_EQ(guideStep(), 5);
  ASSERT_NE(chooser(), nullptr);
}

TEST_F(MapFlow, GuideSixPointsAtTheCastleAndTheEndOfAGuideFreesThePlaces) {
  enterHome(player(30, {{11, 6, 1}}));
  setGuide(6, 0);
  tap("CHomeLayer::goCallback");
  settle(2);
  // Unlike guide 2, this one frees the castle at once, with no prompt to wait for.
  EXPECT_EQ(guideStep(), 1);
  EXPECT_EQ(enabledItems("m_mMenu", map()), std::vector<std::string>{"m_mCastle"});
  tapNode(map()->place(0));
  settle(2);
  EXPECT_EQ(guideStep(), 2);
  tapNode(findCallback(chooser(), "closeCallback"));
  setGuide(0, 0);
  // Guide id 0 means that no guide runs. The map is told to read it again, which brings back the
  // places by level: 30 reaches the fourth place's 28 but not the fifth's 38. The sign goes back
  // to its parking position.
  map()->updateGuideState();
  EXPECT_EQ(openPlaces(), std::vector<std::string>({"m_mCastle", "m_mMonuments", "m_mVolcano", "m_mForest"}));
  EXPECT_EQ(map()->getGuideSign()->getPosition(), eng::Point(CGuideSign::PARK_X, CGuideSign::PARK_Y));
}

}  // namespace
