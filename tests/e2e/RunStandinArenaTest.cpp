// The stand-in's arena: the record and the rivals (the other accounts first, NPCs filling a short
// list), a fight that scores for both players and is counted once, the cool-down that refuses a
// second fight without a quick-challenge prop (one bought first skips it), the rewards refused while there is nothing to
// claim, the day's coins paid once as the next day's reward, and the arena ranking by season score.
#include <gtest/gtest.h>

#include "CMD5.h"
#include "StandinPlayer.h"

namespace {

using namespace runtest;

constexpr int64_t kGeneratedBase = 2000000000;

std::string md5(const std::string& text) { return MD5_CTX::md5Text(text.data(), text.size()); }

pb::PBArenaRequest arenaOp(pb::PBArenaOperation operation) {
  pb::PBArenaRequest request;
  request.set_operation(operation);
  return request;
}

pb::PBBattleRequest fight(int64_t rival) {
  pb::PBBattleRequest request;
  request.set_battletype(pb::ARENA_FIGHT);
  request.set_rivalplayerid(rival);
  return request;
}

pb::PBArenaInfoResponse arenaOf(StandinPlayer& player) {
  auto replies = expectAnswers(player, {ask("the arena", pb::ARENA_REQUEST, arenaOp(pb::ARENA_INFO),
                                            pb::ARENA_INFO_RESPONSE, pb::OK)});
  if (replies.empty()) return pb::PBArenaInfoResponse();
  const auto arena = bodyOf<pb::PBArenaInfoResponse>(replies[0]);
  EXPECT_TRUE(arena.IsInitialized()) << arena.InitializationErrorString();  // every card whole
  return arena;
}

std::vector<int64_t> idsOf(const pb::PBArenaInfoResponse& arena) {
  std::vector<int64_t> out;
  for (const auto& card : arena.player()) out.push_back(card.id());
  return out;
}

class RunStandinArena : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(m_server.start(m_dir / "state", m_dir.path())) << m_server.log(); }
  void TearDown() override { EXPECT_EQ(m_server.stop(), 0) << m_server.log(); }

  TempDir m_dir;
  Standin m_server;
};

TEST_F(RunStandinArena, ALonePlayerMeetsNpcRivalsAndFightsOne) {
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  const pb::PBArenaInfoResponse arena = arenaOf(ann);
  EXPECT_EQ(arena.todayarenafightcount(), 0);
  EXPECT_EQ(arena.currentseasonscore(), 0);
  EXPECT_EQ(arena.currentseasonrank(), -1);
  EXPECT_EQ(arena.lastseasonrank(), -1);
  EXPECT_GE(arena.currentseasonremainingdays(), 1);
  EXPECT_LE(arena.currentseasonremainingdays(), 14);
  // The guide has no team and the castle guard belongs to the fury skill: the next three NPCs.
  EXPECT_EQ(idsOf(arena), (std::vector<int64_t>{kGeneratedBase + 12, kGeneratedBase + 13, kGeneratedBase + 21}));
  EXPECT_EQ(arena.player(0).nickname(), "见习骑士·莉莉");
  EXPECT_GE(arena.player(0).battlesprite_size(), 1);
  EXPECT_FALSE(arena.player(0).friendaddswitch());

  auto replies = expectAnswers(ann, {ask("a fight", pb::BATTLE_REQUEST, fight(kGeneratedBase + 12), pb::BATTLE_RESPONSE,
                                         pb::OK)});
  ASSERT_EQ(replies.size(), 1u);
  const auto battle = bodyOf<pb::PBBattleResponse>(replies[0]);
  const bool won = battle.battleresultgrade() != pb::FAIL;
  EXPECT_FALSE(battle.has_battlereward());  // the arena pays in score and the day's reward
  const pb::PBArenaInfoResponse after = arenaOf(ann);
  EXPECT_EQ(after.todayarenafightcount(), 1);
  EXPECT_EQ(after.currentseasonscore(), won ? 5 : 1);
  EXPECT_EQ(after.todayreward(), won ? 10 : 2);
  EXPECT_EQ(after.currentseasonrank(), 1);
  EXPECT_EQ(idsOf(after), idsOf(arena));  // the list stays until asked again
}

TEST_F(RunStandinArena, TwoPlayersScoreTheirFightAndTheCoolDownRefusesTheNext) {
  StandinPlayer ann(m_server), bob(m_server);
  ASSERT_TRUE(ann.join());
  ASSERT_TRUE(bob.join());
  const pb::PBArenaInfoResponse arena = arenaOf(ann);
  ASSERT_GE(arena.player_size(), 1);
  const pb::PBBriefPlayerInfo& card = arena.player(0);
  EXPECT_EQ(card.id(), bob.login.userid());
  EXPECT_EQ(card.nickname(), bob.player.nickname());
  EXPECT_EQ(card.seasonscore(), 0);
  EXPECT_EQ(card.seasonrank(), -1);

  auto replies = expectAnswers(ann, {
      ask("a rival not offered", pb::BATTLE_REQUEST, fight(kGeneratedBase + 99), pb::BATTLE_RESPONSE,
          pb::BAD_PARAMETER_ID_NOT_EXSIT),
      ask("the fight", pb::BATTLE_REQUEST, fight(bob.login.userid()), pb::BATTLE_RESPONSE, pb::OK),
      ask("at once again: the cool-down, no quick-challenge prop held", pb::BATTLE_REQUEST, fight(bob.login.userid()),
          pb::BATTLE_RESPONSE, pb::BAD_REQUEST_STATE),
      ask("no reward of yesterday", pb::ARENA_REQUEST, arenaOp(pb::RECEIVE_DAILY_REWARD),
          pb::RECEIVE_DAILY_REWARD_RESPONSE, pb::BAD_REQUEST_STATE),
      ask("no reward of the last season", pb::ARENA_REQUEST, arenaOp(pb::RECEIVE_SEASON_REWARD),
          pb::RECEIVE_SEASON_REWARD_RESPONSE, pb::BAD_REQUEST_STATE),
  });
  ASSERT_EQ(replies.size(), 5u);
  const bool won = bodyOf<pb::PBBattleResponse>(replies[1]).battleresultgrade() != pb::FAIL;
  EXPECT_EQ(arenaOf(ann).todayarenafightcount(), 1);  // the refused fight is not counted

  // Bob's record holds the fight from his side, and Ann sees it on his card.
  const pb::PBArenaInfoResponse bobs = arenaOf(bob);
  EXPECT_EQ(bobs.currentseasonscore(), won ? 1 : 5);
  EXPECT_EQ(bobs.todayarenafightcount(), 0);
  replies = expectAnswers(ann, {ask("a new rival list", pb::ARENA_REQUEST, arenaOp(pb::REFRESH_RIVAL_LIST),
                                    pb::REFRESH_RIVAL_LIST_RESPONSE, pb::OK)});
  ASSERT_EQ(replies.size(), 1u);
  const auto list = bodyOf<pb::PBPlayerListResponse>(replies[0]);
  ASSERT_GE(list.player_size(), 1);
  EXPECT_EQ(list.player(0).id(), bob.login.userid());  // the only other account comes again
  EXPECT_EQ(list.player(0).seasonwinfight(), won ? 0 : 1);
  EXPECT_EQ(list.player(0).seasonlosefight(), won ? 1 : 0);

  // The arena ranking goes by the season's score.
  pb::PBRankingRequest rankingRequest;
  rankingRequest.set_operation(pb::GET_ARENA_RANKINGS);
  replies = expectAnswers(bob, {ask("the arena ranking", pb::RANKING_REQUEST, rankingRequest,
                                    pb::RANKINGS_ARENA_RESPONSE, pb::OK)});
  ASSERT_EQ(replies.size(), 1u);
  const auto ranking = bodyOf<pb::PBRankingsResponse>(replies[0]);
  ASSERT_EQ(ranking.rankings_size(), 2);
  EXPECT_EQ(ranking.rankings(0).nickname(), won ? ann.player.nickname() : bob.player.nickname());
  EXPECT_EQ(ranking.rankings(0).scores(), 5);
  EXPECT_EQ(ranking.rankings(1).scores(), 1);
  EXPECT_EQ(ranking.rankings(0).currentarenaseasonwins(), 1);
}

pb::PBItemManagementRequest buyGoods(int goodsId) {
  pb::PBItemManagementRequest request;
  request.set_operation(pb::BUY_COMMODITY);
  request.set_itemid(goodsId);
  return request;
}

int heldCount(const pb::PBPlayerInfo& player, int itemId) {
  int count = 0;
  for (const auto& item : player.playercommodities())
    if (item.itemid() == itemId) count += item.itemcount();
  return count;
}

// The client's way through the cool-down without a prop: the prop is bought at its shelf price,
// then the fight takes it. A fight in the cool-down never buys one by itself.
TEST_F(RunStandinArena, AQuickChallengePropBoughtFirstSkipsTheCoolDown) {
  constexpr int kQuickProp = 36;
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  const int ingots = ann.player.ingots();
  const pb::PBArenaInfoResponse arena = arenaOf(ann);
  ASSERT_GE(arena.player_size(), 1);
  const int64_t rival = arena.player(0).id();
  auto replies = expectAnswers(ann, {
      ask("the first fight", pb::BATTLE_REQUEST, fight(rival), pb::BATTLE_RESPONSE, pb::OK),
      ask("in the cool-down with no prop: refused, nothing bought", pb::BATTLE_REQUEST, fight(rival),
          pb::BATTLE_RESPONSE, pb::BAD_REQUEST_STATE),
      ask("the prop bought", pb::ITEM_MANAGEMENT_REQUEST, buyGoods(kQuickProp), pb::COMMODITY_BUY_RESPONSE, pb::OK),
      ask("the fight takes it", pb::BATTLE_REQUEST, fight(rival), pb::BATTLE_RESPONSE, pb::OK),
      ask("and no other is held", pb::BATTLE_REQUEST, fight(rival), pb::BATTLE_RESPONSE, pb::BAD_REQUEST_STATE),
  });
  ASSERT_EQ(replies.size(), 5u);
  EXPECT_EQ(arenaOf(ann).todayarenafightcount(), 2);
  ASSERT_TRUE(ann.enter());
  EXPECT_EQ(ann.player.ingots(), ingots - 5);  // the shelf price, once
  EXPECT_EQ(heldCount(ann.player, kQuickProp), 0);
}

// The two ends together: the game in the runner fights once, then in the cool-down takes
// "challenge now" and accepts the quick-challenge prop's price. The prop is bought, the fight that
// takes it opens, and the stand-in's saved game holds both fights, the price and no prop.
TEST_F(RunStandinArena, TheGameBuysTheQuickChallengePropItsPlayerAcceptedAndFights) {
  const std::string script = m_dir / "road.txt";
  writeFile(script, "include " + roadScript("main_road.txt") + "\n"
                    "until-screen CHomeLayer 30\n"
                    "until cb:CHomeLayer::arenaCallback 10\n"
                    "tap cb:CHomeLayer::arenaCallback\n"
                    "until cb:CArenaLayer::challengeCallback 10\n"
                    "tap cb:CArenaLayer::challengeCallback\n"
                    "until-screen CBattleLayer 10\n"
                    "until cb:CBattleResultLayer::okCallback 120\n"
                    "tap cb:CBattleResultLayer::okCallback\n"
                    "until cb:CArenaLayer::challengeNowCallback 20\n"
                    "tap cb:CArenaLayer::challengeNowCallback\n"
                    "until cb:CArenaLayer::cfSpendAndChallenge 10\n"
                    "tap cb:CArenaLayer::cfSpendAndChallenge\n"
                    "until-screen CBattleLayer 20\n"
                    "until cb:CBattleResultLayer::okCallback 120\n"
                    "tap cb:CBattleResultLayer::okCallback\n"
                    "until cb:CArenaLayer::refreshPlayerListCallback 20\n"
                    "dump member:m_pTtfMyBattleAmount\n");
  Child runner;
  ASSERT_TRUE(runner.start({runnerBinary(), "--script", script, "--resources", resourcesFor(m_dir, m_server.entry),
                            "--writable", m_dir / "writable", "--log"},
                           m_dir / "runner.out"));
  const int status = runner.wait(400.0);
  const std::string output = readFile(m_dir / "runner.out");
  const std::string log = m_server.log();
  ASSERT_EQ(status, 0) << output;
  EXPECT_EQ(output.find("error "), std::string::npos) << output;
  EXPECT_NE(log.find("ITEM_MANAGEMENT_REQUEST -> COMMODITY_BUY_RESPONSE OK"), std::string::npos) << log;
  EXPECT_EQ(log.find("BATTLE_REQUEST -> BATTLE_RESPONSE BAD_REQUEST_STATE"), std::string::npos) << log;
  size_t fights = 0;
  for (size_t at = log.find("BATTLE_REQUEST -> BATTLE_RESPONSE OK"); at != std::string::npos;
       at = log.find("BATTLE_REQUEST -> BATTLE_RESPONSE OK", at + 1))
    ++fights;
  EXPECT_EQ(fights, 2u) << log;
  ASSERT_EQ(m_server.stop(), 0) << m_server.log();
  Json::Value game;
  for (const auto& entry : fs::directory_iterator(m_dir / "state/games")) {
    std::istringstream in(readFile(entry.path().string()));
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &game, nullptr));
  }
  EXPECT_EQ(game["arena"]["todayFights"].asInt(), 2);
  Json::Value data;
  std::istringstream dataIn(readFile(standinDataFile()));
  ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), dataIn, &data, nullptr));
  EXPECT_EQ(game["player"]["ingots"].asInt(), data["player"]["ingots"].asInt() - 5);  // the shelf price, once
  for (const Json::Value& item : game["player"]["playerCommodities"]) EXPECT_NE(item["itemId"].asInt(), 36);
  ASSERT_TRUE(m_server.start(m_dir / "state", m_dir.path())) << m_server.log();  // for TearDown
}

// The game file of the player, changed as given while the stand-in is stopped.
void changeGame(const std::string& file, const std::function<void(Json::Value&)>& change) {
  Json::Value game;
  std::istringstream in(readFile(file));
  ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &game, nullptr));
  change(game);
  writeFile(file, Json::writeString(Json::StreamWriterBuilder(), game));
}

TEST_F(RunStandinArena, YesterdaysCoinsArePaidOnceAsTheDaysReward) {
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  arenaOf(ann);  // the record is made
  // The record as it was yesterday, with 40 coins earned.
  ASSERT_EQ(m_server.stop(), 0) << m_server.log();
  const std::string file = m_dir / ("state/games/" + std::to_string(ann.login.userid()) + ".json");
  changeGame(file, [](Json::Value& game) {
    Json::Value& arena = game["arena"];
    arena["day"] = std::to_string(std::stoll(arena["day"].asString()) - 1);
    arena["todayReward"] = 40;
    arena["todayFights"] = 4;
  });
  ASSERT_TRUE(m_server.start(m_dir / "state", m_dir.path())) << m_server.log();
  StandinPlayer again(m_server);
  ASSERT_TRUE(again.logIn(ann.login.generatedusername(), md5(ann.login.generatedpassword())));
  ASSERT_TRUE(again.enter());
  const pb::PBArenaInfoResponse today = arenaOf(again);
  EXPECT_EQ(today.yesterdayreward(), 40);
  EXPECT_FALSE(today.yesterdayrewardreceived());
  EXPECT_EQ(today.todayreward(), 0);
  EXPECT_EQ(today.todayarenafightcount(), 0);
  const int gold = again.player.gold();
  expectAnswers(again, {
      ask("yesterday's reward", pb::ARENA_REQUEST, arenaOp(pb::RECEIVE_DAILY_REWARD), pb::RECEIVE_DAILY_REWARD_RESPONSE,
          pb::OK),
      ask("once", pb::ARENA_REQUEST, arenaOp(pb::RECEIVE_DAILY_REWARD), pb::RECEIVE_DAILY_REWARD_RESPONSE,
          pb::BAD_REQUEST_STATE),
  });
  EXPECT_TRUE(arenaOf(again).yesterdayrewardreceived());
  ASSERT_TRUE(again.enter());
  EXPECT_EQ(again.player.gold(), gold + 40);
}

}  // namespace
