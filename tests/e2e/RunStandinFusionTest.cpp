// The stand-in's answers to fusion and evolution, over real sockets: a fusion takes the assist,
// the coins of the fusion table's next row and from fusion level 10 its item, whatever the seeded
// draw says, and only a success raises the major's fusion level; an evolution of a creature at its
// species' level takes one evolve stone and gives the next species. Each refusal changes nothing.
#include <gtest/gtest.h>

#include "StandinPlayer.h"

namespace {

using namespace runtest;

_Asked fuse(const char* what, int major, int assist, pb::PBResponseCode code) {
  pb::PBSpriteManagementRequest request;
  request.set_spriteindex(major);
  request.set_operation(pb::FUSE);
  request.set_secondspriteindex(assist);
  return ask(what, pb::SPRITE_MANAGEMENT_REQUEST, request, pb::SPRITE_FUSE_RESPONSE, code);
}

_Asked evolve(const char* what, int index, pb::PBResponseCode code) {
  pb::PBSpriteManagementRequest request;
  request.set_spriteindex(index);
  request.set_operation(pb::EVOLVE);
  return ask(what, pb::SPRITE_MANAGEMENT_REQUEST, request, pb::SPRITE_EVOLVE_RESPONSE, code);
}

int heldOf(const pb::PBPlayerInfo& player, int itemId) {
  for (const pb::PBItemInfo& item : player.playercommodities())
    if (item.itemid() == itemId) return item.itemcount();
  return 0;
}

class RunStandinFusion : public StandinVariantTest {};

// The starting player: the gold-horn beast (level 12) in the first slot, the water bubble (8) in
// the second, resting a fire fox (5), the green vine of level 20 and a gold-horn beast (3).
TEST_F(RunStandinFusion, AFusionTakesTheAssistAndItsCostsWhateverItsDraw) {
  start([](Json::Value& d) { d["player"]["gold"] = 10000; });
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  const std::vector<pb::PBServerPacket> answers = expectAnswers(ann, {
      fuse("a major below level 20", 0, 2, pb::BAD_REQUEST_STATE),
      fuse("the major as its own assist", 3, 3, pb::BAD_PARAMETER_ID_NOT_EXSIT),
      fuse("an assist the player lacks", 3, 9, pb::BAD_PARAMETER_ID_NOT_EXSIT),
      fuse("the first battle slot as the assist", 3, 0, pb::BAD_REQUEST_STATE),
      fuse("the last resting creature into the green vine", 3, 4, pb::OK),
      fuse("the fox before the vine", 3, 2, pb::OK),
  });
  ASSERT_EQ(answers.size(), 6u);
  bool success[2] = {false, false};
  for (size_t i = 0; i < 2; ++i) success[i] = bodyOf<pb::PBSpriteFuseResponse>(answers[4 + i]).success();
  ASSERT_TRUE(ann.enter());
  // Both assists are gone and the vine moved down by one; each fusion paid its row's coins.
  ASSERT_EQ(ann.player.sprites_size(), 3);
  EXPECT_EQ(ann.player.sprites(2).creatureid(), 21);
  EXPECT_EQ(ann.player.sprites(2).fuselevel(), (success[0] ? 1 : 0) + (success[1] ? 1 : 0));
  EXPECT_EQ(ann.player.gold(), 10000 - 1000 - (success[0] ? 2000 : 1000));
}

_Asked trainOrRest(const char* what, int index, pb::PBTrainingOperation operation, pb::PBPayloadType answer) {
  pb::PBSpriteTrainingRequest request;
  request.set_spriteindex(index);
  request.set_operation(operation);
  return ask(what, pb::SPRITE_TRAINING_REQUEST, request, answer, pb::OK);
}

// The rule the client applies when the assist is picked: none in training (nor in the first slot).
TEST_F(RunStandinFusion, ACreatureInTrainingIsNoAssistUntilItRests) {
  start([](Json::Value& d) { d["player"]["gold"] = 10000; });
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  const std::vector<pb::PBServerPacket> answers = expectAnswers(ann, {
      trainOrRest("the fox trains", 2, pb::BASIC_TRAINING, pb::SPRITE_TRAINING_BASIC_RESPONSE),
      fuse("the fox in training as the assist", 3, 2, pb::BAD_REQUEST_STATE),
      trainOrRest("the fox rests", 2, pb::REST, pb::SPRITE_TRAINING_REST_RESPONSE),
      fuse("the fox resting", 3, 2, pb::OK),
  });
  ASSERT_EQ(answers.size(), 4u);
  ASSERT_TRUE(ann.enter());
  EXPECT_EQ(ann.player.sprites_size(), 4);
  EXPECT_EQ(ann.player.gold(), 10000 - 1000);  // only the fusion that was made paid
}

TEST_F(RunStandinFusion, FromFusionLevelTenTheNextRowsItemsAreTaken) {
  start([](Json::Value& d) {
    d["player"]["gold"] = 11500;
    d["player"]["sprites"][3]["fuseLevel"] = 10;
    d["player"]["playerCommodities"].append(goods(5, 3));
  });
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  expectAnswers(ann, {
      fuse("two fuse crystals and 11000 coins of the row of level 11", 3, 4, pb::OK),
      fuse("500 coins left", 3, 2, pb::BAD_REQUEST_NOT_ENOUGH_MONEY),
  });
  ASSERT_TRUE(ann.enter());
  EXPECT_EQ(heldOf(ann.player, 5), 1);
  EXPECT_EQ(ann.player.gold(), 500);
  EXPECT_EQ(ann.player.sprites_size(), 4);
}

TEST_F(RunStandinFusion, AnEvolutionTakesOneStoneAndGivesTheNextSpecies) {
  start([](Json::Value& d) { d["player"]["playerCommodities"].append(goods(4, 1)); });
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  expectAnswers(ann, {
      evolve("a creature below its species' level", 0, pb::BAD_REQUEST_STATE),
      evolve("a creature the player lacks", 7, pb::BAD_PARAMETER_ID_NOT_EXSIT),
      evolve("the green vine at level 20", 3, pb::OK),
      evolve("the guard at level 20, short of its level 40", 3, pb::BAD_REQUEST_STATE),
  });
  ASSERT_TRUE(ann.enter());
  EXPECT_EQ(ann.player.sprites(3).creatureid(), 22);
  EXPECT_EQ(ann.player.sprites(3).level(), 20);
  EXPECT_EQ(heldOf(ann.player, 4), 0);
}

TEST_F(RunStandinFusion, WithoutTheStoneOrForTheLastFormNothingEvolves) {
  start([](Json::Value& d) { d["player"]["sprites"][2]["creatureId"] = 43; });
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  expectAnswers(ann, {
      evolve("no stone", 3, pb::BAD_REQUEST_NOT_ENOUGH_ITEMS),
      evolve("the last form", 2, pb::BAD_REQUEST_STATE),
  });
  ASSERT_TRUE(ann.enter());
  EXPECT_EQ(ann.player.sprites(3).creatureid(), 21);
}

}  // namespace
