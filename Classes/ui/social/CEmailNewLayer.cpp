// The mail composer and its number entry.
#include "CEmailNewLayer.h"

#include <algorithm>

#include "CConfig.h"
#include "CItemChooseLayer.h"
#include "CMyItemButtonLayer.h"
#include "CNotifyLayer.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CStatMath.h"
#include "CTools.h"
#include "CUiKit.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
// Where an attachment's cell sits in the composer, indexed by slot, so slot 0 is the left one.
// placeCell anchors each cell at its lower left corner, which is the point meant here.
const eng::Point kCellAt[2] = {{103, 61}, {145, 61}};

using uikit::text;

// Does nothing for a null item, so callers can pass scene members and edit boxes that were not
// bound or made.
template <class T>
void enable(T* item, bool on) {
  if (item) item->setEnabled(on);
}
}  // namespace

// ---- the composer ----

void CEmailNewLayer::setReceiver(const std::string& nickName) {
  if (m_pReceiver) m_pReceiver->setText(nickName);
}

// The panels opened over the composer lock it through this and unlock it when they finish. The
// parameter hides the helper of the same name, hence the leading :: in the calls.
void CEmailNewLayer::setMenuEnable(bool enable) {
  ::enable(m_mMenu.get(), enable);
  // The boxes are children of the composer and not of the menu, so switching the menu alone would
  // leave them open to typing.
  for (eng::EditBox* box : {m_pReceiver, m_pTitle, m_pContent}) ::enable(box, enable);
}

// Returns a box that is already a child of the composer; the pointers kept to it are plain ones
// and count on that parent. A null placeholderKey leaves the box without a hint, as for the mail's
// text.
eng::EditBox* CEmailNewLayer::makeBox(const eng::Size& size, const eng::Point& at, int maxChars, const char* id,
                                      const char* placeholderKey) {
  eng::EditBox* box = CUiKit::makeEditBox(size, at, maxChars);
  box->setInputFlag(eng::EditBoxInputFlag::Sensitive);
  box->setFileId(id);  // what the runner's queries name
  if (placeholderKey) box->setPlaceHolder(text(placeholderKey));
  addChild(box);
  return box;
}

// ---- attachments ----

void CEmailNewLayer::addAttachCallback(eng::Ref*) {
  auto* chooser = dynamic_cast<CItemChooseLayer*>(CUiKit::addPanel(
      "CEmailNewLayer::addAttachCallback", this, CItemChooseLayer::CCBI, CUiKit::loadersFor({"CItemChooseLayer"})));
  // The menus are locked only once the chooser is really there: onItemClicked unlocks them, and
  // without a chooser nobody would call it.
  if (!chooser) return;
  setMenuEnable(false);
  chooser->updateRquire(this, CItemChooseLayer::CHOOSE_MAIL_ATTACHMENT, 0, 0);
}

// The menus come back before the pick is checked, so a chooser closed with nothing usable still
// leaves the composer working.
void CEmailNewLayer::onItemClicked(CItemChooseLayer* chooser, int quantity) {
  setMenuEnable(true);
  if (m_iCoinChoice == NO_COIN) enable(m_mSalePrice.get(), true);
  IItemCell* cell = chooser ? chooser->getSelectedItem() : nullptr;
  if (!cell || m_iAttachCount >= 2 || quantity < 1) return;
  const int kind = cell->getItemType();
  if (kind != CConstants::ITEM_TYPE_GOODS && kind != CConstants::ITEM_TYPE_MATERIAL) return;
  // The amount is held to what the cell has: asking for 10 of an item with 3 in the cell attaches
  // 3.
  const Attachment item{kind, cell->getItemId(), std::min(quantity, cell->getItemCount())};
  // The count is also the index of the first free slot. This holds because slots fill from 0 and
  // attachCallback moves the second attachment down when the first goes.
  placeCell(m_iAttachCount, item);
  ++m_iAttachCount;
  if (m_iAttachCount == 2) enable(m_mAddAttach.get(), false);
}

// Clears the slot first, so an earlier cell does not stay on screen under the new one. The slot's
// pointer is set only when a cell was made and added; sendCallback and finishSend go by that
// pointer, not by the count.
void CEmailNewLayer::placeCell(int slot, const Attachment& item) {
  removeCell(slot);
  m_attachments[slot] = item;
  CMyItemButtonLayer* cell = CMyItemButtonLayer::layer(this, item.kind, item.itemId, item.count, nullptr);
  if (!cell) return;
  cell->setScale(0.5f);
  cell->setAnchorPoint(eng::Point(0, 0));
  cell->setPosition(kCellAt[slot]);
  cell->setVisible(true);
  addChild(cell);
  m_pCells[slot] = cell;
}

// Harmless on an empty slot. The attachment's data stays behind in m_attachments, so a null cell
// pointer is what marks the slot as empty.
void CEmailNewLayer::removeCell(int slot) {
  if (m_pCells[slot]) m_pCells[slot]->removeFromParentAndCleanup(true);
  m_pCells[slot] = nullptr;
}

// A slot pressed takes its attachment off; the second moves up when the first goes.
void CEmailNewLayer::attachCallback(eng::Ref* sender) {
  auto* slot = dynamic_cast<eng::Node*>(sender);
  // Tags 1 and 2 stand for slots 0 and 1. A sender that is no node gives 0, which with two
  // attachments takes off the second.
  const int tag = slot ? slot->getTag() : 0;
  if (m_iAttachCount == 2) {
    enable(m_mAddAttach.get(), true);
    // With A and B attached, pressing tag 1 builds B again in slot 0, then slot 1 is cleared and
    // the count becomes 1. Pressing tag 2 skips the move and only drops B.
    if (tag == 1) placeCell(0, m_attachments[1]);
    removeCell(1);
    m_iAttachCount = 1;
  } else if (m_iAttachCount == 1 && tag == 1) {
    removeCell(0);
    removeCell(1);
    m_iAttachCount = 0;
  } else if (m_iAttachCount == 1 && tag == 2) {
    // The only attachment is in slot 0, so this press meets an empty slot and the count stays 1.
    removeCell(1);
  } else if (m_iAttachCount == 0) {
    removeCell(0);
    removeCell(1);
  }
  afterAttachmentsChanged();
}

// Without attachments an asking price has nothing to ask for: it goes, and the coins sent (which
// need no attachment) stay as chosen and shown.
void CEmailNewLayer::afterAttachmentsChanged() {
  if (m_iAttachCount != 0) return;
  // Cleared ahead of the COIN_SEND return below, so no path without attachments keeps an asking
  // price.
  m_iOffer = 0;
  enable(m_mSalePrice.get(), false);
  if (m_iCoinChoice == CCoinInputLayer::COIN_SEND) return;
  if (m_lCoinCount) m_lCoinCount->setVisible(false);
  m_iCoinChoice = NO_COIN;
  // onCoinInput had switched this button off when a price was chosen; with the price gone, sending
  // coins is open again.
  enable(m_mSendCoin.get(), true);
}

// ---- amounts ----

void CEmailNewLayer::openCoinInput(int coinType) {
  auto* entry = dynamic_cast<CCoinInputLayer*>(CUiKit::addPanel("CEmailNewLayer::openCoinInput", this,
                                                                CCoinInputLayer::CCBI,
                                                                CUiKit::loadersFor({"CCoinInputLayer"})));
  if (!entry) return;
  // Locked only after the entry exists, since its ok and close buttons are what unlock the
  // composer.
  setMenuEnable(false);
  entry->updateCoinInputInfo(this, static_cast<CCoinInputLayer::COIN_TYPE>(coinType));
}

void CEmailNewLayer::salesPriceCallback(eng::Ref*) { openCoinInput(CCoinInputLayer::COIN_OFFER); }
void CEmailNewLayer::sendCoinCallback(eng::Ref*) { openCoinInput(CCoinInputLayer::COIN_SEND); }

// Price and coins sent exclude each other: setting one zeroes the other and switches off the
// other's button. An offer of 500 gives m_iOffer 500 and m_iSendCoin 0. It must run after
// setMenuEnable(true), as okCallback does, so the single button ends up off.
void CEmailNewLayer::onCoinInput(int coinType, int amount) {
  m_iLastAmount = amount;
  m_iCoinChoice = coinType;
  const bool offer = coinType == CCoinInputLayer::COIN_OFFER;
  m_iOffer = offer ? amount : 0;
  m_iSendCoin = offer ? 0 : amount;
  if (m_lCoinCount) {
    m_lCoinCount->setString(text(offer ? "collectCoin" : "payCoin") + ":" + std::to_string(amount));
    m_lCoinCount->setVisible(true);
  }
  enable(offer ? m_mSendCoin.get() : m_mSalePrice.get(), false);
}

// ---- sending ----

void CEmailNewLayer::sendCallback(eng::Ref*) {
  if (!m_pReceiver || m_pReceiver->getText().empty()) return CNotifyLayer::notify(text("emailReceiverNull").c_str());
  if (!m_pTitle || m_pTitle->getText().empty()) return CNotifyLayer::notify(text("emailTitleNull").c_str());
  // One mail at a time: while the spinner shows, a further press sends nothing.
  if (m_popups.spinnerShown()) return;
  pb::PBItemInfo items[2];
  // A null entry means no attachment in that slot. The others point into the local array, which
  // lives until the call below has returned.
  const pb::PBItemInfo* given[2] = {nullptr, nullptr};
  for (int slot = 0; slot < 2; ++slot) {
    if (!m_pCells[slot]) continue;
    items[slot].set_itemid(m_attachments[slot].itemId);
    items[slot].set_itemcount(m_attachments[slot].count);
    given[slot] = &items[slot];
  }
  // Asked before anything goes out, because a mail whose ticket could not be kept would have an
  // answer that cfUpdate matches to nothing.
  if (!CRequestTickets<CNoContext>::roomFor("CEmailNewLayer")) return;
  const auto ticket = CProtocolClient::sharedProtocolClient()->sendEmail(
      m_pReceiver->getText(), m_pTitle->getText(), m_pContent ? m_pContent->getText() : std::string(), given[0],
      given[1], m_iOffer, m_iSendCoin);
  if (m_sending.keep(ticket)) m_popups.showSpinner();
}

void CEmailNewLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  // The bad-request reply is let through too, since it can be the answer to the mail; the ticket
  // decides that later in cfUpdate.
  if (payloadType != pb::MAIL_SEND_RESPONSE && payloadType != pb::BAD_REQUEST_RESPONSE) return;
  m_replies.push(payloadType, code);
  // The reply is only stored here and handled from the scheduler, so the composer is not closed in
  // the middle of the client's call to its observer.
  scheduleOnce(ENG_SEL(CEmailNewLayer::cfUpdate), 0);
}

void CEmailNewLayer::notify(int code) {
  // A mail sent on a connection that ended is never answered.
  m_sending.onConnectionEvent(code);
  if (m_sending.empty()) m_popups.removeSpinner();
}

void CEmailNewLayer::cfUpdate(float) {
  // Only the answer to the mail this composer still waits for (its ticket) is told and paid.
  for (const CReplyInbox::Reply& reply : m_replies.take()) {
    if (!m_sending.take(reply.ticket)) {
      eng::log("CEmailNewLayer::cfUpdate  reply %d (code %d) answers no mail", reply.payloadType, reply.code);
      continue;
    }
    finishSend(reply.payloadType, reply.code);
    // Leaves after the first match, whatever its result, and drops the rest of the batch. After a
    // success the composer is already detached from its parent.
    return;  // a sent mail closes the composer
  }
}

// A failure only tells the player and leaves the composer open with its contents, ready to send
// again. Only pb::OK goes on to change the local gold and bag and to close.
void CEmailNewLayer::finishSend(int payloadType, int code) {
  m_popups.removeSpinner();
  if (payloadType == pb::BAD_REQUEST_RESPONSE) return CNotifyLayer::notify(text("badRequest").c_str());
  if (code == pb::BAD_REQUEST_RECEIVER_NOTEXIST)
    return CNotifyLayer::notify(text("emailSendFailPlayerNotExist").c_str());
  if (code != pb::OK) return CNotifyLayer::notify(text("emailSendFail").c_str());
  CNotifyLayer::tips(text("emailSendSuccess").c_str());
  CPbModel* model = CPbModel::sharedPbModel();
  // Only coins sent are taken off here; the asking price is paid by the receiver. This and the
  // loop below read the composer's current fields, not a copy made at sending, so those must stay
  // as sent until the answer is in.
  if (_PlayerInfo* player = model->player()) player->gold = statmath::addSaturated(player->gold, -static_cast<int64_t>(m_iSendCoin));
  bool trade = m_iOffer > 0 || m_iSendCoin > 0;
  for (int slot = 0; slot < 2; ++slot) {
    if (!m_pCells[slot]) continue;
    model->subItem(m_attachments[slot].itemId, m_attachments[slot].count);
    // Any attachment makes the mail a trade, even with no price and no coins; a plain text mail is
    // not counted.
    trade = true;
  }
  if (trade) CTools::umengEvent(CConstants::COUNT_TRADE_MAIL);
  cancelCallback(nullptr);
}

// ---- closing ----

void CEmailNewLayer::cancelCallback(eng::Ref*) {
  eng::Node* opener = getParent();
  if (auto* menus = dynamic_cast<IMenuSwitch*>(opener)) menus->setMenuEnable(true);
  // Handed over before the removal below, so onExit finds another observer in place and leaves it
  // alone.
  if (auto* observer = dynamic_cast<IObserver*>(opener)) CProtocolClient::sharedProtocolClient()->setObserver(observer);
  // Kept to the end of the frame: the caller may be a button of this composer.
  retain();
  autorelease();
  removeFromParentAndCleanup(true);
}

// ---- the scene file ----

void CEmailNewLayer::onEnter() {
  eng::Layer::onEnter();
  m_popups.givesUp(m_sending);
  CTools::scaleChild(this);
  CProtocolClient::sharedProtocolClient()->setObserver(this);
}

// Covers a composer taken down without cancelCallback. The check keeps it from replacing an
// observer that someone else has set meanwhile; a parent that is no IObserver leaves the client
// with none.
void CEmailNewLayer::onExit() {
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  if (client->getObserver() == this) client->setObserver(dynamic_cast<IObserver*>(getParent()));
  eng::Layer::onExit();
}

CEmailNewLayer::Callbacks CEmailNewLayer::callbacks() {
  return {ENG_SEL(CEmailNewLayer::cancelCallback),    ENG_SEL(CEmailNewLayer::sendCallback),
          ENG_SEL(CEmailNewLayer::addAttachCallback), ENG_SEL(CEmailNewLayer::attachCallback),
          ENG_SEL(CEmailNewLayer::salesPriceCallback), ENG_SEL(CEmailNewLayer::sendCoinCallback)};
}

void CEmailNewLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_mMenu", m_mMenu, __LINE__);
  binder.bind("m_mAddAttach", m_mAddAttach, __LINE__);
  binder.bind("m_mSalePrice", m_mSalePrice, __LINE__);
  binder.bind("m_mSendCoin", m_mSendCoin, __LINE__);
  binder.bind("m_mFirstAttachBg", m_mFirstAttachBg, __LINE__);
  binder.bind("m_mSecondAttachBg", m_mSecondAttachBg, __LINE__);
  binder.bind("m_lCoinCount", m_lCoinCount, __LINE__);
}

// A new composer has no attachment, so the price button starts off and the amount label hidden.
void CEmailNewLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  if (m_lCoinCount) m_lCoinCount->setVisible(false);
  enable(m_mSalePrice.get(), false);
  m_pReceiver = makeBox(eng::Size(250, 22), eng::Point(261, 232), RECEIVER_CHARS, "mailReceiver", "inputSend");
  m_pTitle = makeBox(eng::Size(236, 22), eng::Point(269, 206), TITLE_CHARS, "mailTitle", "inputTitle");
  m_pContent = makeBox(eng::Size(290, 60), eng::Point(238, 152), CONTENT_CHARS, "mailContent", nullptr);
}

// ---- the number entry ----

namespace {
// The digits as a number (at most 18 of them are read), or -1 when another character is there.
int64_t numberOf(const std::string& value) {
  // An empty text passes this test and reads as 0, not as -1. A sign, a space or a decimal point
  // gives -1.
  if (value.find_first_not_of("0123456789") != std::string::npos) return -1;
  int64_t number = 0;
  // Eighteen digits stay below 10^18, which fits int64_t, so a long text cannot overflow.
  for (size_t i = 0; i < value.size() && i < 18; ++i) number = number * 10 + (value[i] - '0');
  return number;
}
}  // namespace

int CCoinInputLayer::amountOf(const std::string& value) {
  // The inner min caps and the outer max turns the -1 of a bad text into 0: "250" gives 250,
  // "150000" gives 99999, "12a" gives 0.
  return static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(numberOf(value), MAX_AMOUNT)));
}

void CCoinInputLayer::updateCoinInputInfo(eng::Node* owner, COIN_TYPE type) {
  m_pOwner = owner;
  m_eType = type;
  if (m_lTitle)
    m_lTitle->setString(CConfig::sharedConfig()->getString("confirm") +
                        CConfig::sharedConfig()->getString(type == COIN_OFFER ? "collectCoin" : "payCoin"));
}

// Corrects the box while the player types: "12a" becomes "0" and "100000" becomes "99999". An
// empty box reads 0 and is left as it is, so the old number can be deleted before a new one is
// typed; editBoxEditingDidEnd fills in the "0" afterwards.
void CCoinInputLayer::editBoxTextChanged(eng::EditBox* box, const std::string& value) {
  const int64_t number = numberOf(value);
  if (number < 0)
    box->setText("0");
  else if (number > MAX_AMOUNT)
    box->setText(std::to_string(MAX_AMOUNT));
}

void CCoinInputLayer::editBoxEditingDidEnd(eng::EditBox* box) {
  if (box->getText().empty()) box->setText("0");
}

void CCoinInputLayer::okCallback(eng::Ref*) {
  const int amount = amountOf(m_pBox ? m_pBox->getText() : std::string());
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  // Only coins sent are checked against the player's gold, and without a player record they are
  // refused. The entry stays open after a refusal, so a smaller amount can be typed.
  if (m_eType == COIN_SEND && (!player || player->gold < amount))
    return CNotifyLayer::tips(CConfig::sharedConfig()->getString("coinNotEnough").c_str());
  if (auto* composer = dynamic_cast<CEmailNewLayer*>(m_pOwner)) {
    // The order matters: the whole menu is unlocked first, then onCoinInput switches off the one
    // button that the choice rules out.
    composer->setMenuEnable(true);
    composer->onCoinInput(m_eType, amount);
  }
  removeSelf();
}

// Closing without ok leaves the composer's earlier choice and amount untouched.
void CCoinInputLayer::closeCallback(eng::Ref*) {
  if (auto* composer = dynamic_cast<CEmailNewLayer*>(m_pOwner)) composer->setMenuEnable(true);
  removeSelf();
}

// The retain and autorelease pair keeps the entry alive until the end of the frame, because the
// button whose callback is running belongs to it.
void CCoinInputLayer::removeSelf() {
  retain();
  autorelease();
  removeFromParentAndCleanup(true);
}

void CCoinInputLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
  // Pressing ok without typing therefore gives an amount of 0.
  if (m_pBox) m_pBox->setText("0");
}

CCoinInputLayer::Callbacks CCoinInputLayer::callbacks() {
  return {ENG_SEL(CCoinInputLayer::closeCallback), ENG_SEL(CCoinInputLayer::okCallback)};
}

void CCoinInputLayer::bindMembers(eng::MemberBinder& binder) { binder.bind("m_lTitle", m_lTitle, __LINE__); }

void CCoinInputLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  // The box takes up to 10 characters, more than the five digits of MAX_AMOUNT; the limit on the
  // value is kept by editBoxTextChanged and again by amountOf.
  m_pBox = CUiKit::makeEditBox(eng::Size(160, 25), eng::Point(240, 142), 10);
  m_pBox->setInputFlag(eng::EditBoxInputFlag::Sensitive);
  m_pBox->setFileId("coinAmount");
  // Without the delegate neither editBox method would be called, and typed text would be corrected
  // only when ok reads it.
  m_pBox->setDelegate(this);
  addChild(m_pBox);
}
