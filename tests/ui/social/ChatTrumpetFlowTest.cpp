// The world channel's cool-down pop-up and the trumpet pop-up over the chat window: the time left
// counted down each second (on a clock that wraps), the way from the cool-down to the trumpet,
// the trumpets counted, a broadcast sent and refused, and the way to the shop without a trumpet.
#include <cstdint>

#include "CChatCoolDownLayer.h"
#include "CChatTrumpetLayer.h"
#include "CDialogLayer.h"
#include "CProtocolClient.h"
#include "CShopLayer.h"
#include "CTools.h"
#include "ChatTestKit.h"

using namespace chattest;

namespace {

class ChatTrumpet : public ChatFlowTest {
protected:
  void openWith(int trumpets) {
    pb::PBPlayerInfo info = chatPlayer();
    if (trumpets > 0) addStacks(info.mutable_playercommodities(), {{1, trumpets}});
    enterHome(info);
    openWindow();
  }
  _PlayerInfo& ann() const { return *CPbModel::sharedPbModel()->player(); }
  CChatCoolDownLayer* coolDown() const { return firstOf<CChatCoolDownLayer>(scene()); }
  CChatTrumpetLayer* trumpet() const { return firstOf<CChatTrumpetLayer>(scene()); }
  // A world message sent `sinceMs` after the last one.
  void sendWorldAfter(int sinceMs) {
    ann().lastWorldChatTime =
        static_cast<int>(static_cast<uint32_t>(CPbModel::millisecondNow()) - static_cast<uint32_t>(sinceMs));
    worldInputText("hey");
    tapIn(window(), "sendCallback");
    settle(1);
  }
  void worldInputText(const std::string& text) { window()->getWorldInput()->setText(text); }
  std::string timeShown() const { return dynamic_cast<eng::Label*>(findMember(coolDown(), "m_lTime"))->getString(); }
  std::string remainderShown() const {
    return dynamic_cast<eng::Label*>(findMember(trumpet(), "m_lRemainder"))->getString();
  }
  bool observes(eng::Node* node) const {
    return CProtocolClient::sharedProtocolClient()->getObserver() == dynamic_cast<IObserver*>(node);
  }
};

TEST_F(ChatTrumpet, TheCoolDownCountsDownEachSecondAndClosesWhenTheTimeIsUp) {
  const struct {
    const char* name;
    int64_t clockMs;  // the millisecond clock when the message is sent (0: as it stands)
    int sinceMs;
    const char* firstTick;
  } cases[] = {// The 32-bit clock passes from 2^31 - 1 to -2^31 between the two messages.
               {"across the wrap", (int64_t{400} << 32) + (int64_t{1} << 31) + 5000, 10000, "4:49"},
               {"ten seconds after", 0, 10000, "4:49"},
               {"59.5 s left", 0, 300000 - 59500, "0:58"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    if (c.clockMs) harness().setTimeOfDay(c.clockMs / 1000, static_cast<int32_t>(c.clockMs % 1000) * 1000);
    openWith(3);
    sendWorldAfter(c.sinceMs);
    ASSERT_NE(coolDown(), nullptr);
    EXPECT_EQ(m_game.countRequests(pb::CHAT_REQUEST), 0);
    EXPECT_FALSE(menuEnabled("m_mMenu", window()));
    advance(1.0f);
    EXPECT_EQ(timeShown(), c.firstTick);
  }
  // 59.5 s left: the tick that leaves less than nothing closes the pop-up and frees the window.
  for (int tick = 0; tick < 58; ++tick) advance(1.0f);
  EXPECT_EQ(timeShown(), "0:0");
  advance(1.0f);
  EXPECT_EQ(coolDown(), nullptr);
  EXPECT_TRUE(menuEnabled("m_mMenu", window()));
  EXPECT_TRUE(observes(window()));
}

TEST_F(ChatTrumpet, TheCoolDownLeadsToTheTrumpetWhichCountsTheTrumpetsAndBroadcasts) {
  openWith(3);
  sendWorldAfter(10000);
  ASSERT_NE(coolDown(), nullptr);
  tapIn(coolDown(), "okCallback");
  settle(1);
  EXPECT_EQ(coolDown(), nullptr);
  ASSERT_NE(trumpet(), nullptr);
  EXPECT_EQ(trumpet()->getParent(), window());
  EXPECT_FALSE(menuEnabled("m_mMenu", window()));
  EXPECT_EQ(remainderShown(), CTools::formatString("remainderTrumpet", 3));
  EXPECT_EQ(trumpet()->getInput()->getText(), "");
  ASSERT_TRUE(trumpet()->getInput()->typeText("Hearken"));
  tapIn(trumpet(), "sendCallback");
  auto request = chatRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->as<pb::PBChatRequest>().operation(), pb::SEND_MESSAGE);
  EXPECT_EQ(request->as<pb::PBChatRequest>().messagetype(), pb::TRUMPET);
  EXPECT_EQ(request->as<pb::PBChatRequest>().message(), "Hearken");
  EXPECT_EQ(request->as<pb::PBChatRequest>().item_size(), 0);
  // Pressed again before the answer: nothing more goes out.
  tapIn(trumpet(), "sendCallback");
  settle(2);
  EXPECT_EQ(m_game.countRequests(pb::CHAT_REQUEST), 1);
  replyAndSettle(m_game, *request, pb::CHAT_SEND_RESPONSE, nullptr, 0);
  EXPECT_EQ(trumpet(), nullptr);
  EXPECT_EQ(held(1), 2);
  EXPECT_EQ(toasts().back(), bagtest::text("trumpetSuccess"));
  EXPECT_TRUE(menuEnabled("m_mMenu", window()));
}

TEST_F(ChatTrumpet, ARefusedBroadcastSpendsNothingAndTheTrumpetWorksAgain) {
  const struct {
    pb::PBPayloadType type;
    int code;
    const char* toast;
  } cases[] = {{pb::CHAT_SEND_RESPONSE, pb::BAD_REQUEST_NOT_ENOUGH_ITEMS, "chatFail"},
               {pb::BAD_REQUEST_RESPONSE, pb::BAD_REQUEST, "badRequest"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toast);
    restart();
    openWith(2);
    tapIn(window(), "trumpetCallback");
    settle(1);
    ASSERT_NE(trumpet(), nullptr);
    trumpet()->getInput()->setText("once more");
    tapIn(trumpet(), "sendCallback");
    auto request = chatRequest();
    ASSERT_TRUE(request);
    EXPECT_FALSE(menuEnabled("m_mMenu", trumpet()));
    EXPECT_FALSE(trumpet()->getInput()->isEnabled());
    replyAndSettle(m_game, *request, c.type, nullptr, c.code);
    ASSERT_NE(trumpet(), nullptr);
    EXPECT_EQ(held(1), 2);
    EXPECT_EQ(toasts().back(), bagtest::text(c.toast));
    EXPECT_EQ(trumpet()->getInput()->getText(), "once more");
    // The pop-up, still over the window, can be used or closed again.
    EXPECT_TRUE(menuEnabled("m_mMenu", trumpet()));
    EXPECT_TRUE(trumpet()->getInput()->isEnabled());
    EXPECT_FALSE(menuEnabled("m_mMenu", window()));
    tapIn(trumpet(), "closeCallback");
    settle(1);
    EXPECT_EQ(trumpet(), nullptr);
    EXPECT_TRUE(menuEnabled("m_mMenu", window()));
    EXPECT_TRUE(observes(window()));
  }
}

TEST_F(ChatTrumpet, WithoutATrumpetOneDialogOffersTheShopAndTheReturnCountsAgain) {
  openWith(0);
  tapIn(window(), "trumpetCallback");
  settle(1);
  ASSERT_NE(trumpet(), nullptr);
  EXPECT_EQ(remainderShown(), CTools::formatString("remainderTrumpet", 0));
  tapIn(trumpet(), "sendCallback");
  settle(1);
  trumpet()->sendCallback(nullptr);  // again, while the dialog covers the button
  settle(1);
  EXPECT_EQ(allOf<CDialogLayer>(trumpet()).size(), 1u);
  EXPECT_EQ(dialogText(), bagtest::text("lackTrumpet"));
  EXPECT_EQ(m_game.countRequests(pb::CHAT_REQUEST), 0);
  // Closing the dialog gives the pop-up back.
  tapNode(findMember(trumpet()->dialog(), "m_pMenuItemClose"));
  settle(1);
  EXPECT_EQ(trumpet()->dialog(), nullptr);
  EXPECT_TRUE(menuEnabled("m_mMenu", trumpet()));
  // OK leads to the shop, over the chat screen; a trumpet bought there shows on the way back.
  tapIn(trumpet(), "sendCallback");
  settle(1);
  tapNode(findMember(trumpet()->dialog(), "m_pMenuItemOk"));
  ASSERT_TRUE(pump([&] { return screen() == "CShopLayer"; }));
  EXPECT_EQ(harness().stackDepth(), 2u);
  CPbModel::sharedPbModel()->addItem(1, 1, false);
  eng::Director::get()->popScene();
  ASSERT_TRUE(pump([&] { return screen() == "CHomeLayer"; }));
  settle(2);
  ASSERT_NE(trumpet(), nullptr);
  EXPECT_EQ(trumpet()->trumpetsHeld(), 1);
  EXPECT_EQ(remainderShown(), CTools::formatString("remainderTrumpet", 1));
  EXPECT_TRUE(observes(window()));
}

}  // namespace
