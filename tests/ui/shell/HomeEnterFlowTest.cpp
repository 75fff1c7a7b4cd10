// The home screen's entry: what it reads of the enter-game reply and in which order it acts
// (observer, gift mark, challenge records, role creation or guide, lottery), and the user frame.
#include "CConfig.h"
#include "CFunctionFrameLayer.h"
#include "CGameData.h"
#include "CGuideLayer.h"
#include "CHomeLayer.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CUserFrameLayer.h"
#include "HomeTestKit.h"
#include "eng/AudioEngine.h"
#include "eng/FileUtils.h"
#include "eng/FrameCache.h"

using namespace hometest;

namespace {

class HomeEnter : public HomeFlowTest {};

TEST_F(HomeEnter, ReturningPlayerGetsTheHomeWithItsFramesAndChallengeRecords) {
  enterHome(player(12, {{11, 6, 1}}));
  ASSERT_EQ(screen(), "CHomeLayer");
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(home()));
  // No NPC record is held yet and no role is to be made: the records are asked for.
  EXPECT_TRUE(nextRequest(m_game, pb::CHALLENGE_RECORDS_REQUEST).has_value());
  // The reply was consumed by this entry.
  EXPECT_EQ(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_ENTER_GAME_RESPONSE), nullptr);
  EXPECT_EQ(harness().labelText("member:m_lUserName"), "Ann");
  EXPECT_EQ(harness().labelText("member:m_lLevel"), "Lv.12");
  EXPECT_EQ(harness().labelText("member:m_lCoin"), CConfig::sharedConfig()->getString("coin") + ": 1200");
  EXPECT_EQ(harness().labelText("member:m_lVcoin"), CConfig::sharedConfig()->getString("ingot") + ": 35");
  EXPECT_EQ(harness().labelText("member:m_lCorporationName"), CConfig::sharedConfig()->getString("notJoinCorp"));
  // Nothing holds the screen: every feature button is enabled.
  EXPECT_EQ(enabledItems("m_pMenu").size(), 9u);
  EXPECT_EQ(harness().audio().currentMusic().empty(), false);
}

TEST_F(HomeEnter, HeldNpcRecordsSkipTheChallengeRequest) {
  const pb::PBPlayerInfo info = player(12);
  deliverEnterGame(&info, false, false);
  // The records belong to the player the reply named.
  CGameData::sharedGameData()->setNpcBattleRecord(11, 3);
  runHome();
  settle(20);
  EXPECT_EQ(m_game.countRequests(pb::CHALLENGE_RECORDS_REQUEST), 0);
}

TEST_F(HomeEnter, NewPlayerGetsTheRoleCreationAndKeepsTheReply) {
  deliverEnterGame(nullptr, true, false);
  runHome();
  settle(4);
  EXPECT_EQ(screen(), "CGuideLayer");
  EXPECT_EQ(harness().stackDepth(), 2u);
  EXPECT_NE(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_ENTER_GAME_RESPONSE), nullptr);
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(),
            static_cast<IObserver*>(firstOf<CGuideLayer>(scene())));
  settle(20);
  EXPECT_EQ(m_game.countRequests(pb::CHALLENGE_RECORDS_REQUEST), 0);
  EXPECT_EQ(m_game.countRequests(pb::GUIDE_START_REQUEST), 0);
}

TEST_F(HomeEnter, GiftMarkMovesUntilTheNewbieGiftIsReceived) {
  enterHome(player(3, {}, "", false));
  eng::Node* mark = findMember(scene(), "m_pGiftcenter");
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->numberOfRunningActions(), 1u);
  CPbModel::sharedPbModel()->player()->newbieGiftBagReceived = true;
  home()->updateGiftCenter();
  EXPECT_EQ(mark->numberOfRunningActions(), 0u);
}

TEST_F(HomeEnter, APendingLotteryOpensOverTheHomeWithItsMenuOff) {
  enterHome(player(12), false, true);
  ASSERT_NE(home()->getChildByTag(CHomeLayer::LOTTERY_TAG), nullptr);
  auto* menu = dynamic_cast<eng::Menu*>(findMember(home(), "m_pMenu"));
  EXPECT_FALSE(menu->isEnabled());
}

TEST_F(HomeEnter, AGuideThatTakesTheScreenKeepsTheLotteryAway) {
  enterHome(player(12, {}, "2"), false, true);
  EXPECT_EQ(guideId(), 2);
  EXPECT_EQ(home()->getChildByTag(CHomeLayer::LOTTERY_TAG), nullptr);
}

TEST_F(HomeEnter, EveryEntryGivesBackTheSheetsOfOtherScreens) {
  enterHome(player(12));
  eng::FrameCache* frames = eng::FrameCache::get();
  frames->addSheet(eng::FileUtils::get()->fullPath("ccbi/set.plist"));
  ASSERT_TRUE(frames->hasFrame("btn_switch.png"));
  eng::Director::get()->pushScene(eng::Scene::create());
  settle(2);
  eng::Director::get()->popScene();
  settle(2);
  EXPECT_FALSE(frames->hasFrame("btn_switch.png"));
  EXPECT_TRUE(frames->hasFrame("home_bg.png"));
  EXPECT_TRUE(frames->hasFrame("user_frame_bg.png"));
  // Back on the home with no guide and nothing else open, the observer is the home again.
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(home()));
}

TEST_F(HomeEnter, TrumpetNotificationRefreshesAndShowsTheMarquee) {
  enterHome(player(12));
  pb::PBChatNotification chat;
  pb::PBChatMessage* message = chat.add_message();
  message->set_messagetype(pb::TRUMPET);
  message->set_message("hi");
  message->set_sender("Bob");
  ASSERT_TRUE(m_game.sendNotification(pb::CHAT_NOTIFICATION, chat));
  ASSERT_TRUE(pump([&] { return harness().find("tag:109") != nullptr; }, 200));
}

}  // namespace
