// The mailbox opened from the social frame: its list fetched once, the announcement, the player
// and system tabs with their rows, counters, contents and pick states; picking with the price and
// bag questions and the credit of a pick; deleting after the confirmation; clearing a tab, whose
// two answers each remove their own type; and the new-mail notification.
#include "CDialogLayer.h"
#include "CEquipInfoLayer.h"
#include "CMyItemButtonLayer.h"
#include "CProtocolClient.h"
#include "CStorageLayer.h"
#include "CTools.h"
#include "MailTestKit.h"

using namespace mailtest;

namespace {

// Adds nothing to the kit's fixture and just gives these tests their suite name.
class Mail : public MailFlowTest {};

// The values after the attachments are the asking price, the coins carried, the pick state and
// whether the mail was read. This one asks nothing, carries 300 coins, and is both unpicked and
// unread.
const MailSpec kTrade{11, pb::TRADE, "Bob", "Potions", {{2, 3}, {70, 5}}, 0, 300, pb::UNPICK, false};
// Already picked and read, with nothing attached, so it gives a contrast to the trade mail in the
// delete and clear tests.
const MailSpec kMessage{12, pb::MESSAGE, "Cid", "Hello", {}, 0, 0, pb::PICKED, true};
// Item 101 is a piece of equipment, unlike the stackable items 2 and 70 of the trade mail.
const MailSpec kSystem{13, pb::SYSTEM, "", "Reward", {{101, 1}}, 0, 0, pb::UNPICK, true};

TEST_F(Mail, TheMailboxFetchesItsListOnceAndShowsTheAnnouncementAndBothTabs) {
  openMailbox(player(10), {kTrade, kMessage, kSystem});
  CEmailLayer* box = mailbox();
  ASSERT_NE(box, nullptr);
  // Server answers reach the screen through the protocol client's observer, so the mailbox has to
  // be the one registered.
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(box));
  EXPECT_EQ(box->getCurrentTab(), CEmailLayer::TAB_NOTICE);
  EXPECT_EQ(box->getNoticeTab()->getText()->getString(), "Welcome to the new season");
  EXPECT_EQ(findMember(box, "m_sColumnBg")->getPosition(), eng::Point(147, 320));
  // The player tab is not built until it is first shown, which is why it is null here.
  EXPECT_EQ(tab(CEmailLayer::TAB_PLAYER), nullptr);
  EXPECT_TRUE(menuEnabled("m_mMenu", box));
  // The list is held in the order the tabs show it.
  EXPECT_EQ(heldIds(), (std::vector<int64_t>{11, 12, 13}));

  showTab(CEmailLayer::TAB_PLAYER);
  CEmailPlayerLayer* players = tab(CEmailLayer::TAB_PLAYER);
  ASSERT_NE(players, nullptr);
  EXPECT_EQ(findMember(box, "m_sColumnBg")->getPosition(), eng::Point(227, 320));
  EXPECT_FALSE(box->getNoticeTab()->isVisible());
  // The system mail is left out of this tab and of its counter, so three held mails give two rows
  // and 2/30.
  EXPECT_EQ(titles(CEmailLayer::TAB_PLAYER), (std::vector<std::string>{"Potions", "Hello"}));
  EXPECT_EQ(label(players, "m_lCount"), "2/30");
  CMyEmailItemLayer* first = players->getRows()[0];
  EXPECT_EQ(first->getSenderLabel()->getString(), "Bob");
  EXPECT_EQ(first->getKindIcon()->displayFrameName(), "email_personal_icon.png");
  // The first mail is chosen and, being unread, opened once on the server.
  EXPECT_EQ(players->getChosenRow(), first);
  // The mail is marked read on the client without waiting: the sign below has changed although
  // this request is never answered.
  std::optional<RecordedRequest> open = nextMail(pb::OPEN_MAIL);
  ASSERT_TRUE(open.has_value());
  EXPECT_EQ(open->as<pb::PBMailRequest>().mailid(), 11);
  EXPECT_EQ(first->getReadSign()->displayFrameName(), "email_readed.png");
  EXPECT_EQ(label(players, "m_lSend"), text("emailSend") + "：Bob");
  EXPECT_EQ(label(players, "m_lTitle"), text("emailTitle") + ": Potions");
  // The content label puts two spaces before the mail's text.
  EXPECT_EQ(label(players, "m_lContent"), "  text of Potions");
  EXPECT_EQ(label(players, "m_lGetCoin"), CTools::formatString("getCoin", 300));
  EXPECT_TRUE(enabled(players, "m_mGetAttach"));
  EXPECT_NE(players->getAttachCell(0), nullptr);
  EXPECT_NE(players->getAttachCell(1), nullptr);

  showTab(CEmailLayer::TAB_SYSTEM);
  CEmailPlayerLayer* system = tab(CEmailLayer::TAB_SYSTEM);
  ASSERT_NE(system, nullptr);
  // Switching tabs hides the player tab and keeps it alive, so the pointer taken earlier is still
  // valid.
  EXPECT_FALSE(players->isVisible());
  EXPECT_EQ(titles(CEmailLayer::TAB_SYSTEM), std::vector<std::string>{"Reward"});
  EXPECT_EQ(system->getRows()[0]->getSenderLabel()->getString(), text("emailSendSystem"));
  EXPECT_EQ(system->getRows()[0]->getKindIcon()->displayFrameName(), "email_system_icon.png");
  EXPECT_EQ(label(system, "m_lSend"), text("emailSend") + "：" + text("emailSendSystem"));
  // A system mail has no one to reply to, so the button is missing from this tab and not merely
  // disabled.
  EXPECT_EQ(findMember(system, "m_mReply"), nullptr);

  // A second opening shows the held list without asking again.
  tap("returnCallback");
  // The mailbox is left for the home screen first, so the next opening builds a new screen and
  // shows that the list outlives the old one.
  ASSERT_TRUE(pump([&] { return screen() == "CHomeLayer"; }));
  tap("emailCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CEmailLayer"; }));
  settle(2);
  EXPECT_FALSE(mailbox()->isWaiting());
  EXPECT_TRUE(menuEnabled("m_mMenu", mailbox()));
  // The second argument bounds the wait, so a request that comes a little late would still be
  // caught.
  EXPECT_FALSE(nextMail(pb::GET_MAIL_LIST, 30).has_value());
}

// Rows are 52 high and the view 175. Three rows need 156, so the container stays at 175 and the
// first row stands at 175 - 52 = 123, then 71 and 19. Four need 208, so the container grows to 208
// and the rows run from 156 down to 0.
TEST_F(Mail, RowsStandFromTheTopUntilTheListOutgrowsTheView) {
  const struct {
    int count;
    float height;
    std::vector<float> ys;
  } cases[] = {{3, 175, {123, 71, 19}}, {4, 208, {156, 104, 52, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    // The list is fetched once and then kept, so without a restart the second case would still
    // show the first one's mails.
    restart();
    std::vector<MailSpec> mails;
    for (int i = 0; i < c.count; ++i) mails.push_back({100 + i, pb::MESSAGE, "Bob", "m" + std::to_string(i), {}});
    openMailbox(player(10), mails);
    showTab(CEmailLayer::TAB_PLAYER);
    CEmailPlayerLayer* players = tab(CEmailLayer::TAB_PLAYER);
    EXPECT_EQ(players->getContainer()->getContentSize().height, c.height);
    std::vector<float> ys;
    for (CMyEmailItemLayer* row : players->getRows()) ys.push_back(row->getPosition().y);
    // The positions are whole numbers, which floats hold exactly, so comparing them with == is
    // reliable.
    EXPECT_EQ(ys, c.ys);
    EXPECT_EQ(titles(CEmailLayer::TAB_PLAYER).front(), "m0");
  }
  // An empty tab: 0/30, nothing chosen, reply, delete and pick off.
  restart();
  // With nothing chosen the sender label is its bare caption, without the colon and name, and
  // writing a new mail stays possible.
  openMailbox(player(10), {});
  showTab(CEmailLayer::TAB_PLAYER);
  CEmailPlayerLayer* players = tab(CEmailLayer::TAB_PLAYER);
  EXPECT_EQ(label(players, "m_lCount"), "0/30");
  EXPECT_EQ(players->getChosenRow(), nullptr);
  for (const char* button : {"m_mReply", "m_mDelete", "m_mGetAttach"}) EXPECT_FALSE(enabled(players, button)) << button;
  EXPECT_TRUE(enabled(players, "m_mNewEmail"));
  EXPECT_EQ(label(players, "m_lSend"), text("emailSend"));
}

// The pick button, the picked label and the invalid sign are separate states, and at most one is
// on in a case. A picked mail keeps its attachment cell but loses the backgrounds, while an
// invalid one keeps both and cannot be picked.
TEST_F(Mail, TheContentAreaShowsCoinsAttachmentsAndThePickState) {
  const struct {
    const char* name;
    MailSpec mail;
    std::string coins;  // "" hidden
    int cells;
    bool pick, picked, invalid, backs;
  } cases[] = {
      {"unpicked coins and items", {1, pb::TRADE, "Bob", "a", {{2, 1}}, 0, 50, pb::UNPICK}, "getCoin", 1, true, false, false, true},
      {"asking price wins over coins", {1, pb::TRADE, "Bob", "a", {{2, 1}}, 80, 50, pb::UNPICK}, "offerCoin", 1, true, false, false, true},
      {"picked", {1, pb::TRADE, "Bob", "a", {{2, 1}}, 0, 50, pb::PICKED}, "", 1, false, true, false, false},
      {"invalid", {1, pb::TRADE, "Bob", "a", {{2, 1}, {70, 2}}, 0, 0, pb::INVALID}, "", 2, false, false, true, true},
      {"three attachments show two", {1, pb::TRADE, "Bob", "a", {{2, 1}, {70, 2}, {14, 1}}, 0, 0, pb::UNPICK}, "", 2, true, false, false, true},
      {"an asking price alone has no pick area", {1, pb::TRADE, "Bob", "a", {}, 80, 0, pb::UNPICK}, "", 0, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    openMailbox(player(10), {c.mail});
    showTab(CEmailLayer::TAB_PLAYER);
    CEmailPlayerLayer* players = tab(CEmailLayer::TAB_PLAYER);
    // The coins column holds a text key. The carried amount is 50 and the asking price 80 in the
    // cases that use them, so the key decides which number is filled in.
    const std::string coins = c.coins.empty() ? "" : CTools::formatString(c.coins, c.coins == "getCoin" ? 50 : 80);
    EXPECT_EQ(shown(players, "m_lGetCoin"), !coins.empty());
    if (!coins.empty()) {
      EXPECT_EQ(label(players, "m_lGetCoin"), coins);
    }
    int cells = 0;
    // A comparison counts as 1 or 0 when added, so this counts the filled slots. There are two
    // slots, so a third attachment has no cell though it is still part of the mail.
    for (int slot = 0; slot < 2; ++slot) cells += players->getAttachCell(slot) != nullptr;
    EXPECT_EQ(cells, c.cells);
    EXPECT_EQ(enabled(players, "m_mGetAttach"), c.pick);
    EXPECT_EQ(shown(players, "m_lAlreadyGetAttach"), c.picked);
    EXPECT_EQ(shown(players, "m_sInvalid"), c.invalid);
    EXPECT_EQ(shown(players, "m_sFirstAttachBg"), c.backs);
  }
}

// The attachment pairs in MailSpec have no place for a strengthening level. The answer is
// therefore built and changed first, and the mailbox is opened by hand with it.
TEST_F(Mail, AnEquipmentAttachmentIsShownByItsIdAndStrengtheningLevel) {
  pb::PBMailGetResponse list = mailList({kSystem});
  list.mutable_mail(0)->mutable_attachment(0)->set_reinforementlevel(4);
  enterHome(player(10));
  openFromSocialFrame();
  std::optional<RecordedRequest> request = nextMail(pb::GET_MAIL_LIST);
  ASSERT_TRUE(request.has_value());
  replyAndSettle(m_game, *request, pb::MAIL_GET_RESPONSE, &list, 0);
  showTab(CEmailLayer::TAB_SYSTEM);
  CMyItemButtonLayer* cell = tab(CEmailLayer::TAB_SYSTEM)->getAttachCell(0);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->getItemType(), CConstants::ITEM_TYPE_EQUIP);
  // The mail brings an id and a level but no equipment record, so the cell and its details must
  // work without one.
  EXPECT_EQ(cell->getEquipInfo(), nullptr);
  EXPECT_TRUE(cell->getButton()->isEnabled());
  EXPECT_TRUE(cell->getIcon()->isVisible());
  // For equipment the count label shows the strengthening level instead of a quantity.
  EXPECT_EQ(cell->getCountLabel()->getString(), "+ 4");
  tapNode(cell->getButton());
  settle(2);
  CEquipInfoLayer* details = firstOf<CEquipInfoLayer>(scene());
  ASSERT_NE(details, nullptr);
  EXPECT_EQ(details->getItemType(), CConstants::ITEM_TYPE_EQUIP);
  // The equipment is not the player's yet, so the details offer no operation on it.
  EXPECT_EQ(details->getOperation(), CEquipInfoLayer::VIEW_ONLY);
  EXPECT_EQ(details->getLevelLabel()->getString(), "+ 4");
  // The details lie over the mailbox, whose menu stays locked until they close. Afterwards the
  // mailbox must also be the observer again, or it would miss later answers.
  EXPECT_FALSE(menuEnabled("m_mMenu", mailbox()));
  tap("closeCallback");
  settle(2);
  EXPECT_EQ(firstOf<CEquipInfoLayer>(scene()), nullptr);
  EXPECT_TRUE(menuEnabled("m_mMenu", mailbox()));
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(mailbox()));
}

TEST_F(Mail, APickAsksThePriceChecksGoldAndBagAndCreditsWhatWasAsked) {
  // 1200 gold: sendCoin 300 and an asking price of 100 leave 1400.
  MailSpec priced = kTrade;
  priced.offer = 100;
  openMailbox(player(10), {priced});
  showTab(CEmailLayer::TAB_PLAYER);
  CEmailPlayerLayer* players = tab(CEmailLayer::TAB_PLAYER);
  // The gold is read before the pick so that the check below compares against the record the
  // client held.
  const int gold = me().gold;
  press(players, "getAttachCallback");
  // The price question comes before any request: the pick is sent from its OK button.
  ASSERT_NE(mailbox()->getDialog(), nullptr);
  EXPECT_EQ(dialogText(), CTools::formatString("emailOffCoin", 100));
  EXPECT_FALSE(menuEnabled("m_mMenu", mailbox()));
  tapNode(findMember(mailbox()->getDialog(), "m_pMenuItemOk"));
  std::optional<RecordedRequest> pick = nextMail(pb::PICK_MAIL_ATTACHMENT);
  ASSERT_TRUE(pick.has_value());
  EXPECT_EQ(pick->as<pb::PBMailRequest>().mailid(), 11);
  EXPECT_TRUE(mailbox()->isWaiting());
  // A notification replaces the list's records meanwhile: the credit is what was asked for.
  pb::PBMailNotification arrival;
  *arrival.add_mail() = mail({20, pb::MESSAGE, "Dee", "New", {}});
  m_game.sendPacket(pb::MAIL_NOTIFICATION, arrival);
  // The notification has to be handled before the pick is answered. Otherwise the answer would
  // meet the old records and the test would prove nothing about the replacement.
  ASSERT_TRUE(pump([&] { return heldIds().size() == 2; }));
  answer(*pick, pb::MAIL_PICK_ATTACHMENT_RESPONSE);
  EXPECT_TRUE(toastShows(text("emailGetAttachSuccess")));
  EXPECT_EQ(me().gold, gold + 300 - 100);
  EXPECT_EQ(CPbModel::sharedPbModel()->getItemQuantity(2), 3);
  EXPECT_EQ(CPbModel::sharedPbModel()->getItemQuantity(70), 5);
  // The status is looked up again by id, because the records were replaced and a pointer taken
  // earlier could be stale.
  EXPECT_EQ(CMailList::find(11)->status, pb::PICKED);
  EXPECT_FALSE(mailbox()->isWaiting());
  EXPECT_TRUE(menuEnabled("m_mMenu", mailbox()));
  // The rebuilt tab shows the first mail again: the picked one, with its pick area gone.
  EXPECT_EQ(players->getChosenRow()->getEmailId(), 11);
  EXPECT_FALSE(enabled(players, "m_mGetAttach"));
  EXPECT_TRUE(shown(players, "m_lAlreadyGetAttach"));
}

// Both limits are tried at the boundary and one past it. The trade mail's two stacks need two
// slots, so 2 free pass and 1 does not. With 1200 gold a price of 1200 passes and 1201 stops, even
// though the mail carries 300 coins: they do not count towards its own price.
TEST_F(Mail, APickStopsAtTooLittleGoldOrAFullBag) {
  const struct {
    const char* name;
    int offer;
    int gold;
    int bagFree;
    const char* stop;  // the toast, "bag" for the bag-full question, or null when the pick goes out
  } cases[] = {
      {"gold equal to the price passes", 1200, 1200, 40, nullptr},
      {"one coin short", 1201, 1200, 40, "emailLackCoin"},
      {"free slots equal to those needed pass", 0, 1200, 2, nullptr},
      {"one slot short", 0, 1200, 1, "bag"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    pb::PBPlayerInfo info = player(10);
    info.set_gold(c.gold);
    // The capacity is used as the number of free slots, which holds as long as player(10) has
    // nothing in the bag.
    info.set_bagcapacity(c.bagFree);
    MailSpec spec = kTrade;
    spec.offer = c.offer;
    openMailbox(info, {spec});
    showTab(CEmailLayer::TAB_PLAYER);
    press(tab(CEmailLayer::TAB_PLAYER), "getAttachCallback");
    // A mail without a price goes straight to the bag check, so there is no first question to
    // confirm.
    if (c.offer > 0) {
      ASSERT_NE(mailbox()->getDialog(), nullptr);
      tapNode(findMember(mailbox()->getDialog(), "m_pMenuItemOk"));
      settle(1);
    }
    if (!c.stop) {
      // Sending the request is the whole result wanted here. It stays unanswered, and the restart
      // of the next case discards it.
      EXPECT_TRUE(nextMail(pb::PICK_MAIL_ATTACHMENT).has_value());
      continue;
    }
    if (std::string(c.stop) == "bag") {
      ASSERT_NE(mailbox()->getDialog(), nullptr);
      EXPECT_EQ(dialogText(), text("storgeFullaClean"));
      // OK on the bag question leads to the storage screen, where the player can make room, and
      // the pick is dropped.
      tapNode(findMember(mailbox()->getDialog(), "m_pMenuItemOk"));
      ASSERT_TRUE(pump([&] { return screen() == "CStorageLayer"; }));
      EXPECT_NE(scene()->getChildByTag(CStorageLayer::TAG), nullptr);
    } else {
      EXPECT_TRUE(toastShows(text(c.stop)));
      // Too little gold ends in a toast with no further question, so the mailbox has to be usable
      // again at once.
      EXPECT_TRUE(menuEnabled("m_mMenu", mailbox()));
    }
    // Both stops happen on the client, so the server must not hear of the pick.
    EXPECT_FALSE(nextMail(pb::PICK_MAIL_ATTACHMENT, 30).has_value());
  }
}

// An invalidated mail has its own text, while the other refusal shown here gives the general
// failure. Neither may credit gold or items or mark the mail picked, so the mail can still be
// tried again.
TEST_F(Mail, APickRefusedChangesNothing) {
  const struct {
    int code;
    const char* toast;
  } cases[] = {{pb::BAD_REQUEST_MAIL_INVALIDATED, "emailGetAttachInvalid"}, {pb::BAD_REQUEST_NO_BAG_SPACE, "emailGetAttachFail"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toast);
    restart();
    openMailbox(player(10), {kTrade});
    showTab(CEmailLayer::TAB_PLAYER);
    const int gold = me().gold;
    press(tab(CEmailLayer::TAB_PLAYER), "getAttachCallback");
    std::optional<RecordedRequest> pick = nextMail(pb::PICK_MAIL_ATTACHMENT);
    ASSERT_TRUE(pick.has_value());
    // The refusal comes under the pick's own response type and differs from a success by its code.
    answer(*pick, pb::MAIL_PICK_ATTACHMENT_RESPONSE, c.code);
    EXPECT_TRUE(toastShows(text(c.toast)));
    EXPECT_EQ(me().gold, gold);
    EXPECT_EQ(CPbModel::sharedPbModel()->getItemQuantity(2), 0);
    EXPECT_EQ(CMailList::find(11)->status, pb::UNPICK);
    EXPECT_TRUE(menuEnabled("m_mMenu", mailbox()));
  }
}

// An unpicked mail gets the question about its attachments, and a picked one gets the plain
// question.
TEST_F(Mail, DeletingAsksFirstWithTheTextOfThePickState) {
  const struct {
    MailSpec mail;
    const char* affirm;
  } cases[] = {{kTrade, "emailDeleteAffirmAttach"}, {kMessage, "emailDeleteAffirm"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.affirm);
    restart();
    // The second mail must survive, which shows that the delete removes by id and does not empty
    // the tab.
    openMailbox(player(10), {c.mail, {30, pb::MESSAGE, "Eve", "Keep", {}}});
    showTab(CEmailLayer::TAB_PLAYER);
    CEmailPlayerLayer* players = tab(CEmailLayer::TAB_PLAYER);
    press(players, "deleteCallback");
    // This question belongs to the tab, unlike the price and bag questions, which the mailbox
    // holds.
    ASSERT_NE(players->getConfirmation(), nullptr);
    EXPECT_EQ(dialogText(), text(c.affirm));
    EXPECT_FALSE(menuEnabled("m_mMenu", mailbox()));
    tapNode(findMember(players->getConfirmation(), "m_pMenuItemOk"));
    std::optional<RecordedRequest> remove = nextMail(pb::DELETE_MAIL);
    ASSERT_TRUE(remove.has_value());
    EXPECT_EQ(remove->as<pb::PBMailRequest>().mailid(), c.mail.id);
    answer(*remove, pb::MAIL_DELETE_RESPONSE);
    EXPECT_TRUE(toastShows(text("emailDeleteSuccess")));
    EXPECT_EQ(heldIds(), std::vector<int64_t>{30});
    EXPECT_EQ(titles(CEmailLayer::TAB_PLAYER), std::vector<std::string>{"Keep"});
    EXPECT_TRUE(menuEnabled("m_mMenu", mailbox()));
  }
}

// The delete question holds the mail it asked about: another player's mail arriving under it
// redraws the tab and the chosen mail stays chosen and is the one deleted; a list from the server
// that no longer holds it makes OK a toast that sends nothing.
TEST_F(Mail, TheDeleteQuestionActsOnTheMailItAskedAboutWhateverIsRedrawnUnderIt) {
  // Both mails are of one type and share the tab, so a delete that hit the wrong row would show in
  // the ids.
  const MailSpec first{21, pb::MESSAGE, "Ann", "First", {}};
  const MailSpec second{22, pb::MESSAGE, "Ben", "Second", {}};
  pb::PBMailNotification arrival;
  *arrival.add_mail() = mail({23, pb::MESSAGE, "Cid", "Third", {}, 0, 0, pb::UNPICK, false});
  // This list leaves out mail 22, the one the open question is about.
  const pb::PBMailGetResponse withoutSecond = mailList({first});
  const struct {
    const char* name;
    pb::PBPayloadType redraw;
    const google::protobuf::Message* body;
    bool stillHeld;
  } cases[] = {{"another player's mail arrives", pb::MAIL_NOTIFICATION, &arrival, true},
               {"the server's list no longer holds it", pb::MAIL_GET_RESPONSE, &withoutSecond, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    openMailbox(player(10), {first, second});
    showTab(CEmailLayer::TAB_PLAYER);
    CEmailPlayerLayer* players = tab(CEmailLayer::TAB_PLAYER);
    ASSERT_EQ(players->getRows().size(), 2u);
    // The second row is chosen because the first is the default: falling back to the first row
    // after a redraw would then be noticed.
    tapNode(players->getRows()[1]->getButton());
    settle(1);
    ASSERT_EQ(players->getChosenRow()->getEmailId(), 22);
    press(players, "deleteCallback");
    ASSERT_NE(players->getConfirmation(), nullptr);
    // The packet is sent while the question is open, so the tab is rebuilt underneath it.
    m_game.sendPacket(c.redraw, *c.body);
    // Three rows when the arrival joins the two mails, one when the new list holds just the first.
    ASSERT_TRUE(pump([&] { return titles(CEmailLayer::TAB_PLAYER).size() == (c.stillHeld ? 3u : 1u); }));
    if (c.stillHeld) {
      EXPECT_EQ(players->getChosenRow()->getEmailId(), 22);
    }
    // The question is fetched from the tab again and must have outlived the redraw.
    tapNode(findMember(players->getConfirmation(), "m_pMenuItemOk"));
    settle(1);
    if (!c.stillHeld) {
      EXPECT_TRUE(toastShows(text("emailGone")));
      EXPECT_FALSE(nextMail(pb::DELETE_MAIL, 60).has_value());
      EXPECT_EQ(heldIds(), std::vector<int64_t>{21});
      // Nothing was sent, so no answer will come to unlock the menu: the toast path has to do it.
      EXPECT_TRUE(menuEnabled("m_mMenu", mailbox()));
      continue;
    }
    std::optional<RecordedRequest> remove = nextMail(pb::DELETE_MAIL);
    ASSERT_TRUE(remove.has_value());
    EXPECT_EQ(remove->as<pb::PBMailRequest>().mailid(), 22);
    answer(*remove, pb::MAIL_DELETE_RESPONSE);
    EXPECT_TRUE(toastShows(text("emailDeleteSuccess")));
    // The arrival stands on top, and the row that went is the one between it and the first mail.
    EXPECT_EQ(titles(CEmailLayer::TAB_PLAYER), (std::vector<std::string>{"Third", "First"}));
  }
}

// A delete whose spinner timed out is given up but owed: the mailbox works again, another mail is
// deleted, and the late answer of the first removes nothing by itself (both mails stay, the second
// delete's spinner stays); the next answer removes the second mail, and the mail list asked again
// after the late success is the server's.
TEST_F(Mail, TheLateAnswerOfADeleteGivenUpChangesNothingAndTheNextIsTheNextDeletes) {
  // The late answer comes once as a success of the delete type and once as the general refusal
  // type, which does not say which request it refuses.
  const struct {
    const char* name;
    pb::PBPayloadType type;
    int code;
  } lateAnswers[] = {{"taken", pb::MAIL_DELETE_RESPONSE, 0}, {"refused plainly", pb::BAD_REQUEST_RESPONSE, pb::BAD_REQUEST}};
  for (const auto& c : lateAnswers) {
    SCOPED_TRACE(c.name);
    restart();
    openMailbox(player(10), {{21, pb::MESSAGE, "Ann", "First", {}}, {22, pb::MESSAGE, "Ben", "Second", {}}});
    showTab(CEmailLayer::TAB_PLAYER);
    CEmailPlayerLayer* players = tab(CEmailLayer::TAB_PLAYER);
    // Chooses the row, asks for the delete and confirms it. The result is the request as sent, or
    // empty if none went out.
    const auto removeRow = [&](size_t row) {
      tapNode(players->getRows()[row]->getButton());
      settle(1);
      press(players, "deleteCallback");
      tapNode(findMember(players->getConfirmation(), "m_pMenuItemOk"));
      return nextMail(pb::DELETE_MAIL);
    };
    std::optional<RecordedRequest> first = removeRow(0);
    ASSERT_TRUE(first.has_value());
    // Just past the timeout, so the spinner gives up while the server's answer is still owed.
    advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
    EXPECT_FALSE(mailbox()->isWaiting());
    EXPECT_TRUE(menuEnabled("m_mMenu", mailbox()));
    // Giving up removed nothing, so mail 22 is still in the second row.
    std::optional<RecordedRequest> second = removeRow(1);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->as<pb::PBMailRequest>().mailid(), 22);
    // Answers come in the order of the requests, so this one belongs to the delete given up.
    // Matching it to the waiting delete would remove mail 22 too early and end its spinner.
    answer(*first, c.type, c.code);
    EXPECT_EQ(heldIds(), (std::vector<int64_t>{21, 22}));
    EXPECT_TRUE(mailbox()->isWaiting());
    answer(*second, pb::MAIL_DELETE_RESPONSE);
    EXPECT_TRUE(toastShows(text("emailDeleteSuccess")));
    EXPECT_EQ(heldIds(), std::vector<int64_t>{21});
    EXPECT_FALSE(mailbox()->isWaiting());
    // After a refusal the server still has the first mail, just as the client does, so nothing
    // needs to be fetched again.
    if (c.code != 0) continue;
    // The server deleted the first mail too: the client asks for its record and its mails again,
    // and holds the server's.
    answerRecordAskedAgain(m_game);
    // The player's record is answered before the mail list is looked for. With both deletes done
    // the server has no mails left, and the client's list must end up empty.
    std::optional<RecordedRequest> list = nextMail(pb::GET_MAIL_LIST);
    ASSERT_TRUE(list.has_value());
    const pb::PBMailGetResponse none = mailList({});
    replyAndSettle(m_game, *list, pb::MAIL_GET_RESPONSE, &none, 0);
    EXPECT_TRUE(heldIds().empty());
  }
}

// The player tab shows two mail types but a clear request names one, so one press sends two
// requests: messages first, then trades.
TEST_F(Mail, ClearingThePlayerTabWaitsForBothAnswersAndEachRemovesItsOwnType) {
  openMailbox(player(10), {kTrade, kMessage, kSystem});
  showTab(CEmailLayer::TAB_PLAYER);
  CEmailPlayerLayer* players = tab(CEmailLayer::TAB_PLAYER);
  press(players, "clearCallback");
  std::optional<RecordedRequest> first = nextMail(pb::CLEAR_MAIL_BOX);
  std::optional<RecordedRequest> second = nextMail(pb::CLEAR_MAIL_BOX);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->as<pb::PBMailRequest>().mailtype(), pb::MESSAGE);
  EXPECT_EQ(second->as<pb::PBMailRequest>().mailtype(), pb::TRADE);
  // The count of open clears keeps the mailbox waiting until both answers are in, whether they
  // succeed or fail.
  EXPECT_EQ(mailbox()->pendingClears(), 2u);
  // The first answer: the messages go, the trade mail stays, the menus stay locked.
  answer(*first, pb::MAIL_BOX_CLEAR_RESPONSE);
  EXPECT_TRUE(toastShows(text("emailClearSuccess")));
  // The answer carries no type here, so the client has to know from the order of its requests that
  // messages are meant.
  EXPECT_EQ(heldIds(), (std::vector<int64_t>{11, 13}));
  EXPECT_EQ(titles(CEmailLayer::TAB_PLAYER), std::vector<std::string>{"Potions"});
  EXPECT_TRUE(mailbox()->isWaiting());
  EXPECT_FALSE(menuEnabled("m_mMenu", mailbox()));
  // The tab has a menu of its own, which must stay locked with the mailbox's while the second
  // clear is open.
  EXPECT_FALSE(menuEnabled("m_mMenu", players));
  // The second is refused: the trade mail stays, and the menus come back.
  answer(*second, pb::MAIL_BOX_CLEAR_RESPONSE, pb::BAD_REQUEST);
  EXPECT_TRUE(toastShows(text("emailClearFail")));
  // A refused clear leaves its type alone, and the messages removed by the first answer do not
  // come back.
  EXPECT_EQ(heldIds(), (std::vector<int64_t>{11, 13}));
  EXPECT_FALSE(mailbox()->isWaiting());
  EXPECT_TRUE(menuEnabled("m_mMenu", mailbox()));

  // The system tab clears SYSTEM alone, whatever tab is shown when the answer comes.
  showTab(CEmailLayer::TAB_SYSTEM);
  press(tab(CEmailLayer::TAB_SYSTEM), "clearCallback");
  std::optional<RecordedRequest> system = nextMail(pb::CLEAR_MAIL_BOX);
  ASSERT_TRUE(system.has_value());
  EXPECT_EQ(system->as<pb::PBMailRequest>().mailtype(), pb::SYSTEM);
  answer(*system, pb::MAIL_BOX_CLEAR_RESPONSE);
  // The trade mail left from the refused clear is still held, as it is not a system mail.
  EXPECT_EQ(heldIds(), std::vector<int64_t>{11});
  EXPECT_EQ(label(tab(CEmailLayer::TAB_SYSTEM), "m_lCount"), "0/30");
}

TEST_F(Mail, NewMailRebuildsTheTabsThatExistAndAnOpenAnswerIsIgnored) {
  openMailbox(player(10), {kMessage});
  pb::PBMailNotification arrival;
  *arrival.add_mail() = mail({40, pb::TRADE, "Fay", "Fresh", {{2, 1}}, 0, 0, pb::UNPICK, false});
  m_game.sendPacket(pb::MAIL_NOTIFICATION, arrival);
  EXPECT_TRUE(toastShows(text("emailNew")));
  // The arrival goes into the held list but does not build a tab that was never shown. The tab
  // picks the mail up when it is first opened.
  EXPECT_EQ(tab(CEmailLayer::TAB_PLAYER), nullptr);
  showTab(CEmailLayer::TAB_PLAYER);
  EXPECT_EQ(titles(CEmailLayer::TAB_PLAYER), (std::vector<std::string>{"Fresh", "Hello"}));
  *arrival.mutable_mail(0) = mail({41, pb::MESSAGE, "Gus", "Later", {}});
  m_game.sendPacket(pb::MAIL_NOTIFICATION, arrival);
  ASSERT_TRUE(pump([&] { return titles(CEmailLayer::TAB_PLAYER).size() == 3; }));
  EXPECT_EQ(label(tab(CEmailLayer::TAB_PLAYER), "m_lCount"), "3/30");
  // An open is answered although the mailbox is not waiting for it, and this must neither start a
  // spinner nor lock the menu.
  m_game.sendPacket(pb::MAIL_OPEN_RESPONSE, nullptr, 0);
  settle(3);
  EXPECT_FALSE(mailbox()->isWaiting());
  EXPECT_TRUE(menuEnabled("m_mMenu", mailbox()));
}

}  // namespace

namespace {

// The price a buyer paid for the player's priced mail comes as a system mail carrying the coins:
// pushed while the mailbox is open it is listed to be taken, and taking it credits the coins.
TEST_F(Mail, APaymentPushedToTheSellerIsListedToBeTakenAndTakingItCreditsThePrice) {
  // The mailbox starts without system mails, so the row seen later can only come from the
  // notification.
  openMailbox(player(10), {kMessage});
  const int gold = me().gold;
  pb::PBMailNotification arrival;
  *arrival.add_mail() = mail({60, pb::SYSTEM, "Stand-in", "Payment", {}, 0, 50, pb::UNPICK, false});
  m_game.sendPacket(pb::MAIL_NOTIFICATION, arrival);
  EXPECT_TRUE(toastShows(text("emailNew")));
  EXPECT_EQ(me().gold, gold);  // not before it is taken
  showTab(CEmailLayer::TAB_SYSTEM);
  EXPECT_EQ(titles(CEmailLayer::TAB_SYSTEM), (std::vector<std::string>{"Payment"}));
  CEmailPlayerLayer* system = tab(CEmailLayer::TAB_SYSTEM);
  // Coins alone, with no item attached, are enough to make the mail pickable.
  EXPECT_TRUE(enabled(system, "m_mGetAttach"));
  press(system, "getAttachCallback");
  EXPECT_EQ(mailbox()->getDialog(), nullptr);  // no price to ask
  std::optional<RecordedRequest> pick = nextMail(pb::PICK_MAIL_ATTACHMENT);
  ASSERT_TRUE(pick.has_value());
  EXPECT_EQ(pick->as<pb::PBMailRequest>().mailid(), 60);
  answer(*pick, pb::MAIL_PICK_ATTACHMENT_RESPONSE);
  // With a price of 0 nothing is taken off, so the gain is the full 50.
  EXPECT_EQ(me().gold, gold + 50);
  EXPECT_EQ(CMailList::find(60)->status, pb::PICKED);
}

// The bound counts by category: of 35 messages 30 stay, and the one system mail is kept beside
// them, 31 in all. Its 20 attachments are cut to the limit.
TEST_F(Mail, AListFromTheWireKeepsThirtyMailsACategoryAndSixteenAttachmentsAMail) {
  std::vector<MailSpec> mails;
  for (int i = 0; i < 35; ++i) mails.push_back({200 + i, pb::MESSAGE, "Bob", "m" + std::to_string(i), {}});
  MailSpec heavy{300, pb::SYSTEM, "", "Heavy", {}};
  for (int i = 0; i < 20; ++i) heavy.attachments.push_back({2, 1});
  mails.push_back(heavy);
  openMailbox(player(10), mails);
  EXPECT_EQ(heldIds().size(), 31u);
  EXPECT_TRUE(logged("mails beyond 30 a category dropped"));
  ASSERT_NE(CMailList::find(300), nullptr);
  EXPECT_EQ(CMailList::find(300)->attachments.size(), MAX_MAIL_ATTACHMENTS);
  showTab(CEmailLayer::TAB_PLAYER);
  EXPECT_EQ(label(tab(CEmailLayer::TAB_PLAYER), "m_lCount"), "30/30");
  // The list is cut at its end, so the mail that came first in the answer is still on top.
  EXPECT_EQ(titles(CEmailLayer::TAB_PLAYER).front(), "m0");
}

}  // namespace

namespace {

// A category at its bound keeps the newest mails, newest first: each mail that comes goes to the
// top and the oldest goes, with one log line for each dropped.
TEST_F(Mail, NewMailAtTheThirtyMailBoundGoesOnTopAndTheOldestIsDropped) {
  std::vector<MailSpec> shown;  // T30 (the newest) down to T1
  // The ids run from 530 down to 501 along with the titles, so the oldest mail, T1, is 501.
  for (int i = 30; i >= 1; --i) shown.push_back({500 + i, pb::MESSAGE, "Bob", "T" + std::to_string(i), {}});
  shown.push_back(kSystem);
  openMailbox(player(10), shown);
  showTab(CEmailLayer::TAB_PLAYER);
  ASSERT_EQ(titles(CEmailLayer::TAB_PLAYER).size(), 30u);
  EXPECT_EQ(titles(CEmailLayer::TAB_PLAYER).front(), "T30");
  // There is no restart between the two arrivals: the second meets a category that is full again
  // after the first drop.
  for (int i : {31, 32}) {
    SCOPED_TRACE(i);
    pb::PBMailNotification arrival;
    *arrival.add_mail() = mail({500 + i, pb::MESSAGE, "Gus", "T" + std::to_string(i), {}});
    m_game.sendPacket(pb::MAIL_NOTIFICATION, arrival);
    const std::string top = "T" + std::to_string(i);
    // The row count stays at 30, so the title on top is what tells that the arrival was handled.
    ASSERT_TRUE(pump([&] { return titles(CEmailLayer::TAB_PLAYER).front() == top; }));
    std::vector<std::string> wanted;
    // For i = 31 this gives T31 down to T2, and for i = 32 T32 down to T3.
    for (int k = i; k > i - 30; --k) wanted.push_back("T" + std::to_string(k));
    EXPECT_EQ(titles(CEmailLayer::TAB_PLAYER), wanted);
    EXPECT_EQ(label(tab(CEmailLayer::TAB_PLAYER), "m_lCount"), "30/30");
    // The dropped id is 30 below the new one: 531 pushes out 501, and 532 pushes out 502.
    EXPECT_TRUE(logged("the oldest (" + std::to_string(500 + i - 30) + ") dropped"));
  }
  // The other category keeps its own mail.
  EXPECT_NE(CMailList::find(kSystem.id), nullptr);
}

}  // namespace
