// The stand-in's answers to quest claims over real sockets: a main quest's reward paid once with
// its items handed in, the next main quest offered, a creature handed in by its index, a daily
// quest's ingots, all kept in the player's game; and each rule's refusal, which changes nothing.
#include <gtest/gtest.h>

#include <map>

#include "StandinPlayer.h"

namespace {

using namespace runtest;

pb::PBReceiveQuestRewardRequest claimOf(int questId, int spriteIndex = -1) {
  pb::PBReceiveQuestRewardRequest request;
  request.set_questid(questId);
  if (spriteIndex >= 0) request.set_spriteindex(spriteIndex);
  return request;
}

const pb::PBPlayerQuest* questOf(const pb::PBPlayerInfo& player, int questId) {
  for (const pb::PBPlayerQuest& quest : player.playerquests())
    if (quest.questid() == questId) return &quest;
  return nullptr;
}

class RunStandinQuests : public StandinVariantTest {
protected:
  // Sends the claim; the answer's code, and the quest notification that came with it, if any.
  pb::PBResponseCode claim(StandinPlayer& player, const pb::PBReceiveQuestRewardRequest& request,
                           pb::PBQuestNotification* offered = nullptr) {
    EXPECT_TRUE(player.game.send(pb::RECEIVE_QUEST_REWARD_REQUEST, &request));
    for (;;) {
      auto packet = player.game.receive();
      if (!packet) return pb::SERVER_ERROR;
      if (packet->payloadtype() == pb::QUEST_NOTIFICATION) {
        if (offered) *offered = bodyOf<pb::PBQuestNotification>(*packet);
        continue;
      }
      EXPECT_EQ(pb::PBPayloadType_Name(packet->payloadtype()), pb::PBPayloadType_Name(pb::RECEIVE_QUEST_REWARD_RESPONSE));
      return packet->code();
    }
  }
};

TEST_F(RunStandinQuests, ClaimsPayOnceTakeWhatTheQuestAsksAndOfferTheNextQuest) {
  start([](Json::Value& d) {
    Json::Value daily;
    daily["questId"] = 103;
    daily["processCount"] = 1;
    daily["status"] = "FINISHED";
    d["player"]["playerQuests"].append(daily);
  });
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  const pb::PBPlayerInfo before = ann.player;
  ASSERT_EQ(questOf(before, 2)->status(), pb::FINISHED);
  ASSERT_EQ(itemCountOf(before, 60), 1);

  // The letter handed in: its reward, and the next main quest (a creature of species 11).
  pb::PBQuestNotification offered;
  EXPECT_EQ(claim(ann, claimOf(2), &offered), pb::OK);
  ASSERT_EQ(offered.questprogress_size(), 1);
  EXPECT_EQ(offered.questprogress(0).questid(), 3);
  EXPECT_EQ(offered.questprogress(0).progress(), 0);
  EXPECT_EQ(claim(ann, claimOf(2)), pb::BAD_REQUEST_STATE);  // paid once

  // Species 11 stands at index 0 (a battle slot) and at the last index (the rest pen).
  const int last = before.sprites_size() - 1;
  ASSERT_EQ(before.sprites(last).creatureid(), 11);
  EXPECT_EQ(claim(ann, claimOf(3, 1)), pb::BAD_REQUEST_STATE);  // species 31 does not fit
  EXPECT_EQ(claim(ann, claimOf(3, last + 1)), pb::BAD_PARAMETER);
  EXPECT_EQ(claim(ann, claimOf(3)), pb::BAD_PARAMETER);
  EXPECT_EQ(claim(ann, claimOf(3, last), &offered), pb::OK);
  EXPECT_EQ(offered.questprogress(0).questid(), 4);

  EXPECT_EQ(claim(ann, claimOf(101)), pb::BAD_REQUEST_STATE);  // a daily quest not finished
  EXPECT_EQ(claim(ann, claimOf(103)), pb::OK);
  EXPECT_EQ(claim(ann, claimOf(999)), pb::BAD_PARAMETER_ID_NOT_EXSIT);

  ASSERT_TRUE(ann.enter());
  const pb::PBPlayerInfo& after = ann.player;
  // Quest 2 pays 5 runes, 300 coins and 150 experience, quest 3 three cages, 800 coins and 200.
  EXPECT_EQ(itemCountOf(after, 60), 0);
  EXPECT_EQ(itemCountOf(after, 6), itemCountOf(before, 6) + 5);
  EXPECT_EQ(itemCountOf(after, 30), itemCountOf(before, 30) + 3);
  EXPECT_EQ(after.gold(), before.gold() + 300 + 800);
  EXPECT_EQ(after.exp(), before.exp() + 150 + 200);
  EXPECT_EQ(after.ingots(), before.ingots() + 100);
  ASSERT_EQ(after.sprites_size(), before.sprites_size() - 1);
  for (int i = 0; i < after.sprites_size(); ++i)
    EXPECT_EQ(after.sprites(i).SerializeAsString(), before.sprites(i).SerializeAsString()) << i;
  const std::map<int, pb::PBTaskStatus> statuses = {
      {2, pb::REWARDED}, {3, pb::REWARDED}, {4, pb::STARTED}, {101, pb::STARTED}, {103, pb::REWARDED}};
  for (const auto& [id, status] : statuses) {
    ASSERT_NE(questOf(after, id), nullptr) << id;
    EXPECT_EQ(pb::PBTaskStatus_Name(questOf(after, id)->status()), pb::PBTaskStatus_Name(status)) << id;
  }
}

TEST_F(RunStandinQuests, AnItemQuestOfferedWithItsItemsHeldIsFinishedAtOnce) {
  // Quest 4 rewarded, three volcanic cores held: quest 5 (three cores) is offered finished.
  start([](Json::Value& d) {
    Json::Value quests(Json::arrayValue);
    Json::Value four;
    four["questId"] = 4;
    four["processCount"] = 3;
    four["status"] = "FINISHED";
    quests.append(four);
    d["player"]["playerQuests"] = quests;
    Json::Value cores;
    cores["itemId"] = 61;
    cores["itemCount"] = 3;
    d["player"]["playerQuestItems"].append(cores);
  });
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  pb::PBQuestNotification offered;
  EXPECT_EQ(claim(ann, claimOf(4), &offered), pb::OK);
  ASSERT_EQ(offered.questprogress_size(), 2);
  EXPECT_EQ(offered.questprogress(1).questid(), 5);
  EXPECT_EQ(offered.questprogress(1).progress(), 3);
  EXPECT_EQ(claim(ann, claimOf(5)), pb::OK);
  ASSERT_TRUE(ann.enter());
  EXPECT_EQ(itemCountOf(ann.player, 61), 0);
  EXPECT_EQ(questOf(ann.player, 5)->status(), pb::REWARDED);
}

TEST_F(RunStandinQuests, ARewardThatDoesNotFitTheBagChangesNothing) {
  start([](Json::Value& d) { d["player"]["bagCapacity"] = 7; });
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  const pb::PBPlayerInfo before = ann.player;
  // Eight slots in use of seven: the letter's slot is freed, the runes need one of their own.
  EXPECT_EQ(claim(ann, claimOf(2)), pb::BAD_REQUEST_NO_BAG_SPACE);
  ASSERT_TRUE(ann.enter());
  EXPECT_EQ(ann.player.SerializeAsString(), before.SerializeAsString());
}

}  // namespace
