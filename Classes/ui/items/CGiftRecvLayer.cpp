/*
 * Runs two panels that ask the server for gifts: the gift centre with its one-time newbie gift
 * bag, and the coupon panel opened over it. In both, a tap sends a request, keeps its ticket in
 * m_asked and shows the spinner; update() queues the answer, and cfUpdate() takes out the one that
 * belongs to the ticket and reports the result. Each panel becomes the protocol client's observer
 * on entering and passes that role back to its opener through handBack() on closing. The player
 * record remembers that the newbie bag was received, which keeps the button disabled the next
 * time.
 */
#include "CGiftRecvLayer.h"

#include "CConfig.h"
#include "CNotifyLayer.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CTools.h"
#include "CUiKit.h"
#include "ConfigRows.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
const eng::Size kCodeBoxSize(160, 25);
const eng::Point kCodeBoxAt(262, 150);

using uikit::text;

// A panel closing over its opener: the opener's menus come back, and the observer when it is one.
void handBack(eng::Node* opener) {
  if (auto* menus = dynamic_cast<IMenuSwitch*>(opener)) menus->setMenuEnable(true);
  auto* observer = dynamic_cast<IObserver*>(opener);
  // An opener that is no IObserver gives null here, which leaves the client without an observer
  // instead of pointing at the closing panel.
  CProtocolClient::sharedProtocolClient()->setObserver(observer);
}

// Refusal code -> the text the coupon panel shows.
struct CouponRefusal {
  int code;
  const char* key;
};
// Searched by cfUpdate() of the coupon panel; a code not listed here falls back to "exchangeFail".
const CouponRefusal kCouponRefusals[] = {{pb::BAD_REQUEST_BAD_COUPON, "exchangeCodeError"},
                                         {pb::BAD_REQUEST_COUPON_LIMITED, "couponLimited"},
                                         {pb::BAD_REQUEST_GIFTBAG_RECEIVED, "giftBagReceived"}};

// CTools::checkCouponCode result -> the text of a code that is not sent.
const char* const kCodeCheckKeys[] = {nullptr, "couponCodeSizeError", "couponCodeMatchError", "couponCodeEmptyError"};
}  // namespace

// ---- the gift centre ----

void CGiftRecvLayer::setMenuEnable(bool enable) {
  if (m_pMenu) m_pMenu->setEnabled(enable);
}

void CGiftRecvLayer::recvGiftCallback(eng::Ref*) {
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  // Besides the record's own flag, both the spinner and an unanswered request block a second tap,
  // so one bag is not asked for twice.
  if (!player || player->newbieGiftBagReceived || m_popups.spinnerShown() || !m_asked.empty()) return;
  // The bag needs one free place: 19 used of 20 passes, 20 of 20 opens the dialog and sends
  // nothing.
  if (player->bagCapacity - player->bagUsed < 1) {
    m_popups.showBagFullDialog();
    return;
  }
  // Asked before sending, because a request whose ticket could not be kept would have an answer
  // nobody matches.
  if (!itemasks::Asked::roomFor("CGiftRecvLayer")) return;
  // The spinner depends on keep() accepting the ticket, since cfUpdate() takes it away when the
  // answer to a kept request arrives.
  if (m_asked.keep(CProtocolClient::sharedProtocolClient()->propManage(pb::RECEIVE_NEWBIE_GIFTBAG, 0)))
    m_popups.showSpinner();
}

void CGiftRecvLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  m_replies.push(payloadType, code);
  // The answer is handled from the scheduler and not inside the client's call; until then it waits
  // in m_replies.
  scheduleOnce(ENG_SEL(CGiftRecvLayer::cfUpdate), 0);
}

void CGiftRecvLayer::notify(int code) {
  m_asked.onConnectionEvent(code);
}

void CGiftRecvLayer::cfUpdate(float) {
  const auto reply = itemasks::takeAnswer(m_replies, m_asked, pb::RECEIVE_NEWBIE_GIFTBAG_RESPONSE,
                                          pb::BAD_REQUEST_RESPONSE, "CGiftRecvLayer::cfUpdate");
  // Nothing in the queue answers this panel's request, so the spinner stays and the wait goes on.
  if (!reply) return;
  m_popups.removeSpinner();
  // Both values are checked because takeAnswer() is also given the server's general refusal type.
  if (reply->code == pb::OK && reply->payloadType == pb::RECEIVE_NEWBIE_GIFTBAG_RESPONSE) {
    received();
  } else if (reply->code == pb::BAD_REQUEST_GIFTBAG_RECEIVED) {
    // The gift bag came already (an answer given up at its time-out): it is told as done, and the
    // receive button goes.
    if (_PlayerInfo* player = CPbModel::sharedPbModel()->player()) player->newbieGiftBagReceived = true;
    if (m_pMiiRecfGift) m_pMiiRecfGift->setEnabled(false);
    if (auto* home = dynamic_cast<IHomeScreen*>(getParent())) home->updateGiftCenter();
    CNotifyLayer::tips(text("giftBagReceived").c_str());
  } else {
    CNotifyLayer::tips(text("getRewardFail").c_str());
  }
}

// The server has already granted the bag at this point. A missing response or an unknown gift id
// therefore costs just the message and is logged, while the record, the button and the home screen
// are updated either way.
void CGiftRecvLayer::received() {
  CPbModel* model = CPbModel::sharedPbModel();
  const auto* response =
      static_cast<const pb::PBReceiveNewbieGiftBagResponse*>(model->getData(CPbModel::MODEL_NEWBIE_GIFTBAG_RESPONSE));
  const _NewPlayerGiftCfg* gift =
      response ? CConfig::sharedConfig()->getNewPlayerGiftCfg(static_cast<unsigned>(response->itemid())) : nullptr;
  if (!gift) {
    eng::log("CGiftRecvLayer::cfUpdate  received gift bag %d is not in the gift table", response ? response->itemid() : -1);
  } else {
    CNotifyLayer::notify(CTools::formatString("getNewbieGiftSuccess", gift->name.c_str()).c_str());
  }
  if (_PlayerInfo* player = model->player()) player->newbieGiftBagReceived = true;
  if (m_pMiiRecfGift) m_pMiiRecfGift->setEnabled(false);
  if (auto* home = dynamic_cast<IHomeScreen*>(getParent())) home->updateGiftCenter();
}

// The menus go off only if the panel was really added; its handBack() turns them on again, and
// without a panel nobody would.
void CGiftRecvLayer::exchangeCallback(eng::Ref*) {
  if (CUiKit::addPanel("CGiftRecvLayer::exchangeCallback", this, CCouponLayer::CCBI, CUiKit::loadersFor({"CCouponLayer"})))
    setMenuEnable(false);
}

void CGiftRecvLayer::closeCallback(eng::Ref*) {
  // Fetched first, because both the home screen and handBack() need the parent, which is lost once
  // this layer is removed.
  eng::Node* parent = getParent();
  if (auto* home = dynamic_cast<IHomeScreen*>(parent)) home->restoreState();
  handBack(parent);
  removeFromParentAndCleanup(true);
}

void CGiftRecvLayer::cfRemoveDialog(eng::Ref*) { m_popups.removeDialog(); }

void CGiftRecvLayer::onEnter() {
  eng::Layer::onEnter();
  CProtocolClient::sharedProtocolClient()->setObserver(this);
  CTools::scaleChild(this);
}

CGiftRecvLayer::Callbacks CGiftRecvLayer::callbacks() {
  return {ENG_SEL(CGiftRecvLayer::exchangeCallback), ENG_SEL(CGiftRecvLayer::recvGiftCallback),
          ENG_SEL(CGiftRecvLayer::closeCallback)};
}

void CGiftRecvLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_pMenu", m_pMenu, __LINE__);
  binder.bind("m_pMiiRecfGift", m_pMiiRecfGift, __LINE__);
}

void CGiftRecvLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  // Ties the spinner's time-out to the open request: when the wait is given up, the ticket is too,
  // and a new request can be made.
  m_popups.givesUp(m_asked);
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (m_pMiiRecfGift && (!player || player->newbieGiftBagReceived)) m_pMiiRecfGift->setEnabled(false);
}

// ---- the coupon panel ----

void CCouponLayer::genEditBoxCode() {
  // Called on entering and after each dialog is dismissed, so an existing box is kept and not
  // doubled.
  if (m_pEditCode) return;
  m_pEditCode = CUiKit::makeEditBox(kCodeBoxSize, kCodeBoxAt, CODE_MAX_CHARS);
  m_pEditCode->setPlaceHolder(text("inputCouponCode"));
  m_pEditCode->setInputFlag(eng::EditBoxInputFlag::Sensitive);
  m_pEditCode->setText(m_strCode);
  m_pEditCode->setFileId("couponCode");  // what the runner's queries name
  addChild(m_pEditCode);
}

void CCouponLayer::showMessage(const std::string& message) {
  // Saves what was typed before the dialog opens, so that a box created later by genEditBoxCode()
  // starts with the same text.
  if (m_pEditCode) m_strCode = m_pEditCode->getText();
  m_popups.showDialog(message);
}

void CCouponLayer::okCallback(eng::Ref*) {
  if (m_popups.spinnerShown() || !m_asked.empty() || m_popups.dialog()) return;
  const std::string code = m_pEditCode ? m_pEditCode->getText() : std::string();
  // A code that fails this local check is answered with a message and not sent; 0 means it may go
  // out.
  const int check = CTools::checkCouponCode(code.c_str());
  if (check != 0) {
    // The result indexes the key table, so it is range-checked first: 2 gives
    // "couponCodeMatchError", while a negative value or 4 gives "exchangeFail".
    const bool known = check > 0 && check < static_cast<int>(sizeof(kCodeCheckKeys) / sizeof(kCodeCheckKeys[0]));
    showMessage(text(known ? kCodeCheckKeys[check] : "exchangeFail"));
    return;
  }
  if (!itemasks::Asked::roomFor("CCouponLayer")) return;
  if (m_asked.keep(CProtocolClient::sharedProtocolClient()->propManage(pb::RECEIVE_COUPON_GIFTBAG, code.c_str())))
    m_popups.showSpinner();
}

void CCouponLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  m_replies.push(payloadType, code);
  scheduleOnce(ENG_SEL(CCouponLayer::cfUpdate), 0);
}

void CCouponLayer::notify(int code) {
  m_asked.onConnectionEvent(code);
}

void CCouponLayer::cfUpdate(float) {
  const auto reply = itemasks::takeAnswer(m_replies, m_asked, pb::RECEIVE_COUPON_GIFTBAG_RESPONSE,
                                          pb::BAD_REQUEST_RESPONSE, "CCouponLayer::cfUpdate");
  if (!reply) return;
  m_popups.removeSpinner();
  if (reply->code != pb::OK || reply->payloadType != pb::RECEIVE_COUPON_GIFTBAG_RESPONSE) {
    // The default stands unless the loop finds the code in the table, so other failures still get
    // a message.
    const char* key = "exchangeFail";
    for (const CouponRefusal& refusal : kCouponRefusals)
      if (refusal.code == reply->code) key = refusal.key;
    showMessage(text(key));
    return;
  }
  CPbModel* model = CPbModel::sharedPbModel();
  const auto* response =
      static_cast<const pb::PBReceiveCouponGiftBagResponse*>(model->getData(CPbModel::MODEL_COUPON_GIFTBAG_RESPONSE));
  showMessage(response ? CTools::formatString("exchangeSuccess", response->giftbagname().c_str()) : std::string());
  // Comes after showMessage(), because response points at data held by the model and its bag name
  // is read there. Erasing it keeps a later exchange from finding this answer.
  model->erase(CPbModel::MODEL_COUPON_GIFTBAG_RESPONSE);
}

void CCouponLayer::cfRemoveDialog(eng::Ref*) {
  m_popups.removeDialog();
  genEditBoxCode();
}

void CCouponLayer::closeCallback(eng::Ref*) {
  // Must precede the removal, while getParent() still returns the opener that gets its menus and
  // the observer role back.
  handBack(getParent());
  removeFromParentAndCleanup(true);
}

void CCouponLayer::onEnter() {
  eng::Layer::onEnter();
  // Set up before the OK button can send anything, so the first request is already covered by the
  // time-out.
  m_popups.givesUp(m_asked);
  CProtocolClient::sharedProtocolClient()->setObserver(this);
  genEditBoxCode();
  CTools::scaleChild(this);
}

CCouponLayer::Callbacks CCouponLayer::callbacks() {
  return {ENG_SEL(CCouponLayer::okCallback), ENG_SEL(CCouponLayer::closeCallback)};
}

void CCouponLayer::bindMembers(eng::MemberBinder& binder) { binder.bind("m_pMenu", m_pMenu, __LINE__); }
