// The social screens closed with a request given up and opened again: a request asked at the
// spinner's time-out stays owed by the connection, not by the screen, so its late answer changes
// nothing of the request the new screen asks, and that request's own answer completes it, once.
// One row per screen: the mail composer, the chat window, the mailbox, the friends panel's three
// tabs and a sender's card from the chat window.
#include "CChatFrameLayer.h"
#include "CChatHistory.h"
#include "CChatLayer.h"
#include "CChatPlayerInfoLayer.h"
#include "CFriendAddLayer.h"
#include "CFriendApplyLayer.h"
#include "CUiTools.h"
#include "FriendPanelTestKit.h"

using namespace friendtest;

namespace {

// Each screen has a set of steps here: open it, ask (0 for the request given up, 1 for the
// second), close and reopen it, tell whether it waits, and check what the player has afterwards.
// The steps share signatures so that kRows can hold them as member pointers, and they are public
// because that table names them from outside the class. An asking step returns an empty optional
// when its screen or row is missing, since gtest's ASSERT macros need a function returning void;
// the test asserts the optional instead.
class SocialReopen : public FriendPanelFlowTest {
public:
  // Both composer checks compare the player's gold with this figure, so coins taken for the
  // 300-coin mail by either answer would show.
  static constexpr int kGold = 1200;

  // ---- the mail composer: a mail to Bob given up, then 300 coins to a player who does not exist ----
  void openComposer() {
    pb::PBPlayerInfo info = player(10);
    info.set_gold(kGold);
    openMailbox(info, {{12, pb::MESSAGE, "Cid", "Hello", {}}});
    // A fatal failure inside a helper ends just that helper, so each opening step has to look for
    // it before it goes on to screens that may not be there.
    if (HasFatalFailure()) return;
    showTab(CEmailLayer::TAB_PLAYER);
    press(tab(CEmailLayer::TAB_PLAYER), "newMailCallback");
  }
  // Request 0 goes to Bob without coins, request 1 to Nobody1 with 300. The different coins and
  // receivers let the later checks tell which mail the composer still holds.
  std::optional<RecordedRequest> sendMail(int which) {
    if (!composer()) return std::nullopt;
    composer()->getReceiverBox()->setText(which == 0 ? "Bob" : "Nobody1");
    composer()->getTitleBox()->setText(which == 0 ? "First" : "Second");
    if (which == 1 && !enterCoins("300")) return std::nullopt;
    press(composer(), "sendCallback");
    return nextMail(pb::SEND_MAIL);
  }
  // Just the composer is closed; the mailbox tab below stays and opens the next one. The null
  // check proves that the second mail is written in a new composer and not in the one that timed
  // out.
  void reopenComposer() {
    press(composer(), "cancelCallback");
    EXPECT_EQ(composer(), nullptr);
    press(tab(CEmailLayer::TAB_PLAYER), "newMailCallback");
  }
  // A missing composer reads as not waiting, so a true result also proves that the composer is up.
  // The checks run after the answers assert its presence separately.
  bool composerWaits() const { return composer() && composer()->isWaiting(); }
  // The late answer reports success for Bob's mail. Taken for the second mail, it could cost gold
  // or close the composer, so the gold, the composer and its 300 coins must all be as before.
  void composerUnchanged() {
    EXPECT_EQ(me().gold, kGold);
    ASSERT_NE(composer(), nullptr);
    EXPECT_EQ(composer()->getSendCoin(), 300);
  }
  // After the refusal the composer stays open with the receiver still filled in, so the player can
  // correct the name, and the gold is still 1200.
  void composerRefused() {
    EXPECT_EQ(me().gold, kGold);
    ASSERT_NE(composer(), nullptr);
    EXPECT_EQ(composer()->getReceiverBox()->getText(), "Nobody1");
  }

  // ---- the chat window: a whisper to Bob given up, then one to a player who does not exist ----
  CChatFrameLayer* ticker() const { return firstOf<CChatFrameLayer>(scene()); }
  CChatLayer* window() const { return firstOf<CChatLayer>(scene()); }
  void openChat() {
    // chatUnsent expects an empty history, so lines left there from earlier must go before the
    // window opens.
    CChatHistory::history().clear();
    pb::PBPlayerInfo info = player(12);
    info.set_worldchatswitch(true);
    info.set_privatechatswitch(true);
    enterHome(info);
    if (HasFatalFailure()) return;
    // The first opening takes two presses on the ticker with a pause between them; reopenChat
    // repeats just the second, as the ticker outlives the window.
    press(ticker(), "chatCallback");
    advance(0.6f);
    press(ticker(), "chatSelectCallback");
  }
  // The whisper type is picked on each call because the reopened window is a new one, and it is
  // picked before the receiver field is used.
  std::optional<RecordedRequest> whisper(int which) {
    if (!window()) return std::nullopt;
    press(window(), "typeSelectCallback");
    press(window(), "tsPmCallback");
    window()->getReceiverInput()->setText(which == 0 ? "Bob" : "Nobody1");
    window()->getPmInput()->setText(which == 0 ? "first" : "second");
    press(window(), "sendCallback");
    return nextRequest(m_game, pb::CHAT_REQUEST);
  }
  void reopenChat() {
    press(window(), "closeCallback");
    EXPECT_EQ(window(), nullptr);
    press(ticker(), "chatSelectCallback");
  }
  bool chatWaits() const { return window() && window()->spinnerShown(); }
  // Serves after both answers: the late success must not record the second whisper as sent, and
  // its own refusal must not either. In both cases the typed text stays in the field.
  void chatUnsent() {
    EXPECT_TRUE(CChatHistory::history().empty());
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(window()->getPmInput()->getText(), "second");
  }

  // ---- the mailbox: the delete of mail 21 given up, then the delete of mail 22 ----
  void openTwoMails() {
    openMailbox(player(10), {{21, pb::MESSAGE, "Ann", "First", {}}, {22, pb::MESSAGE, "Ben", "Second", {}}});
    if (HasFatalFailure()) return;
    showTab(CEmailLayer::TAB_PLAYER);
  }
  // The index is a row position: 0 is mail 21 and 1 is mail 22. It still fits after the reopening
  // because the abandoned delete removed nothing. The row is selected first, and the request is
  // awaited once the confirmation's OK is tapped.
  std::optional<RecordedRequest> deleteMail(int which) {
    CEmailPlayerLayer* players = tab(CEmailLayer::TAB_PLAYER);
    if (!players || players->getRows().size() <= static_cast<size_t>(which)) return std::nullopt;
    tapNode(players->getRows()[which]->getButton());
    settle(1);
    press(players, "deleteCallback");
    tapNode(findMember(players->getConfirmation(), "m_pMenuItemOk"));
    return nextMail(pb::DELETE_MAIL);
  }
  // Goes back to the home screen and in again, so the whole mailbox screen is replaced. The player
  // tab has to be shown again before deleteMail can find its rows.
  void reopenMailbox() {
    tap("returnCallback");
    ASSERT_TRUE(pump([&] { return screen() == "CHomeLayer"; }));
    tap("emailCallback");
    ASSERT_TRUE(pump([&] { return screen() == "CEmailLayer"; }));
    settle(2);
    showTab(CEmailLayer::TAB_PLAYER);
  }
  bool mailboxWaits() const { return mailbox() && mailbox()->isWaiting(); }
  void bothMailsHeld() { EXPECT_EQ(heldIds(), (std::vector<int64_t>{21, 22})); }
  // Mail 21 stays although its delete was answered with success: that answer came too late to act,
  // and the second one removes 22 alone.
  void secondMailGone() { EXPECT_EQ(heldIds(), std::vector<int64_t>{21}); }

  // ---- the friends panel: the delete of Cal given up, then the delete of Dot (Bea offline, last) ----
  void openFriends() {
    pb::PBPlayerInfo info = player(12);
    info.set_friendaddswitch(true);
    info.set_friendfightswitch(true);
    enterHome(info);
    if (HasFatalFailure()) return;
    showFriends();
  }
  // Shifts the index to the positions deleteFriendAt takes: request 0 asks for position 1 (Cal)
  // and request 1 for position 2 (Dot, id 203). The shown order differs from the order of the ids
  // in the model.
  std::optional<RecordedRequest> deleteFriend(int which) { return deleteFriendAt(which + 1); }
  // Also the first half of reopening the search and applications tabs, which then switch to their
  // own tab in the new panel. The pauses let the panel finish hiding before it is expected gone,
  // and finish showing before it is pressed.
  void reopenFriends() {
    press(panel(), "hideCallback");
    advance(0.8f);
    EXPECT_EQ(panel(), nullptr);
    tap("friendCallback");
    advance(0.8f);
  }
  bool friendsWait() const { return friends() && friends()->isWaiting(); }
  // Reads the game state and not the rows on screen. A list not yet set gives an empty result, so
  // a check fails by comparison instead of following a null pointer.
  std::vector<int64_t> friendIds() const {
    std::vector<int64_t> out;
    if (auto* cards = static_cast<BriefPlayerList*>(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_FRIEND_LIST)))
      for (const _BriefPlayerInfo* card : *cards) out.push_back(card->id);
    return out;
  }
  void threeFriendsHeld() { EXPECT_EQ(friendIds(), (std::vector<int64_t>{201, 202, 203})); }
  // Dot (203) is gone while 201 and 202 stay, and the tab's menu works again once the answer is
  // in.
  void dotGone() {
    EXPECT_EQ(friendIds(), (std::vector<int64_t>{201, 202}));
    EXPECT_TRUE(menuEnabled("m_pMenu", friends()));
  }
  // The cast is unchecked, so the slot must be one that holds a BriefPlayerList, such as the
  // search results or the applications, and not a single player's record.
  std::vector<int64_t> idsOf(CPbModel::Model_Data_Type slot) const {
    std::vector<int64_t> out;
    if (auto* cards = static_cast<BriefPlayerList*>(CPbModel::sharedPbModel()->getData(slot)))
      for (const _BriefPlayerInfo* card : *cards) out.push_back(card->id);
    return out;
  }
  // Shared by the search and applications tabs: selects the row first, because the tab's button
  // acts on the selected row, then returns the friend request it sends. Callers pass null rows
  // when the tab is missing, which ends here with an empty optional.
  std::optional<RecordedRequest> pressRowAndAsk(const CPlayerRows* rows, eng::Node* tab, int which,
                                                const char* button) {
    if (!tab || !rows || !rows->row(which)) return std::nullopt;
    tapNode(rows->row(which)->getButton());
    settle(1);
    press(tab, button);
    return nextRequest(m_game, pb::FRIEND_REQUEST);
  }

  // ---- the search tab: the application to Gus given up, then the one to Hal ----
  CFriendAddLayer* search() const { return panel() ? panel()->getFriendAddLayer() : nullptr; }
  // The tab shown; it searches with the empty keyword, answered with Gus and Hal.
  void showSearch() {
    // Showing the tab sends a search of its own. It must be answered before an application is
    // asked, or nextRequest would hand back the search instead, and there would be no rows to
    // press. Gus becomes row 0 and Hal row 1.
    press(panel(), "addFriendCallback");
    std::optional<RecordedRequest> found = nextRequest(m_game, pb::FRIEND_REQUEST);
    ASSERT_TRUE(found);
    pb::PBPlayerListResponse players;
    *players.add_player() = friendCard(501, "Gus", true);
    *players.add_player() = friendCard(502, "Hal", true);
    replyAndSettle(m_game, *found, pb::SEARCH_PLAYER_RESPONSE, &players, 0);
  }
  void openSearch() {
    openFriends();
    if (!HasFatalFailure()) showSearch();
  }
  std::optional<RecordedRequest> applyTo(int which) {
    return pressRowAndAsk(search() ? &search()->rows() : nullptr, search(), which, "addFriendCallback");
  }
  // The new tab searches again and gets the same two players, so row 1 is Hal as it was before the
  // closing.
  void reopenSearch() {
    reopenFriends();
    if (!HasFatalFailure()) showSearch();
  }
  bool searchWaits() const { return search() && search()->isWaiting(); }
  void searchUnchanged() { EXPECT_EQ(idsOf(CPbModel::MODEL_SEARCH_PLAYER_LIST), (std::vector<int64_t>{501, 502})); }
  void searchFree() {
    searchUnchanged();
    EXPECT_TRUE(menuEnabled("m_pMenu", search()));
  }

  // ---- the applications tab: Eve's approval given up, then Fay's ----
  CFriendApplyLayer* applications() const { return panel() ? panel()->getFriendApplyLayer() : nullptr; }
  // Held since a notification: the tab asks nothing.
  void showApplications() { press(panel(), "applyListCallback"); }
  void openApplications() {
    openFriends();
    if (HasFatalFailure()) return;
    pb::PBPlayerListResponse appliers;
    *appliers.add_player() = friendCard(401, "Eve", true);
    *appliers.add_player() = friendCard(402, "Fay", false);
    ASSERT_TRUE(m_game.sendPacket(pb::FRIEND_APPLICATION_NOTIFICATION, appliers));
    // The notification arrives through the connection, so the tab is opened after both appliers
    // are in the game state; it asks for nothing itself and would otherwise have no rows.
    ASSERT_TRUE(pump([&] { return idsOf(CPbModel::MODEL_FRIEND_APPLICATION_LIST).size() == 2; }));
    showApplications();
  }
  std::optional<RecordedRequest> approve(int which) {
    return pressRowAndAsk(applications() ? &applications()->rows() : nullptr, applications(), which, "agreeCallback");
  }
  void reopenApplications() {
    reopenFriends();
    if (!HasFatalFailure()) showApplications();
  }
  bool applicationsWait() const { return applications() && applications()->isWaiting(); }
  // Eve's late approval must neither take an applier off the list nor add a friend, so both lists
  // are checked.
  void bothApplicationsHeld() {
    EXPECT_EQ(idsOf(CPbModel::MODEL_FRIEND_APPLICATION_LIST), (std::vector<int64_t>{401, 402}));
    threeFriendsHeld();
  }
  // Fay (402) moves from the applications to the end of the friend list, while Eve (401) still
  // waits, her approval having been given up.
  void fayAFriend() {
    EXPECT_EQ(idsOf(CPbModel::MODEL_FRIEND_APPLICATION_LIST), std::vector<int64_t>{401});
    EXPECT_EQ(friendIds(), (std::vector<int64_t>{201, 202, 203, 402}));
    EXPECT_TRUE(menuEnabled("m_pMenu", applications()));
  }

  // ---- a sender's card from the chat window: Bob's given up, then Cid's ----
  CChatPlayerInfoLayer* card() const { return firstOf<CChatPlayerInfoLayer>(scene()); }
  void openSenders() {
    openChat();
    if (HasFatalFailure()) return;
    pb::PBChatNotification chat;
    const std::pair<int64_t, const char*> senders[] = {{88, "Bob"}, {89, "Cid"}};
    for (const auto& sender : senders) {
      pb::PBChatMessage* message = chat.add_message();
      message->set_messagetype(pb::WORLD);
      message->set_message(std::string("from ") + sender.second);
      message->set_sender(sender.second);
      message->set_senderid(sender.first);
    }
    ASSERT_TRUE(m_game.sendNotification(pb::CHAT_NOTIFICATION, chat));
    // Both lines must be in the window before askCard searches it.
    ASSERT_TRUE(pump([&] { return window() && window()->lines().size() == 2; }));
  }
  // Finds the line by its sender's name, so the order of the lines does not matter. With no window
  // the loop is skipped and the result is empty.
  std::optional<RecordedRequest> askCard(int which) {
    const std::string sender = which == 0 ? "Bob" : "Cid";
    const CChatLineStack* lines = window() ? &window()->lines() : nullptr;
    for (size_t i = 0; lines && i < lines->size(); ++i) {
      if (!lines->messageAt(i) || lines->messageAt(i)->sender != sender) continue;
      tapNode(lines->lineAt(i)->getHeader());
      return nextRequest(m_game, pb::PLAYER_INFO_REQUEST);
    }
    return std::nullopt;
  }
  // The returned pointer is to m_record, which the next call clears and refills, so it must be
  // used before then. The test passes it straight to the reply.
  const google::protobuf::Message* cardOf(int which) {
    m_record.Clear();
    *m_record.mutable_briefplayerinfo() = friendCard(which == 0 ? 88 : 89, which == 0 ? "Bob" : "Cid", true);
    return &m_record;
  }
  void noCard() { EXPECT_EQ(card(), nullptr); }
  // Exactly one pop-up, and with Cid's record: Bob's late one must not have opened a second below
  // it or lent it its data.
  void cidsCard() {
    EXPECT_EQ(allOf<CChatPlayerInfoLayer>(scene()).size(), 1u);
    ASSERT_NE(card(), nullptr);
    ASSERT_NE(card()->player(), nullptr);
    EXPECT_EQ(card()->player()->nickName, "Cid");
  }
  pb::PBPlayerInfoResponse m_record;

  // Counts the toast among those told from the given index on. With 3 toasts before and 4 now,
  // just the fourth is looked at. The min keeps the start inside the list should it have become
  // shorter.
  size_t countOf(const std::string& toast, size_t from) {
    const std::vector<std::string> now = toasts();
    return static_cast<size_t>(std::count(now.begin() + static_cast<long>(std::min(from, now.size())), now.end(), toast));
  }
};

// Per screen: it opens, asks (0 the request given up, 1 the one asked after the reopen), closes and
// opens again, waits; the late answer to the first and the second's own answer, and what the
// player sees after each.
struct Row {
  const char* name;
  void (SocialReopen::*open)();
  std::optional<RecordedRequest> (SocialReopen::*ask)(int which);
  void (SocialReopen::*reopen)();
  bool (SocialReopen::*waits)() const;
  // In each row the late answer has code 0, a success, the outcome that would change the most if
  // it were taken for the second request's.
  pb::PBPayloadType lateType;
  int lateCode;
  pb::PBPayloadType ownType;
  int ownCode;
  // A text key, looked up when compared; null where the row expects no particular toast.
  const char* ownToast;         // told once after the own answer
  void (SocialReopen::*afterLate)();  // nothing of the second request done
  void (SocialReopen::*afterOwn)();
  // The answers' bodies (0 the late one, 1 the own one); none when null.
  const google::protobuf::Message* (SocialReopen::*body)(int which) = nullptr;
};

// The first two rows pair a late success with a refusal of the second request, so a mix-up shows
// as a mail or whisper wrongly sent. In the others both answers succeed, and the ids or names tell
// whose request was completed. The last row borrows the chat window's reopening and waiting steps,
// and is the one whose answers need a body.
const Row kRows[] = {
    {"the mail composer: a refused mail takes no coins", &SocialReopen::openComposer, &SocialReopen::sendMail,
     &SocialReopen::reopenComposer, &SocialReopen::composerWaits, pb::MAIL_SEND_RESPONSE, 0, pb::MAIL_SEND_RESPONSE,
     pb::BAD_REQUEST_RECEIVER_NOTEXIST, "emailSendFailPlayerNotExist", &SocialReopen::composerUnchanged,
     &SocialReopen::composerRefused},
    {"the chat window: a refused whisper is not shown as sent", &SocialReopen::openChat, &SocialReopen::whisper,
     &SocialReopen::reopenChat, &SocialReopen::chatWaits, pb::CHAT_SEND_RESPONSE, 0, pb::CHAT_SEND_RESPONSE,
     pb::BAD_PARAMETER_USER_NICKNAME, "chatReceiveNoExist", &SocialReopen::chatUnsent, &SocialReopen::chatUnsent},
    {"the mailbox: the second delete removes its own mail", &SocialReopen::openTwoMails, &SocialReopen::deleteMail,
     &SocialReopen::reopenMailbox, &SocialReopen::mailboxWaits, pb::MAIL_DELETE_RESPONSE, 0, pb::MAIL_DELETE_RESPONSE, 0,
     "emailDeleteSuccess", &SocialReopen::bothMailsHeld, &SocialReopen::secondMailGone},
    {"the friends panel: the second delete removes its own friend", &SocialReopen::openFriends, &SocialReopen::deleteFriend,
     &SocialReopen::reopenFriends, &SocialReopen::friendsWait, pb::DELETE_FRIEND_RESPONSE, 0, pb::DELETE_FRIEND_RESPONSE, 0,
     nullptr, &SocialReopen::threeFriendsHeld, &SocialReopen::dotGone},
    {"the friends panel's search: the second application is told as sent", &SocialReopen::openSearch,
     &SocialReopen::applyTo, &SocialReopen::reopenSearch, &SocialReopen::searchWaits, pb::ADD_FRIEND_RESPONSE, 0,
     pb::ADD_FRIEND_RESPONSE, 0, "sendRequestSuccess", &SocialReopen::searchUnchanged, &SocialReopen::searchFree},
    {"the friends panel's applications: the second approval makes its own applier a friend",
     &SocialReopen::openApplications, &SocialReopen::approve, &SocialReopen::reopenApplications,
     &SocialReopen::applicationsWait, pb::HANDLE_FRIEND_APPLICATION_RESPONSE, 0,
     pb::HANDLE_FRIEND_APPLICATION_RESPONSE, 0, nullptr, &SocialReopen::bothApplicationsHeld,
     &SocialReopen::fayAFriend},
    {"a sender's card: the second sender's card opens, the first one's never", &SocialReopen::openSenders,
     &SocialReopen::askCard, &SocialReopen::reopenChat, &SocialReopen::chatWaits, pb::PLAYER_INFO_RESPONSE, 0,
     pb::PLAYER_INFO_RESPONSE, 0, nullptr, &SocialReopen::noCard, &SocialReopen::cidsCard, &SocialReopen::cardOf},
};

TEST_F(SocialReopen, ALateAnswerToARequestOfAScreenClosedSinceCompletesNothingOfTheNewScreensRequest) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    restart();
    (this->*row.open)();
    // Ends the whole test, not just this row: the later rows are not run after a fatal failure.
    if (HasFatalFailure()) return;
    std::optional<RecordedRequest> first = (this->*row.ask)(0);
    ASSERT_TRUE(first);
    EXPECT_TRUE((this->*row.waits)());
    // Just past the time-out, so the spinner gives the first request up while its answer is still
    // outstanding.
    advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
    EXPECT_FALSE((this->*row.waits)());
    (this->*row.reopen)();
    if (HasFatalFailure()) return;
    std::optional<RecordedRequest> second = (this->*row.ask)(1);
    ASSERT_TRUE(second);
    ASSERT_TRUE((this->*row.waits)());
    // Taken after the second request is asked, so that toasts told earlier, during the time-out or
    // the reopening, do not count towards either answer.
    const size_t toastsBefore = toasts().size();

    // Answers the first recorded request while the second is outstanding. It must be silent and
    // leave the new screen waiting: a spinner that stopped here would mean the answer was matched
    // to the wrong request.
    replyAndSettle(m_game, *first, row.lateType, row.body ? (this->*row.body)(0) : nullptr, row.lateCode);
    EXPECT_EQ(toasts().size(), toastsBefore);
    EXPECT_TRUE((this->*row.waits)());
    (this->*row.afterLate)();

    // Now the second request's own answer ends the waiting. Its toast must be told exactly once:
    // none would mean the answer was lost, two that it was handled twice.
    replyAndSettle(m_game, *second, row.ownType, row.body ? (this->*row.body)(1) : nullptr, row.ownCode);
    EXPECT_FALSE((this->*row.waits)());
    if (row.ownToast) {
      EXPECT_EQ(countOf(text(row.ownToast), toastsBefore), 1u);
    }
    (this->*row.afterOwn)();
  }
}

}  // namespace
