// Writing in the chat window: a world message with up to two item links, the rules that keep the
// links and the text together, a whisper by the receiver box, the answers to a send, the world
// channel's cool-down, and a trumpet message.
#include "CChatCoolDownLayer.h"
#include "CChatTrumpetLayer.h"
#include "CItemLook.h"
#include "CMarqueeLayer.h"
#include "CTools.h"
#include "ChatTestKit.h"

using namespace chattest;

namespace {

// Writes and sends from an open chat window and plays the server's side by hand. Text and links go
// into the input, send() taps the button and returns the request that arrived, the test replies
// with a code, and the effect is read from the lines, the history, the toasts, the boxes and the
// menus. Changing the send type replaces the input boxes, so a box is fetched again after
// chooseSendType. Toasts and requests add up during a test, so checks look at the newest toast or
// at a count taken beforehand.
class ChatSend : public ChatFlowTest {
protected:
  void SetUp() override {
    ChatFlowTest::SetUp();
    // A fatal failure in the base set-up only returns from that function, so it is checked before
    // going on.
    if (HasFatalFailure()) return;
    pb::PBPlayerInfo info = chatPlayer();
    // Three pieces of item 1, put into the player before entering, as the home takes its stock
    // from this record.
    addStacks(info.mutable_playercommodities(), {{1, 3}});  // trumpets
    enterHome(info);
    openWindow();
  }
  // A reference into the model, so a test that writes through it changes what the window reads. It
  // needs an entered player.
  _PlayerInfo& ann() const { return *CPbModel::sharedPbModel()->player(); }
  std::string linkText(int kind, int id) const { return "[" + CItemLook::nameOf(kind, id) + "]"; }
  // What a keyboard does: the box holds the new text and the window hears of it.
  void edit(const std::string& now) {
    worldInput()->setText(now);
    window()->editBoxTextChanged(worldInput(), now);
  }
  // Callers assert the result before using it, since it holds nothing when no request came.
  std::optional<RecordedRequest> send() {
    tapIn(window(), "sendCallback");
    return chatRequest();
  }
  void chooseSendType(const char* callback) {
    // The list of types has to be opened before an entry in it can be tapped.
    tapIn(window(), "typeSelectCallback");
    tapIn(window(), callback);
  }
};

TEST_F(ChatSend, AWorldMessageWithTwoLinksGoesOutFieldByFieldAndShowsAsTheOwnLine) {
  ASSERT_TRUE(worldInput()->typeText("Behold"));
  link(2);     // goods
  // The link is picked by the id of the piece held, while the request names the kind of item, 101.
  link(9001);  // the helmet at +7
  const std::string text = "Behold" + linkText(CConstants::ITEM_TYPE_GOODS, 2) + linkText(CConstants::ITEM_TYPE_EQUIP, 101);
  EXPECT_EQ(worldInput()->getText(), text);
  link(70);  // a third
  // The refusal of the third link leaves both the text and the two pending links as they were.
  EXPECT_EQ(toasts().back(), bagtest::text("chatItemLimit"));
  EXPECT_EQ(worldInput()->getText(), text);
  ASSERT_EQ(window()->pendingLinks().size(), 2u);

  auto request = send();
  ASSERT_TRUE(request);
  const auto& body = request->as<pb::PBChatRequest>();
  EXPECT_EQ(body.operation(), pb::SEND_MESSAGE);
  EXPECT_EQ(body.messagetype(), pb::WORLD);
  EXPECT_EQ(body.message(), text);
  EXPECT_FALSE(body.has_receiver());
  ASSERT_EQ(body.item_size(), 2);
  EXPECT_EQ(body.item(0).itemid(), 2);
  EXPECT_EQ(body.item(0).itemcount(), 5);
  // Goods have no reinforcement, which is sent as -1; the helmet sends its 7.
  EXPECT_EQ(body.item(0).reinforementlevel(), -1);
  EXPECT_TRUE(body.item(0).binded());
  EXPECT_EQ(body.item(1).itemid(), 101);
  EXPECT_EQ(body.item(1).itemcount(), 1);
  EXPECT_EQ(body.item(1).reinforementlevel(), 7);
  // The menu stays off until the answer arrives, so a second send cannot start meanwhile.
  EXPECT_FALSE(menuEnabled("m_mSubMenu", window()));

  // The answer has no body: the player's own line is built from what was sent.
  replyAndSettle(m_game, *request, pb::CHAT_SEND_RESPONSE, nullptr, 0);
  ASSERT_EQ(window()->lines().size(), 1u);
  CChatItemLayer* own = window()->lines().lineAt(0);
  EXPECT_EQ(own->getHeader()->getString(), "【" + bagtest::text("world") + "】Ann:");
  EXPECT_EQ(own->getLinkCount(), 2);
  auto record = window()->lines().messageAt(0);
  EXPECT_EQ(record->senderId, kAnn);
  ASSERT_EQ(record->items.size(), 2u);
  EXPECT_FALSE(record->items[0]->bound);  // goods link unbound, as picked
  EXPECT_EQ(record->items[1]->reinforceLevel, 7);
  EXPECT_EQ(lineTexts(ticker()->lines()), std::vector<std::string>{text});
  EXPECT_EQ(worldInput()->getText(), "");
  EXPECT_TRUE(window()->pendingLinks().empty());
  EXPECT_EQ(toasts().back(), bagtest::text("chatSuccess"));
  // A taken world message stamps the time from which the channel's cool-down is counted.
  EXPECT_LT(CPbModel::millisecondsBetween(ann().lastWorldChatTime, CPbModel::millisecondNow()), 1000);
  // A new link at once, without the old ones.
  link(70);
  EXPECT_EQ(worldInput()->getText(), linkText(CConstants::ITEM_TYPE_MATERIAL, 70));
  EXPECT_EQ(window()->pendingLinks().size(), 1u);
}

TEST_F(ChatSend, BracketsAtTheEndAreUndoneAndADeletionIntoALinkTakesTheWholeLink) {
  const struct {
    const char* typed;
    const char* shown;
  } cases[] = {{"ab[", "ab"}, {"ab]", "ab"}, {"a[b", "a[b"}, {"a]b", "a]b"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Each case starts again from the accepted text "ab", so the next edit is one typed bracket:
    // at the end it is undone, inside the text it stays.
    edit("ab");
    edit(c.typed);
    EXPECT_EQ(worldInput()->getText(), c.shown);
    // The window's own record must follow the box, otherwise the next edit would be compared with
    // a text that is not shown.
    EXPECT_EQ(window()->acceptedText(), c.shown);
  }
  edit("hi");
  link(2);
  const std::string withLink = "hi" + linkText(CConstants::ITEM_TYPE_GOODS, 2);
  // The closing bracket is one byte, so cutting one byte never splits a character of the item's
  // name. The link is then broken and goes as a whole, leaving "hi".
  edit(withLink.substr(0, withLink.size() - 1));  // one backspace
  EXPECT_EQ(worldInput()->getText(), "hi");
  EXPECT_TRUE(window()->pendingLinks().empty());
}

TEST_F(ChatSend, DeletingABracketTypedInsideTheTextKeepsTheLink) {
  link(2);
  const std::string linked = linkText(CConstants::ITEM_TYPE_GOODS, 2);
  edit(linked + "ab");
  edit(linked + "a]b");  // a bracket put in the middle
  // The text now ends in a bracket because the "b" behind it was deleted, not because one was
  // typed, so it is not undone.
  edit(linked + "a]");
  edit(linked + "a");
  // The bracket deleted last was the typed one. A rule that took any deleted closing bracket for a
  // link's end would have dropped the link here.
  EXPECT_EQ(worldInput()->getText(), linked + "a");
  EXPECT_EQ(window()->pendingLinks().size(), 1u);
}

TEST_F(ChatSend, AWhisperGoesByTheReceiverBoxAndNamesTheAddresseeOnTheOwnLine) {
  chooseSendType("tsPmCallback");
  // The world input does not exist while whispering, so the receiver and message boxes are used
  // instead.
  EXPECT_EQ(window()->getWorldInput(), nullptr);
  EXPECT_FALSE(findMember(window(), "m_mAddAttach")->isVisible());
  EXPECT_TRUE(findMember(window(), "m_lPmSayLabel")->isVisible());
  ASSERT_TRUE(window()->getReceiverInput()->typeText("Bob"));
  ASSERT_TRUE(window()->getPmInput()->typeText("hi"));
  auto request = send();
  ASSERT_TRUE(request);
  const auto& body = request->as<pb::PBChatRequest>();
  EXPECT_EQ(body.messagetype(), pb::WHISPER);
  EXPECT_EQ(body.message(), "hi");
  EXPECT_EQ(body.receiver(), "Bob");
  EXPECT_EQ(body.item_size(), 0);
  replyAndSettle(m_game, *request, pb::CHAT_SEND_RESPONSE, nullptr, 0);
  ASSERT_EQ(window()->lines().size(), 1u);  // on the world tab, still open
  EXPECT_EQ(window()->lines().lineAt(0)->getHeader()->getString(), "【" + bagtest::text("privateMessage") + "】我对Bob:");
  // The receiver stays for the next whisper; only the message is cleared.
  EXPECT_EQ(window()->getReceiverInput()->getText(), "Bob");
  EXPECT_EQ(window()->getPmInput()->getText(), "");
}

TEST_F(ChatSend, ARefusedSendKeepsTheTextAndTheLinksAndSaysWhy) {
  const struct {
    pb::PBPayloadType type;
    int code;
    const char* key;
  } cases[] = {{pb::CHAT_SEND_RESPONSE, pb::BAD_REQUEST_TRIES_LIMIT, "chatReceiveLimit"},
               {pb::CHAT_SEND_RESPONSE, pb::BAD_PARAMETER_USER_NICKNAME, "chatReceiveNoExist"},
               {pb::CHAT_SEND_RESPONSE, pb::BAD_REQUEST_RECEIVER_OFFLINE, "chatReceiveNoOnLine"},
               {pb::CHAT_SEND_RESPONSE, pb::BAD_PARAMETER, "chatFail"},
               {pb::BAD_REQUEST_RESPONSE, pb::BAD_REQUEST, "badRequest"}};
  // Written once for all rounds: each refusal must keep the text and the link for the next send.
  // The rounds also show that a refused world message starts no cool-down, or the second would not
  // go out.
  ASSERT_TRUE(worldInput()->typeText("again"));
  link(2);
  const std::string text = worldInput()->getText();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    auto request = send();
    ASSERT_TRUE(request);
    replyAndSettle(m_game, *request, c.type, nullptr, c.code);
    EXPECT_EQ(toasts().back(), bagtest::text(c.key));
    EXPECT_EQ(worldInput()->getText(), text);
    EXPECT_EQ(window()->pendingLinks().size(), 1u);
    EXPECT_TRUE(menuEnabled("m_mSubMenu", window()));
    // A refused message leaves no line in the history.
    EXPECT_TRUE(CChatHistory::history().empty());
  }
}

// A whisper to a friend who removed the friendship, refused "not a friend" in the send's answer or
// plainly: the player is told, the friend goes from the list, and the friend list is asked again.
TEST_F(ChatSend, AWhisperRefusedNotAFriendTellsTheFriendIsGone) {
  for (pb::PBPayloadType type : {pb::CHAT_SEND_RESPONSE, pb::BAD_REQUEST_RESPONSE}) {
    SCOPED_TRACE(pb::PBPayloadType_Name(type));
    auto* bob = new _BriefPlayerInfo();
    bob->id = 301;
    bob->nickName = "Bob";
    CPbModel::sharedPbModel()->mergeCard(CPbModel::MODEL_FRIEND_LIST, bob, CPbModel::MAX_FRIENDS);
    chooseSendType("tsPmCallback");
    // Set rather than typed, because the refusal of the first round leaves the text in the box and
    // typing would add to it.
    window()->getReceiverInput()->setText("Bob");
    window()->getPmInput()->setText("hi");
    auto request = send();
    ASSERT_TRUE(request);
    replyAndSettle(m_game, *request, type, nullptr, pb::BAD_REQUEST_NOT_FRIEND);
    EXPECT_EQ(toasts().back(), CTools::formatString("notFriendAnyMore", "Bob"));
    const auto* friends =
        static_cast<BriefPlayerList*>(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_FRIEND_LIST));
    // The list itself must still be there, only empty.
    ASSERT_NE(friends, nullptr);
    EXPECT_TRUE(friends->empty());
    EXPECT_EQ(window()->getPmInput()->getText(), "hi");
    EXPECT_TRUE(CChatHistory::history().empty());
    // The window asks for the list by itself. It is answered in each round so that no open request
    // is carried into the next one.
    auto again = nextRequest(m_game, pb::FRIEND_REQUEST);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->as<pb::PBFriendRequest>().operation(), pb::FRIEND_LIST);
    const pb::PBPlayerListResponse none;
    replyAndSettle(m_game, *again, pb::FRIEND_LIST_RESPONSE, &none, 0);
  }
}

// A send whose spinner timed out is given up, not forgotten: the window works again, the next send
// goes out, and the late answer of the first is known as its own and records nothing (no line, no
// toast, the next send's spinner stays); the next answer is the second send's.
TEST_F(ChatSend, TheLateAnswerOfASendGivenUpRecordsNothingAndTheNextAnswerIsTheNextSends) {
  const struct {
    const char* name;
    pb::PBPayloadType type;
    int code;
  } lateAnswers[] = {{"taken", pb::CHAT_SEND_RESPONSE, 0},
                     {"refused", pb::CHAT_SEND_RESPONSE, pb::BAD_REQUEST_RECEIVER_OFFLINE},
                     {"refused plainly", pb::BAD_REQUEST_RESPONSE, pb::BAD_REQUEST}};
  // Whispers are used because each round ends with a message taken, and the world channel would
  // hold back the next round's.
  chooseSendType("tsPmCallback");
  ASSERT_TRUE(window()->getReceiverInput()->typeText("Bob"));
  for (const auto& c : lateAnswers) {
    SCOPED_TRACE(c.name);
    // The round before left its "second" in the history.
    CChatHistory::history().clear();
    window()->getPmInput()->setText("first");
    auto first = send();
    ASSERT_TRUE(first);
    EXPECT_TRUE(window()->spinnerShown());
    // Just past the time limit, so the first send is given up while its request is still
    // unanswered at the server.
    advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
    EXPECT_FALSE(window()->spinnerShown());
    EXPECT_TRUE(menuEnabled("m_mSubMenu", window()));
    window()->getPmInput()->setText("second");
    auto second = send();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->as<pb::PBChatRequest>().message(), "second");
    const size_t toastsBefore = toasts().size();
    // The first request is answered while the second is waiting. Taking this answer for the
    // second's would record "second" too early and stop its spinner.
    replyAndSettle(m_game, *first, c.type, nullptr, c.code);
    if (c.code == 0) answerRecordAskedAgain(m_game);  // the server sent it: its record follows
    EXPECT_TRUE(historyTexts().empty());
    EXPECT_EQ(toasts().size(), toastsBefore);
    EXPECT_TRUE(window()->spinnerShown());
    EXPECT_EQ(window()->getPmInput()->getText(), "second");
    replyAndSettle(m_game, *second, pb::CHAT_SEND_RESPONSE, nullptr, 0);
    EXPECT_EQ(historyTexts(), std::vector<std::string>{"second"});
    EXPECT_EQ(toasts().back(), bagtest::text("chatSuccess"));
    EXPECT_FALSE(window()->spinnerShown());
    // Both sends are settled, the given up one included, so nothing is left to catch a later
    // answer.
    EXPECT_EQ(window()->pendingCount(), 0u);
  }
}

TEST_F(ChatSend, TheWorldChannelTakesOneMessageInFiveMinutesAlsoAsCorporation) {
  const struct {
    const char* sendType;
    int sinceMs;
    bool sent;
  } cases[] = {{"tsWorldCallback", 299999, false},
               {"tsWorldCallback", 300000, true},
               {"tsCorporationCallback", 10000, false},
               {"tsCorporationCallback", 300001, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sinceMs);
    chooseSendType(c.sendType);
    const int before = m_game.countRequests(pb::CHAT_REQUEST);
    // The time is a wrapping 32-bit count, so the subtraction is done unsigned. With now at 10000
    // and 300000 to go back, the result wraps and is stored as -290000, and the difference to now
    // is still 300000.
    ann().lastWorldChatTime = static_cast<int>(static_cast<uint32_t>(CPbModel::millisecondNow()) - static_cast<uint32_t>(c.sinceMs));
    worldInput()->setText("hey");
    tapIn(window(), "sendCallback");
    if (c.sent) {
      auto request = chatRequest();
      ASSERT_TRUE(request);
      // The corporation type goes out as a world message, which is why it shares the cool-down.
      // Five minutes are 300000 ms, and exactly that many are enough.
      EXPECT_EQ(request->as<pb::PBChatRequest>().messagetype(), pb::WORLD);
      replyAndSettle(m_game, *request, pb::CHAT_SEND_RESPONSE, nullptr, pb::BAD_PARAMETER);
    } else {
      // Time for a wrongly sent request to arrive before the count is compared.
      settle(4);
      EXPECT_EQ(m_game.countRequests(pb::CHAT_REQUEST), before);
      // The cool-down pop-up covers the window until it is closed.
      CChatCoolDownLayer* coolDown = firstOf<CChatCoolDownLayer>(window());
      ASSERT_NE(coolDown, nullptr);
      EXPECT_EQ(coolDown->getZOrder(), CChatLayer::POPUP_Z);
      EXPECT_FALSE(menuEnabled("m_mSubMenu", window()));
      tapIn(coolDown, "closeCallback");
      settle(1);
      EXPECT_EQ(firstOf<CChatCoolDownLayer>(window()), nullptr);
      EXPECT_TRUE(menuEnabled("m_mSubMenu", window()));
    }
  }
}

// The server takes no message without text or item: an empty input is not sent, the player is
// told, and the window stays free; an item link alone is a message.
TEST_F(ChatSend, AnEmptyInputIsNotSentAndALinkAloneIs) {
  for (const char* sendType : {"tsWorldCallback", "tsPmCallback"}) {
    SCOPED_TRACE(sendType);
    chooseSendType(sendType);
    tapIn(window(), "sendCallback");
    EXPECT_TRUE(pump([&] { return !toasts().empty() && toasts().back() == bagtest::text("chatFail"); }, 30));
    EXPECT_TRUE(menuEnabled("m_mSubMenu", window()));
    // The heartbeat travels the same connection after the tap, so once it has arrived an earlier
    // chat request would have arrived too. Only then does finding none, without waiting, mean that
    // none was sent.
    ASSERT_TRUE(heartbeatArrived(m_game));
    EXPECT_FALSE(m_game.awaitRequest(pb::CHAT_REQUEST, 0));
  }
  chooseSendType("tsWorldCallback");
  link(2);
  // The box is emptied directly and not through edit(), so the link stays pending and is sent
  // without any text.
  worldInput()->setText("");
  auto linked = send();
  ASSERT_TRUE(linked);
  EXPECT_EQ(linked->as<pb::PBChatRequest>().item_size(), 1);
}

TEST_F(ChatSend, SwitchingToWhisperAndBackGivesAnEmptyWorldInputWithoutLinks) {
  ASSERT_TRUE(worldInput()->typeText("x"));
  link(2);
  chooseSendType("tsPmCallback");
  chooseSendType("tsWorldCallback");
  ASSERT_NE(worldInput(), nullptr);
  EXPECT_EQ(worldInput()->getText(), "");
  // The box is a new one; without the window as its delegate, edits in it would go unheard and the
  // link rules would not apply.
  EXPECT_EQ(worldInput()->delegate(), static_cast<eng::EditBoxDelegate*>(window()));
  EXPECT_TRUE(window()->pendingLinks().empty());
  EXPECT_EQ(dynamic_cast<eng::Label*>(findMember(window(), "m_lTypeLabel"))->getString(), bagtest::text("world"));
}

TEST_F(ChatSend, ATrumpetMessageSpendsOneTrumpetAndGoesToTheMarquee) {
  tapIn(window(), "trumpetCallback");
  settle(1);
  CChatTrumpetLayer* popup = firstOf<CChatTrumpetLayer>(window());
  ASSERT_NE(popup, nullptr);
  EXPECT_FALSE(menuEnabled("m_mMenu", window()));
  popup->getInput()->setText("hear me");
  tapIn(popup, "sendCallback");
  auto request = chatRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->as<pb::PBChatRequest>().messagetype(), pb::TRUMPET);
  EXPECT_EQ(request->as<pb::PBChatRequest>().message(), "hear me");
  replyAndSettle(m_game, *request, pb::CHAT_SEND_RESPONSE, nullptr, 0);
  EXPECT_EQ(firstOf<CChatTrumpetLayer>(window()), nullptr);
  EXPECT_TRUE(menuEnabled("m_mMenu", window()));
  // One of the three trumpets from the set-up is spent, and only once the server has accepted the
  // message.
  EXPECT_EQ(held(1), 2);
  EXPECT_EQ(toasts().back(), bagtest::text("trumpetSuccess"));
  EXPECT_EQ(historyTexts(), std::vector<std::string>{"hear me"});
  // The node appears some steps after the answer, so it is waited for rather than checked at once.
  ASSERT_TRUE(pump([&] { return harness().find("tag:109") != nullptr; }, 60));
  EXPECT_EQ(window()->lines().lineAt(0)->getHeader()->getString(), "【" + bagtest::text("trumpet") + "】Ann:");
}

}  // namespace
