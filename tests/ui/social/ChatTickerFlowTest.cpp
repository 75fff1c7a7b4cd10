// The chat ticker on the home: the latest lines at the bottom of its panel, the slide out and
// back with the home's buttons under it switched off, chat taken in on the next frame with the
// oldest message and its line going beyond the cap, the guides that switch its button off, and
// the chat window opened from it on the world tab or for a whisper.
#include "CHomeLayer.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "ChatTestKit.h"

using namespace chattest;

namespace {

class ChatTicker : public ChatFlowTest {};

TEST_F(ChatTicker, AShortHistoryFillsThePanelFromTheBottom) {
  fillHistory(3);
  enterHome(chatPlayer());
  ASSERT_NE(ticker(), nullptr);
  const CChatLineStack& lines = ticker()->lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines.container()->getContentSize(), eng::Size(210, 90));
  EXPECT_EQ(lines.lineAt(2)->getPosition(), eng::Point(5, 0));  // the newest at the bottom
  EXPECT_EQ(lines.lineAt(1)->getPositionY(), lines.lineAt(2)->getContentSize().height);
  EXPECT_EQ(lines.lineAt(0)->getHeader()->fontSize(), 8);
  EXPECT_EQ(lines.view()->viewSize(), eng::Size(210, 90));
  EXPECT_EQ(lines.view()->getPosition(), eng::Point(10, 77));
}

TEST_F(ChatTicker, TheChatButtonSlidesThePanelOutAndBackWithTheHomeButtonsUnderItOff) {
  enterHome(chatPlayer());
  eng::Node* panel = findMember(ticker(), "m_lChatLayer");
  const float start = panel->getPositionX();
  tapIn(ticker(), "chatCallback");
  EXPECT_FALSE(menuEnabled("m_mMainMenu", ticker()));
  EXPECT_FALSE(menuEnabled("m_mSubMenu", ticker()));
  advance(0.6f);
  EXPECT_EQ(panel->getPositionX(), start + 224);
  EXPECT_TRUE(ticker()->isOpen());
  EXPECT_TRUE(menuEnabled("m_mMainMenu", ticker()));
  EXPECT_TRUE(menuEnabled("m_mSubMenu", ticker()));
  for (const char* member : {"m_pMiiStorage", "m_pMiiShop", "m_pMiiGo"}) EXPECT_FALSE(item(member)->isEnabled()) << member;
  EXPECT_TRUE(item("m_pMiiSmithy")->isEnabled());

  tapIn(ticker(), "chatCallback");
  advance(0.6f);
  EXPECT_EQ(panel->getPositionX(), start);
  EXPECT_FALSE(menuEnabled("m_mSubMenu", ticker()));
  for (const char* member : {"m_pMiiStorage", "m_pMiiShop", "m_pMiiGo"}) EXPECT_TRUE(item(member)->isEnabled()) << member;
}

TEST_F(ChatTicker, ChatOnTheHomeComesInOnTheNextFrameAndTheOldestGoesBeyondTheCap) {
  fillHistory(100);
  enterHome(chatPlayer());
  ASSERT_EQ(ticker()->lines().size(), 100u);
  push({{pb::WORLD, "Cid", 90, "fresh"}, {pb::WHISPER, "Dee", 91, "psst"}});
  EXPECT_EQ(CChatHistory::history().size(), 100u);
  EXPECT_EQ(historyTexts().front(), "m2");
  EXPECT_EQ(historyTexts().back(), "psst");
  // Every line shows a message of the history, in its order.
  EXPECT_EQ(lineTexts(ticker()->lines()), historyTexts());
}

TEST_F(ChatTicker, SomeGuidesSwitchTheChatButtonOff) {
  const struct {
    int guide;
    bool enabled;
  } cases[] = {{5, true}, {4, false}, {12, false}, {-1, true}};
  enterHome(chatPlayer());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.guide);
    ticker()->restoreState();
    CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_GUIDE_ID, c.guide);
    ticker()->updateGuideState();
    EXPECT_EQ(menuEnabled("m_mMainMenu", ticker()), c.enabled);
  }
}

TEST_F(ChatTicker, TheWindowOpensOnTheWorldTabOverADisabledHomeAndGivesItBackOnClosing) {
  enterHome(chatPlayer());
  openWindow();
  EXPECT_EQ(window()->getParent(), ticker());
  EXPECT_EQ(window()->getTag(), CChatFrameLayer::CHAT_WINDOW_TAG);
  EXPECT_EQ(window()->getOpenTab(), pb::WORLD);
  EXPECT_EQ(window()->getSendType(), pb::WORLD);
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(window()));
  EXPECT_FALSE(menuEnabled("m_pMenu"));
  EXPECT_FALSE(menuEnabled("m_mMainMenu", ticker()));

  tapIn(window(), "closeCallback");
  settle(1);
  EXPECT_EQ(window(), nullptr);
  EXPECT_TRUE(menuEnabled("m_pMenu"));
  EXPECT_TRUE(menuEnabled("m_mMainMenu", ticker()));
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(home()));
  // The panel is still out: the buttons under it stay off.
  EXPECT_FALSE(item("m_pMiiStorage")->isEnabled());
}

TEST_F(ChatTicker, AWhisperFromTheHomeSlidesThePanelAndOpensTheWindowWithTheReceiver) {
  enterHome(chatPlayer());
  tapIn(ticker(), "chatCallback");
  advance(0.6f);
  ASSERT_TRUE(ticker()->isOpen());
  home()->onPrivateMessage("Bob");
  settle(1);
  EXPECT_FALSE(ticker()->isOpen());  // the slide toggles
  ASSERT_NE(window(), nullptr);
  EXPECT_EQ(window()->getSendType(), pb::WHISPER);
  EXPECT_EQ(window()->getOpenTab(), pb::WORLD);
  ASSERT_NE(window()->getReceiverInput(), nullptr);
  EXPECT_EQ(window()->getReceiverInput()->getText(), "Bob");
  EXPECT_EQ(window()->getWorldInput(), nullptr);
}

TEST_F(ChatTicker, ChatThatCameWhileTheShopCoveredTheHomeShowsOnReturning) {
  enterHome(chatPlayer());
  tap("shopCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CShopLayer"; }));
  ASSERT_TRUE(m_game.sendNotification(pb::CHAT_NOTIFICATION, notification({{pb::WORLD, "Cid", 90, "while away"}})));
  ASSERT_TRUE(pump([] { return !CChatHistory::incoming().empty(); }));
  tap("returnCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CHomeLayer"; }));
  settle(2);
  EXPECT_EQ(lineTexts(ticker()->lines()), std::vector<std::string>{"while away"});
}

}  // namespace
