// The arena, as a player uses it: the home's arena button opens it, the arena tab asks for the
// record and the rivals and shows them, a rival is chosen and fought through the battle scene and
// back with the scores changed, what a fight costs (a challenge prop, a quick-challenge prop, the
// price of one) is paid only when the server accepts it, the cool-down counts down and is never
// longer than one, the ranking tab asks once and shows its rows and claims the season reward, the
// daily reward is claimed, long lists come in bounded, and the versus card shows both sides.
#include <algorithm>

#include "CArenaBgLayer.h"
#include "CArenaLayer.h"
#include "CArenaRankLayer.h"
#include "CArenaVsLayer.h"
#include "CConfig.h"
#include "CGameData.h"
#include "CMySpriteButtonLayer.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CRankItemLayer.h"
#include "CRunTimeData.h"
#include "CTools.h"
#include "CUiTools.h"
#include "HomeTestKit.h"
#include "eng/MonotonicClock.h"
#include "eng/Time.h"

using namespace hometest;

namespace {

std::string text(const char* key) { return CConfig::sharedConfig()->getString(key); }

constexpr int kChallengeProp = 35;
constexpr int kQuickProp = 36;

struct RivalSpec {
  int64_t id;
  std::string name;
  int score = 100;
  bool takesFriends = true;
  std::vector<int> creatures = {11, 21};
};

pb::PBBriefPlayerInfo rival(const RivalSpec& spec) {
  pb::PBBriefPlayerInfo card;
  card.set_id(spec.id);
  card.set_nickname(spec.name);
  card.set_level(20);
  card.set_friendaddswitch(spec.takesFriends);
  for (int creature : spec.creatures) {
    card.add_battlesprite(creature);
    card.add_battlespritelevel(18);
  }
  card.set_seasonwinfight(3);
  card.set_seasonlosefight(4);
  card.set_seasonrank(7);
  card.set_seasonscore(spec.score);
  return card;
}

struct RecordSpec {
  int fightsToday = 0;
  int yesterdayReward = 0;
  bool yesterdayReceived = false;
  int lastSeasonReward = 0;
  bool lastSeasonReceived = false;
};

pb::PBArenaInfoResponse record(const RecordSpec& spec, const std::vector<RivalSpec>& rivals) {
  pb::PBArenaInfoResponse answer;
  answer.set_lastseasonrank(-1);
  answer.set_currentseasonscore(40);
  answer.set_currentseasonrank(12);
  answer.set_lastseasonreward(spec.lastSeasonReward);
  answer.set_currentseasonremainingdays(9);
  answer.set_todaymaxstreaking(2);
  answer.set_currentstreaking(1);
  answer.set_yesterdayreward(spec.yesterdayReward);
  answer.set_todayarenafightcount(spec.fightsToday);
  answer.set_yesterdayrewardreceived(spec.yesterdayReceived);
  answer.set_lastseasonrewardreceived(spec.lastSeasonReceived);
  answer.set_currentseasonreward(800);
  answer.set_todayreward(30);
  for (const RivalSpec& r : rivals) *answer.add_player() = rival(r);
  return answer;
}

std::vector<RivalSpec> numberedRivals(int count) {
  std::vector<RivalSpec> out;
  for (int i = 0; i < count; ++i) out.push_back({300 + i, "r" + std::to_string(i)});
  return out;
}

pb::PBPlayerInfo arenaPlayer(int challengeProps, int quickProps) {
  pb::PBPlayerInfo info = player(20, {{11, 20, 1}, {21, 18, 2}});
  for (auto [id, count] : {std::pair{kChallengeProp, challengeProps}, std::pair{kQuickProp, quickProps}}) {
    if (count < 1) continue;
    pb::PBItemInfo* item = info.add_playercommodities();
    item->set_itemid(id);
    item->set_itemcount(count);
  }
  return info;
}

class Arena : public HomeFlowTest {
protected:
  // The home's arena button, the arena's first request answered with the record and rivals.
  void openArena(const pb::PBPlayerInfo& info, const RecordSpec& spec = {},
                 const std::vector<RivalSpec>& rivals = {{201, "Bo"}, {202, "Cy", 60, false}}) {
    enterHome(info);
    tap("arenaCallback");
    ASSERT_TRUE(pump([&] { return screen() == "CArenaBgLayer"; }));
    auto request = nextRequest(m_game, pb::ARENA_REQUEST);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->as<pb::PBArenaRequest>().operation(), pb::ARENA_INFO);
    EXPECT_TRUE(tab()->isWaiting());
    const pb::PBArenaInfoResponse body = record(spec, rivals);
    replyAndSettle(m_game, *request, pb::ARENA_INFO_RESPONSE, &body, 0);
  }
  CArenaBgLayer* frame() const { return firstOf<CArenaBgLayer>(scene()); }
  CArenaLayer* tab() const { return frame() ? frame()->arenaTab() : nullptr; }
  CArenaRankLayer* rankTab() const { return frame() ? frame()->rankTab() : nullptr; }
  std::string label(eng::Node* root, const char* member) const {
    auto* node = dynamic_cast<eng::Label*>(findMember(root, member));
    return node ? node->getString() : "(none)";
  }
  bool enabled(eng::Node* root, const char* member) const {
    auto* node = dynamic_cast<eng::MenuItem*>(findMember(root, member));
    return node && node->isEnabled();
  }
  _PlayerInfo& me() const { return *CPbModel::sharedPbModel()->player(); }
  _ArenaInfo& arena() const {
    return *static_cast<_ArenaInfo*>(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_ARENA_INFO));
  }
  int held(int item) const { return CPbModel::sharedPbModel()->getItemQuantity(item); }
  // The player's last arena fight `seconds` ago, on the monotonic clock.
  void lastFightAgo(double seconds, int64_t playerId = arenaPlayer(0, 0).playerid()) {
    CGameData::sharedGameData()->setLastArenaFight(playerId,
                                                   eng::monotonicMicros() - static_cast<int64_t>(seconds * 1e6));
  }
  std::optional<RecordedRequest> fightRequest(int frames = 600) { return nextRequest(m_game, pb::BATTLE_REQUEST, frames); }
  void answerFight(const RecordedRequest& request, int code, pb::PBBattleResultGrade grade = pb::VICTORY) {
    pb::PBBattleResponse battle;
    battle.set_battleresultgrade(grade);
    replyAndSettle(m_game, request, pb::BATTLE_RESPONSE, code == 0 ? &battle : nullptr, code);
  }
  // Back from the battle scene to the arena.
  void leaveBattle() {
    ASSERT_TRUE(pump([&] { return screen() == "CBattleLayer"; }));
    eng::Director::get()->popScene();
    ASSERT_TRUE(pump([&] { return screen() == "CArenaBgLayer"; }));
    settle(2);
  }
  void pressDialogOk() {
    tapNode(findMember(firstOf<CDialogLayer>(scene()), "m_pMenuItemOk"));
    settle(2);
  }
};

TEST_F(Arena, TheArenaShowsTheRecordAndTheRivalsAndARivalIsChosen) {
  openArena(arenaPlayer(0, 0));
  EXPECT_FALSE(tab()->isWaiting());
  EXPECT_TRUE(menuEnabled("m_pMenu", tab()));
  EXPECT_EQ(label(tab(), "m_pTtfMyLastRank"), text("notinRank"));
  EXPECT_EQ(label(tab(), "m_pTtfMyScore"), "40");
  EXPECT_EQ(label(tab(), "m_pTtfMyRank"), "12");
  EXPECT_EQ(label(tab(), "m_pTtfMyBattleAmount"), "0");
  EXPECT_EQ(label(tab(), "m_pTtfMyTodayComboWin"), "2");
  // No reward of yesterday: today's, and nothing to claim.
  EXPECT_EQ(label(tab(), "m_pTtfMyReward"), "30");
  EXPECT_FALSE(enabled(tab(), "m_pMiiAcceptReward"));
  // Never fought: no cool-down.
  EXPECT_EQ(label(tab(), "m_pTtfMyRemainTime"), "00:00");
  EXPECT_TRUE(enabled(tab(), "m_pMiiChallenge"));
  EXPECT_FALSE(enabled(tab(), "m_pMiiChallengeNow"));

  // Two rivals: rows 37 apart from 133 down in a 170-high list at the top.
  const CPlayerRows& rows = tab()->rivalRows();
  ASSERT_EQ(rows.rows().size(), 2u);
  EXPECT_EQ(rows.row(0)->getPosition(), eng::Point(14, 133));
  EXPECT_EQ(rows.row(1)->getPosition(), eng::Point(14, 96));
  EXPECT_EQ(rows.scrollView()->getContentSize(), eng::Size(140, 170));
  EXPECT_EQ(rows.scrollView()->getContentOffset(), eng::Point(0, 0));
  EXPECT_EQ(rows.scrollView()->getPosition(), eng::Point(0, 48));
  EXPECT_TRUE(rows.row(0)->isSelected());
  EXPECT_EQ(label(tab(), "m_pTtfPlayerName"), "Bo");
  EXPECT_EQ(label(tab(), "m_pTtfPlayerRecord"), "3" + text("win") + "/4" + text("lost"));
  EXPECT_EQ(label(tab(), "m_pTtfPlayerScore"), "100");
  EXPECT_EQ(label(tab(), "m_pTtfPlayerRank"), "7");
  ASSERT_EQ(tab()->rivalSprites().cells().size(), 2u);
  EXPECT_EQ(tab()->rivalSprites().cells()[1]->getPosition(), eng::Point(66, 0));
  EXPECT_EQ(tab()->rivalSprites().scrollView()->getContentSize(), eng::Size(145, 66));

  tapNode(rows.row(1)->getButton());
  settle(1);
  EXPECT_EQ(tab()->selectedIndex(), 1);
  EXPECT_TRUE(rows.row(1)->isSelected());
  EXPECT_FALSE(rows.row(0)->isSelected());
  EXPECT_EQ(label(tab(), "m_pTtfPlayerName"), "Cy");
  // Cy takes no friend requests: a notice, and nothing is sent.
  tap("addFriendCallback");
  EXPECT_EQ(dialogText(), text("refuseToBeFriend"));
  EXPECT_FALSE(nextRequest(m_game, pb::FRIEND_REQUEST, 20));
}

// The refusal dialog of a rival who takes no friends is modal: the rows behind it take no tap, so
// the rival chosen stays; closed, the rows work again.
TEST_F(Arena, TheAddFriendRefusalHoldsTheRowsBehindIt) {
  openArena(arenaPlayer(0, 0));
  const CPlayerRows& rows = tab()->rivalRows();
  tapNode(rows.row(1)->getButton());
  settle(1);
  ASSERT_EQ(tab()->selectedIndex(), 1);
  tap("addFriendCallback");
  ASSERT_EQ(dialogText(), text("refuseToBeFriend"));
  tapNode(rows.row(0)->getButton());
  settle(1);
  EXPECT_EQ(tab()->selectedIndex(), 1);
  EXPECT_TRUE(rows.row(1)->isSelected());
  EXPECT_FALSE(rows.row(0)->isSelected());
  EXPECT_EQ(label(tab(), "m_pTtfPlayerName"), "Cy");
  EXPECT_FALSE(menuEnabled("m_pMenu", tab()));
  EXPECT_FALSE(menuEnabled("m_pMenu", frame()));
  pressDialogOk();
  EXPECT_EQ(dialogCount(), 0);
  tapNode(rows.row(0)->getButton());
  settle(1);
  EXPECT_EQ(tab()->selectedIndex(), 0);
  EXPECT_EQ(label(tab(), "m_pTtfPlayerName"), "Bo");
}

TEST_F(Arena, AWonFightStartsTheBattleAndChangesTheScoresThenTheCoolDownRuns) {
  openArena(arenaPlayer(0, 0));
  tap("challengeCallback");
  auto request = fightRequest();
  ASSERT_TRUE(request);
  const auto& asked = request->as<pb::PBBattleRequest>();
  EXPECT_EQ(asked.battletype(), pb::ARENA_FIGHT);
  EXPECT_EQ(asked.rivalplayerid(), 201);
  EXPECT_FALSE(asked.has_sceneid());
  EXPECT_FALSE(menuEnabled("m_pMenu", frame()));  // the tab buttons wait with the tab
  answerFight(*request, 0);
  EXPECT_EQ(arena().todayArenaFightCount, 1);
  EXPECT_EQ(arena().currentSeasonScore, 45);
  EXPECT_EQ(arena().todayReward, 40);
  EXPECT_EQ(arena().currentStreaking, 2);
  leaveBattle();
  EXPECT_EQ(label(tab(), "m_pTtfPlayerScore"), "101");
  EXPECT_EQ(label(tab(), "m_pTtfPlayerRecord"), "3" + text("win") + "/5" + text("lost"));
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(frame()));
  EXPECT_TRUE(menuEnabled("m_pMenu", frame()));
  EXPECT_EQ(label(tab(), "m_pTtfMyScore"), "45");
  EXPECT_FALSE(enabled(tab(), "m_pMiiChallenge"));
  EXPECT_TRUE(enabled(tab(), "m_pMiiChallengeNow"));
  const std::string remain = label(tab(), "m_pTtfMyRemainTime");
  EXPECT_TRUE(remain == "10:0" || remain == "9:59") << remain;
  // The list was not built again: Bo is still chosen.
  EXPECT_EQ(tab()->selectedIndex(), 0);
}

// Another player's fight changes the own record on the server, and no notice says so: each
// opening from the home asks it again and shows the server's, while coming back from a battle
// asks nothing (the fight's answer counted it).
TEST_F(Arena, EachOpeningAsksTheOwnRecordAgainAndABattleLeftAsksNothing) {
  openArena(arenaPlayer(0, 0));
  tap("challengeCallback");
  auto request = fightRequest();
  ASSERT_TRUE(request);
  answerFight(*request, 0);
  leaveBattle();
  EXPECT_FALSE(nextRequest(m_game, pb::ARENA_REQUEST, 30));
  EXPECT_EQ(label(tab(), "m_pTtfMyScore"), "45");
  tap("CArenaBgLayer::returnCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CHomeLayer"; }));
  tap("arenaCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CArenaBgLayer"; }));
  request = nextRequest(m_game, pb::ARENA_REQUEST);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->as<pb::PBArenaRequest>().operation(), pb::ARENA_INFO);
  EXPECT_TRUE(tab()->isWaiting());
  EXPECT_EQ(label(tab(), "m_pTtfMyScore"), "45");  // the record held, until the server's comes
  pb::PBArenaInfoResponse beaten = record(RecordSpec{1}, {{201, "Bo"}, {202, "Cy", 60, false}});
  beaten.set_currentseasonscore(41);
  replyAndSettle(m_game, *request, pb::ARENA_INFO_RESPONSE, &beaten, 0);
  EXPECT_FALSE(tab()->isWaiting());
  EXPECT_EQ(label(tab(), "m_pTtfMyScore"), "41");
  EXPECT_EQ(arena().currentSeasonScore, 41);
  EXPECT_EQ(label(tab(), "m_pTtfMyBattleAmount"), "1");
  EXPECT_FALSE(nextRequest(m_game, pb::ARENA_REQUEST, 30));  // once an opening
}

TEST_F(Arena, TheCoolDownCountsDownOnTheMonotonicClock) {
  struct Case {
    const char* name;
    double ago;  // seconds since the last fight
    int64_t clockMoved;  // seconds the clock of day is moved before the arena opens
    const char* shown;
  };
  const Case cases[] = {{"one second left", 599.5, 0, "0:1"},
                        {"61 seconds left", 539, 0, "1:1"},
                        {"the clock of day set forward an hour", 100, 3600, "8:20"},
                        {"the clock of day set back an hour", 100, -3600, "8:20"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    lastFightAgo(c.ago);
    eng::TimeVal now;
    ASSERT_EQ(eng::timeOfDay(&now), 0);
    eng::setTimeOfDay(now.sec + c.clockMoved, now.usec);
    openArena(arenaPlayer(0, 0));
    EXPECT_EQ(label(tab(), "m_pTtfMyRemainTime"), c.shown);
    EXPECT_FALSE(enabled(tab(), "m_pMiiChallenge"));
    EXPECT_TRUE(enabled(tab(), "m_pMiiChallengeNow"));
  }
  // The last case waits its own 500 seconds: 501 seconds on it is over.
  advance(501);
  EXPECT_EQ(label(tab(), "m_pTtfMyRemainTime"), "00:00");
  EXPECT_TRUE(enabled(tab(), "m_pMiiChallenge"));
  EXPECT_FALSE(enabled(tab(), "m_pMiiChallengeNow"));
}

// The cool-down is the player's own: another account on the same device fights at once, and the
// first account's wait goes on.
TEST_F(Arena, TheCoolDownIsEachPlayersOwn) {
  pb::PBPlayerInfo ann = arenaPlayer(0, 0), bob = arenaPlayer(0, 0);
  ann.set_playerid(7);
  bob.set_playerid(8);
  openArena(ann);
  tap("challengeCallback");
  auto request = fightRequest();
  ASSERT_TRUE(request);
  answerFight(*request, 0);
  leaveBattle();
  EXPECT_FALSE(enabled(tab(), "m_pMiiChallenge"));
  // Bob's record comes to this device; his arena has no cool-down.
  const auto reopen = [&](const pb::PBPlayerInfo& who) {
    tap("CArenaBgLayer::returnCallback");
    ASSERT_TRUE(pump([&] { return screen() == "CHomeLayer"; }));
    deliverEnterGame(&who, false, false);
    settle(2);
    tap("arenaCallback");
    ASSERT_TRUE(pump([&] { return screen() == "CArenaBgLayer"; }));
    // Each opening asks the own record again.
    auto request = nextRequest(m_game, pb::ARENA_REQUEST);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->as<pb::PBArenaRequest>().operation(), pb::ARENA_INFO);
    const pb::PBArenaInfoResponse body = record({}, {{201, "Bo"}, {202, "Cy", 60, false}});
    replyAndSettle(m_game, *request, pb::ARENA_INFO_RESPONSE, &body, 0);
  };
  reopen(bob);
  EXPECT_EQ(label(tab(), "m_pTtfMyRemainTime"), "00:00");
  EXPECT_TRUE(enabled(tab(), "m_pMiiChallenge"));
  EXPECT_FALSE(CGameData::sharedGameData()->getLastArenaFight(8).has_value());
  // Ann's wait goes on.
  reopen(ann);
  EXPECT_FALSE(enabled(tab(), "m_pMiiChallenge"));
  EXPECT_TRUE(enabled(tab(), "m_pMiiChallengeNow"));
}

// What a fight costs is paid when the server accepts it, and a refusal takes nothing.
TEST_F(Arena, APaidFightPaysOnlyWhenTheServerAcceptsIt) {
  struct Case {
    const char* name;
    int challengeProps, quickProps;
    bool coolDown;
    const char* button;
    const char* offerKey;  // the purchase dialog first, or null
    int ingotsTaken, challengeTaken, quickTaken;
  };
  const Case cases[] = {
      {"the 21st fight with a challenge prop", 2, 0, false, "challengeCallback", nullptr, 0, 1, 0},
      {"the 21st fight with none: its price", 0, 0, false, "challengeCallback", "freeChallengeUsed", 5, 0, 0},
      {"a quick challenge with the prop", 0, 1, true, "challengeNowCallback", nullptr, 0, 0, 1},
  };
  for (const Case& c : cases) {
    for (int code : {static_cast<int>(pb::BAD_REQUEST_STATE), 0}) {
      SCOPED_TRACE(std::string(c.name) + (code == 0 ? ", accepted" : ", refused"));
      restart();
      if (c.coolDown) lastFightAgo(100);
      openArena(arenaPlayer(c.challengeProps, c.quickProps), RecordSpec{c.coolDown ? 3 : 20});
      const int ingots = me().ingots;
      tap(c.button);
      if (c.offerKey) {
        EXPECT_NE(dialogText().find(std::string("5") + text("ingot")), std::string::npos) << dialogText();
        pressDialogOk();
      }
      auto request = fightRequest();
      ASSERT_TRUE(request);
      // Nothing is taken before the answer.
      EXPECT_EQ(me().ingots, ingots);
      EXPECT_EQ(held(kChallengeProp), c.challengeProps);
      EXPECT_EQ(held(kQuickProp), c.quickProps);
      answerFight(*request, code);
      const bool paid = code == 0;
      if (paid) leaveBattle();
      EXPECT_EQ(me().ingots, ingots - (paid ? c.ingotsTaken : 0));
      EXPECT_EQ(held(kChallengeProp), c.challengeProps - (paid ? c.challengeTaken : 0));
      EXPECT_EQ(held(kQuickProp), c.quickProps - (paid ? c.quickTaken : 0));
      EXPECT_EQ(tab()->quickChallengeCount(), held(kQuickProp));
      EXPECT_EQ(arena().todayArenaFightCount, (c.coolDown ? 3 : 20) + (paid ? 1 : 0));
      EXPECT_FALSE(tab()->pendingFight().has_value());
      if (!paid) {
        // The refusal is told (a refused state is the server's cool-down); closing it gives the
        // buttons back.
        EXPECT_EQ(dialogText(), text("arenaCoolingDown"));
        pressDialogOk();
        EXPECT_EQ(dialogCount(), 0);
        EXPECT_TRUE(menuEnabled("m_pMenu", tab()));
      }
    }
  }
}

// In the cool-down without a quick-challenge prop, the price the player accepts buys the prop;
// the fight that takes it follows the accepted purchase, and a refused purchase is told.
TEST_F(Arena, AQuickChallengeWithoutThePropBuysItFirstThenFights) {
  struct Case {
    const char* name;
    pb::PBPayloadType answer;
    int code;
    const char* told;  // the refusal's text, or null
  };
  const Case cases[] = {
      {"the purchase refused: too few ingots", pb::BAD_REQUEST_RESPONSE, pb::BAD_REQUEST_NOT_ENOUGH_INGOTS, "vcoinlack"},
      {"the purchase refused plainly", pb::COMMODITY_BUY_RESPONSE, pb::BAD_REQUEST_STATE, "badRequest"},
      {"the purchase accepted", pb::COMMODITY_BUY_RESPONSE, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    lastFightAgo(100);
    openArena(arenaPlayer(0, 0), RecordSpec{3});
    const int ingots = me().ingots;
    tap("challengeNowCallback");
    EXPECT_NE(dialogText().find(std::string("5") + text("ingot")), std::string::npos) << dialogText();
    pressDialogOk();
    auto buy = nextRequest(m_game, pb::ITEM_MANAGEMENT_REQUEST);
    ASSERT_TRUE(buy);
    EXPECT_EQ(buy->as<pb::PBItemManagementRequest>().operation(), pb::BUY_COMMODITY);
    EXPECT_EQ(buy->as<pb::PBItemManagementRequest>().itemid(), kQuickProp);
    EXPECT_FALSE(fightRequest(20));  // the fight waits for the prop
    EXPECT_TRUE(tab()->isWaiting());
    EXPECT_EQ(me().ingots, ingots);
    replyAndSettle(m_game, *buy, c.answer, nullptr, c.code);
    EXPECT_FALSE(tab()->purchasePending());
    if (c.told) {
      EXPECT_EQ(dialogText(), text(c.told));
      EXPECT_FALSE(fightRequest(20));
      EXPECT_EQ(me().ingots, ingots);
      EXPECT_EQ(held(kQuickProp), 0);
      pressDialogOk();
      EXPECT_TRUE(menuEnabled("m_pMenu", tab()));
      EXPECT_EQ(frame()->unanswered(), 0u);
      continue;
    }
    // Bought: the prop is held and the price taken, and the fight that takes the prop is sent.
    EXPECT_EQ(me().ingots, ingots - 5);
    EXPECT_EQ(held(kQuickProp), 1);
    auto fight = fightRequest();
    ASSERT_TRUE(fight);
    EXPECT_EQ(fight->as<pb::PBBattleRequest>().rivalplayerid(), 201);
    ASSERT_TRUE(tab()->pendingFight().has_value());
    EXPECT_EQ(tab()->pendingFight()->quickProps, 1);
    EXPECT_EQ(tab()->pendingFight()->ingots, 0);
    EXPECT_EQ(tab()->quickChallengeCount(), 0);  // the bought prop is owed to the fight
    answerFight(*fight, 0);
    leaveBattle();
    EXPECT_EQ(held(kQuickProp), 0);
    EXPECT_EQ(me().ingots, ingots - 5);
    EXPECT_EQ(arena().todayArenaFightCount, 4);
  }
}

TEST_F(Arena, AQuickChallengeWhosePurchaseIsDeclinedTakesNoProp) {
  lastFightAgo(100);
  openArena(arenaPlayer(0, 2), RecordSpec{20});
  tap("challengeNowCallback");
  EXPECT_NE(dialogText().find(CTools::formatString("freeChallengeUsed", 20, "x", 5, "y").substr(0, 6)), std::string::npos);
  tapNode(findMember(firstOf<CDialogLayer>(scene()), "m_pMenuItemClose"));
  settle(2);
  EXPECT_FALSE(fightRequest(20));
  EXPECT_EQ(tab()->quickChallengeCount(), 2);
  // Money short for the price: the shortage notice leads to the shop, and nothing is taken.
  me().ingots = 1;
  tap("challengeNowCallback");
  pressDialogOk();
  EXPECT_EQ(dialogText(), text("vcoinlack"));
  pressDialogOk();
  EXPECT_TRUE(pump([&] { return screen() == "CShopLayer"; }));
  EXPECT_FALSE(fightRequest(20));
  EXPECT_EQ(held(kQuickProp), 2);
  EXPECT_EQ(me().ingots, 1);
}

TEST_F(Arena, TheDailyRewardIsCreditedOnTheAnswer) {
  openArena(arenaPlayer(0, 0), RecordSpec{0, 150});
  EXPECT_EQ(label(tab(), "m_pTtfMyReward"), "150");
  ASSERT_TRUE(enabled(tab(), "m_pMiiAcceptReward"));
  const int gold = me().gold;
  tap("acceptRewardCallback");
  auto request = nextRequest(m_game, pb::ARENA_REQUEST);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->as<pb::PBArenaRequest>().operation(), pb::RECEIVE_DAILY_REWARD);
  replyAndSettle(m_game, *request, pb::RECEIVE_DAILY_REWARD_RESPONSE, nullptr, 0);
  EXPECT_EQ(me().gold, gold + 150);
  EXPECT_EQ(toasts().back(), "150");
  EXPECT_EQ(label(tab(), "m_pTtfMyReward"), "30");
  EXPECT_FALSE(enabled(tab(), "m_pMiiAcceptReward"));
  EXPECT_EQ(dynamic_cast<eng::SpriteNode*>(findMember(tab(), "m_pReward"))->displayFrameName(), "label_today_reward.png");
}

TEST_F(Arena, AnAnswerThatAnswersNoRequestChangesNothing) {
  openArena(arenaPlayer(0, 0));
  const int gold = me().gold;
  // A reward answer nobody asked for credits nothing.
  m_game.sendPacket(pb::RECEIVE_DAILY_REWARD_RESPONSE, nullptr, 0);
  EXPECT_TRUE(pump([&] { return logged("answers no request of the arena"); }, 300));
  EXPECT_EQ(me().gold, gold);
  // A fight refused: the cool-down does not start and no fight is counted.
  tap("challengeCallback");
  auto request = fightRequest();
  ASSERT_TRUE(request);
  answerFight(*request, pb::BAD_REQUEST_STATE);
  EXPECT_EQ(arena().todayArenaFightCount, 0);
  EXPECT_TRUE(enabled(tab(), "m_pMiiChallenge"));
  EXPECT_EQ(screen(), "CArenaBgLayer");
}

// A fight whose spinner timed out is given up but owed: the challenge button works again, the
// late answer opens no battle and counts no fight, and the fight asked since opens its own.
TEST_F(Arena, AFightGivenUpAtItsTimeOutOpensNoBattleOnItsLateAnswerAndTheNextOpensItsOwn) {
  openArena(arenaPlayer(0, 0));
  tap("challengeCallback");
  auto first = fightRequest();
  ASSERT_TRUE(first);
  advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
  EXPECT_FALSE(tab()->isWaiting());
  EXPECT_TRUE(menuEnabled("m_pMenu", frame()));
  tap("challengeCallback");
  auto second = fightRequest();
  ASSERT_TRUE(second);
  pb::PBBattleResponse late;
  late.set_battleresultgrade(pb::VICTORY);
  replyAndSettle(m_game, *first, pb::BATTLE_RESPONSE, &late, 0);
  settle(10);
  EXPECT_EQ(screen(), "CArenaBgLayer");
  EXPECT_EQ(arena().todayArenaFightCount, 0);
  EXPECT_TRUE(tab()->isWaiting());
  EXPECT_EQ(frame()->unanswered(), 1u);
  answerFight(*second, 0);
  EXPECT_EQ(arena().todayArenaFightCount, 1);
}

TEST_F(Arena, ALostConnectionForgetsTheFightAndSaysSo) {
  openArena(arenaPlayer(2, 0), RecordSpec{20});
  tap("challengeCallback");
  ASSERT_TRUE(fightRequest());
  ASSERT_TRUE(tab()->pendingFight().has_value());
  m_game.closeConnection();
  ASSERT_TRUE(pump([&] { return dialogCount() == 1; }));
  EXPECT_EQ(dialogText(), text("cannotConnectServer"));
  EXPECT_FALSE(tab()->isWaiting());
  EXPECT_FALSE(tab()->pendingFight().has_value());
  EXPECT_EQ(frame()->unanswered(), 0u);
  EXPECT_EQ(held(kChallengeProp), 2);
  tapNode(findMember(frame()->dialog(), "m_pMenuItemOk"));
  settle(1);
  EXPECT_EQ(dialogCount(), 0);
  EXPECT_TRUE(menuEnabled("m_pMenu", frame()));
  EXPECT_TRUE(menuEnabled("m_pMenu", tab()));
}

TEST_F(Arena, TheArenaGuideEndsWhenTheArenaIsEntered) {
  enterHome(arenaPlayer(0, 0));
  CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_GUIDE_ID, CArenaBgLayer::ARENA_GUIDE);
  ASSERT_NE(CArenaBgLayer::open("test"), nullptr);
  ASSERT_TRUE(pump([&] { return screen() == "CArenaBgLayer"; }));
  settle(2);
  EXPECT_EQ(guideId(), 0);
  EXPECT_EQ(guideStep(), 0);
  ASSERT_FALSE(prompts().empty());
  EXPECT_EQ(prompts().back(), text("guideArenaIntro"));
}

TEST_F(Arena, TheRankingTabAsksOnceShowsItsRowsAndClaimsTheSeasonReward) {
  openArena(arenaPlayer(0, 0), RecordSpec{0, 0, false, 300});
  tap("rankCallback");
  ASSERT_NE(rankTab(), nullptr);
  EXPECT_FALSE(tab()->isVisible());
  auto request = nextRequest(m_game, pb::RANKING_REQUEST);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->as<pb::PBRankingRequest>().operation(), pb::GET_ARENA_RANKINGS);
  EXPECT_EQ(label(rankTab(), "m_pTtfRank"), CTools::formatString("rank", 12));
  EXPECT_EQ(label(rankTab(), "m_pTtfReward"), text("lastSeasonRewardCoin") + ":300");
  EXPECT_EQ(label(rankTab(), "m_pTtfRemainTime"), text("challengeRemainTime") + ": 9" + text("day"));
  pb::PBRankingsResponse ranking;
  for (int i = 0; i < 6; ++i) {
    pb::PBRanking* row = ranking.add_rankings();
    row->set_playerid(i + 1);
    row->set_nickname("p" + std::to_string(i));
    row->set_level(30);
    row->set_scores(500 - i);
  }
  replyAndSettle(m_game, *request, pb::RANKINGS_ARENA_RESPONSE, &ranking, 0);
  // Six rows of a 19-high bar: the list is raised to the view, the first row at 165 - 26.
  std::vector<float> ys;
  for (eng::Node* row : rankTab()->rows()) ys.push_back(row->getPositionY());
  EXPECT_EQ(ys, (std::vector<float>{139, 113, 87, 61, 35, 9}));
  EXPECT_EQ(rankTab()->rows()[0]->getPositionX(), 25);
  EXPECT_EQ(rankTab()->scrollView()->getContentSize(), eng::Size(330, 165));
  EXPECT_EQ(rankTab()->scrollView()->getPosition(), eng::Point(3, 48));
  EXPECT_EQ(dynamic_cast<CRankItemLayer*>(rankTab()->rows()[0])->texts()[1], "p0");

  // Chosen again: the same tab, nothing asked.
  tap("arenaCallback");
  EXPECT_TRUE(tab()->isVisible());
  CArenaRankLayer* first = rankTab();
  tap("rankCallback");
  EXPECT_EQ(rankTab(), first);
  EXPECT_FALSE(nextRequest(m_game, pb::RANKING_REQUEST, 20));

  const int gold = me().gold;
  tapNode(findMember(rankTab(), "m_pMiiAcceptReward"));
  request = nextRequest(m_game, pb::ARENA_REQUEST);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->as<pb::PBArenaRequest>().operation(), pb::RECEIVE_SEASON_REWARD);
  replyAndSettle(m_game, *request, pb::RECEIVE_SEASON_REWARD_RESPONSE, nullptr, 0);
  EXPECT_EQ(me().gold, gold + 300);
  EXPECT_EQ(label(rankTab(), "m_pTtfReward"), text("currentSeasonRewardCoin") + ":800");
  EXPECT_FALSE(enabled(rankTab(), "m_pMiiAcceptReward"));
}

TEST_F(Arena, LongListsFromTheServerAreBuiltBounded) {
  // The record keeps the first hundred rivals of the wire, the rows at most their own bound.
  openArena(arenaPlayer(0, 0), {}, numberedRivals(300));
  EXPECT_EQ(tab()->rivalRows().rows().size(), std::min<size_t>(BRIEF_PLAYERS_MAX, CPlayerRows::ROWS_MAX));
  tap("rankCallback");
  auto request = nextRequest(m_game, pb::RANKING_REQUEST);
  ASSERT_TRUE(request);
  pb::PBRankingsResponse ranking;
  for (int i = 0; i < 250; ++i) ranking.add_rankings()->set_nickname("p" + std::to_string(i));
  replyAndSettle(m_game, *request, pb::RANKINGS_ARENA_RESPONSE, &ranking, 0);
  EXPECT_EQ(rankTab()->rows().size(), static_cast<size_t>(CRankLayer::ROWS_MAX));
}

// A refresh given up by the spinner's time-out: its late answer replaces the list while the tab
// shows. The rows show the new list, the rival chosen stays chosen at its new place, and the
// versus card and the fight both go to that rival; a rival no longer listed clears the choice.
TEST_F(Arena, ALateRefreshKeepsTheChosenRivalForTheCardAndTheFight) {
  openArena(arenaPlayer(0, 0));
  tapNode(tab()->rivalRows().row(1)->getButton());
  settle(1);
  ASSERT_EQ(label(tab(), "m_pTtfPlayerName"), "Cy");
  tap("refreshPlayerListCallback");
  auto refresh = nextRequest(m_game, pb::ARENA_REQUEST);
  ASSERT_TRUE(refresh);
  EXPECT_EQ(refresh->as<pb::PBArenaRequest>().operation(), pb::REFRESH_RIVAL_LIST);
  advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
  ASSERT_FALSE(tab()->isWaiting());
  const auto listOf = [](const std::vector<RivalSpec>& specs) {
    pb::PBPlayerListResponse list;
    for (const RivalSpec& spec : specs) *list.add_player() = rival(spec);
    return list;
  };
  const pb::PBPlayerListResponse late = listOf({{203, "Dee"}, {204, "Eve"}, {202, "Cy", 60, false, {31}}});
  ASSERT_TRUE(m_game.sendPacket(pb::REFRESH_RIVAL_LIST_RESPONSE, &late, 0));
  ASSERT_TRUE(pump([&] { return tab()->rivalRows().rows().size() == 3u; }));
  EXPECT_EQ(tab()->selectedIndex(), 2);
  EXPECT_TRUE(tab()->rivalRows().row(2)->isSelected());
  EXPECT_FALSE(tab()->rivalRows().row(0)->isSelected());
  EXPECT_EQ(label(tab(), "m_pTtfPlayerName"), "Cy");
  EXPECT_EQ(tab()->rivalSprites().cells().size(), 1u);
  CArenaVsLayer* card = CArenaVsLayer::openOnRunningScene("test");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(label(card, "m_pTtfRivalName"), "Cy");
  EXPECT_EQ(card->rivalStrip().cells().size(), 1u);
  EXPECT_TRUE(CArenaVsLayer::closeOnRunningScene());
  tap("challengeCallback");
  auto fight = fightRequest();
  ASSERT_TRUE(fight);
  EXPECT_EQ(fight->as<pb::PBBattleRequest>().rivalplayerid(), 202);
  answerFight(*fight, 0);
  const auto* fought = static_cast<const _BriefPlayerInfo*>(
      CRunTimeData::sharedRunTimeData()->getDataPoint(CRunTimeData::RT_BATTLE_RIVAL));
  ASSERT_NE(fought, nullptr);
  EXPECT_EQ(fought->id, 202);
  leaveBattle();
  EXPECT_EQ(label(tab(), "m_pTtfPlayerScore"), "61");
  // A list without the chosen rival: nothing is chosen, and a challenge asks nothing.
  const pb::PBPlayerListResponse without = listOf({{205, "Fay"}});
  ASSERT_TRUE(m_game.sendPacket(pb::REFRESH_RIVAL_LIST_RESPONSE, &without, 0));
  ASSERT_TRUE(pump([&] { return tab()->rivalRows().rows().size() == 1u; }));
  EXPECT_EQ(tab()->selectedIndex(), -1);
  EXPECT_FALSE(tab()->rivalRows().row(0)->isSelected());
  EXPECT_EQ(label(tab(), "m_pTtfPlayerName"), "");
  EXPECT_TRUE(tab()->rivalSprites().cells().empty());
  tap("challengeCallback");
  EXPECT_FALSE(fightRequest(20));
}

TEST_F(Arena, TheVersusCardShowsThePlayerAndTheFirstRival) {
  openArena(arenaPlayer(0, 0), {}, {{201, "Bo", 100, true, {11, 21, 31}}});
  CArenaVsLayer* card = CArenaVsLayer::openOnRunningScene("test");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(label(card, "m_pTtfMyName"), me().nickName);
  EXPECT_EQ(label(card, "m_pTtfRivalName"), "Bo");
  EXPECT_EQ(card->myStrip().cells().size(), 2u);
  ASSERT_EQ(card->rivalStrip().cells().size(), 3u);
  EXPECT_EQ(card->rivalStrip().cells()[2]->getPosition(), eng::Point(132, 0));
  EXPECT_EQ(card->rivalStrip().scrollView()->getContentSize(), eng::Size(198, 66));
  EXPECT_EQ(card->myStrip().scrollView()->getPosition().y, CArenaVsLayer::STRIP_Y);
  // A new player record (a reconnect): the card's own side shows it.
  deliverEnterGame(nullptr, false, false);
  settle(2);
  pb::PBPlayerInfo again = arenaPlayer(0, 0);
  again.mutable_sprites()->RemoveLast();
  deliverEnterGame(&again, false, false);
  settle(2);
  EXPECT_EQ(card->myStrip().cells().size(), 1u);
  EXPECT_TRUE(CArenaVsLayer::closeOnRunningScene());
  EXPECT_FALSE(CArenaVsLayer::closeOnRunningScene());
}

// A player holds up to fourteen creatures (four battle slots and a rest pen of ten): the card's
// strips show each one.
TEST_F(Arena, TheVersusCardShowsEveryCreatureOfBothSides) {
  pb::PBPlayerInfo info = player(20, {{11, 20, 1}, {21, 18, 2}, {31, 18, 3}, {41, 18, 4}});
  for (int i = 0; i < 10; ++i) {
    pb::PBSpriteInfo* resting = info.add_sprites();
    *resting = info.sprites(1);
    resting->set_position(0);
  }
  ASSERT_EQ(info.sprites_size(), 14);
  RivalSpec rich{201, "Bo"};
  rich.creatures.assign(14, 11);
  openArena(info, {}, {rich});
  CArenaVsLayer* card = CArenaVsLayer::openOnRunningScene("test");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->myStrip().cells().size(), 14u);
  ASSERT_EQ(card->rivalStrip().cells().size(), 14u);
  EXPECT_EQ(card->rivalStrip().cells()[13]->getPosition(), eng::Point(66 * 13, 0));
  EXPECT_EQ(card->rivalStrip().scrollView()->getContentSize(), eng::Size(66 * 14, 66));
  EXPECT_EQ(tab()->rivalSprites().cells().size(), 14u);  // the arena tab's rival card as well
  EXPECT_TRUE(CArenaVsLayer::closeOnRunningScene());
}

}  // namespace
