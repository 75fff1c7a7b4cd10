// The marquee: trumpet messages from a chat notification scroll one every 10 seconds over the
// running scene, each shown once, the strip hidden when the queue is empty.
#include "CMarqueeLayer.h"
#include "CPbModel.h"
#include "HomeTestKit.h"

using namespace hometest;

namespace {

// Sends chat notifications from the test's game server and checks what reaches the screen and the
// two model lists behind it, the trumpet queue and the chat history. Sending only puts the message
// on its way, so each test pumps frames until the client has taken it before checking. After that
// the clock is advanced by hand across the strip's ticks.
class Marquee : public HomeFlowTest {
protected:
  void sendChat(const std::vector<std::tuple<pb::PBChatMessageType, std::string, std::string>>& messages) {
    pb::PBChatNotification chat;
    for (const auto& [type, sender, text] : messages) {
      pb::PBChatMessage* message = chat.add_message();
      message->set_messagetype(type);
      message->set_sender(sender);
      message->set_message(text);
    }
    ASSERT_TRUE(m_game.sendNotification(pb::CHAT_NOTIFICATION, chat));
  }
  CMarqueeLayer* marquee() { return dynamic_cast<CMarqueeLayer*>(scene()->getChildByTag(CMarqueeLayer::TAG)); }
  eng::Label* line() { return dynamic_cast<eng::Label*>(findMember(marquee(), "m_lTrumpetContent")); }
  // A queue not created yet also counts as 0, so the last test checks the pointer itself.
  size_t queued() {
    auto* queue = static_cast<ChatMessageList*>(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_TRUMPET_QUEUE));
    return queue ? queue->size() : 0;
  }
};

TEST_F(Marquee, TwoTrumpetsScrollTenSecondsApartThenTheStripHides) {
  enterHome(player(10));
  // The world message between the trumpets must reach the history but not the queue: 3 records
  // there, 2 trumpets here.
  sendChat({{pb::TRUMPET, "Ann", "hi"}, {pb::WORLD, "Cid", "not for the strip"}, {pb::TRUMPET, "Bob", "yo"}});
  ASSERT_TRUE(pump([&] { return marquee() != nullptr; }, 300));
  ASSERT_NE(line(), nullptr);
  EXPECT_EQ(line()->getString(), "Ann\xEF\xBC\x9Ahi");
  EXPECT_TRUE(line()->isVisible());
  EXPECT_EQ(line()->getPosition(), eng::Point(340, 13));
  EXPECT_EQ(line()->numberOfRunningActions(), 1u);
  EXPECT_EQ(marquee()->getPosition(), eng::Point(50, 250));
  // Showing Ann already took her off the queue, which leaves Bob.
  EXPECT_EQ(queued(), 1u);
  // The shown record stays in the chat history, where the home's ticker took the messages.
  auto* history = static_cast<ChatMessageList*>(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_CHAT_HISTORY));
  ASSERT_NE(history, nullptr);
  EXPECT_EQ(history->size(), 3u);

  // 9.9 s is just short of the tick; 0.2 s more makes 10.1 and brings Bob. Another 10 s passes the
  // tick at 20, which finds the queue empty.
  harness().advance(9.9f);
  EXPECT_EQ(line()->getString(), "Ann\xEF\xBC\x9Ahi");
  harness().advance(0.2f);
  EXPECT_EQ(line()->getString(), "Bob\xEF\xBC\x9Ayo");
  EXPECT_EQ(queued(), 0u);
  harness().advance(10.0f);
  EXPECT_FALSE(line()->isVisible());
  EXPECT_FALSE(findMember(marquee(), "m_sBg")->isVisible());

  // A later trumpet finds the strip there and waits for the next tick.
  sendChat({{pb::TRUMPET, "Dee", "again"}});
  ASSERT_TRUE(pump([&] { return queued() == 1u; }, 300));
  settle(2);
  EXPECT_EQ(allOf<CMarqueeLayer>(scene()).size(), 1u);
  EXPECT_FALSE(line()->isVisible());
  harness().advance(10.0f);
  // The literal is split because the "a" of "again" is a hex digit and would be read as part of
  // the \x9A escape.
  EXPECT_EQ(line()->getString(), "Dee\xEF\xBC\x9A" "again");
  EXPECT_TRUE(line()->isVisible());
}

TEST_F(Marquee, NoTrumpetNoMarquee) {
  enterHome(player(10));
  sendChat({{pb::WORLD, "Cid", "hello"}});
  // Waiting for the incoming chat proves the message arrived; otherwise the missing strip would
  // prove nothing.
  ASSERT_TRUE(pump([] { return CPbModel::sharedPbModel()->getData(CPbModel::MODEL_CHAT_INCOMING) != nullptr; }, 300));
  settle(3);
  EXPECT_EQ(marquee(), nullptr);
}

TEST_F(Marquee, AMissingQueueIsCreatedEmptyAndTheStripHides) {
  enterHome(player(10));
  CMarqueeLayer* layer = CMarqueeLayer::createLayer();
  ASSERT_NE(layer, nullptr);
  EXPECT_NE(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_TRUMPET_QUEUE), nullptr);
  EXPECT_FALSE(line()->isVisible());
}

}  // namespace
