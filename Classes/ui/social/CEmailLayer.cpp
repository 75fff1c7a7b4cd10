// The mailbox: its tabs, the announcement, and the requests and replies of every mail tab.
#include "CEmailLayer.h"

#include <algorithm>

#include "CConfig.h"
#include "CDialogLayer.h"
#include "CEmailPlayerLayer.h"
#include "CFeatureLinks.h"
#include "CLoginModel.h"
#include "CNotifyLayer.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CStatMath.h"
#include "CTools.h"
#include "CUiKit.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
const float kColumnY = 320.0f;
const float kNoticeFont = 18.0f;
const eng::Size kNoticeSize(420, 160);
const eng::Point kNoticeAt(30, 56);

using uikit::text;
using uikit::tips;
}  // namespace

// ---- the announcement tab ----

void CEmailNoticeLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

void CEmailNoticeLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  // The text comes from the server list held by the login model; without one the label is empty.
  const pb::PBServerListResponse* list = CLoginModel::sharedLoginModel()->m_pServerListResponse;
  m_pText = eng::Label::create(list ? list->notification() : std::string(), CConstants::DEF_FONT_TYPE, kNoticeFont,
                               kNoticeSize, eng::TextHAlignment::Left);
  m_pText->setColor(eng::Color3B::BLACK);
  m_pText->setAnchorPoint(eng::Point(0, 0));
  m_pText->setPosition(eng::Point(0, 0));
  eng::Layer* container = eng::Layer::create();
  container->setAnchorPoint(eng::Point(0, 0));
  container->setContentSize(kNoticeSize);
  container->setPosition(eng::Point(0, 0));
  container->addChild(m_pText);
  eng::ScrollView* view = eng::ScrollView::create(kNoticeSize, container);
  view->setContentSize(kNoticeSize);
  view->setContentOffset(eng::Point(0, 0), false);
  view->setDirection(eng::ScrollDirection::Vertical);
  view->setPosition(kNoticeAt);
  addChild(view);
}

// ---- the frame and its tabs ----

void CEmailLayer::setMenuEnable(bool enable) {
  if (m_mMenu) m_mMenu->setEnabled(enable);
  // Both mail tabs are switched, the hidden one too, so neither is left locked when it is shown
  // later.
  for (CEmailPlayerLayer* tab : {m_pPlayer, m_pSystem})
    if (tab) tab->setMenuEnable(enable);
}

CEmailPlayerLayer* CEmailLayer::getTab(int tab) const {
  // Null for the announcement tab and for a mail tab not opened yet, so callers test the result.
  return tab == TAB_PLAYER ? m_pPlayer : tab == TAB_SYSTEM ? m_pSystem : nullptr;
}

CEmailPlayerLayer* CEmailLayer::currentMailTab() const { return getTab(m_iCurrentTab); }

void CEmailLayer::selectTab(int tab) {
  const struct {
    int tab;
    eng::MenuItemImage* button;
    float columnX;
    const char* ccbi;
    const char* loader;
  } tabs[] = {{TAB_NOTICE, m_mNotice, 147, "ccbi/CEmailNoticeLayer.ccbi", "CEmailNoticeLayer"},
              {TAB_PLAYER, m_mPlayer, 227, CEmailPlayerLayer::CCBI, "CEmailPlayerLayer"},
              {TAB_SYSTEM, m_mSystem, 307, CEmailSystemLayer::CCBI, "CEmailSystemLayer"}};
  // One pass sets the whole frame: the chosen tab's button and layer on, the others off, and the
  // column mark moved. A layer is built at its first choice and later only shown or hidden.
  // Choosing TAB_PLAYER for the first time hides the notice, builds the player layer and moves the
  // column to x 227.
  for (const auto& each : tabs) {
    if (each.button) {
      if (each.tab == tab)
        each.button->selected();
      else
        each.button->unselected();
    }
    eng::Node* layer = each.tab == TAB_NOTICE ? static_cast<eng::Node*>(m_pNotice) : getTab(each.tab);
    if (each.tab == tab && !layer) {
      layer = CUiKit::addPanel("CEmailLayer::selectTab", this, each.ccbi, CUiKit::loadersFor({each.loader}));
      if (each.tab == TAB_NOTICE) m_pNotice = dynamic_cast<CEmailNoticeLayer*>(layer);
      if (each.tab == TAB_PLAYER) m_pPlayer = dynamic_cast<CEmailPlayerLayer*>(layer);
      if (each.tab == TAB_SYSTEM) m_pSystem = dynamic_cast<CEmailPlayerLayer*>(layer);
      // Held by the mailbox now: its first mail is opened (and the server told).
      if (CEmailPlayerLayer* mails = getTab(each.tab)) mails->updateEmailList();
    }
    if (layer) layer->setVisible(each.tab == tab);
    if (each.tab == tab && m_sColumnBg) m_sColumnBg->setPosition(eng::Point(each.columnX, kColumnY));
  }
  m_iCurrentTab = tab;
}

void CEmailLayer::helpCallback(eng::Ref*) {}
void CEmailLayer::returnCallback(eng::Ref*) { eng::Director::get()->popScene(); }
void CEmailLayer::noticeCallback(eng::Ref*) { selectTab(TAB_NOTICE); }
void CEmailLayer::playerCallback(eng::Ref*) { selectTab(TAB_PLAYER); }
void CEmailLayer::systemCallback(eng::Ref*) { selectTab(TAB_SYSTEM); }

void CEmailLayer::rebuildTabs() {
  for (CEmailPlayerLayer* tab : {m_pPlayer, m_pSystem})
    if (tab) tab->updateEmailList();
}

// ---- picking ----

void CEmailLayer::openDialog(const std::string& content, eng::Sel<void (CEmailLayer::*)(eng::Ref*)> onOk,
                             const char* okFrame) {
  // One dialog at a time: a call while one is open is dropped, so a caller that follows one
  // question with another must close the first.
  if (m_pDialog) return;
  m_pDialog = CDialogLayer::open(this, content, eng::MenuHandler::bind(this, ENG_SEL(CEmailLayer::onDialogCancelCallback)),
                                 eng::MenuHandler::bind(this, onOk));
  if (!m_pDialog) return;
  if (okFrame) m_pDialog->setOkDisplayFrame(okFrame);
  setMenuEnable(false);
}

void CEmailLayer::closeDialog() {
  if (m_pDialog) m_pDialog->removeFromParentAndCleanup(true);
  m_pDialog = nullptr;
  setMenuEnable(true);
}

void CEmailLayer::getEmailAttach(CMyEmailItemLayer* row) {
  _PlayerEmail* mail = row ? row->getEmailInfo() : nullptr;
  if (!mail || m_pDialog) return;
  // The id is kept rather than the pointer, so that the mail can be looked up again after the
  // dialog, when it may have left the list.
  m_llActedMailId = mail->id;
  if (mail->offer > 0) return openDialog(CTools::formatString("emailOffCoin", mail->offer), ENG_SEL(CEmailLayer::onPriceOkCallback), nullptr);
  checkBagAndPick(mail->id);
}

void CEmailLayer::onPriceOkCallback(eng::Ref*) {
  // Closed first, because checkBagAndPick may open the bag dialog, which openDialog would
  // otherwise drop.
  closeDialog();
  const _PlayerEmail* mail = CMailList::find(m_llActedMailId);
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (!mail || !player) return;
  if (player->gold < mail->offer) return tips("emailLackCoin");
  checkBagAndPick(mail->id);
}

void CEmailLayer::checkBagAndPick(int64_t mailId) {
  const _PlayerEmail* mail = CMailList::find(mailId);
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (!mail || !player) return;
  // Sums the slots that addBagSize gives for each attachment. With capacity 50, 48 used and 3
  // needed, 2 < 3 opens the clean-up dialog; with 2 needed the pick goes on. The 64-bit sum keeps
  // large counts from overflowing.
  int64_t needed = 0;
  for (const _ItemInfo* item : mail->attachments)
    if (item) needed += CPbModel::sharedPbModel()->addBagSize(item->itemId, item->itemCount);
  if (static_cast<int64_t>(player->bagCapacity) - player->bagUsed < needed)
    return openDialog(text("storgeFullaClean"), ENG_SEL(CEmailLayer::onBagFullOkCallback), "label_clean.png");
  if (!m_popups.spinnerShown()) sendPick(*mail);
}

void CEmailLayer::sendPick(const _PlayerEmail& mail) {
  // A snapshot of what the mail held: finishPick books the items and coins from it even if the
  // mail has left the list by then.
  Pick pick;
  pick.mailId = mail.id;
  for (const _ItemInfo* item : mail.attachments)
    if (item) pick.attachments.push_back(*item);
  pick.sendCoin = mail.sendCoin;
  pick.offer = mail.offer;
  // Tested before the call, so no request goes out that could not be kept for its answer.
  if (!CRequestTickets<Ask>::roomFor("CEmailLayer")) return;
  Ask asked;
  asked.kind = Ask::PICK;
  asked.pick = pick;
  ask(CProtocolClient::sharedProtocolClient()->emailManage(pb::PICK_MAIL_ATTACHMENT, mail.id), asked);
}

void CEmailLayer::ask(CRequestLedger::Ticket ticket, const Ask& asked) {
  // Requests out at the same time share one spinner; finish removes it when the last is answered.
  if (m_asks.keep(ticket, asked) && !m_popups.spinnerShown()) m_popups.showSpinner();
}

void CEmailLayer::onBagFullOkCallback(eng::Ref*) {
  closeDialog();
  CUiKit::pushFeature("CEmailLayer::onBagFullOkCallback", "ccbi/CStorageLayer.ccbi", CUiKit::loadersFor({"CStorageLayer"}),
                      CFeatureLinks::BAG_TAG);
}

void CEmailLayer::onDialogCancelCallback(eng::Ref*) { closeDialog(); }

// ---- deleting, reading, clearing ----

void CEmailLayer::deleteEmail(CMyEmailItemLayer* row) {
  _PlayerEmail* mail = row ? row->getEmailInfo() : nullptr;
  // While a request is out the menus stay as they are; on the exits below nothing was sent, so
  // they are switched on, as no answer will come to do it.
  if (m_popups.spinnerShown()) return;
  if (!mail) return setMenuEnable(true);
  if (!CRequestTickets<Ask>::roomFor("CEmailLayer")) return setMenuEnable(true);
  Ask asked;
  asked.kind = Ask::DELETE;
  asked.mailId = mail->id;
  ask(CProtocolClient::sharedProtocolClient()->emailManage(pb::DELETE_MAIL, mail->id), asked);
  // The spinner shows whether ask kept the ticket; without it the menus come back at once.
  if (!m_popups.spinnerShown()) setMenuEnable(true);
}

void CEmailLayer::readEmail(CMyEmailItemLayer* row) {
  // Sent without an Ask: nothing here waits for the answer, and a refusal is only logged by
  // finish.
  if (row) CProtocolClient::sharedProtocolClient()->emailManage(pb::OPEN_MAIL, row->getEmailId());
}

void CEmailLayer::clearEmail(int mailType) {
  const bool player = CMailList::isPlayer(mailType);
  // The player tab covers two server types, so one click there sends two requests and
  // pendingClears counts 2; the system tab sends one. If room runs out after the first, the loop
  // stops and only that type is cleared.
  const std::vector<pb::PBMailType> types =
      player ? std::vector<pb::PBMailType>{pb::MESSAGE, pb::TRADE} : std::vector<pb::PBMailType>{pb::SYSTEM};
  for (pb::PBMailType type : types) {
    if (!CRequestTickets<Ask>::roomFor("CEmailLayer")) break;
    Ask asked;
    asked.kind = Ask::CLEAR;
    asked.clearType = type;
    ask(CProtocolClient::sharedProtocolClient()->clearEmail(type), asked);
  }
  if (!m_popups.spinnerShown()) setMenuEnable(true);
}

size_t CEmailLayer::pendingClears() {
  size_t clears = 0;
  m_asks.each([&clears](const Ask& asked) { clears += asked.kind == Ask::CLEAR; });
  return clears;
}

// ---- replies ----

void CEmailLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  switch (payloadType) {
    case pb::BAD_REQUEST_RESPONSE:
    case pb::MAIL_PICK_ATTACHMENT_RESPONSE:
    case pb::MAIL_DELETE_RESPONSE:
    case pb::MAIL_GET_RESPONSE:
    case pb::MAIL_BOX_CLEAR_RESPONSE:
      // Only stored here and handled later from cfUpdate, so the tabs are not rebuilt inside the
      // connection's callback. Other payload types are ignored.
      m_replies.push(payloadType, code);
      scheduleOnce(ENG_SEL(CEmailLayer::cfUpdate), 0);
      break;
    default: break;
  }
}

void CEmailLayer::notify(int code) {
  if (code == pb::MAIL_NOTIFICATION) return scheduleOnce(ENG_SEL(CEmailLayer::cfNotify), 0);
  // Requests sent on a connection that ended are never answered.
  m_asks.onConnectionEvent(code);
  if (m_asks.empty()) m_popups.removeSpinner();
}

void CEmailLayer::cfUpdate(float) {
  // Runs through the waiting replies, so several that came before this tick are finished in one
  // go.
  for (const CReplyInbox::Reply& reply : m_replies.take()) finish(reply);
}

void CEmailLayer::cfNotify(float) { rebuildTabs(); }

// Only the answer to a request this mailbox still waits for (its ticket) acts, on what that
// request named; a plain refusal refuses that request alone. A mail list changes the tabs however
// it comes.
void CEmailLayer::finish(const CReplyInbox::Reply& reply) {
  // Taking the ask before the emptiness test counts this request as answered, so the spinner goes
  // with the last one.
  const std::optional<Ask> asked = m_asks.take(reply.ticket);
  if (m_asks.empty()) m_popups.removeSpinner();
  if (reply.payloadType == pb::MAIL_GET_RESPONSE) return rebuildTabs();
  if (!asked)
    return eng::log("CEmailLayer::cfUpdate  reply %d (code %d) answers no request", reply.payloadType, reply.code);
  // A refusal payload may carry the code OK; left so, finishPick would add the items and
  // finishDelete would drop the mail. It is turned into BAD_REQUEST, so each handler sees a
  // failure.
  const int code = reply.payloadType == pb::BAD_REQUEST_RESPONSE && reply.code == pb::OK ? pb::BAD_REQUEST : reply.code;
  switch (asked->kind) {
    case Ask::PICK: return finishPick(asked->pick, code);
    case Ask::DELETE: return finishDelete(asked->mailId, code);
    case Ask::CLEAR: return finishClear(asked->clearType, code);
    // A list request comes here when its answer is not a mail list, such as a refusal; the tabs
    // stay as they are.
    case Ask::LIST: return;
  }
}

void CEmailLayer::finishPick(const Pick& pick, int code) {
  if (code == pb::BAD_REQUEST_MAIL_INVALIDATED) return tips("emailGetAttachInvalid");
  if (code != pb::OK) return tips("emailGetAttachFail");
  tips("emailGetAttachSuccess");
  CPbModel* model = CPbModel::sharedPbModel();
  for (const _ItemInfo& item : pick.attachments) model->addItem(item.itemId, item.itemCount, true);
  // Coins sent less the price: with 200 sent and an offer of 50, the gold rises by 150. The cast
  // to 64 bits keeps the subtraction from overflowing.
  if (_PlayerInfo* player = model->player())
    player->gold = statmath::addSaturated(player->gold, static_cast<int64_t>(pick.sendCoin) - pick.offer);
  if (_PlayerEmail* mail = CMailList::find(pick.mailId)) mail->status = pb::PICKED;
  // Redrawn only if this mail is still the chosen one; the player may have moved to another row,
  // or to the announcement, where there is no mail tab.
  CEmailPlayerLayer* tab = currentMailTab();
  if (tab && tab->getChosenRow() && tab->getChosenRow()->getEmailId() == pick.mailId)
    tab->updateEmailContent(tab->getChosenRow());
}

void CEmailLayer::finishDelete(int64_t mailId, int code) {
  if (code != pb::OK) return tips("emailDeleteFail");
  tips("emailDeleteSuccess");
  // The record goes before the rebuild, so that the tabs are updated from a list without it.
  CMailList::removeId(mailId);
  rebuildTabs();
}

// Each answer removes the mails of its own clear's type; the menus come back with the last.
void CEmailLayer::finishClear(int type, int code) {
  if (code != pb::OK) return tips("emailClearFail");
  tips("emailClearSuccess");
  CMailList::removeType(type);
  // Only the tab of the cleared type is rebuilt; it is null if it was never opened.
  if (CEmailPlayerLayer* tab = getTab(CMailList::isSystem(type) ? TAB_SYSTEM : TAB_PLAYER)) tab->updateEmailList();
}

// ---- the scene file ----

void CEmailLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
  // Taken on each entry, so replies reach the mailbox again after the storage screen pushed from
  // here closes.
  CProtocolClient::sharedProtocolClient()->setObserver(this);
}

CEmailLayer::Callbacks CEmailLayer::callbacks() {
  return {ENG_SEL(CEmailLayer::helpCallback), ENG_SEL(CEmailLayer::returnCallback), ENG_SEL(CEmailLayer::noticeCallback),
          ENG_SEL(CEmailLayer::playerCallback), ENG_SEL(CEmailLayer::systemCallback)};
}

void CEmailLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_mMenu", m_mMenu, __LINE__);
  binder.bind("m_mNotice", m_mNotice, __LINE__);
  binder.bind("m_mPlayer", m_mPlayer, __LINE__);
  binder.bind("m_mSystem", m_mSystem, __LINE__);
  binder.bind("m_sColumnBg", m_sColumnBg, __LINE__);
}

void CEmailLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  m_popups.givesUp(m_asks);
  selectTab(TAB_NOTICE);
  // A list already held is used as it is; otherwise one is asked for, and its answer rebuilds the
  // tabs through finish.
  if (CMailList::list() || !CRequestTickets<Ask>::roomFor("CEmailLayer")) return;
  ask(CProtocolClient::sharedProtocolClient()->getEmailList(), Ask());
}
