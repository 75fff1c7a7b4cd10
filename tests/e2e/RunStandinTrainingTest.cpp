// The stand-in's answers to training, over real sockets: basic trainings started in the open
// columns, finished at once for a time crystal, hard training for runes, rest, five trainings a
// day, no training above level 69, training columns bought at the offer table's price, trainings
// that end by themselves on the wall clock, and the player's own record asked for; each refusal
// changes nothing and what is answered OK is kept in the player's game.
#include <chrono>

#include <gtest/gtest.h>

#include "StandinPlayer.h"

namespace {

using namespace runtest;

_Asked train(const char* what, int spriteIndex, pb::PBTrainingOperation operation, pb::PBResponseCode code) {
  static const pb::PBPayloadType kAnswers[] = {pb::SPRITE_TRAINING_BASIC_RESPONSE, pb::SPRITE_TRAINING_QUICK_RESPONSE,
                                               pb::SPRITE_TRAINING_HARD_RESPONSE, pb::SPRITE_TRAINING_REST_RESPONSE};
  pb::PBSpriteTrainingRequest request;
  request.set_spriteindex(spriteIndex);
  request.set_operation(operation);
  return ask(what, pb::SPRITE_TRAINING_REQUEST, request, kAnswers[operation], code);
}

_Asked buyColumn(const char* what, pb::PBResponseCode code) {
  pb::PBExpandRequest request;
  request.set_operation(pb::EXPAND_SPRITE_TRAINING);
  return ask(what, pb::EXPAND_REQUEST, request, pb::EXPAND_SPRITE_TRAINING_RESPONSE, code);
}

class RunStandinTraining : public StandinVariantTest {};

// The starting player: level 12, two training columns; the gold-horn beast (level 12) first, the
// water bubble (level 8) second, the thunder cub (level 5) third.
TEST_F(RunStandinTraining, TrainingsStartInTheOpenColumnsAndEndForACrystalRunesOrRest) {
  start([](Json::Value& d) {
    d["player"]["playerCommodities"].append(goods(11, 1));
    d["player"]["playerCommodities"].append(goods(6, 2));
  });
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  const int exp = ann.player.sprites(0).exp();
  expectAnswers(ann, {
      train("the first creature", 0, pb::BASIC_TRAINING, pb::OK),
      train("the first creature again", 0, pb::BASIC_TRAINING, pb::BAD_REQUEST_STATE),
      train("the second creature in the second column", 1, pb::BASIC_TRAINING, pb::OK),
      train("a third creature with both columns taken", 2, pb::BASIC_TRAINING, pb::BAD_REQUEST_STATE),
      train("a creature the player lacks", 9, pb::BASIC_TRAINING, pb::BAD_PARAMETER_ID_NOT_EXSIT),
      train("hard training for two runes", 0, pb::HARD_TRAINING, pb::OK),
      train("hard training without runes", 0, pb::HARD_TRAINING, pb::BAD_REQUEST_NOT_ENOUGH_ITEMS),
      train("quick training for the crystal", 0, pb::QUICK_TRAINING, pb::OK),
      train("quick training without a crystal", 1, pb::QUICK_TRAINING, pb::BAD_REQUEST_NOT_ENOUGH_ITEMS),
      train("quick training of a creature not training", 2, pb::QUICK_TRAINING, pb::BAD_REQUEST_STATE),
      train("rest", 1, pb::REST, pb::OK),
      train("rest again", 1, pb::REST, pb::BAD_REQUEST_STATE),
  });
  ASSERT_TRUE(ann.enter());
  // Level 12: 600 experience from hard training, 1200 from the finished training.
  EXPECT_EQ(ann.player.sprites(0).exp(), exp + 1800);
  EXPECT_FALSE(ann.player.sprites(0).intraining());
  EXPECT_EQ(ann.player.sprites(0).dailytrainingcount(), 1);
  EXPECT_FALSE(ann.player.sprites(1).intraining());
  EXPECT_EQ(itemCountOf(ann.player, 11), 0);
  EXPECT_EQ(itemCountOf(ann.player, 6), 0);
}

TEST_F(RunStandinTraining, FiveTrainingsADayAndNoneAboveLevel69) {
  start([](Json::Value& d) {
    d["player"]["sprites"][2]["level"] = 70;
    d["player"]["sprites"][2]["exp"] = 2000000;
  });
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  std::vector<_Asked> asked;
  for (int i = 0; i < 5; ++i) {
    asked.push_back(train("a basic training", 1, pb::BASIC_TRAINING, pb::OK));
    asked.push_back(train("rest", 1, pb::REST, pb::OK));
  }
  asked.push_back(train("a sixth training the same day", 1, pb::BASIC_TRAINING, pb::BAD_REQUEST_TRIES_LIMIT));
  asked.push_back(train("a creature of level 70", 2, pb::BASIC_TRAINING, pb::BAD_REQUEST_STATE));
  pb::PBItemManagementRequest potion;
  potion.set_operation(pb::USE_COMMODITY);
  potion.set_itemid(2);
  potion.set_itemcount(1);
  potion.set_target(2);
  asked.push_back(ask("a potion for a creature of level 70", pb::ITEM_MANAGEMENT_REQUEST, potion, pb::COMMODITY_USAGE_RESPONSE,
                      pb::BAD_REQUEST_STATE));
  expectAnswers(ann, asked);
  ASSERT_TRUE(ann.enter());
  EXPECT_EQ(ann.player.sprites(1).dailytrainingcount(), 5);
  EXPECT_EQ(itemCountOf(ann.player, 2), 5);
}

TEST_F(RunStandinTraining, ColumnsAreBoughtAtTheOfferTablesPrice) {
  start([](Json::Value& d) {
    d["player"]["trainingSpriteCapacity"] = 1;
    d["player"]["ingots"] = 200;
  });
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  expectAnswers(ann, {
      buyColumn("the second column for 50", pb::OK),
      buyColumn("the third for 100 below level 30", pb::OK),
      buyColumn("no offer at three columns below level 30", pb::BAD_REQUEST_STATE),
  });
  ASSERT_TRUE(ann.enter());
  EXPECT_EQ(ann.player.trainingspritecapacity(), 3);
  EXPECT_EQ(ann.player.ingots(), 50);
}

TEST_F(RunStandinTraining, ATrainingWhoseTimeIsOverEndsWithItsExperienceAndTheOwnRecordSaysSo) {
  start([](Json::Value& d) {
    d["player"]["sprites"][1]["inTraining"] = true;
    d["player"]["sprites"][1]["remainTrainingTime"] = 3;
  });
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  const int exp = ann.player.sprites(1).exp();
  pb::PBPlayerInfoRequest own;
  own.set_isbriefinfo(false);
  pb::PBPlayerInfo record;
  // The record until the training's three seconds are over, asked for a few times a second.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3) + std::chrono::milliseconds(ANSWER_MS);
  for (;;) {
    auto reply = ann.call(pb::PLAYER_INFO_REQUEST, own);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->payloadtype(), pb::PLAYER_INFO_RESPONSE);
    record = bodyOf<pb::PBPlayerInfoResponse>(*reply).playerinfo();
    if (!record.sprites(1).intraining() || std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_FALSE(record.sprites(1).intraining());
  EXPECT_EQ(record.sprites(1).exp(), exp + 800);  // level 8's training experience
  EXPECT_EQ(record.ingots(), ann.player.ingots());
  EXPECT_EQ(record.playerid(), ann.player.playerid());
  // Another player's card by an id nobody has.
  pb::PBPlayerInfoRequest card;
  card.set_isbriefinfo(true);
  card.set_playerid(987654);
  auto reply = ann.call(pb::PLAYER_INFO_REQUEST, card);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->code(), pb::BAD_PARAMETER_ID_NOT_EXSIT);
}

}  // namespace
