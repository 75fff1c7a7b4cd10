// The research hub and its training tab, as a player uses them: the hub opens on training and
// switches tabs (the tabs of a later feature log their missing screens), the columns show the
// creatures in training soonest done first with their locks by capacity and level, the selected
// creature's time counts down (also across a wrap of the millisecond clock), quick and hard
// training and rest are sent for it and their answers change the game state, and columns are
// bought at the offer table's price.
#include <climits>

#include "CDialogLayer.h"
#include "CFuseLayer.h"
#include "CSpriteEvolutionLayer.h"
#include "CHomeLayer.h"
#include "CRunTimeData.h"
#include "CSpriteInfoLayer.h"
#include "CTools.h"
#include "ResearchTestKit.h"
#include "eng/MonotonicClock.h"
#include "eng/Time.h"

using namespace researchtest;

namespace {

// Adds nothing to the kit's fixture; it only groups the tests below under one suite name.
class Research : public ResearchFlowTest {};

TEST_F(Research, TheHubOpensOnTrainingAndHandsTheObserverToTheTabShown) {
  openHub(researchPlayer(24, kTeam));
  EXPECT_EQ(hub()->shownTab(), CResearchLayer::TAB_TRAIN);
  EXPECT_TRUE(dynamic_cast<eng::MenuItem*>(findMember(hub(), "m_mTrain"))->isSelected());
  EXPECT_FALSE(dynamic_cast<eng::MenuItem*>(findMember(hub(), "m_mFuse"))->isSelected());
  EXPECT_EQ(findMember(hub(), "m_sTopBtnBg")->getPosition(), eng::Point(147, 320));
  // The cast turns the tab into the observer interface pointer that the protocol client holds, so
  // both sides compare as the same type and address.
  EXPECT_EQ(observer(), static_cast<IObserver*>(train()));
  // Nothing trains: the hint shows and no creature is selected.
  EXPECT_TRUE(findMember(train(), "m_tipsLayer")->isVisible());
  EXPECT_FALSE(findMember(train(), "m_trainInfoLayer")->isVisible());
  EXPECT_EQ(train()->selectedSprite(), -1);
  // Fusion: its tab is read, shown and observing; training is hidden.
  CTrainLayer* first = train();
  pressTab("CResearchLayer::fuseCallback");
  // The marker behind the row moves 80 points for each tab at an unchanged height: training 147,
  // fusion 227, strengthening 307, evolution 387.
  EXPECT_EQ(findMember(hub(), "m_sTopBtnBg")->getPosition(), eng::Point(227, 320));
  EXPECT_FALSE(first->isVisible());
  ASSERT_NE(firstOf<CFuseLayer>(scene()), nullptr);
  EXPECT_EQ(observer(), static_cast<IObserver*>(firstOf<CFuseLayer>(scene())));
  // Training again: the same tab, shown and observing again.
  pressTab("CResearchLayer::trainCallback");
  // The pointer kept from before the switch proves that the tab was hidden and reused, not built a
  // second time.
  EXPECT_EQ(train(), first);
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(observer(), static_cast<IObserver*>(first));
  // Strengthening at level 24: the notice, the row locked, the training tab still shown.
  pressTab("strengthenCallback");
  EXPECT_EQ(dialogText(), text("activeSpriteStrengthNeed25Lv"));
  // The hub's row stays disabled for as long as the notice is open; closing it has to enable the
  // row again, or the player could not leave the tab.
  EXPECT_FALSE(menuEnabled("m_mMenu", hub()));
  EXPECT_EQ(hub()->shownTab(), CResearchLayer::TAB_TRAIN);
  EXPECT_EQ(observer(), static_cast<IObserver*>(first));
  dialogButton("m_pMenuItemClose");
  EXPECT_EQ(dialogCount(), 0);
  EXPECT_TRUE(menuEnabled("m_mMenu", hub()));
  // Back home: the hub's scene goes, and the home observes again.
  pressTab("returnCallback");
  // The change of scene takes some frames, so the test polls for the home screen and stops here if
  // it does not come, before home() is used.
  ASSERT_TRUE(pump([&] { return screen() == "CHomeLayer"; }));
  EXPECT_EQ(observer(), static_cast<IObserver*>(home()));
}

// Level 25 is the first that passes; with the refusal at 24 in the test above, the limit is pinned
// from both sides.
TEST_F(Research, StrengtheningOpensFromLevel25AndEvolutionShowsItsTab) {
  openHub(researchPlayer(25, kTeam));
  pressTab("strengthenCallback");
  EXPECT_EQ(dialogCount(), 0);
  EXPECT_EQ(hub()->shownTab(), CResearchLayer::TAB_STRENGTHEN);
  EXPECT_NE(hub()->tab(CResearchLayer::TAB_STRENGTHEN), nullptr);
  EXPECT_EQ(findMember(hub(), "m_sTopBtnBg")->getPosition(), eng::Point(307, 320));
  pressTab("CResearchLayer::evolutionCallback");
  ASSERT_NE(firstOf<CSpriteEvolutionLayer>(scene()), nullptr);
  EXPECT_EQ(observer(), static_cast<IObserver*>(firstOf<CSpriteEvolutionLayer>(scene())));
  EXPECT_EQ(findMember(hub(), "m_sTopBtnBg")->getPosition(), eng::Point(387, 320));
}

// One row of the lock table: the player's open columns and level, then the columns, locks and
// offer expected for them.
struct LockCase {
  int capacity, level;
  // Read by column index 0 to 3, so a row must list four values; a shorter list would be read past
  // its end.
  std::vector<bool> enabled;  // the four columns
  bool levelLock, ingot1, ingot2;
  const char* levelLockOver;  // the member whose place the level lock takes, or null: its own place
  int price;                  // the second ingot lock's offer (0: none)
  // The text key of the ordinal in the offer's dialog. It may be null only where price is 0,
  // because the loop leaves such a row before it looks the text up.
  const char* word;
};

// Each capacity is tried on both sides of level 30 where that changes the locks. With two columns
// open at level 29, the level lock takes the first ingot lock's place and the offer is 100 for the
// "fourth" column; at 30 the level lock is gone, the first ingot lock shows and the offer is 50
// for the "second".
TEST_F(Research, TheLocksCoverTheClosedColumnsAndOfferTheTablePrice) {
  const LockCase cases[] = {
      {1, 12, {true, false, false, false}, true, true, true, nullptr, 50, "second"},
      {2, 29, {true, true, false, false}, true, false, true, "m_mVcoinOpen1", 100, "fourth"},
      {2, 30, {true, true, false, false}, false, true, true, nullptr, 50, "second"},
      {3, 29, {true, true, true, false}, true, false, false, "m_mVcoinOpen2", 0, nullptr},
      {3, 30, {true, true, true, false}, false, false, true, nullptr, 100, "fourth"},
      {4, 30, {true, true, true, true}, false, false, false, nullptr, 0, nullptr},
  };
  for (const LockCase& c : cases) {
    SCOPED_TRACE("capacity " + std::to_string(c.capacity) + " level " + std::to_string(c.level));
    // Every row starts the game afresh, so that the player record and screens of the row before do
    // not carry over.
    restart();
    openHub(researchPlayer(c.level, kTeam, c.capacity));
    const char* const kColumns[] = {"m_mFirstTrainColumn", "m_mSecondTrainColumn", "m_mThirdTrainColumn",
                                    "m_mFourthTrainColumn"};
    for (int col = 0; col < 4; ++col) EXPECT_EQ(trainButton(kColumns[col])->isEnabled(), c.enabled[col]) << col;
    EXPECT_EQ(trainButton("m_m30Open")->isVisible(), c.levelLock);
    EXPECT_EQ(trainButton("m_mVcoinOpen1")->isVisible(), c.ingot1);
    EXPECT_EQ(trainButton("m_mVcoinOpen2")->isVisible(), c.ingot2);
    if (c.levelLock) {
      EXPECT_EQ(trainButton("m_m30Open")->getPosition(),
                c.levelLockOver ? trainButton(c.levelLockOver)->getPosition() : eng::Point(180, 230));
    }
    // Called directly instead of through a lock, because the rows without an offer show no ingot
    // lock to press; there the callback must open no dialog.
    train()->openColumnCallback(nullptr);
    settle(1);
    EXPECT_EQ(train()->columnDialog() != nullptr, c.price > 0);
    // Nothing is left to check without an offer: no dialog is open, and the row's word is null.
    if (c.price == 0) continue;
    EXPECT_EQ(dialogText(), CTools::formatString("opentraincolumn", c.price, text(c.word)));
    // The offer's dialog has to block both the tab's own menu and the hub's row, or the tab could
    // be switched underneath it.
    EXPECT_FALSE(menuEnabled("m_mMenu", train()));
    EXPECT_FALSE(menuEnabled("m_mMenu", hub()));
    dialogButton("m_pMenuItemClose");
    EXPECT_TRUE(menuEnabled("m_mMenu", hub()));
  }
}

TEST_F(Research, TheLevelLockOnlyTellsWhenItsColumnOpens) {
  openHub(researchPlayer(12, kTeam, 1));
  press("m_m30Open");
  settle(1);
  EXPECT_EQ(dialogText(), text("open30TrainColumn"));
  dialogButton("m_pMenuItemOk");
  EXPECT_EQ(dialogCount(), 0);
  EXPECT_TRUE(menuEnabled("m_mMenu", train()));
  // The level lock sells nothing, so even its OK button must not lead to an expand request.
  EXPECT_EQ(m_game.countRequests(pb::EXPAND_REQUEST), 0);
}

TEST_F(Research, TheSoonestDoneTrainsInTheFirstColumnAndItsTimeCountsDown) {
  // After the team come the open columns, the ingots, the held items as id and count, and the
  // creatures in training as list index and milliseconds left.
  openHub(researchPlayer(12, kTeam, 3, 300, {}, {{1, 600000}, {2, 300000}}));
  // Each entry is the list index of the creature in that column, or -1 for an empty one. Creature
  // 2 has 300000 ms left against 600000 for creature 1, so it comes first.
  EXPECT_EQ(columns(), (std::vector<int>{2, 1, -1, -1}));
  EXPECT_EQ(train()->columnLevel(0)->getString(), "5");
  EXPECT_TRUE(train()->columnPicture(0)->isVisible());
  // The first column is selected at once and its countdown runs.
  EXPECT_EQ(train()->selectedColumn(), 0);
  EXPECT_EQ(train()->selectedSprite(), 2);
  EXPECT_TRUE(findMember(train(), "m_trainInfoLayer")->isVisible());
  EXPECT_EQ(train()->spriteInfo()->getIndex(), 2);
  // Some time passes while the hub opens, so the time left is compared within 200 ms.
  EXPECT_NEAR(train()->remaining(), 300000, 200);
  // A third creature with 7 minutes left lands in the second column.
  me().sprites[0]->inTraining = true;
  me().sprites[0]->remainTrainingTime = 420000;
  // The time left is counted from the moment the record was received, so a time set by hand needs
  // a fresh stamp; an old one would count time already past against it.
  me().sprites[0]->receiveTime = CPbModel::monotonicMillisecondNow();
  // The record was changed directly, without a server message, so the tab has to be told to sort
  // its columns again: 300000, 420000, 600000 gives 2, 0, 1.
  train()->onUpdateTrainSprite();
  EXPECT_EQ(columns(), (std::vector<int>{2, 0, 1, -1}));
}

TEST_F(Research, TheCountdownShowsHoursMinutesAndSecondsAndEndsTheTrainingWithoutExperience) {
  // 3724 seconds are one hour (3600), two minutes (120) and four seconds; the parts are not padded
  // with zeros.
  EXPECT_EQ(CTrainLayer::timeText(3724000), "1:2:4");
  EXPECT_EQ(CTrainLayer::timeText(59000), "0:0:59");
  openHub(researchPlayer(12, kTeam, 2, 300, {}, {{1, 2500}}));
  const int exp = creature(1).exp;
  advance(1.05f);
  // 2500 ms less 1050 leaves about 1450, and the label shows whole seconds only, so it reads 1.
  EXPECT_EQ(dynamic_cast<eng::BitmapLabel*>(findMember(train(), "m_lTerminateTime"))->getString(), "0:0:1");
  advance(2.1f);
  EXPECT_TRUE(logged("精灵训练自动结束"));
  EXPECT_FALSE(creature(1).inTraining);
  // Reaching zero only takes the creature out of training; its experience must be what it was
  // before the countdown.
  EXPECT_EQ(creature(1).exp, exp);
  EXPECT_EQ(columns(), (std::vector<int>{-1, -1, -1, -1}));
  EXPECT_TRUE(findMember(train(), "m_tipsLayer")->isVisible());
}

// One reading of the clock against a record's stamp, all in milliseconds; the clock values are
// signed 32-bit and may have wrapped between the two.
struct RemainCase {
  int receiveTime, now, remain, expected;
};

TEST_F(Research, TheRemainingTimeIsCountedAcrossAWrapOfTheMillisecondClock) {
  // In the second row the clock takes 1000 steps to pass INT_MAX and reach INT_MIN, then 1000
  // more: 2000 ms elapsed, 3000 left. The third passes from -1000 through zero, which is the wrap
  // when the value is read as unsigned. The last shows that an overdue training gives a negative
  // time, not zero.
  const RemainCase cases[] = {
      {1000, 3000, 5000, 3000},
      {INT_MAX - 999, INT_MIN + 1000, 5000, 3000},  // past the signed end
      {-1000, 1000, 5000, 3000},                    // past the unsigned end
      {5000, 4000, 5000, 5000},                     // a clock read before the record counts nothing
      {0, 20000, 5000, -15000},
  };
  for (const RemainCase& c : cases) {
    _SpriteInfo sprite;
    sprite.receiveTime = c.receiveTime;
    sprite.remainTrainingTime = c.remain;
    EXPECT_EQ(CTrainLayer::remainingMs(sprite, c.now), c.expected) << c.receiveTime << " " << c.now;
  }
  // The record arrives 1.3 s before the 32-bit millisecond clock wraps; three seconds later the
  // creature's time shows three seconds less, with no jump.
  eng::setMonotonicMicros(int64_t{4294966} * 1000000);
  // The clock is set before the hub opens, so the record is stamped before the wrap while the
  // readings below are taken after it.
  openHub(researchPlayer(12, kTeam, 2, 300, {}, {{1, 3725000}}));
  advance(3.0f);
  pressColumn(0);
  const int selected = train()->remaining();
  EXPECT_NEAR(selected, 3722000, 200);
  advance(1.05f);
  // The expected text is built from the reading itself, since the tolerance can cross a full
  // second: 3722000 gives "1:2:1" a second later, but 3721900 gives "1:2:0".
  EXPECT_EQ(dynamic_cast<eng::BitmapLabel*>(findMember(train(), "m_lTerminateTime"))->getString(),
            CTrainLayer::timeText(selected - 1000));
}

// Training times run on the monotonic clock: a clock of day set forward or back a day changes no
// creature's time left.
TEST_F(Research, TheClockOfDaySetForwardOrBackChangesNoTrainingTime) {
  openHub(researchPlayer(12, kTeam, 2, 300, {}, {{1, 3725000}}));
  pressColumn(0);
  const int before = train()->remaining();
  // The moves add up, because each starts from the clock as it then stands: first a day ahead,
  // then two days back, which ends a day behind the start.
  for (int64_t moved : {int64_t{86400}, int64_t{-2 * 86400}}) {
    SCOPED_TRACE(moved);
    eng::TimeVal now;
    ASSERT_EQ(eng::timeOfDay(&now), 0);
    eng::setTimeOfDay(now.sec + moved, now.usec);
    pressColumn(0);
    EXPECT_NEAR(train()->remaining(), before, 200);
  }
}

TEST_F(Research, QuickTrainingFinishesTheTrainingForATimeCrystal) {
  // Creature 1 starts at 1040 experience. Quick training adds 500 and ends at 1540; the hard
  // training tested further down adds 250 to the same start and ends at 1290.
  openHub(withExp(researchPlayer(12, kTeam, 2, 300, {{11, 2}}, {{1, 600000}}), 1, 1040));
  // The arguments are the crystals needed and those held; item 11 is the crystal, and the rune
  // label below likewise reads needed / held.
  EXPECT_EQ(trainLabel("m_lTrainInfoCrystal"), CTools::formatString("elapseCrystalRequire", 1, 2));
  EXPECT_EQ(trainLabel("m_lTrainInfoRunes"), text("runes") + " x 1 / 0");
  tap("fastTrainCallback");
  auto request = trainRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->as<pb::PBSpriteTrainingRequest>().spriteindex(), 1);
  EXPECT_EQ(request->as<pb::PBSpriteTrainingRequest>().operation(), pb::QUICK_TRAINING);
  // From sending until the answer the tab waits and the hub's row is disabled, so no second
  // request or tab switch can come in between.
  EXPECT_TRUE(train()->isWaiting());
  EXPECT_FALSE(menuEnabled("m_mMenu", hub()));
  answer(*request, pb::SPRITE_TRAINING_QUICK_RESPONSE);
  EXPECT_FALSE(train()->isWaiting());
  EXPECT_TRUE(menuEnabled("m_mMenu", hub()));
  // Level 5's training experience; still level 5.
  EXPECT_EQ(creature(1).exp, 1540);
  EXPECT_EQ(creature(1).level, 5);
  EXPECT_FALSE(creature(1).inTraining);
  EXPECT_EQ(held(11), 1);
  EXPECT_TRUE(toastShown(text("spriteTrainFastSuccess")));
  EXPECT_EQ(columns(), (std::vector<int>{-1, -1, -1, -1}));
  EXPECT_EQ(observer(), static_cast<IObserver*>(train()));
}

TEST_F(Research, QuickTrainingWithoutACrystalLeadsToTheShopAndBack) {
  openHub(researchPlayer(12, kTeam, 2, 300, {}, {{1, 600000}}));
  tap("fastTrainCallback");
  settle(1);
  // The missing crystal is noticed before anything is sent: the dialog takes the place of the
  // request.
  EXPECT_EQ(m_game.countRequests(pb::SPRITE_TRAINING_REQUEST), 0);
  EXPECT_EQ(dialogText(), text("lackElapseCrystal"));
  // Closing it leaves the tab usable.
  dialogButton("m_pMenuItemClose");
  EXPECT_EQ(train()->buyDialog(), nullptr);
  EXPECT_TRUE(menuEnabled("m_mSubMenu", train()));
  tap("fastTrainCallback");
  settle(1);
  dialogButton("m_pMenuItemOk");
  ASSERT_TRUE(pump([&] { return screen() == "CShopLayer"; }));
  // Popping the shop's scene uncovers the hub below it, and the training tab must observe again or
  // it would miss the answers to its next requests.
  eng::Director::get()->popScene();
  ASSERT_TRUE(pump([&] { return screen() == "CResearchLayer"; }));
  settle(2);
  EXPECT_EQ(observer(), static_cast<IObserver*>(train()));
}

TEST_F(Research, HardTrainingGivesExperienceForRunesAndKeepsTheCreatureTraining) {
  openHub(withExp(researchPlayer(12, kTeam, 2, 300, {{6, 3}}, {{1, 600000}}), 1, 1040));
  tap("strengthenTrainCallback");
  auto request = trainRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->as<pb::PBSpriteTrainingRequest>().spriteindex(), 1);
  EXPECT_EQ(request->as<pb::PBSpriteTrainingRequest>().operation(), pb::HARD_TRAINING);
  answer(*request, pb::SPRITE_TRAINING_HARD_RESPONSE);
  EXPECT_EQ(creature(1).exp, 1290);
  EXPECT_TRUE(creature(1).inTraining);
  EXPECT_EQ(columns()[0], 1);
  // One of the three runes is used, and the label must follow the record at once to 1 / 2.
  EXPECT_EQ(held(6), 2);
  EXPECT_EQ(trainLabel("m_lTrainInfoRunes"), text("runes") + " x 1 / 2");
  EXPECT_TRUE(toastShown(CTools::formatString("spriteTrainStrenSuccess", 250)));
  // Too few runes: the buy dialog, nothing sent.
  me().commodities.at(6)->itemCount = 0;
  tap("strengthenTrainCallback");
  settle(1);
  EXPECT_EQ(dialogText(), text("lackrunes"));
  // The count covers the whole test, so the one request is the earlier hard training and the
  // second tap added none.
  EXPECT_EQ(m_game.countRequests(pb::SPRITE_TRAINING_REQUEST), 1);
}

TEST_F(Research, HardTrainingStopsAboveLevel69) {
  for (int level : {69, 70}) {
    SCOPED_TRACE(level);
    restart();
    // The 20 runes are enough for the request at level 69, so a lack of runes is not what stops
    // the creature at 70.
    openHub(researchPlayer(12, {{11, 12, 1}, {31, level, 0}}, 2, 300, {{6, 20}}, {{1, 600000}}));
    tap("strengthenTrainCallback");
    settle(1);
    if (level == 70) {
      EXPECT_TRUE(toastShown(text("spriteFullLevelStrengthen")));
      EXPECT_TRUE(noRequest(pb::SPRITE_TRAINING_REQUEST));
    } else {
      EXPECT_TRUE(trainRequest());
    }
  }
}

TEST_F(Research, RestTakesTheCreatureOutAndARefusalChangesNothing) {
  openHub(researchPlayer(12, kTeam, 2, 300, {}, {{1, 600000}}));
  tap("restCallback");
  auto refused = trainRequest();
  ASSERT_TRUE(refused);
  answer(*refused, pb::SPRITE_TRAINING_REST_RESPONSE, pb::BAD_REQUEST_STATE);
  EXPECT_TRUE(toastShown(text("spriteRestFail")));
  EXPECT_TRUE(creature(1).inTraining);
  // After a refusal the menu must work again; the second tap below relies on it to send a new
  // request.
  EXPECT_TRUE(menuEnabled("m_mMenu", train()));
  tap("restCallback");
  auto request = trainRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->as<pb::PBSpriteTrainingRequest>().operation(), pb::REST);
  answer(*request, pb::SPRITE_TRAINING_REST_RESPONSE);
  EXPECT_TRUE(toastShown(text("spriteRestSuccess")));
  EXPECT_FALSE(creature(1).inTraining);
  EXPECT_EQ(columns()[0], -1);
}

TEST_F(Research, ABoughtColumnCostsTheOfferAndTooFewIngotsAreRefused) {
  // Two open columns at level 29 is the state offered at 100 in the lock table, and 60 ingots do
  // not cover it.
  openHub(researchPlayer(29, kTeam, 2, 60));
  press("m_mVcoinOpen2");
  settle(1);
  EXPECT_EQ(train()->offerPrice(), 100);
  dialogButton("m_pMenuItemOk");
  EXPECT_TRUE(toastShown(text("vcoinlack")));
  // The refusal leaves the dialog open, so the same offer can be confirmed again once the ingots
  // are raised to 150.
  EXPECT_NE(train()->columnDialog(), nullptr);
  EXPECT_EQ(m_game.countRequests(pb::EXPAND_REQUEST), 0);
  me().ingots = 150;
  dialogButton("m_pMenuItemOk");
  auto request = nextRequest(m_game, pb::EXPAND_REQUEST);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->as<pb::PBExpandRequest>().operation(), pb::EXPAND_SPRITE_TRAINING);
  answer(*request, pb::EXPAND_SPRITE_TRAINING_RESPONSE);
  EXPECT_EQ(me().ingots, 50);
  EXPECT_EQ(me().trainingSpriteCapacity, 3);
  EXPECT_EQ(train()->columnDialog(), nullptr);
  EXPECT_TRUE(toastShown(text("spriteTrainExpandSuccess")));
  EXPECT_TRUE(trainButton("m_mThirdTrainColumn")->isEnabled());
  EXPECT_FALSE(trainButton("m_mVcoinOpen2")->isVisible());
  // The price was known, so 100 is taken from the 150 on the spot and the server is not asked for
  // the player's record.
  EXPECT_EQ(m_game.countRequests(pb::PLAYER_INFO_REQUEST), 0);
}

TEST_F(Research, AColumnBoughtWhereTheTableHasNoPriceTakesTheIngotsFromThePlayersRecord) {
  openHub(researchPlayer(12, kTeam, 1, 300));
  press("m_mVcoinOpen1");
  settle(1);
  EXPECT_EQ(train()->offerPrice(), 50);
  // The record changed under the open dialog to a state the offer table does not cover.
  me().trainingSpriteCapacity = 3;
  // Three columns at level 29 is the row of the lock table without an offer, so when the answer
  // comes there is no price to take off.
  me().level = 29;
  dialogButton("m_pMenuItemOk");
  auto request = nextRequest(m_game, pb::EXPAND_REQUEST);
  ASSERT_TRUE(request);
  answer(*request, pb::EXPAND_SPRITE_TRAINING_RESPONSE);
  EXPECT_EQ(me().trainingSpriteCapacity, 4);
  EXPECT_EQ(me().ingots, 300);  // nothing guessed
  auto ask = nextRequest(m_game, pb::PLAYER_INFO_REQUEST);
  ASSERT_TRUE(ask);
  // The full record is needed, as the ingots are to be read from it.
  EXPECT_FALSE(ask->as<pb::PBPlayerInfoRequest>().isbriefinfo());
  EXPECT_EQ(ask->as<pb::PBPlayerInfoRequest>().playerid(), me().playerId);
  pb::PBPlayerInfoResponse record;
  *record.mutable_playerinfo() = researchPlayer(29, kTeam, 4, 212);
  // The reply is taken only if it carries this player's own id; the same record under another id
  // is ignored below.
  record.mutable_playerinfo()->set_playerid(me().playerId);
  replyAndSettle(m_game, *ask, pb::PLAYER_INFO_RESPONSE, &record);
  EXPECT_EQ(me().ingots, 212);
  // Another player's full record changes nothing.
  record.mutable_playerinfo()->set_playerid(me().playerId + 1);
  record.mutable_playerinfo()->set_ingots(5);
  // The last answer had this same type, so without the reset the wait below would end at once, and
  // the ingots would be checked before the packet was handled.
  CPbModel::sharedPbModel()->m_lastPayloadType = -1;
  m_game.sendPacket(pb::PLAYER_INFO_RESPONSE, &record);
  EXPECT_TRUE(pump([&] { return CPbModel::sharedPbModel()->m_lastPayloadType == pb::PLAYER_INFO_RESPONSE; }));
  EXPECT_EQ(me().ingots, 212);
}

TEST_F(Research, AnAnswerToNoRequestAndAnAnswerAfterANewRecordChangeNothing) {
  openHub(researchPlayer(12, kTeam, 2, 300, {{11, 2}}, {{1, 600000}}));
  m_game.sendPacket(pb::SPRITE_TRAINING_QUICK_RESPONSE, nullptr);
  // Waiting for the log line proves that the answer was read and turned down; without it the next
  // check could pass simply because nothing had arrived yet.
  EXPECT_TRUE(pump([&] { return logged("CTrainLayer::cfUpdate  reply 19 (code 0) answers no request"); }));
  EXPECT_TRUE(creature(1).inTraining);
  tap("fastTrainCallback");
  auto request = trainRequest();
  ASSERT_TRUE(request);
  // A new record arrives (a reconnect): what was asked of the old one is forgotten.
  const pb::PBPlayerInfo again = researchPlayer(12, kTeam, 2, 300, {{11, 2}}, {{1, 600000}});
  deliverEnterGame(&again, false, false);
  settle(2);
  EXPECT_FALSE(train()->isWaiting());
  // With the list of open requests emptied, the late answer finds nothing to match, so the new
  // record keeps its creature in training and both crystals.
  EXPECT_EQ(train()->pendingCount(), 0u);
  answer(*request, pb::SPRITE_TRAINING_QUICK_RESPONSE);
  EXPECT_TRUE(creature(1).inTraining);
  EXPECT_EQ(held(11), 2);
  EXPECT_EQ(columns()[0], 1);
}

}  // namespace
