// The mail composer opened from the chat window for a sender (as the sender's card asks): the
// receiver filled in, the mail sent while the composer observes, and the chat window given its
// menus and the observer back when the composer closes.
#include "CChatLayer.h"
#include "CEmailNewLayer.h"
#include "CProtocolClient.h"
#include "ChatTestKit.h"

using namespace chattest;

namespace {

class ChatMail : public ChatFlowTest {};

TEST_F(ChatMail, TheComposerFromTheChatWindowSendsToTheSenderAndGivesTheWindowBack) {
  enterHome(chatPlayer());
  openWindow();
  window()->setMenuEnable(false);  // the sender's card has them off while it is open
  window()->onChatPlayerSendEmail("Bob");
  settle(1);
  auto* composer = firstOf<CEmailNewLayer>(scene());
  ASSERT_NE(composer, nullptr);
  EXPECT_EQ(composer->getParent(), window());
  EXPECT_EQ(composer->getZOrder(), CChatLayer::POPUP_Z);
  EXPECT_EQ(composer->getReceiverBox()->getText(), "Bob");
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(composer));
  composer->getTitleBox()->typeText("Hi");
  composer->getContentBox()->typeText("About the potion");
  tapIn(composer, "sendCallback");
  std::optional<RecordedRequest> send = nextRequest(m_game, pb::MAIL_REQUEST);
  ASSERT_TRUE(send.has_value());
  const auto& request = send->as<pb::PBMailRequest>();
  EXPECT_EQ(request.operation(), pb::SEND_MAIL);
  EXPECT_EQ(request.receiver(), "Bob");
  EXPECT_EQ(request.title(), "Hi");
  EXPECT_EQ(request.attachment_size(), 0);
  replyAndSettle(m_game, *send, pb::MAIL_SEND_RESPONSE, nullptr, 0);
  EXPECT_EQ(firstOf<CEmailNewLayer>(scene()), nullptr);
  EXPECT_TRUE(menuEnabled("m_mMenu", window()));
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(window()));
}

}  // namespace
