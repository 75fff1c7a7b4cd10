// The road into a battle from the home without the map (the runner's "battle" command): the
// request the game server receives, the battle scene opened on its answer, the home observing
// again after a refusal and after the battle's result, and what reaches the home while it waits.
#include "BattleScripts.h"
#include "CBattleLayer.h"
#include "CBattleStart.h"
#include "CHomeLayer.h"
#include "CMarqueeLayer.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "HomeTestKit.h"
#include "Query.h"
#include "eng/SpriteNode.h"

using namespace hometest;

namespace {

class BattleStart : public HomeFlowTest {
protected:
  CBattleLayer* battle() const { return firstOf<CBattleLayer>(scene()); }
  std::optional<RecordedRequest> ask(pb::PBBattleType type, int scene, int npc) {
    std::string error;
    EXPECT_TRUE(CBattleStart::request(type, scene, npc, &error)) << error;
    return nextRequest(m_game, pb::BATTLE_REQUEST);
  }
};

TEST_F(BattleStart, TheAnswerOpensTheBattleSceneWhichObservesTheConnection) {
  enterHome(player(10, {{11, 12, 1}, {21, 8, 2}}));
  const auto request = ask(pb::EXPLOR, 1, 0);
  ASSERT_TRUE(request.has_value());
  const auto& body = request->as<pb::PBBattleRequest>();
  EXPECT_EQ(body.battletype(), pb::EXPLOR);
  EXPECT_EQ(body.sceneid(), 1);
  EXPECT_FALSE(body.has_npcid());
  EXPECT_FALSE(body.has_rivalplayerid());
  EXPECT_EQ(CRunTimeData::sharedRunTimeData()->getDataInt(CRunTimeData::RT_BATTLE_SCENE_ID), 1);
  EXPECT_EQ(CRunTimeData::sharedRunTimeData()->getDataInt(CRunTimeData::RT_BATTLE_TYPE), pb::EXPLOR);
  std::string error;
  EXPECT_FALSE(CBattleStart::request(pb::EXPLOR, 1, 0, &error)) << "one battle at a time";

  const pb::PBBattleResponse answer = battlescript::script(battlescript::oneAgainstOne(), {{0, {}}});
  replyAndSettle(m_game, *request, pb::BATTLE_RESPONSE, &answer, pb::OK);
  ASSERT_TRUE(pump([&] { return battle() != nullptr; }, 60));
  EXPECT_EQ(screen(), "CBattleLayer");
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), battle());
  EXPECT_FALSE(CBattleStart::waiting());
  // The battle's effects were preloaded for it.
  EXPECT_NE(CRunTimeData::sharedRunTimeData()->getDataPoint(CRunTimeData::RT_SKILL_EFFECT_ANIMATIONS), nullptr);

  // The result's OK goes back to the home, which observes again.
  ASSERT_TRUE(pump([&] { return findCallback(scene(), "CBattleResultLayer::okCallback") != nullptr; }, 60 * 10));
  tap("CBattleResultLayer::okCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CHomeLayer"; }, 60));
  settle(2);
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), home());
  EXPECT_EQ(CRunTimeData::sharedRunTimeData()->getDataPoint(CRunTimeData::RT_SKILL_EFFECT_ANIMATIONS), nullptr);
}

TEST_F(BattleStart, ARefusedBattleLeavesTheHomeObservingAndOpensNothing) {
  enterHome(player(10, {{11, 12, 1}}));
  const auto request = ask(pb::CHALLENGE, 0, 11);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->as<pb::PBBattleRequest>().npcid(), 11);
  EXPECT_EQ(CRunTimeData::sharedRunTimeData()->getDataInt(CRunTimeData::RT_BATTLE_NPC_ID), 11);
  replyAndSettle(m_game, *request, pb::BATTLE_RESPONSE, nullptr, pb::BAD_PARAMETER);
  settle(4);
  EXPECT_EQ(screen(), "CHomeLayer");
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), home());
  EXPECT_FALSE(CBattleStart::waiting());
  EXPECT_TRUE(logged("CBattleStart::update  the battle was refused"));
}

// A challenge asked for from the home is fought at its NPC's place, as after that place's
// chooser: the volcano's wizard in front of the volcano's background.
TEST_F(BattleStart, AChallengeIsFoughtAtItsNpcsPlaceBeforeItsBackground) {
  enterHome(player(10, {{11, 12, 1}}));
  const auto request = ask(pb::CHALLENGE, 0, 31);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(CRunTimeData::sharedRunTimeData()->getDataInt(CRunTimeData::RT_BATTLE_SCENE_ID), 3);
  const pb::PBBattleResponse answer = battlescript::script(battlescript::oneAgainstOne(), {{0, {}}});
  replyAndSettle(m_game, *request, pb::BATTLE_RESPONSE, &answer, pb::OK);
  ASSERT_TRUE(pump([&] { return battle() != nullptr; }, 60));
  auto* background = dynamic_cast<eng::SpriteNode*>(eng::test::queryOne(battle(), "member:m_pBg"));
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->fileName(), "battle_bg_volcano.jpg");
  EXPECT_FALSE(logged("no scene row"));

  std::string error;
  EXPECT_FALSE(CBattleStart::request(pb::CHALLENGE, 0, 999, &error));
  EXPECT_EQ(error, "no NPC 999 in the NPC table");
}

TEST_F(BattleStart, WhileTheAnswerIsAwaitedTheHomeStillHearsItsNotifications) {
  enterHome(player(10, {{11, 12, 1}}));
  ASSERT_TRUE(ask(pb::EXPLOR, 1, 0).has_value());
  pb::PBChatNotification chat;
  pb::PBChatMessage* message = chat.add_message();
  message->set_messagetype(pb::TRUMPET);
  message->set_sender("Ann");
  message->set_message("hi");
  ASSERT_TRUE(m_game.sendNotification(pb::CHAT_NOTIFICATION, chat));
  // The home's own notice handling puts the trumpet on the marquee.
  EXPECT_TRUE(pump([&] { return scene()->getChildByTag(CMarqueeLayer::TAG) != nullptr; }, 300));
  EXPECT_TRUE(CBattleStart::waiting());
}

TEST_F(BattleStart, OutsideTheGameNothingIsAsked) {
  std::string error;
  EXPECT_FALSE(CBattleStart::request(pb::EXPLOR, 1, 0, &error));
  EXPECT_EQ(error, "not in the game");
}

}  // namespace
