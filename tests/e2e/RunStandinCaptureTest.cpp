// The stand-in's capture answers, over real sockets: a won capture battle puts its wild creature
// up for capture, a cage from the bag is spent on it and a caught creature joins the rest pen,
// kept in the player's game (and released again by its index, as the client does when the catch
// is not finished in time); without a creature up, with no cage or a full rest pen nothing
// changes, and the next battle takes the creature away.
#include <gtest/gtest.h>

#include <string>

#include "CConfig.h"
#include "CTools.h"
#include "ClientRecords.h"
#include "StandinPlayer.h"
#include "TestPaths.h"

namespace {

using namespace runtest;

const int kSureCage = 32;  // never misses

pb::PBCaptureRequest cage(int itemId) {
  pb::PBCaptureRequest request;
  request.set_itemid(itemId);
  return request;
}

_Asked capture(const char* what, int itemId, pb::PBResponseCode code) {
  return ask(what, pb::CAPTURE_REQUEST, cage(itemId), pb::CAPTURE_RESPONSE, code);
}

int held(const pb::PBPlayerInfo& player, int itemId) {
  for (const pb::PBItemInfo& item : player.playercommodities())
    if (item.itemid() == itemId) return item.itemcount();
  return 0;
}

class RunStandinCapture : public ::testing::Test {
protected:
  void start(int restPlaces) {
    ASSERT_FALSE(m_dir.path().empty());
    const std::string data = dataVariant(m_dir.path(), [&](Json::Value& d) {
      Json::Value bag(Json::arrayValue);  // two sure cages, whatever the starting bag holds
      for (const Json::Value& item : d["player"]["playerCommodities"])
        if (item["itemId"].asInt() != kSureCage) bag.append(item);
      Json::Value cages;
      cages["itemId"] = kSureCage;
      cages["itemCount"] = 2;
      bag.append(cages);
      d["player"]["playerCommodities"] = bag;
      d["player"]["restSpriteCapacity"] = restPlaces;
    });
    ASSERT_TRUE(m_server.start(m_dir / "state", m_dir.path(), data)) << m_server.log();
  }
  // A capture battle in the castle, won: the creature put up for capture.
  int wonCaptureBattle(StandinPlayer& ann, pb::PBBattleType type = pb::CAPTURE) {
    pb::PBBattleRequest request;
    request.set_battletype(type);
    request.set_sceneid(1);
    auto reply = ann.call(pb::BATTLE_REQUEST, request);
    EXPECT_TRUE(reply && reply->code() == pb::OK);
    if (!reply) return 0;
    const auto battle = bodyOf<pb::PBBattleResponse>(*reply);
    EXPECT_NE(battle.battleresultgrade(), pb::FAIL);
    return battle.capturetarget();
  }
  void TearDown() override { EXPECT_EQ(m_server.stop(), 0) << m_server.log(); }

  TempDir m_dir;
  Standin m_server;
};

TEST_F(RunStandinCapture, ACageSpentOnTheCreatureOfAWonBattleCatchesItIntoTheRestPen) {
  start(10);
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  const int creaturesBefore = ann.player.sprites_size();
  expectAnswers(ann, {capture("nothing up for capture yet", kSureCage, pb::BAD_REQUEST_STATE)});
  const int wild = wonCaptureBattle(ann);
  ASSERT_GT(wild, 0);
  const auto replies = expectAnswers(ann, {
                                              capture("not a cage", 2, pb::BAD_PARAMETER),
                                              capture("a cage not held", 30, pb::BAD_REQUEST_NOT_ENOUGH_ITEMS),
                                              capture("the sure cage", kSureCage, pb::OK),
                                              capture("the creature is taken already", kSureCage, pb::BAD_REQUEST_STATE),
                                          });
  ASSERT_EQ(replies.size(), 4u);
  const auto caught = bodyOf<pb::PBCaptureResponse>(replies[2]);
  EXPECT_TRUE(caught.capturesucess());
  EXPECT_EQ(caught.capturedsprite().creatureid(), wild);
  EXPECT_EQ(caught.capturedsprite().position(), 0);
  // The client works a creature's level out of its experience after each battle: the catch's
  // experience walks back to the level it was caught at.
  CConfig::sharedConfig()->loadExperienceDataCfg(
      (std::string(testpaths::resourcesDir()) + "/config/ExperienceData.csv").c_str());
  _SpriteInfo walked;
  walked.exp = caught.capturedsprite().exp();
  CTools::calcPetLevel(&walked);
  EXPECT_GT(caught.capturedsprite().level(), 1);
  EXPECT_EQ(walked.level, caught.capturedsprite().level());
  ASSERT_TRUE(ann.enter());
  ASSERT_EQ(ann.player.sprites_size(), creaturesBefore + 1);
  EXPECT_EQ(ann.player.sprites(creaturesBefore).creatureid(), wild);
  EXPECT_EQ(held(ann.player, kSureCage), 1);
  // The client's release of a catch it did not finish: the creature at the end of the list.
  pb::PBSpriteManagementRequest release;
  release.set_operation(pb::ABANDON);
  release.set_spriteindex(creaturesBefore);
  expectAnswers(ann, {ask("released again", pb::SPRITE_MANAGEMENT_REQUEST, release, pb::SPRITE_ABANDON_RESPONSE, pb::OK)});
  ASSERT_TRUE(ann.enter());
  EXPECT_EQ(ann.player.sprites_size(), creaturesBefore);
}

TEST_F(RunStandinCapture, TheNextBattleTakesTheCreatureUpForCaptureAway) {
  start(10);
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  ASSERT_GT(wonCaptureBattle(ann), 0);
  wonCaptureBattle(ann, pb::EXPLOR);
  expectAnswers(ann, {capture("nothing up for capture after exploring", kSureCage, pb::BAD_REQUEST_STATE)});
  ASSERT_TRUE(ann.enter());
  EXPECT_EQ(held(ann.player, kSureCage), 2);
}

TEST_F(RunStandinCapture, AFullRestPenRefusesAndKeepsTheCage) {
  start(3);  // the starting player has three creatures resting
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  ASSERT_GT(wonCaptureBattle(ann), 0);
  expectAnswers(ann, {capture("the pen is full", kSureCage, pb::BAD_REQUEST_PETHOUSE_FULL)});
  ASSERT_TRUE(ann.enter());
  EXPECT_EQ(held(ann.player, kSureCage), 2);
}

}  // namespace
