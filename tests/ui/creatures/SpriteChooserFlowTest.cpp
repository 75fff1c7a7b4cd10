// The creature chooser, as a player uses it: opened by an empty training column it lists the
// creatures not in training and starts a basic training of the one picked; opened by the bag's use
// button on an experience potion it lists every creature and gives the picked one the potion
// after a confirmation; it pages its strip by its arrows, refuses what the rules refuse, and
// hands the observer back to its opener when it closes.
#include "CGuideSign.h"
#include "CHomeLayer.h"
#include "CItemLook.h"
#include "CMyItemButtonLayer.h"
#include "CMySpriteButtonLayer.h"
#include "CRunTimeData.h"
#include "CStorageLayer.h"
#include "CTools.h"
#include "ResearchTestKit.h"

using namespace researchtest;

namespace {

// The helpers follow one path: open the chooser from a training column or from the bag, tap a cell
// of its strip, take the request that results, answer it, and look at the model, the observer and
// the menus. The chooser lies over its opener, whose menu stays off until the chooser is gone, so
// the tests check both layers. A request changes the game state only when its answer arrives.
class SpriteChooser : public ResearchFlowTest {
protected:
  // The hub with the chooser opened from the first empty column.
  void openFromColumn(const pb::PBPlayerInfo& info, int column) {
    openHub(info);
    pressColumn(column);
    // A failed ASSERT leaves only this helper, not the test that called it, and it compiles only
    // in a function returning void.
    ASSERT_NE(chooser(), nullptr);
  }
  // The bag with the chooser opened on the goods item of that id.
  void openFromBag(const pb::PBPlayerInfo& info, int itemId) {
    loadAllTables();
    enterHome(info);
    tap("storageCallback");
    ASSERT_TRUE(pump([&] { return screen() == "CStorageLayer"; }));
    settle(2);
    CStorageLayer* bag = firstOf<CStorageLayer>(scene());
    // The bag's list can hold null cells, so each is checked before its id is read. The click
    // callback is called directly, so the cell need not be within reach of a tap.
    for (CMyItemButtonLayer* cell : bag->getCells())
      if (cell && cell->getItemId() == itemId) bag->onItemClickCallback(cell);
    settle(1);
    tap("useCallback");
    settle(2);
    ASSERT_NE(chooser(), nullptr);
  }
  // The creature indexes in cell order: strip()[k] is the creature that pick(k) taps.
  std::vector<int> strip() const {
    std::vector<int> out;
    for (const CMySpriteButtonLayer* cell : chooser()->cells()) out.push_back(cell->getSpriteIndex());
    return out;
  }
  // Takes a position in the strip, not a creature index. When the strip is {0, 2}, pick(1) chooses
  // creature 2.
  void pick(size_t cell) {
    tapNode(chooser()->cells().at(cell)->getButton());
    settle(1);
  }
  eng::MenuItem* arrow(const char* member) const { return dynamic_cast<eng::MenuItem*>(findMember(chooser(), member)); }
  std::optional<RecordedRequest> itemRequest() { return nextRequest(m_game, pb::ITEM_MANAGEMENT_REQUEST); }
};

TEST_F(SpriteChooser, AColumnListsTheCreaturesNotTrainingAndThePickedOneStartsTraining) {
  // Creature 1 is already in training and fills column 0, so column 1 is the first empty one and
  // the strip skips index 1.
  openFromColumn(researchPlayer(12, kTeam, 2, 300, {}, {{1, 600000}}), 1);
  EXPECT_EQ(chooser()->purpose(), CSpriteChooseLayer::CHOOSE_TRAINING_SPRITE);
  EXPECT_EQ(strip(), (std::vector<int>{0, 2}));
  EXPECT_EQ(observer(), static_cast<IObserver*>(chooser()));
  EXPECT_FALSE(menuEnabled("m_mMenu", train()));
  EXPECT_FALSE(menuEnabled("m_mMenu", hub()));
  pick(1);
  auto request = trainRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->as<pb::PBSpriteTrainingRequest>().spriteindex(), 2);
  EXPECT_EQ(request->as<pb::PBSpriteTrainingRequest>().operation(), pb::BASIC_TRAINING);
  EXPECT_TRUE(chooser()->isWaiting());
  // Read before the answer is delivered, so that the receive time stamped on the creature can be
  // measured against it.
  const int before = CPbModel::monotonicMillisecondNow();
  answer(*request, pb::SPRITE_TRAINING_BASIC_RESPONSE);
  EXPECT_EQ(chooser(), nullptr);
  EXPECT_TRUE(creature(2).inTraining);
  // The full training time is stored together with the moment of receipt; the two belong together,
  // as the time left is meaningful only relative to that moment.
  EXPECT_EQ(creature(2).remainTrainingTime, CSpriteChooseLayer::TRAINING_MS);
  EXPECT_LE(CPbModel::millisecondsBetween(before, creature(2).receiveTime), 200);
  EXPECT_EQ(creature(2).dailyTrainingCount, 1);
  // The tab observes again, shows it in the second column and keeps the first one selected.
  EXPECT_EQ(observer(), static_cast<IObserver*>(train()));
  // Creature indexes by column, -1 for an empty one.
  EXPECT_EQ(columns(), (std::vector<int>{1, 2, -1, -1}));
  EXPECT_TRUE(menuEnabled("m_mMenu", train()));
  EXPECT_TRUE(menuEnabled("m_mMenu", hub()));
}

TEST_F(SpriteChooser, ClosingHandsTheObserverBackToTheTab) {
  openFromColumn(researchPlayer(12, kTeam), 0);
  tap("closeCallback");
  settle(1);
  EXPECT_EQ(chooser(), nullptr);
  EXPECT_EQ(observer(), static_cast<IObserver*>(train()));
  EXPECT_TRUE(menuEnabled("m_mMenu", hub()));
  // Closing without a pick must not have sent anything at any point of the test.
  EXPECT_EQ(m_game.countRequests(pb::SPRITE_TRAINING_REQUEST), 0);
}

// At most one key is set per case; with both null the training is accepted and its request must go
// out.
struct RefusalCase {
  int level, dailyCount;
  const char* dialogKey;  // or null
  const char* toastKey;   // or null
};

// The cases sit on both sides of each limit: level 70 is refused even with no training today,
// level 69 is refused at five trainings, and level 69 with four still passes.
TEST_F(SpriteChooser, TrainingIsRefusedAboveLevel69AndAfterFiveTrainingsADay) {
  const RefusalCase cases[] = {
      {70, 0, "spriteFullLevelTrain", nullptr},
      {69, 5, nullptr, "spriteTrainBasicLimit"},
      {69, 4, nullptr, nullptr},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + "/" + std::to_string(c.dailyCount));
    restart();
    // The level and the count under test belong to the second creature, which is why cell 1 is
    // picked below.
    pb::PBPlayerInfo info = researchPlayer(12, {{11, 12, 1}, {31, c.level, 0}});
    info.mutable_sprites(1)->set_dailytrainingcount(c.dailyCount);
    openFromColumn(info, 0);
    pick(1);
    if (c.dialogKey) {
      EXPECT_EQ(dialogText(), text(c.dialogKey));
      // The dialog has to be dismissed before the chooser's own menu works again.
      dialogButton("m_pMenuItemOk");
      EXPECT_EQ(dialogCount(), 0);
      EXPECT_TRUE(menuEnabled("m_mMenu", chooser()));
    }
    if (c.toastKey) {
      EXPECT_TRUE(toastShown(text(c.toastKey)));
    }
    if (c.dialogKey || c.toastKey) {
      EXPECT_TRUE(noRequest(pb::SPRITE_TRAINING_REQUEST));
    } else {
      EXPECT_TRUE(trainRequest());
    }
  }
}

TEST_F(SpriteChooser, AFailedTrainingShowsNothingAndLeavesTheChooserUsable) {
  openFromColumn(researchPlayer(12, kTeam), 0);
  pick(0);
  auto request = trainRequest();
  ASSERT_TRUE(request);
  // The failure code only ends the waiting: the chooser stays open and the creature untouched, so
  // the player can pick again. Success would have closed it.
  answer(*request, pb::SPRITE_TRAINING_BASIC_RESPONSE, pb::BAD_REQUEST_STATE);
  ASSERT_NE(chooser(), nullptr);
  EXPECT_FALSE(chooser()->isWaiting());
  EXPECT_TRUE(menuEnabled("m_mMenu", chooser()));
  EXPECT_TRUE(toasts().empty());
  EXPECT_FALSE(creature(0).inTraining);
}

// One expected offset for each tap on the left arrow; an empty list means that the strip does not
// page and the last two flags are not looked at.
struct PageCase {
  int creatures;
  float width;
  bool leftAtStart;
  std::vector<float> offsetsAfterLeft;
  bool leftAfter, rightAfter;
};

TEST_F(SpriteChooser, TheArrowsPageTheStrip) {
  const PageCase cases[] = {
      {6, 410, false, {}, false, false},
      {7, 462, true, {-66, -66}, false, true},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.creatures);
    restart();
    std::vector<SpriteSpec> sprites = {{11, 12, 1}};
    for (int i = 1; i < c.creatures; ++i) sprites.push_back({31, 5, 0});
    openFromColumn(researchPlayer(12, sprites), 0);
    EXPECT_EQ(chooser()->strip()->getContentSize().width, c.width);
    // The scroll view must take over the strip's width, or its range would not match the cells.
    EXPECT_EQ(chooser()->scrollView()->getContentSize().width, c.width);
    EXPECT_EQ(arrow("m_mLeft")->isEnabled(), c.leftAtStart);
    EXPECT_FALSE(arrow("m_mRight")->isEnabled());
    for (float offset : c.offsetsAfterLeft) {
      tap("leftCallback");
      // Gives the scrolling time to finish; the offset is compared exactly, so reading it midway
      // would fail.
      advance(0.3f);
      EXPECT_EQ(chooser()->scrollView()->getContentOffset().x, offset);
    }
    if (c.offsetsAfterLeft.empty()) continue;
    EXPECT_EQ(arrow("m_mLeft")->isEnabled(), c.leftAfter);
    EXPECT_EQ(arrow("m_mRight")->isEnabled(), c.rightAfter);
  }
}

TEST_F(SpriteChooser, ThePotionOfTheBagGoesToThePickedCreatureAfterAConfirmation) {
  pb::PBPlayerInfo info = researchPlayer(12, {{11, 12, 1}, {31, 1, 0}}, 2, 300, {{28, 2}}, {{0, 600000}});
  openFromBag(info, 28);
  EXPECT_EQ(chooser()->purpose(), CSpriteChooseLayer::CHOOSE_ITEM_USE_SPRITE);
  EXPECT_EQ(strip(), (std::vector<int>{0, 1}));  // the one in training too
  pick(1);
  EXPECT_EQ(dialogText(), CTools::formatString("usepropsconfirm", "水泡泡", CItemLook::nameOf(CConstants::ITEM_TYPE_GOODS, 28)));
  dialogButton("m_pMenuItemOk");
  auto request = itemRequest();
  ASSERT_TRUE(request);
  const auto& body = request->as<pb::PBItemManagementRequest>();
  EXPECT_EQ(body.operation(), pb::USE_COMMODITY);
  EXPECT_EQ(body.itemid(), 28);
  EXPECT_EQ(body.itemcount(), 1);
  // The target is the creature's index in the team. It equals the cell position here only because
  // the bag's strip leaves nobody out.
  EXPECT_EQ(body.target(), 1);
  pb::PBCommodityUsageResponse used;
  used.set_effect(pb::EXP_PLUS);
  // The amount gained comes from the answer, not from the client's own item table, so the test
  // sets it here.
  used.set_variation(2000);
  replyAndSettle(m_game, *request, pb::COMMODITY_USAGE_RESPONSE, &used);
  // 2000 experience from level 1: five levels at once.
  EXPECT_EQ(creature(1).exp, 2000);
  EXPECT_EQ(creature(1).level, 6);
  // Two potions were held and one was used; the count drops with the answer.
  EXPECT_EQ(held(28), 1);
  EXPECT_TRUE(toastShown(CTools::formatString("spriteUseCommoditySuccess", "水泡泡", CItemLook::nameOf(CConstants::ITEM_TYPE_GOODS, 28), 2000)));
  // The chooser stays, with the new level, over the bag.
  ASSERT_NE(chooser(), nullptr);
  EXPECT_EQ(chooser()->cells().at(1)->getLevelLabel()->getString(), "6");
  CStorageLayer* bag = firstOf<CStorageLayer>(scene());
  EXPECT_FALSE(menuEnabled("m_mMenu", bag));
  tap("closeCallback");
  settle(1);
  EXPECT_EQ(chooser(), nullptr);
  EXPECT_EQ(observer(), static_cast<IObserver*>(bag));
  EXPECT_TRUE(menuEnabled("m_mMenu", bag));
}

TEST_F(SpriteChooser, APotionIsRefusedAboveLevel69AndWhenNoneIsLeft) {
  openFromBag(researchPlayer(12, {{11, 12, 1}, {31, 70, 0}}, 2, 300, {{2, 1}}), 2);
  pick(1);
  EXPECT_EQ(dialogText(), text("spriteFullLevel"));
  dialogButton("m_pMenuItemClose");
  // The stack is emptied in the model while the chooser is already open, so the check at the
  // moment of picking is what refuses. Creature 0 is level 12 and passes the level rule, which
  // leaves the missing potion as the only reason.
  me().commodities.at(2)->itemCount = 0;
  pick(0);
  EXPECT_TRUE(toastShown(CTools::formatString("lack", CItemLook::nameOf(CConstants::ITEM_TYPE_GOODS, 2))));
  EXPECT_EQ(dialogCount(), 0);
  EXPECT_TRUE(menuEnabled("m_mMenu", chooser()));
  EXPECT_TRUE(noRequest(pb::ITEM_MANAGEMENT_REQUEST));
}

TEST_F(SpriteChooser, ANewPlayerRecordBuildsTheStripAgainAndForgetsTheRequest) {
  openFromColumn(researchPlayer(12, kTeam), 0);
  // Leaves a request for creature 2 pending while the record is replaced below.
  pick(2);
  auto request = trainRequest();
  ASSERT_TRUE(request);
  // The new team has two creatures, so index 2 of the pending request no longer exists in it.
  const pb::PBPlayerInfo again = researchPlayer(12, {{11, 12, 1}, {41, 5, 0}});
  deliverEnterGame(&again, false, false);
  settle(2);
  ASSERT_NE(chooser(), nullptr);
  EXPECT_EQ(strip(), (std::vector<int>{0, 1}));
  EXPECT_FALSE(chooser()->isWaiting());
  // The late answer belongs to the old record and must be dropped: it may neither close the
  // chooser nor put a creature of the new team in training.
  answer(*request, pb::SPRITE_TRAINING_BASIC_RESPONSE);
  ASSERT_NE(chooser(), nullptr);
  for (const _SpriteInfo* sprite : me().sprites) EXPECT_FALSE(sprite->inTraining);
}

TEST_F(SpriteChooser, TheTrainingGuideLeadsThroughTheChooserToTheEnd) {
  loadAllTables();
  pb::PBPlayerInfo info = researchPlayer(12, kTeam, 2, 300, {{11, 1}, {6, 5}});
  enterHome(info);
  // The guide id must be set before the research screen is opened, since the screen takes up the
  // guide as it appears.
  CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_GUIDE_ID, 4);
  home()->researchCallback(nullptr);
  ASSERT_TRUE(pump([&] { return screen() == "CResearchLayer"; }));
  settle(2);
  EXPECT_EQ(guideStep(), 1);
  EXPECT_FALSE(menuEnabled("m_mMenu", hub()));
  EXPECT_EQ(enabledItems("m_mMenu", train()), std::vector<std::string>{"m_mFirstTrainColumn"});
  pressColumn(0);
  EXPECT_EQ(guideStep(), 2);
  ASSERT_NE(chooser(), nullptr);
  // The sign is read from the training tab, even though the chooser now lies over it.
  EXPECT_EQ(train()->getGuideSign()->getPosition(), eng::Point(70, 140));
  pick(0);
  // This step advances when the creature is picked, before the server answers; the next ones, 4
  // and 5, are checked after an answer.
  EXPECT_EQ(guideStep(), 3);
  auto basic = trainRequest();
  ASSERT_TRUE(basic);
  answer(*basic, pb::SPRITE_TRAINING_BASIC_RESPONSE);
  EXPECT_EQ(guideStep(), 4);
  EXPECT_EQ(enabledItems("m_mSubMenu", train()), std::vector<std::string>{"m_mStrengthenTrain"});
  tap("strengthenTrainCallback");
  auto hard = trainRequest();
  ASSERT_TRUE(hard);
  answer(*hard, pb::SPRITE_TRAINING_HARD_RESPONSE);
  EXPECT_EQ(guideStep(), 5);
  EXPECT_EQ(enabledItems("m_mSubMenu", train()), std::vector<std::string>{"m_mFastTrain"});
  tap("fastTrainCallback");
  auto quick = trainRequest();
  ASSERT_TRUE(quick);
  answer(*quick, pb::SPRITE_TRAINING_QUICK_RESPONSE);
  // Id 0 means that no guide is running; the quick training's answer ends it.
  EXPECT_EQ(guideId(), 0);
  EXPECT_EQ(prompts(), std::vector<std::string>{text("guidePetTrainEnd")});
  // The way home comes after a delay, so time is moved on before the screen is awaited.
  advance(1.2f);
  EXPECT_TRUE(pump([&] { return screen() == "CHomeLayer"; }));
}

}  // namespace
