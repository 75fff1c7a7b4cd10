// The stand-in's strengthening over real sockets: a piece raised level by level for the runes and
// coins of each level's row with lucky runes that make it certain, attempts whose chance the
// seeded source decides (or that a stand-in told to fails), kept in the player's game, and each
// refusal, which changes nothing.
#include <gtest/gtest.h>

#include "StandinPlayer.h"

namespace {

using namespace runtest;

const int kRune = 6;
const int kLucky = 8;

pb::PBEquiptManagementRequest strengthen(int64_t equiptId, int lucky) {
  pb::PBEquiptManagementRequest request;
  request.set_operation(pb::ENFORCE_EQUIPMENT);
  request.set_equiptid(equiptId);
  request.set_luckycharmcount(lucky);
  return request;
}

void addGoods(Json::Value& data, int itemId, int count) {
  Json::Value goods;
  goods["itemId"] = itemId;
  goods["itemCount"] = count;
  data["player"]["playerCommodities"].append(goods);
}

int levelOf(const pb::PBPlayerInfo& player, int64_t equiptId) {
  for (const pb::PBPlayerEquipment& piece : player.playerequipments())
    if (piece.equiptid() == equiptId) return piece.reinforementlevel();
  return -1;
}

class RunStandinStrengthen : public ::testing::Test {
protected:
  // The starting player with runes and lucky runes, its last piece (900004) at the level given.
  void start(int runes, int lucky, int lastLevel = 1, int gold = 25000, const std::string& state = "state",
             const std::vector<std::string>& options = {}) {
    ASSERT_TRUE(m_server.start(m_dir / state, m_dir.path(), dataVariant(m_dir.path(), [&](Json::Value& d) {
      addGoods(d, kRune, runes);
      addGoods(d, kLucky, lucky);
      d["player"]["playerEquipments"][3]["reinforementLevel"] = lastLevel;
      d["player"]["gold"] = gold;
    }), options)) << m_server.log();
  }
  void TearDown() override { EXPECT_EQ(m_server.stop(), 0) << m_server.log(); }

  TempDir m_dir;
  Standin m_server;
};

// The unworn leather armour (900003) from +0 to +3: one lucky rune each for +1 and +2, two for +3,
// where the table's texts say 100 %.
TEST_F(RunStandinStrengthen, LuckyRunesMakeEachLevelCertainAndTheCostsAreTaken) {
  start(10, 5);
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  const pb::PBPlayerInfo before = ann.player;
  for (int lucky : {1, 1, 2}) {
    const std::vector<pb::PBServerPacket> replies = runtest::expectAnswers(
        ann, {ask("one level up", pb::EQUIPT_MANAGEMENT_REQUEST, strengthen(900003, lucky), pb::EQUIPT_ENFORCE_RESPONSE,
                  pb::OK)});
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_TRUE(bodyOf<pb::PBEquiptEnforceResponse>(replies[0]).success());
  }
  ASSERT_TRUE(ann.enter());
  EXPECT_EQ(levelOf(ann.player, 900003), 3);
  EXPECT_EQ(itemCountOf(ann.player, kRune), 7);   // one each for levels 1 to 3
  EXPECT_EQ(itemCountOf(ann.player, kLucky), 1);
  EXPECT_EQ(ann.player.gold(), before.gold() - 1000 - 2000 - 3000);
}

// From +19 without lucky runes the chance is 5 %: every answered attempt costs the row of +20 (six
// runes, 20000 coins), and the piece holds one level more for each success the answers told.
TEST_F(RunStandinStrengthen, EveryAnsweredAttemptCostsItsRowAndOnlyASuccessRaisesThePiece) {
  start(20, 0, 19, 70000);
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  const pb::PBPlayerInfo before = ann.player;
  int successes = 0;
  for (int i = 0; i < 3 && successes == 0; ++i) {
    const std::vector<pb::PBServerPacket> replies = runtest::expectAnswers(
        ann, {ask("an attempt", pb::EQUIPT_MANAGEMENT_REQUEST, strengthen(900004, 0), pb::EQUIPT_ENFORCE_RESPONSE, pb::OK)});
    ASSERT_EQ(replies.size(), 1u);
    if (bodyOf<pb::PBEquiptEnforceResponse>(replies[0]).success()) ++successes;
    ASSERT_TRUE(ann.enter());
    EXPECT_EQ(itemCountOf(ann.player, kRune), 20 - 6 * (i + 1));
    EXPECT_EQ(ann.player.gold(), before.gold() - 20000 * (i + 1));
    EXPECT_EQ(levelOf(ann.player, 900004), 19 + successes);
  }
}

// Told to fail the next attempt that could fail (--fail-strengthening 1), the stand-in lets a
// certain one succeed and fails the next uncertain one, logged; the draw of the failed attempt is
// taken all the same, so the account's draws stay those of a stand-in not told so.
TEST_F(RunStandinStrengthen, ToldToFailItFailsTheNextAttemptThatCouldFailAndTakesItsDraw) {
  struct Attempt {
    int64_t piece;
    int lucky;
  };
  const Attempt attempts[] = {{900003, 1}, {900004, 0}, {900004, 0}};  // +1 certain, then 45 % from +10
  auto play = [&](const std::string& state, const std::vector<std::string>& options) {
    std::vector<bool> outcomes;
    start(20, 1, 10, 70000, state, options);
    StandinPlayer ann(m_server);
    EXPECT_TRUE(ann.join());
    for (const Attempt& a : attempts) {
      const std::vector<pb::PBServerPacket> replies = runtest::expectAnswers(
          ann, {ask("an attempt", pb::EQUIPT_MANAGEMENT_REQUEST, strengthen(a.piece, a.lucky), pb::EQUIPT_ENFORCE_RESPONSE,
                    pb::OK)});
      outcomes.push_back(replies.size() == 1 && bodyOf<pb::PBEquiptEnforceResponse>(replies[0]).success());
    }
    return outcomes;
  };
  auto draws = [&](const std::string& state) {
    Json::Value game;
    std::istringstream in(readFile(m_dir / state + "/games/" + std::to_string(10001) + ".json"));
    Json::parseFromStream(Json::CharReaderBuilder(), in, &game, nullptr);
    return game["randomDraws"].asString();
  };
  const std::vector<bool> told = play("state-told", {"--fail-strengthening", "1"});
  const std::string log = m_server.log();
  EXPECT_EQ(m_server.stop(), 0) << log;
  ASSERT_EQ(told.size(), 3u);
  EXPECT_TRUE(told[0]) << log;
  EXPECT_FALSE(told[1]) << log;
  size_t failed = 0;
  for (size_t at = log.find("made to fail"); at != std::string::npos; at = log.find("made to fail", at + 1)) ++failed;
  EXPECT_EQ(failed, 1u) << log;
  EXPECT_NE(log.find("a strengthening of piece 900004 to +11 made to fail (0 more to fail)"), std::string::npos) << log;
  play("state-plain", {});
  EXPECT_EQ(m_server.stop(), 0) << m_server.log();
  EXPECT_EQ(draws("state-told"), draws("state-plain"));
  EXPECT_NE(draws("state-told"), "");
}

TEST_F(RunStandinStrengthen, RefusalsChangeNothing) {
  start(1, 1, 20);
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  const pb::PBPlayerInfo before = ann.player;
  using E = pb::PBEquiptManagementRequest;
  pb::PBEquiptManagementRequest unnamed = strengthen(900003, 0);
  unnamed.clear_equiptid();
  runtest::expectAnswers(
      ann, {
               ask<E>("a piece that does not exist", pb::EQUIPT_MANAGEMENT_REQUEST, strengthen(1, 0),
                      pb::EQUIPT_ENFORCE_RESPONSE, pb::BAD_PARAMETER_ID_NOT_EXSIT),
               ask<E>("no piece named", pb::EQUIPT_MANAGEMENT_REQUEST, unnamed, pb::EQUIPT_ENFORCE_RESPONSE,
                      pb::BAD_PARAMETER_ID_NOT_EXSIT),
               ask<E>("a piece at +20", pb::EQUIPT_MANAGEMENT_REQUEST, strengthen(900004, 0),
                      pb::EQUIPT_ENFORCE_RESPONSE, pb::BAD_REQUEST_STATE),
               ask<E>("four lucky runes", pb::EQUIPT_MANAGEMENT_REQUEST, strengthen(900003, 4),
                      pb::EQUIPT_ENFORCE_RESPONSE, pb::BAD_PARAMETER),
               ask<E>("fewer lucky runes than spent", pb::EQUIPT_MANAGEMENT_REQUEST, strengthen(900003, 2),
                      pb::EQUIPT_ENFORCE_RESPONSE, pb::BAD_REQUEST_NOT_ENOUGH_ITEMS),
           });
  ASSERT_TRUE(ann.enter());
  EXPECT_EQ(ann.player.SerializeAsString(), before.SerializeAsString()) << ann.player.DebugString();
}

// The leather armour's +1 needs one rune and 1000 coins.
TEST_F(RunStandinStrengthen, RunesAndCoinsShortAreRefused) {
  struct Case {
    const char* name;
    int runes, gold;
    pb::PBResponseCode code;
  };
  bool first = true;
  for (const Case& c : {Case{"no rune held", 0, 25000, pb::BAD_REQUEST_NOT_ENOUGH_ITEMS},
                        Case{"coins short", 1, 999, pb::BAD_REQUEST_NOT_ENOUGH_MONEY}}) {
    SCOPED_TRACE(c.name);
    if (!first) {
      EXPECT_EQ(m_server.stop(), 0) << m_server.log();
    }
    first = false;
    start(c.runes, 0, 1, c.gold, std::string("state-") + (c.runes ? "coins" : "runes"));
    StandinPlayer ann(m_server);
    ASSERT_TRUE(ann.join());
    const pb::PBPlayerInfo before = ann.player;
    runtest::expectAnswers(ann, {ask(c.name, pb::EQUIPT_MANAGEMENT_REQUEST, strengthen(900003, 0),
                                     pb::EQUIPT_ENFORCE_RESPONSE, c.code)});
    ASSERT_TRUE(ann.enter());
    EXPECT_EQ(ann.player.SerializeAsString(), before.SerializeAsString());
  }
}

}  // namespace
