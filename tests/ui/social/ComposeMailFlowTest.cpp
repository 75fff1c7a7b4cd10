// The mail composer opened from a mail tab: the boxes and their limits, two attachments picked
// from the bag and taken off again, the asking price or the coins sent through the number entry,
// the request the game server receives and what a sent or refused mail changes.
#include "CItemChooseLayer.h"
#include "CItemQuantityChooseLayer.h"
#include "CMyItemButtonLayer.h"
#include "CProtocolClient.h"
#include "MailTestKit.h"
#include "eng/JavaBridge.h"

using namespace mailtest;

namespace {

// Drives the mail composer as a player would, pressing its buttons and reading back its boxes,
// labels and menus. Tests that compose a new mail start with openComposer, which sets up the bag,
// the gold and the event recorder; attach, enterAmount and fill use the composer it leaves open,
// so they must come after it. Tests that send then take the recorded SEND_MAIL request, check its
// fields, and where the outcome matters answer it and look at the composer, the bag, the gold and
// the events. The reply test opens the composer from a received message instead.
class ComposeMail : public MailFlowTest {
protected:
  // A player with 3 experience potions and 25 of a material, then the composer from the player tab.
  void openComposer(int gold = 1200) {
    // A test may open the composer several times on one fixture, as the refusal cases do, so
    // events of an earlier round must not count in the next.
    m_events.clear();
    eng::JavaBridge::testHost().define("com/brisvale/yom/main", "umengEvent", "(Ljava/lang/String;)V",
                                       [this](const std::vector<eng::JavaValue>& a) {
                                         m_events.push_back(a.at(0).s);
                                         return eng::JavaValue();
                                       });
    pb::PBPlayerInfo info = player(10);
    info.set_gold(gold);
    pb::PBItemInfo* goods = info.add_playercommodities();
    goods->set_itemid(2);
    // The counts matter to the tests: sending 2 of these 3 and 5 of the 25 below must leave 1 and
    // 20.
    goods->set_itemcount(3);
    addMaterial(info, 70, 25);
    openMailbox(info, {{12, pb::MESSAGE, "Cid", "Hello", {}}});
    // A fatal assertion inside a helper returns only from that helper, so the failure has to be
    // looked for here before the mailbox is used.
    if (HasFatalFailure()) return;
    showTab(CEmailLayer::TAB_PLAYER);
    press(tab(CEmailLayer::TAB_PLAYER), "newMailCallback");
    ASSERT_NE(composer(), nullptr);
  }
  // Picks the bag item through the chooser, with a quantity when the stack asks for one.
  void attach(int itemId, int quantity) {
    press(composer(), "addAttachCallback");
    CItemChooseLayer* chooser = firstOf<CItemChooseLayer>(scene());
    ASSERT_NE(chooser, nullptr);
    CMyItemButtonLayer* cell = nullptr;
    for (CMyItemButtonLayer* each : allOf<CMyItemButtonLayer>(chooser))
      if (each->getItemId() == itemId) cell = each;
    ASSERT_NE(cell, nullptr) << itemId;
    tapNode(cell->getButton());
    settle(1);
    // The quantity window is optional: when none opens, the tap alone has attached the item and
    // the quantity argument goes unused.
    if (CItemQuantityChooseLayer* count = firstOf<CItemQuantityChooseLayer>(scene())) {
      count->getEditBox()->setText(std::to_string(quantity));
      count->okCallback(nullptr);
      settle(1);
    }
  }
  // The number entry for the kind of amount, the text typed, OK.
  void enterAmount(const char* button, const std::string& typed) {
    // The callback name chooses the kind of amount, "sendCoinCallback" or "salesPriceCallback";
    // both open the same entry layer, so the rest of the steps are shared.
    press(composer(), button);
    CCoinInputLayer* entry = firstOf<CCoinInputLayer>(scene());
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->getBox()->typeText(typed));
    press(entry, "okCallback");
  }
  std::vector<std::string> m_events;  // the analytics events the host got
  // Results of typing are not checked here, so a text over a box's limit is shortened without
  // failing the helper; the limits test relies on that.
  void fill(const std::string& receiver, const std::string& title, const std::string& content) {
    composer()->getReceiverBox()->typeText(receiver);
    composer()->getTitleBox()->typeText(title);
    composer()->getContentBox()->typeText(content);
  }
};

TEST_F(ComposeMail, TheBoxesKeepTheirLimitsAndAnEmptyReceiverOrTitleSendsNothing) {
  openComposer();
  EXPECT_FALSE(menuEnabled("m_mMenu", mailbox()));
  // While the composer is open it takes the server's answers in place of the mailbox, whose menu
  // is locked.
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(composer()));
  EXPECT_FALSE(enabled(composer(), "m_mSalePrice"));
  EXPECT_FALSE(shown(composer(), "m_lCoinCount"));
  EXPECT_EQ(composer()->getReceiverBox()->placeHolder(), text("inputSend"));
  // Each text is longer than its box allows: 8 characters become 7, 10 become 9 and 45 become 40.
  fill("Abcdefgh", "0123456789", std::string(45, 'x'));
  EXPECT_EQ(composer()->getReceiverBox()->getText(), "Abcdefg");
  EXPECT_EQ(composer()->getTitleBox()->getText(), "012345678");
  EXPECT_EQ(composer()->getContentBox()->getText(), std::string(40, 'x'));

  composer()->getReceiverBox()->setText("");
  press(composer(), "sendCallback");
  EXPECT_TRUE(toastShows(text("emailReceiverNull")));
  // The receiver is filled again so that the next press gets past that check and reaches the empty
  // title.
  composer()->getReceiverBox()->setText("Bob");
  composer()->getTitleBox()->setText("");
  press(composer(), "sendCallback");
  EXPECT_TRUE(toastShows(text("emailTitleNull")));
  // One look after both presses is enough, since neither may have sent a request.
  EXPECT_FALSE(nextMail(pb::SEND_MAIL, 30).has_value());

  // Cancel gives the mailbox its menus and the observer back.
  press(composer(), "cancelCallback");
  EXPECT_EQ(composer(), nullptr);
  EXPECT_TRUE(menuEnabled("m_mMenu", mailbox()));
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(mailbox()));
}

TEST_F(ComposeMail, TwoAttachmentsAndCoinsSentGoOutAndLeaveTheBagAndGold) {
  openComposer();
  attach(2, 2);
  EXPECT_EQ(composer()->getAttachCount(), 1);
  EXPECT_TRUE(enabled(composer(), "m_mSalePrice"));
  attach(70, 5);
  EXPECT_EQ(composer()->getAttachCount(), 2);
  // Two attachments are the limit, so the add button goes off with the second.
  EXPECT_FALSE(enabled(composer(), "m_mAddAttach"));
  EXPECT_EQ(composer()->getAttachCell(1)->getPosition(), eng::Point(145, 61));
  enterAmount("sendCoinCallback", "100");
  EXPECT_EQ(composer()->getSendCoin(), 100);
  EXPECT_EQ(label(composer(), "m_lCoinCount"), text("payCoin") + ":100");
  // Coins sent and an asking price exclude each other: choosing one turns the other's button off,
  // even with items attached.
  EXPECT_FALSE(enabled(composer(), "m_mSalePrice"));
  fill("Bob", "Gifts", "For you");
  press(composer(), "sendCallback");
  std::optional<RecordedRequest> send = nextMail(pb::SEND_MAIL);
  ASSERT_TRUE(send.has_value());
  const auto& request = send->as<pb::PBMailRequest>();
  EXPECT_EQ(request.receiver(), "Bob");
  EXPECT_EQ(request.title(), "Gifts");
  EXPECT_EQ(request.content(), "For you");
  ASSERT_EQ(request.attachment_size(), 2);
  EXPECT_EQ(request.attachment(0).itemid(), 2);
  EXPECT_EQ(request.attachment(0).itemcount(), 2);
  EXPECT_EQ(request.attachment(1).itemid(), 70);
  EXPECT_EQ(request.attachment(1).itemcount(), 5);
  EXPECT_FALSE(request.has_offer());
  EXPECT_EQ(request.sendcoin(), 100);
  EXPECT_TRUE(composer()->isWaiting());
  // Gold is read after the request went out and before its answer, so the check below shows that
  // the 100 coins leave on the answer: 1200 becomes 1100.
  const int gold = me().gold;
  answer(*send, pb::MAIL_SEND_RESPONSE);
  EXPECT_TRUE(toastShows(text("emailSendSuccess")));
  EXPECT_EQ(composer(), nullptr);
  EXPECT_EQ(me().gold, gold - 100);
  EXPECT_EQ(CPbModel::sharedPbModel()->getItemQuantity(2), 1);
  EXPECT_EQ(CPbModel::sharedPbModel()->getItemQuantity(70), 20);
  // Comparing the whole list also proves that the event was reported once and that no other came
  // with it.
  EXPECT_EQ(m_events, std::vector<std::string>{"TradeMailCount"});
  EXPECT_TRUE(menuEnabled("m_mMenu", mailbox()));
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(mailbox()));
}

TEST_F(ComposeMail, TakingTheFirstAttachmentOffMovesTheSecondUpAndAnAskingPriceNeedsOne) {
  openComposer();
  attach(2, 1);
  attach(70, 3);
  enterAmount("salesPriceCallback", "250");
  EXPECT_EQ(composer()->getOffer(), 250);
  EXPECT_EQ(label(composer(), "m_lCoinCount"), text("collectCoin") + ":250");
  EXPECT_FALSE(enabled(composer(), "m_mSendCoin"));
  press(composer(), "attachCallback");  // the first slot (tag 1) is the first button of the callback
  EXPECT_EQ(composer()->getAttachCount(), 1);
  EXPECT_EQ(composer()->getAttachCell(0)->getItemId(), 70);
  // The remaining item moves from x 145 to the first slot at x 103, and the second slot becomes
  // empty.
  EXPECT_EQ(composer()->getAttachCell(0)->getPosition(), eng::Point(103, 61));
  EXPECT_EQ(composer()->getAttachCell(1), nullptr);
  EXPECT_TRUE(enabled(composer(), "m_mAddAttach"));
  press(composer(), "attachCallback");
  EXPECT_EQ(composer()->getAttachCount(), 0);
  // An asking price cannot outlive the last attachment: it returns to 0, its label hides, and
  // sending coins is possible again.
  EXPECT_EQ(composer()->getOffer(), 0);
  EXPECT_FALSE(shown(composer(), "m_lCoinCount"));
  EXPECT_FALSE(enabled(composer(), "m_mSalePrice"));
  EXPECT_TRUE(enabled(composer(), "m_mSendCoin"));

  // Coins sent need no attachment: they stay chosen and shown, and go out.
  enterAmount("sendCoinCallback", "40");
  attach(2, 1);
  // An attachment normally frees the price button, but the 40 coins already chosen keep it off.
  EXPECT_FALSE(enabled(composer(), "m_mSalePrice"));
  press(composer(), "attachCallback");
  EXPECT_EQ(composer()->getSendCoin(), 40);
  EXPECT_TRUE(shown(composer(), "m_lCoinCount"));
  // Empty content is allowed; only the receiver and the title are required.
  fill("Bob", "Coins", "");
  press(composer(), "sendCallback");
  std::optional<RecordedRequest> send = nextMail(pb::SEND_MAIL);
  ASSERT_TRUE(send.has_value());
  EXPECT_EQ(send->as<pb::PBMailRequest>().sendcoin(), 40);
  EXPECT_EQ(send->as<pb::PBMailRequest>().attachment_size(), 0);
}

TEST_F(ComposeMail, TheNumberEntryKeepsToDigitsAndToTheGoldHeld) {
  // Holding exactly 500 puts the limit between the two amounts confirmed below: 501 is refused and
  // 500 accepted.
  openComposer(500);
  press(composer(), "sendCoinCallback");
  CCoinInputLayer* entry = firstOf<CCoinInputLayer>(scene());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(label(entry, "m_lTitle"), text("confirm") + text("payCoin"));
  EXPECT_EQ(entry->getBox()->getText(), "0");
  const struct {
    const char* typed;
    // "12a" is refused whole, not cut to 12, and "123456" is lowered to the maximum 99999, not cut
    // to five digits. "501" has to stay last, because the OK press after the loop confirms what
    // the box then holds. It shows that typing ignores the gold held, which is checked only on OK.
    const char* shows;
  } cases[] = {{"12a", "0"}, {"123456", "99999"}, {"", "0"}, {"501", "501"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    entry->getBox()->typeText(c.typed);
    EXPECT_EQ(entry->getBox()->getText(), c.shows);
  }
  press(entry, "okCallback");
  EXPECT_TRUE(toastShows(text("coinNotEnough")));
  // The refused entry stays open, which is why the same pointer can take the corrected amount.
  EXPECT_NE(firstOf<CCoinInputLayer>(scene()), nullptr);
  entry->getBox()->typeText("500");
  press(entry, "okCallback");
  EXPECT_EQ(firstOf<CCoinInputLayer>(scene()), nullptr);
  EXPECT_EQ(composer()->getSendCoin(), 500);
  EXPECT_TRUE(menuEnabled("m_mMenu", composer()));
}

TEST_F(ComposeMail, ARefusedMailKeepsTheComposerOpenWithItsContents) {
  // The first two refusals come in the mail's own response type and differ by code; the third
  // comes as the general refusal type. Each must release the composer and show its own toast.
  const struct {
    pb::PBPayloadType type;
    int code;
    const char* toast;
  } cases[] = {{pb::MAIL_SEND_RESPONSE, pb::BAD_REQUEST_RECEIVER_NOTEXIST, "emailSendFailPlayerNotExist"},
               {pb::MAIL_SEND_RESPONSE, pb::BAD_REQUEST_NOT_ENOUGH_ITEMS, "emailSendFail"},
               {pb::BAD_REQUEST_RESPONSE, pb::BAD_REQUEST, "badRequest"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toast);
    // A refusal leaves the composer open, so each case needs a fresh start before opening another.
    restart();
    openComposer();
    fill("Nobody", "Hi", "");
    press(composer(), "sendCallback");
    std::optional<RecordedRequest> send = nextMail(pb::SEND_MAIL);
    ASSERT_TRUE(send.has_value());
    // A message alone: no amounts, no analytics.
    EXPECT_FALSE(send->as<pb::PBMailRequest>().has_offer());
    // The field must be absent, which is stricter than a value of 0.
    EXPECT_FALSE(send->as<pb::PBMailRequest>().has_sendcoin());
    answer(*send, c.type, c.code);
    EXPECT_TRUE(toastShows(text(c.toast)));
    ASSERT_NE(composer(), nullptr);
    // With waiting over and the menu free, the player can correct the mail and send it again.
    EXPECT_FALSE(composer()->isWaiting());
    EXPECT_TRUE(menuEnabled("m_mMenu", composer()));
    EXPECT_EQ(composer()->getReceiverBox()->getText(), "Nobody");
    EXPECT_TRUE(m_events.empty());
  }
}

TEST_F(ComposeMail, AReplyIsAddressedToTheSender) {
  // The mailbox is opened directly because openComposer would already have opened an empty
  // composer; here the reply button must do it and fill in the sender "Cid".
  openMailbox(player(10), {{12, pb::MESSAGE, "Cid", "Hello", {}}});
  showTab(CEmailLayer::TAB_PLAYER);
  press(tab(CEmailLayer::TAB_PLAYER), "replyCallback");
  ASSERT_NE(composer(), nullptr);
  EXPECT_EQ(composer()->getReceiverBox()->getText(), "Cid");
}

}  // namespace
