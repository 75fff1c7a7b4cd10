// The chat window: its world and whisper tabs, chat that arrives while it is open (and reaches the
// ticker under it), the history's cap on whichever tab, the channel mutes and what their answers
// do to the player record, and a line's link and sender.
#include "CChatPlayerInfoLayer.h"
#include "CEquipInfoLayer.h"
#include "CProtocolClient.h"
#include "ChatTestKit.h"

using namespace chattest;

namespace {

// Helpers shared by the tests below. They look the window and the player up anew on each call, so
// they stay valid when a test closes the window and opens another.
class ChatWindow : public ChatFlowTest {
protected:
  void openWithHistory(int messages = 0) {
    // The history is filled before the home is entered, so the ticker and then the window build
    // their lines from it instead of receiving them as arriving chat.
    fillHistory(messages);
    enterHome(chatPlayer());
    openWindow();
  }
  // Gives a reference to the live record, so tests can read what an answer left in it and also set
  // the switches back. The player is dereferenced at once, so call this only after enterHome.
  _PlayerInfo& ann() const { return *CPbModel::sharedPbModel()->player(); }
  // Null when the member is not a MenuItem. Callers dereference the result directly, so a renamed
  // or retyped member crashes the test instead of failing an expectation.
  eng::MenuItem* member(const char* name) const { return dynamic_cast<eng::MenuItem*>(findMember(window(), name)); }
};

TEST_F(ChatWindow, TheWorldTabListsEveryChannelAndTheWhisperTabOnlyWhispers) {
  enterHome(chatPlayer());
  // Pushed before the window opens, so its lines come from the stored history and not from its own
  // handling of arriving chat.
  push({{pb::WORLD, "Bob", 88, "hello all"}, {pb::WHISPER, "Bob", 88, "hi Ann"}, {pb::TRUMPET, "Cid", 90, "hear"}});
  openWindow();
  EXPECT_EQ(lineTexts(window()->lines()), (std::vector<std::string>{"hello all", "hi Ann", "hear"}));
  // The same 142 is expected for a single line at the end of the cap test, so the container keeps
  // this height however short the list is.
  EXPECT_EQ(window()->lines().container()->getContentSize().height, 142);
  EXPECT_TRUE(member("m_mWorld")->isSelected());

  tapIn(window(), "pmCallback");
  EXPECT_EQ(window()->getOpenTab(), pb::WHISPER);
  EXPECT_TRUE(member("m_mPm")->isSelected());
  EXPECT_FALSE(member("m_mWorld")->isSelected());
  EXPECT_EQ(lineTexts(window()->lines()), std::vector<std::string>{"hi Ann"});
  // The corporation tab is off; the mute switch of its channel too.
  EXPECT_FALSE(member("m_mCorporation")->isEnabled());
  EXPECT_FALSE(member("m_mShieldCorporation")->isEnabled());
}

TEST_F(ChatWindow, OnTheWhisperTabAWhisperAddsALineAndAWorldMessageOnlyTheHistory) {
  openWithHistory();
  tapIn(window(), "pmCallback");
  push({{pb::WHISPER, "Bob", 88, "psst"}});
  // Pushed apart from the whisper, so each arrival is handled on its own while the whisper tab is
  // open.
  push({{pb::WORLD, "Cid", 90, "loud"}});
  EXPECT_EQ(lineTexts(window()->lines()), std::vector<std::string>{"psst"});
  EXPECT_EQ(historyTexts(), (std::vector<std::string>{"psst", "loud"}));
  EXPECT_EQ(window()->lines().lineAt(0)->getPosition(), eng::Point(5, 0));
  // The ticker under the window keeps up with both.
  EXPECT_EQ(lineTexts(ticker()->lines()), (std::vector<std::string>{"psst", "loud"}));
}

TEST_F(ChatWindow, TheHistoryStaysAtItsCapOnEveryTabAndOnlyTheLineOfTheDroppedMessageGoes) {
  // A whisper among a hundred world messages, the second oldest.
  fillHistory(1);
  // Appended by hand, between two fillHistory calls, to place a whisper at a known position.
  auto whisper = std::make_shared<_ChatMessage>();
  whisper->messageType = pb::WHISPER;
  whisper->message = "old whisper";
  whisper->senderId = 88;
  CChatHistory::append(whisper);
  // 1 + 1 + 98 = 100 messages, so the history is exactly full and the next arrival must drop one.
  fillHistory(98);
  enterHome(chatPlayer());
  openWindow();
  tapIn(window(), "pmCallback");
  ASSERT_EQ(lineTexts(window()->lines()), std::vector<std::string>{"old whisper"});

  // The oldest (a world message) goes: the whisper's line stays.
  push({{pb::WHISPER, "Bob", 88, "new whisper"}});
  // The 101st message pushed out the world message at the front. The whisper tab had no line for
  // it, so dropping a line by position here would wrongly take "old whisper".
  EXPECT_EQ(CChatHistory::history().size(), 100u);
  EXPECT_EQ(lineTexts(window()->lines()), (std::vector<std::string>{"old whisper", "new whisper"}));
  // Now the old whisper is the oldest: it goes with its line, whatever the tab.
  push({{pb::WORLD, "Cid", 90, "loud"}});
  EXPECT_EQ(CChatHistory::history().size(), 100u);
  // The arriving world message adds no line on this tab, yet the drop it causes still removes one.
  // Trimming the lines must therefore not depend on the type of the new message.
  EXPECT_EQ(lineTexts(window()->lines()), std::vector<std::string>{"new whisper"});
  EXPECT_EQ(window()->lines().container()->getContentSize().height, 142);
  EXPECT_EQ(lineTexts(ticker()->lines()), historyTexts());
}

// The record's switch is true while a channel is on, and the button is selected while it is muted,
// so recordAfter and mutedAfter are opposites in each case. A refusal must leave the record alone
// and turn the button back.
TEST_F(ChatWindow, AMuteSwitchTakesTheRecordOnlyWhenTheServerTakesIt) {
  const struct {
    const char* name;
    const char* callback;
    const char* member;
    pb::PBChatMessageType channel;
    int code;  // -1: answered BAD_REQUEST_RESPONSE
    bool recordAfter;
    bool mutedAfter;
  } cases[] = {
      {"world muted", "shieldWorldCallback", "m_mShieldWorld", pb::WORLD, 0, false, true},
      {"world refused", "shieldWorldCallback", "m_mShieldWorld", pb::WORLD, pb::BAD_PARAMETER, true, false},
      {"whisper muted", "shieldPmCallback", "m_mShieldPm", pb::WHISPER, 0, false, true},
      {"whisper refused by a bad request", "shieldPmCallback", "m_mShieldPm", pb::WHISPER, -1, true, false},
  };
  enterHome(chatPlayer());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    openWindow();
    tapIn(window(), "shieldCallback");
    tapIn(window(), c.callback);
    EXPECT_TRUE(member(c.member)->isSelected());  // at once
    EXPECT_TRUE(window()->spinnerShown());
    auto request = chatRequest();
    ASSERT_TRUE(request);
    const auto& body = request->as<pb::PBChatRequest>();
    EXPECT_EQ(body.operation(), pb::MESSAGE_SWITCH);
    EXPECT_EQ(body.messagetype(), c.channel);
    // Muting asks for the switch to be off, hence false.
    EXPECT_FALSE(body.messageswitch());
    if (c.code < 0) {
      replyAndSettle(m_game, *request, pb::BAD_REQUEST_RESPONSE, nullptr, pb::BAD_REQUEST);
    } else {
      replyAndSettle(m_game, *request, pb::CHAT_SWITCH_RESPONSE, nullptr, c.code);
    }
    // The table holds only world and whisper cases, so anything but WORLD reads the private
    // switch.
    const bool on = c.channel == pb::WORLD ? ann().worldChatSwitch : ann().privateChatSwitch;
    EXPECT_EQ(on, c.recordAfter);
    EXPECT_EQ(member(c.member)->isSelected(), c.mutedAfter);
    EXPECT_FALSE(window()->spinnerShown());
    EXPECT_TRUE(menuEnabled("m_mShieldMenu", window()));
    // A window opened later shows what the record holds.
    tapIn(window(), "closeCallback");
    settle(1);
    // Closing the window leaves the ticker's panel out, so the window can be opened again without
    // sliding it first.
    tapIn(ticker(), "chatSelectCallback");
    settle(1);
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(member(c.member)->isSelected(), c.mutedAfter);
    tapIn(window(), "closeCallback");
    // Slides the panel back in, because the next pass calls openWindow from the start; the 0.6 s
    // lets the slide finish.
    tapIn(ticker(), "chatCallback");
    advance(0.6f);
    // All cases share one home and one player, so a channel muted in this pass must be on again
    // before the next.
    ann().worldChatSwitch = ann().privateChatSwitch = true;
  }
}

TEST_F(ChatWindow, UnmutingAskedForTheChannelOn) {
  // The first argument is the world switch and the second the private one, as the two button
  // states below show.
  enterHome(chatPlayer(false, true));
  openWindow();
  EXPECT_TRUE(member("m_mShieldWorld")->isSelected());
  EXPECT_FALSE(member("m_mShieldPm")->isSelected());
  tapIn(window(), "shieldCallback");
  tapIn(window(), "shieldWorldCallback");
  auto request = chatRequest();
  ASSERT_TRUE(request);
  EXPECT_TRUE(request->as<pb::PBChatRequest>().messageswitch());
  replyAndSettle(m_game, *request, pb::CHAT_SWITCH_RESPONSE, nullptr, 0);
  EXPECT_TRUE(ann().worldChatSwitch);
  EXPECT_FALSE(member("m_mShieldWorld")->isSelected());
  // The logged text says that switching the channel succeeded.
  EXPECT_TRUE(logged("开关频道成功！"));
}

TEST_F(ChatWindow, ALinkOpensTheItemDetailsWhichGiveTheWindowBack) {
  enterHome(chatPlayer());
  push({{pb::WORLD, "Bob", 88, "see [x]", {101}}});
  openWindow();
  CChatItemLayer* line = window()->lines().lineAt(0);
  // Asserted, since the first link label is indexed next.
  ASSERT_EQ(line->getLinkCount(), 1);
  tapNode(line->getLinkLabels()[0]);
  settle(1);
  auto* details = firstOf<CEquipInfoLayer>(scene());
  ASSERT_NE(details, nullptr);
  EXPECT_EQ(details->getParent(), window());
  EXPECT_EQ(details->getOperation(), CEquipInfoLayer::VIEW_ONLY);
  EXPECT_FALSE(menuEnabled("m_mMenu", window()));
  // The line's touches are registered apart from the window's menu, so both must be off under the
  // details and both come back on closing.
  EXPECT_FALSE(line->isItemTouchRegistered());
  tapIn(details, "closeCallback");
  settle(1);
  EXPECT_EQ(firstOf<CEquipInfoLayer>(scene()), nullptr);
  EXPECT_TRUE(menuEnabled("m_mMenu", window()));
  EXPECT_TRUE(line->isItemTouchRegistered());
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(window()));
}

TEST_F(ChatWindow, ASenderAsksForTheBriefRecordOnceAndItsAnswerOpensTheSendersPopUp) {
  enterHome(chatPlayer());
  push({{pb::WORLD, "Bob", 88, "hello"}});
  openWindow();
  CChatItemLayer* line = window()->lines().lineAt(0);
  tapNode(line->getHeader());
  tapNode(line->getHeader());  // a second touch while the first is out sends nothing
  auto request = nextRequest(m_game, pb::PLAYER_INFO_REQUEST);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->as<pb::PBPlayerInfoRequest>().playerid(), 88);
  EXPECT_TRUE(window()->spinnerShown());
  pb::PBPlayerInfoResponse answer;
  answer.mutable_briefplayerinfo()->set_id(88);
  answer.mutable_briefplayerinfo()->set_nickname("Bob");
  replyAndSettle(m_game, *request, pb::PLAYER_INFO_RESPONSE, &answer, 0);
  // Counted after the answer has settled, so a late request from the second touch would show here
  // too.
  EXPECT_EQ(m_game.countRequests(pb::PLAYER_INFO_REQUEST), 1);
  auto* popup = firstOf<CChatPlayerInfoLayer>(scene());
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->getParent(), window());
  EXPECT_EQ(popup->getZOrder(), CChatLayer::POPUP_Z);
  EXPECT_FALSE(menuEnabled("m_mMenu", window()));
  tapIn(popup, "closeCallback");
  settle(1);
  EXPECT_EQ(firstOf<CChatPlayerInfoLayer>(scene()), nullptr);
  EXPECT_TRUE(menuEnabled("m_mMenu", window()));

  // The same line is touched again: the first answer must have ended the wait that held back the
  // second touch.
  tapNode(line->getHeader());
  request = nextRequest(m_game, pb::PLAYER_INFO_REQUEST);
  ASSERT_TRUE(request);
  replyAndSettle(m_game, *request, pb::PLAYER_INFO_RESPONSE, nullptr, pb::BAD_PARAMETER_ID_NOT_EXSIT);
  EXPECT_EQ(toasts().back(), text("chatGetPlayerInfoFail"));
}

TEST_F(ChatWindow, AMessageWithALongListOfItemsKeepsThreeAndShowsNoLink) {
  enterHome(chatPlayer());
  push({{pb::WORLD, "Bob", 88, "[a][b][c][d][e]", {2, 2, 2, 2, 2, 2, 2, 2}}});
  ASSERT_EQ(CChatHistory::history().size(), 1u);
  // Eight items were sent. The list is already cut in the history, before any window exists to
  // show it.
  EXPECT_EQ(CChatHistory::history().back()->items.size(), CHAT_ITEMS_MAX);
  openWindow();
  EXPECT_EQ(window()->lines().lineAt(0)->getLinkCount(), 0);  // more than two links: the header alone
}

TEST_F(ChatWindow, AnAnswerOfAnotherKindCompletesNothing) {
  enterHome(chatPlayer());
  openWindow();
  tapIn(window(), "shieldCallback");
  tapIn(window(), "shieldWorldCallback");
  auto request = chatRequest();
  ASSERT_TRUE(request);
  // The code 0 means success, but the type belongs to sending a message and not to a switch, so
  // the code alone must not complete the request.
  replyAndSettle(m_game, *request, pb::CHAT_SEND_RESPONSE, nullptr, 0);
  EXPECT_TRUE(window()->spinnerShown());
  EXPECT_EQ(window()->pendingCount(), 1u);
  // The mute was asked for but not confirmed, so the record still has the channel on.
  EXPECT_TRUE(ann().worldChatSwitch);
}

}  // namespace
