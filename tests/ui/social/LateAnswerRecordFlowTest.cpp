// The social screens' requests answered late, when no screen waits for them: a mail sent with
// coins, a trade mail's attachments picked, a friend deleted, a trumpet message and the world
// channel muted. After each, the record asked again is the server's and the client holds it; the
// late answer shows nothing, a refused retry shows its refusal once (a mute's refusal tells none:
// no retry there).
#include <optional>
#include <vector>

#include "BagTestKit.h"
#include "CChatTrumpetLayer.h"
#include "CTools.h"
#include "ChatTestKit.h"
#include "FriendPanelTestKit.h"
#include "LateAnswerTestKit.h"

using namespace lateanswer;

namespace {

using mailtest::MailSpec;

// Holds the steps for the mail and friend cases. The steps that send return the recorded request,
// or nullopt when none could be sent.
class MailLateAnswer : public LateAnswerFlow<friendtest::FriendPanelFlowTest> {
protected:
  // The mailbox from the social frame, its list answered with the mails, on the players' tab.
  void openBox(const std::vector<MailSpec>& mails) {
    // Opening the mailbox is what makes the client ask for its list, so the request is caught and
    // answered before a tab is shown.
    openFromSocialFrame();
    std::optional<RecordedRequest> list = nextMail(pb::GET_MAIL_LIST);
    ASSERT_TRUE(list.has_value());
    const pb::PBMailGetResponse answer = mailtest::mailList(mails);
    replyAndSettle(m_game, *list, pb::MAIL_GET_RESPONSE, &answer, 0);
    showTab(CEmailLayer::TAB_PLAYER);
  }
  void backHome() {
    tap("returnCallback");
    ASSERT_TRUE(pump([&] { return screen() == "CHomeLayer"; }));
    settle(2);
  }
  void openComposer() {
    openBox({{12, pb::MESSAGE, "Cid", "Hello", {}}});
    // An ASSERT that fails inside openBox leaves openBox alone, so the failure is checked here
    // before the tab is used.
    if (HasFatalFailure()) return;
    press(tab(CEmailLayer::TAB_PLAYER), "newMailCallback");
    ASSERT_NE(composer(), nullptr);
  }
  // 300 coins to Bob.
  std::optional<RecordedRequest> sendCoins() {
    // Without an open composer there is nothing to fill in, and the caller gets an empty optional
    // instead of a null dereference.
    if (!composer()) return std::nullopt;
    composer()->getReceiverBox()->setText("Bob");
    composer()->getTitleBox()->setText("Coins");
    if (!enterCoins("300")) return std::nullopt;
    press(composer(), "sendCallback");
    return nextMail(pb::SEND_MAIL);
  }
  void closeComposer() { press(composer(), "cancelCallback"); }
  void closeFriends() {
    press(panel(), "hideCallback");
    advance(0.8f);
  }
  // The chosen mail's attachments, the question answered.
  std::optional<RecordedRequest> pick() {
    press(tab(CEmailLayer::TAB_PLAYER), "getAttachCallback");
    // A question comes up when the mail has an asking price. The trade mail used here asks 0 and
    // carries 300 coins, so its pick normally goes out without this tap.
    if (mailbox()->getDialog()) tapNode(findMember(mailbox()->getDialog(), "m_pMenuItemOk"));
    return nextMail(pb::PICK_MAIL_ATTACHMENT);
  }
};

// Builds on player(10), replacing its gold and adding stacks given as {item id, quantity} pairs.
pb::PBPlayerInfo withGold(int gold, const std::vector<std::pair<int, int>>& goods = {},
                          const std::vector<std::pair<int, int>>& materials = {}) {
  pb::PBPlayerInfo info = player(10);
  info.set_gold(gold);
  bagtest::addStacks(info.mutable_playercommodities(), goods);
  bagtest::addStacks(info.mutable_playermaterials(), materials);
  return info;
}

// The first and last record of a case are the player before and after the request took effect.
// Sending 300 coins turns 500 into 200. Picking the trade mail turns 1200 into 1500 and adds 3 of
// item 2 to the commodities and 5 of item 70 to the materials. Deleting a friend leaves this
// record as it was.
TEST_F(MailLateAnswer, TheRecordAskedAgainAfterALateAnswerIsTheOneTheClientHolds) {
  const MailSpec trade{11, pb::TRADE, "Bob", "Potions", {{2, 3}, {70, 5}}, 0, 300, pb::UNPICK, true};
  const auto home = [this] { backHome(); };
  pb::PBPlayerInfo befriender = withGold(1200);
  befriender.set_friendaddswitch(true);
  befriender.set_friendfightswitch(true);
  runAll({
      {"a mail with coins sent", withGold(500), [this] { openComposer(); }, [this] { return sendCoins(); },
       [this] { closeComposer(); }, pb::MAIL_SEND_RESPONSE, nullptr, pb::BAD_REQUEST_NOT_ENOUGH_MONEY,
       [] { return said("badRequest"); }, withGold(200)},
      {"a trade mail picked", withGold(1200), [&] { openBox({trade}); }, [this] { return pick(); }, home,
       pb::MAIL_PICK_ATTACHMENT_RESPONSE, nullptr, pb::BAD_REQUEST_STATE, [] { return said("emailGetAttachFail"); },
       withGold(1500, {{2, 3}}, {{70, 5}})},
      {"a friend deleted", befriender, [this] { showFriends(); }, [this] { return deleteFriendAt(1); },
       [this] { closeFriends(); }, pb::DELETE_FRIEND_RESPONSE, nullptr, pb::BAD_REQUEST_NOT_FRIEND,
       [] { return CTools::formatString("notFriendAnyMore", "Cal"); }, befriender},
  });
}

class ChatLateAnswer : public LateAnswerFlow<chattest::ChatFlowTest> {
protected:
  std::optional<RecordedRequest> trumpet() {
    // The button is tapped only while no popup is open, so a repeated call reuses a popup that
    // stayed up.
    if (!firstOf<CChatTrumpetLayer>(window())) {
      tapIn(window(), "trumpetCallback");
      settle(1);
    }
    CChatTrumpetLayer* popup = firstOf<CChatTrumpetLayer>(window());
    if (!popup) return std::nullopt;
    popup->getInput()->setText("hear me");
    tapIn(popup, "sendCallback");
    return chatRequest();
  }
  std::optional<RecordedRequest> muteWorld() {
    tapIn(window(), "shieldCallback");
    tapIn(window(), "shieldWorldCallback");
    return chatRequest();
  }
  void closeWindow() {
    tapIn(window(), "closeCallback");
    settle(1);
  }
};

// Item 1 is the trumpet stack, and worldOn is the state of the world channel's switch.
pb::PBPlayerInfo chatter(int trumpets, bool worldOn) {
  pb::PBPlayerInfo info = chattest::chatPlayer(worldOn);
  bagtest::addStacks(info.mutable_playercommodities(), {{1, trumpets}});
  return info;
}

// A trumpet message uses up one trumpet, 1 to 0, and leaves the switch on. Muting keeps the
// trumpet and turns the switch off.
TEST_F(ChatLateAnswer, TheRecordAskedAgainAfterALateAnswerIsTheOneTheClientHolds) {
  const auto open = [this] { openWindow(); };
  const auto close = [this] { closeWindow(); };
  // The mute case has refusal code 0 and no refusal text, which marks it as having no refused
  // retry.
  runAll({
      {"a trumpet message", chatter(1, true), open, [this] { return trumpet(); }, close, pb::CHAT_SEND_RESPONSE,
       nullptr, pb::BAD_REQUEST_NOT_ENOUGH_ITEMS, [] { return said("badRequest"); }, chatter(0, true)},
      {"the world channel muted", chatter(1, true), open, [this] { return muteWorld(); }, close,
       pb::CHAT_SWITCH_RESPONSE, nullptr, 0, nullptr, chatter(1, false)},
  });
}

}  // namespace
