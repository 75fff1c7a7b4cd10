// The stand-in's answers to the creature team, over real sockets: creatures moved between the
// battle slots and the rest pen, battle slots bought, resting creatures released and the pen
// enlarged, kept in the player's game; each rule's refusal, which changes nothing; slots that open
// by the player's level.
#include <gtest/gtest.h>

#include "StandinPlayer.h"

namespace {

using namespace runtest;

pb::PBSpriteManagementRequest moveRequest(int spriteIndex, int target) {
  pb::PBSpriteManagementRequest request;
  request.set_operation(pb::BATTLE_POSITION);
  request.set_spriteindex(spriteIndex);
  if (target >= -1) request.set_targetbattleindex(target);
  return request;
}

pb::PBExpandRequest slotRequest() {
  pb::PBExpandRequest request;
  request.set_operation(pb::EXPAND_SPRITE_BATTLE);
  return request;
}

_Asked move(const char* what, int spriteIndex, int target, pb::PBResponseCode code) {
  return ask(what, pb::SPRITE_MANAGEMENT_REQUEST, moveRequest(spriteIndex, target), pb::SPRITE_BATTLE_POSITION_RESPONSE,
             code);
}

_Asked buySlot(const char* what, pb::PBResponseCode code) {
  return ask(what, pb::EXPAND_REQUEST, slotRequest(), pb::EXPAND_SPRITE_BATTLE_RESPONSE, code);
}

_Asked release(const char* what, int spriteIndex, pb::PBResponseCode code) {
  pb::PBSpriteManagementRequest request;
  request.set_operation(pb::ABANDON);
  request.set_spriteindex(spriteIndex);
  return ask(what, pb::SPRITE_MANAGEMENT_REQUEST, request, pb::SPRITE_ABANDON_RESPONSE, code);
}

_Asked enlargePen(const char* what, pb::PBResponseCode code) {
  pb::PBExpandRequest request;
  request.set_operation(pb::EXPAND_SPRITE_REST);
  return ask(what, pb::EXPAND_REQUEST, request, pb::EXPAND_SPRITE_REST_RESPONSE, code);
}

std::vector<int> positions(const pb::PBPlayerInfo& player) {
  std::vector<int> out;
  for (const pb::PBSpriteInfo& creature : player.sprites()) out.push_back(creature.position());
  return out;
}

class RunStandinTeam : public ::testing::Test {
protected:
  void start(const std::function<void(Json::Value&)>& change) {
    ASSERT_FALSE(m_dir.path().empty());
    // The team of the tests: the first three creatures of the starting player.
    const std::string data = dataVariant(m_dir.path(), [&](Json::Value& d) {
      d["player"]["sprites"].resize(3);
      // Written for the starting player of level 12.
      d["player"]["level"] = 12;
      d["player"]["exp"] = 11960;
      d["player"]["ingots"] = 300;
      change(d);
    });
    ASSERT_TRUE(m_server.start(m_dir / "state", m_dir.path(), data)) << m_server.log();
  }
  void TearDown() override { EXPECT_EQ(m_server.stop(), 0) << m_server.log(); }

  TempDir m_dir;
  Standin m_server;
};

// The starting player: level 12, three battle slots, 300 ingots; the gold-horn beast in slot 1,
// the water bubble in slot 2, the thunder cub in the rest pen.
TEST_F(RunStandinTeam, MovesBetweenTheSlotsAndThePenAreKeptAndEachRuleRefuses) {
  start([](Json::Value&) {});
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  ASSERT_EQ(positions(ann.player), (std::vector<int>{1, 2, 0}));
  pb::PBSpriteManagementRequest fuse = moveRequest(0, -2);
  fuse.set_operation(pb::FUSE);
  expectAnswers(ann, {
      move("slot 2 onto the empty slot 3", 1, 3, pb::OK),
      move("slot 1 onto the empty slot 2", 0, 2, pb::BAD_REQUEST_STATE),
      move("the pen's creature onto slot 1: the two change places", 2, 1, pb::OK),
      move("onto slot 4, not open at level 12", 1, 4, pb::BAD_REQUEST_STATE),
      move("onto its own slot", 1, 3, pb::BAD_REQUEST_STATE),
      move("slot 3 to the pen", 1, 0, pb::OK),
      move("the last creature in battle to the pen", 2, 0, pb::BAD_REQUEST_STATE),
      move("a creature the player lacks", 9, 1, pb::BAD_PARAMETER_ID_NOT_EXSIT),
      move("no such slot", 0, 5, pb::BAD_PARAMETER),
      move("no slot named", 0, -2, pb::BAD_PARAMETER),
      ask("a fusion without its assist", pb::SPRITE_MANAGEMENT_REQUEST, fuse, pb::SPRITE_FUSE_RESPONSE,
          pb::BAD_PARAMETER_ID_NOT_EXSIT),
      buySlot("a slot for 500 ingots with 300", pb::BAD_REQUEST_NOT_ENOUGH_INGOTS),
  });
  ASSERT_TRUE(ann.enter());
  EXPECT_EQ(positions(ann.player), (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(ann.player.ingots(), 300);
  EXPECT_EQ(ann.player.battlespritecapacity(), 3);
}

TEST_F(RunStandinTeam, SlotsOpenByLevelAndForIngotsUpToFourAndThePenKeepsItsPlaces) {
  start([](Json::Value& d) {
    d["player"]["battleSpriteCapacity"] = 1;
    d["player"]["restSpriteCapacity"] = 1;
    d["player"]["ingots"] = 1200;
  });
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  expectAnswers(ann, {
      // Level 12 opens the second slot whatever the stored capacity.
      move("slot 2 onto slot 3, not open", 1, 3, pb::BAD_REQUEST_STATE),
      move("slot 2 to the full pen", 1, 0, pb::BAD_REQUEST_PETHOUSE_FULL),
      buySlot("the third slot", pb::OK),
      move("slot 2 onto slot 3", 1, 3, pb::OK),
      buySlot("the fourth slot", pb::OK),
      buySlot("no fifth slot", pb::BAD_REQUEST_STATE),
  });
  ASSERT_TRUE(ann.enter());
  EXPECT_EQ(ann.player.battlespritecapacity(), 4);
  EXPECT_EQ(ann.player.ingots(), 200);
  EXPECT_EQ(positions(ann.player), (std::vector<int>{1, 3, 0}));
}

// A pen of eight places, three of them taken.
TEST_F(RunStandinTeam, ARestingCreatureIsReleasedForGoodAndThePenGrowsForAHundredIngotsUpToTen) {
  start([](Json::Value& d) {
    d["player"]["restSpriteCapacity"] = 8;
    d["player"]["ingots"] = 250;
    // A second resting creature behind the thunder cub, of another species.
    Json::Value vine = d["player"]["sprites"][2];
    vine["creatureId"] = 21;
    d["player"]["sprites"].append(vine);
  });
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  ASSERT_GE(ann.player.sprites_size(), 4);
  const int lastSpecies = ann.player.sprites(3).creatureid();
  expectAnswers(ann, {
      release("a creature in a battle slot", 1, pb::BAD_REQUEST_STATE),
      release("a creature the player lacks", 5, pb::BAD_PARAMETER_ID_NOT_EXSIT),
      release("the first resting creature", 2, pb::OK),
      release("the last one is now at index 2", 3, pb::BAD_PARAMETER_ID_NOT_EXSIT),
      enlargePen("the ninth place", pb::OK),
      enlargePen("the tenth place", pb::OK),
      enlargePen("no eleventh place", pb::BAD_REQUEST_STATE),
  });
  ASSERT_TRUE(ann.enter());
  EXPECT_EQ(positions(ann.player), (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(ann.player.sprites(2).creatureid(), lastSpecies);
  EXPECT_EQ(ann.player.restspritecapacity(), 10);
  EXPECT_EQ(ann.player.ingots(), 50);
}

}  // namespace
