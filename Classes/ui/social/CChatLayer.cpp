/*
 * Runs the chat window's tabs, mutes, pop-ups and requests. Incoming chat moves from
 * CChatHistory::takeIncoming() into the history, then to the ticker in the parent and, if the open
 * tab shows it, to m_lines. A request passes roomForRequest(), is sent, and keepRequest() stores a
 * Pending under its ticket; the reply enters through update(), waits in m_replies for cfUpdate(),
 * and onReply() matches it by ticket and calls the finish method of its kind. The world and
 * whisper mute flags mirror the player record, so showMutes() can rebuild them from it.
 */
#include "CChatLayer.h"

#include "CConfig.h"
#include "CMarqueeLayer.h"
#include "CNotifyLayer.h"
#include "CProtocolClient.h"
#include "CTools.h"
#include "CUiKit.h"
#include "IChatWindowOwner.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
const CChatLineStack::Style kLines{13, 350, eng::Color3B(0, 0, 0), eng::Size(350, 142), eng::Point(66, 78), true};

using uikit::text;
using uikit::tips;


// The answer each kind of request waits for.
int answerOf(int kind) {
  // Indexed by Pending::Kind, so the entries must keep the order SEND, SWITCH, PLAYER_INFO,
  // ADD_FRIEND. A new kind needs its entry here and its case in onReply().
  static const int kAnswers[] = {pb::CHAT_SEND_RESPONSE, pb::CHAT_SWITCH_RESPONSE, pb::PLAYER_INFO_RESPONSE,
                                 pb::ADD_FRIEND_RESPONSE};
  return kAnswers[kind];
}

// A refused add-friend request's text by its code.
const char* addFriendRefusal(int code) {
  if (code == pb::BAD_REQUEST_PLAYER_DISABLE_FRIEND_ADD) return "refuseToBeFriend";
  if (code == pb::BAD_REQUEST_APPLICATION_SENT) return "applyHasSent";
  return "sendRequestFail";
}
}  // namespace

// The pop-up helper locks and unlocks the window through setMenuEnable(), and a spinner that times
// out ends in giveUpPending(), so a lost answer does not leave the window waiting.
CChatLayer::CChatLayer() : m_lines(this, kLines), m_popups(this, [this](bool enabled) { setMenuEnable(enabled); }) {
  m_popups.setOnTimeOut([this] { giveUpPending(); });
}

CChatLayer::~CChatLayer() {
  // The model may be gone by now, hence the null check. The boxes lose their delegate so that one
  // that outlives the window cannot call back into it.
  if (CPbModel* model = CPbModel::existing()) model->removePlayerRecordListener(this);
  for (eng::EditBox* box : {m_pWorldInput, m_pPmInput, m_pReceiverInput})
    if (box) box->setDelegate(nullptr);
}

// ---- loading ----

void CChatLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  showMutes();
  // The corporation channel has no switch in the player record: its mute starts on, and both of
  // its buttons are disabled.
  m_bCorporationMuted = true;
  for (eng::MenuItemImage* item : {m_mCorporation.get(), m_mShieldCorporation.get()})
    if (item) item->setEnabled(false);
  for (eng::Layer* panel : {m_typeSelectLayer.get(), m_shieldLayer.get()}) {
    if (!panel) continue;
    panel->setVisible(false);
    // reorderChild() is only for direct children, so a panel nested deeper in the scene keeps its
    // order. PANEL_Z is one above POPUP_Z.
    if (panel->getParent() == this) reorderChild(panel, PANEL_Z);
  }
  if (m_lPmSayLabel) m_lPmSayLabel->setVisible(false);
  CUiTools::showSelected(m_mWorld, true);
  makeWorldInput(true);
  updateChatContent(pb::WORLD);
}

void CChatLayer::showMutes() {
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  // The record holds "channel on" and the flags hold "muted", so each is the inverse of the other.
  // Without a player record both channels show as muted.
  m_bPmMuted = !(player && player->privateChatSwitch);
  m_bWorldMuted = !(player && player->worldChatSwitch);
  CUiTools::showSelected(m_mShieldPm, m_bPmMuted);
  CUiTools::showSelected(m_mShieldWorld, m_bWorldMuted);
}

void CChatLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
  CPbModel::sharedPbModel()->addPlayerRecordListener(this);
  CProtocolClient::sharedProtocolClient()->setObserver(this);
}

void CChatLayer::onExit() {
  CPbModel::sharedPbModel()->removePlayerRecordListener(this);
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  // A pop-up may have become the observer in the meantime; clearing it blindly would cut that
  // pop-up off from its replies.
  if (client->getObserver() == this) client->setObserver(nullptr);
  eng::Layer::onExit();
}

void CChatLayer::onPlayerRecordReplaced() { showMutes(); }

// ---- the list ----

bool CChatLayer::shownOnTab(int messageType) const { return m_iOpenTab == pb::WORLD || messageType == m_iOpenTab; }

void CChatLayer::updateChatContent(int tab) {
  // Set first, because shownOnTab() reads it when the list is filled below.
  m_iOpenTab = tab;
  m_lines.attach(this);
  m_lines.clear();
  // Waiting messages go into the history before the list is built from it. recordMessage() is not
  // used here, since it would add each line to the list and the loop below would add it a second
  // time.
  for (const auto& message : CChatHistory::takeIncoming()) {
    CChatHistory::append(message);
    tellTicker(message);
  }
  for (const auto& message : CChatHistory::history())
    if (message && shownOnTab(message->messageType)) m_lines.add(message);
}

void CChatLayer::addChatContent(const std::shared_ptr<_ChatMessage>& message) {
  // On the whisper tab a trumpet message stops here; it is already in the history and appears when
  // the world tab is built.
  if (!m_lines.attached() || !message || !shownOnTab(message->messageType)) return;
  m_lines.add(message);
}

// Into the history (the oldest beyond the cap goes, with its line here and in the ticker), onto
// the ticker and, when the tab shows it, onto the list.
void CChatLayer::recordMessage(const std::shared_ptr<_ChatMessage>& message) {
  CChatHistory::append(message);
  // Must follow append(), which is what pushes the oldest message out; before it there would be no
  // line to drop.
  m_lines.dropLinesGone();
  tellTicker(message);
  addChatContent(message);
}

void CChatLayer::tellTicker(const std::shared_ptr<_ChatMessage>& message) {
  // Without a parent, or with one that is no IChatWindowOwner, the cast gives null and the ticker
  // is skipped.
  if (auto* ticker = dynamic_cast<IChatWindowOwner*>(getParent())) ticker->addChatMessage(message, false);
}

void CChatLayer::cfGetChatMessage(float) {
  // Scheduled by notify() when chat arrives and by setMenuEnable() when the window is unlocked.
  for (const auto& message : CChatHistory::takeIncoming()) recordMessage(message);
}

// ---- tabs ----

void CChatLayer::showTab(int tab, eng::MenuItemImage* selected) {
  for (eng::MenuItemImage* item : {m_mWorld.get(), m_mCorporation.get(), m_mPm.get()}) CUiTools::showSelected(item, item == selected);
  updateChatContent(tab);
}

void CChatLayer::worldCallback(eng::Ref*) { showTab(pb::WORLD, m_mWorld); }

void CChatLayer::pmCallback(eng::Ref*) { showTab(pb::WHISPER, m_mPm); }

void CChatLayer::corporationCallback(eng::Ref*) {
  // The corporation tab lists what the world tab lists; the list stays as it is.
  for (eng::MenuItemImage* item : {m_mWorld.get(), m_mCorporation.get(), m_mPm.get()})
    CUiTools::showSelected(item, item == m_mCorporation);
  // From here on shownOnTab() lets new messages of every channel into the list.
  m_iOpenTab = pb::WORLD;
}

void CChatLayer::shieldCallback(eng::Ref*) {
  if (m_shieldLayer) m_shieldLayer->setVisible(!m_shieldLayer->isVisible());
}

void CChatLayer::typeSelectCallback(eng::Ref*) {
  if (m_typeSelectLayer) m_typeSelectLayer->setVisible(!m_typeSelectLayer->isVisible());
}

// ---- mutes ----

void CChatLayer::toggleMute(int channel, bool* muted, eng::MenuItemImage* item) {
  // A spinner means an answer is still awaited, and a second toggle would start from a flag the
  // server has not confirmed.
  if (m_popups.spinnerShown()) return;
  Pending pending(Pending::SWITCH);
  pending.channel = channel;
  pending.on = *muted;  // muted now: the switch asked for turns the channel on
  if (!roomForRequest()) return;
  const auto ticket =
      CProtocolClient::sharedProtocolClient()->manageChatChannel(static_cast<pb::PBChatMessageType>(channel), pending.on);
  // The flag flips only once the request is out, ahead of its answer. For a muted world channel,
  // on = true is sent and the flag becomes false; if refused, finishSwitch() reads worldChatSwitch
  // = false and sets the flag back to true.
  if (!keepRequest(ticket, pending)) return;
  *muted = !*muted;
  CUiTools::showSelected(item, *muted);
}

void CChatLayer::shieldWorldCallback(eng::Ref*) { toggleMute(pb::WORLD, &m_bWorldMuted, m_mShieldWorld); }

void CChatLayer::shieldPmCallback(eng::Ref*) { toggleMute(pb::WHISPER, &m_bPmMuted, m_mShieldPm); }

void CChatLayer::shieldCorporationCallback(eng::Ref*) {
  // A local flag only: no request is sent and the player record is not touched.
  m_bCorporationMuted = !m_bCorporationMuted;
  CUiTools::showSelected(m_mShieldCorporation, m_bCorporationMuted);
}

void CChatLayer::finishSwitch(const Pending& pending, int code) {
  eng::log(code == pb::OK ? "开关频道成功！" : "开关频道失败！");
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  // Success writes the record, and the button already shows the new state. OK without a player
  // record takes the path below, where on is false and the channel shows as muted.
  if (code == pb::OK && player) {
    if (pending.channel == pb::WORLD) player->worldChatSwitch = pending.on;
    if (pending.channel == pb::WHISPER) player->privateChatSwitch = pending.on;
    return;
  }
  // Refused: the switch shows what the player record holds again.
  const bool on = player && (pending.channel == pb::WORLD ? player->worldChatSwitch : player->privateChatSwitch);
  if (pending.channel == pb::WORLD) {
    m_bWorldMuted = !on;
    CUiTools::showSelected(m_mShieldWorld, m_bWorldMuted);
  } else {
    m_bPmMuted = !on;
    CUiTools::showSelected(m_mShieldPm, m_bPmMuted);
  }
}

// ---- requests and their answers ----

bool CChatLayer::roomForRequest() {
  // Asked before anything is sent. Requests that were given up still count in the ledger until
  // their answers come, so this can refuse even with no spinner up.
  if (CRequestTickets<Pending>::roomFor("CChatLayer")) return true;
  tips("requestsOwed");
  return false;
}

// The request just sent, kept under its ticket with the spinner up; false when none went out.
bool CChatLayer::keepRequest(CRequestLedger::Ticket ticket, const Pending& pending) {
  if (!m_pending.keep(ticket, pending)) return false;
  m_popups.showSpinner();
  return true;
}

void CChatLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  // The reply is queued and handled from the scheduler, outside the connection's callback, and
  // several replies can gather before cfUpdate() runs. Note the order: push() takes the payload
  // type first, update() gets the code first.
  m_replies.push(payloadType, code);
  scheduleOnce(ENG_SEL(CChatLayer::cfUpdate), 0);
}

void CChatLayer::notify(int code) {
  if (code == pb::CHAT_NOTIFICATION) {
    scheduleOnce(ENG_SEL(CChatLayer::cfGetChatMessage), 0);
    auto* queue = static_cast<ChatMessageList*>(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_TRUMPET_QUEUE));
    // The marquee is started only when a trumpet message is waiting; the queue pointer can be
    // null.
    if (queue && !queue->empty()) CMarqueeLayer::show();
    return;
  }
  // A request sent on a connection that ended is never answered.
  forgetPending(code);
}

void CChatLayer::forgetPending(int code) {
  // With nothing waiting, the mutes and the spinner are left as they are.
  if (m_pending.empty()) return;
  m_pending.onConnectionEvent(code);
  // Both are reset only once no request is left: showMutes() takes back a toggle that will get no
  // answer, and the spinner has nothing more to wait for.
  if (!m_pending.empty()) return;
  showMutes();
  if (m_popups.spinnerShown()) m_popups.removeSpinner();
}

// The spinner's wait is over: every request out is given up (the ledger still owes it, and its
// late answer reaches no screen), while the next request gets its own answer.
void CChatLayer::giveUpPending() {
  // Given up first, so a late answer finds no Pending in onReply(). Then the mutes return to the
  // record's values and the trumpet pop-up is made usable again.
  m_pending.giveUp();
  showMutes();
  trumpetRefused();
}

void CChatLayer::cfUpdate(float) {
  for (const CReplyInbox::Reply& reply : m_replies.take()) onReply(reply);
}

void CChatLayer::onReply(const CReplyInbox::Reply& reply) {
  const bool refused = reply.payloadType == pb::BAD_REQUEST_RESPONSE;
  // Only the answer to a request this window still waits for (its ticket) completes it.
  const std::optional<Pending> asked = m_pending.take(reply.ticket);
  // A late answer to a given-up request has no Pending and is only logged, so the spinner of a
  // newer request stays up.
  if (!asked || (!refused && reply.payloadType != answerOf(asked->kind))) {
    if (reply.payloadType == pb::CHAT_SWITCH_RESPONSE) eng::log(reply.code == pb::OK ? "开关频道成功！" : "开关频道失败！");
    eng::log("CChatLayer::cfUpdate  reply %d (code %d) answers no request", reply.payloadType, reply.code);
    return;
  }
  const Pending& pending = *asked;
  // Taken down before the finish methods run: finishPlayerInfo() can open a pop-up, which locks
  // the menus, and removing the spinner afterwards could unlock them under it.
  if (m_popups.spinnerShown()) m_popups.removeSpinner();
  // A send refused "not a friend" in a plain refusal is told as its own answer would be.
  if (refused && pending.kind == Pending::SEND && reply.code == pb::BAD_REQUEST_NOT_FRIEND)
    return finishSend(pending, reply.code);
  if (refused) {
    tips("badRequest");
    if (pending.kind == Pending::SEND && pending.channel == pb::TRUMPET) trumpetRefused();
    // A refusal can carry the code OK, which finishSwitch() would take as success and write to the
    // record; BAD_REQUEST sends it down the path that restores the button.
    if (pending.kind == Pending::SWITCH) finishSwitch(pending, reply.code == pb::OK ? pb::BAD_REQUEST : reply.code);
    return;
  }
  switch (pending.kind) {
    case Pending::SEND: return finishSend(pending, reply.code);
    case Pending::SWITCH: return finishSwitch(pending, reply.code);
    case Pending::PLAYER_INFO: return finishPlayerInfo(pending, reply.code);
    case Pending::ADD_FRIEND: return finishAddFriend(pending, reply.code);
  }
}

// ---- a line's sender and links ----

eng::Node* CChatLayer::openPopup(const char* caller, const char* path, const char* className) {
  // Locked before the panel is added and unlocked here only if that fails. Otherwise the window
  // stays locked until the pop-up, on closing, enables it again.
  setMenuEnable(false);
  eng::Node* popup = CUiKit::addPanel(caller, this, path, CUiKit::loadersFor({className}), POPUP_Z);
  if (!popup) setMenuEnable(true);
  return popup;
}

void CChatLayer::onChatItemClicked(const _ItemInfo& item) {
  auto* details = dynamic_cast<IItemDetails*>(
      openPopup("CChatLayer::onChatItemClicked", IItemDetails::CCBI, "CEquipInfoLayer"));
  if (details) details->updateChatItemData(item);
}

void CChatLayer::onChatPlayerClicked(int64_t playerId, int accountId) {
  if (m_popups.spinnerShown() || !roomForRequest()) return;
  Pending pending(Pending::PLAYER_INFO);
  pending.playerId = playerId;
  // If no request went out, keepRequest() shows no spinner and the window stays usable. The player
  // id is kept for the log line of a refusal.
  keepRequest(CProtocolClient::sharedProtocolClient()->playerManage(true, playerId, accountId), pending);
}

void CChatLayer::finishPlayerInfo(const Pending& pending, int code) {
  if (code != pb::OK) {
    eng::log("CChatLayer  the record of player %lld is refused (code %d)", static_cast<long long>(pending.playerId),
             code);
    return tips("chatGetPlayerInfoFail");
  }
  // The reply carries only a code; the brief record itself is read from the model, and without it
  // no card opens.
  auto* player = static_cast<_BriefPlayerInfo*>(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_BRIEF_PLAYER_INFO));
  if (!player) return;
  eng::Node* card = openPopup("CChatLayer::cfGetPlayerInfoSuccess", "ccbi/CChatPlayerInfoLayer.ccbi",
                              "CChatPlayerInfoLayer");
  if (auto* shown = dynamic_cast<IChatPlayerCard*>(card)) shown->updateInfo(this, *player);
}

// The composer gives the window its menus back when it closes.
void CChatLayer::onChatPlayerSendEmail(const std::string& nickName) {
  eng::Node* composer = openPopup("CChatLayer::onChatPlayerSendEmail", "ccbi/CEmailNewLayer.ccbi", "CEmailNewLayer");
  // The cast gives null both when the panel failed to open and when it is of another type, so one
  // check covers both.
  if (auto* mail = dynamic_cast<IMailComposer*>(composer)) mail->setReceiver(nickName);
}

void CChatLayer::onChatPlayerAddFriend(const _BriefPlayerInfo& player) {
  if (m_popups.spinnerShown() || !roomForRequest()) return;
  Pending pending(Pending::ADD_FRIEND);
  pending.playerId = player.id;
  keepRequest(CProtocolClient::sharedProtocolClient()->friendOpt(pb::ADD_FRIEND, false, nullptr, player.id,
                                                                 static_cast<pb::PBFriendApplicationOperation>(0), 0),
              pending);
}

void CChatLayer::finishAddFriend(const Pending& pending, int code) {
  // Success is told as a notice; a refusal gets a tip chosen by its code, with one general text
  // for codes that have none of their own.
  if (code == pb::OK) return CNotifyLayer::notify(text("sendRequestSuccess").c_str());
  eng::log("CChatLayer  the application to player %lld is refused (code %d)", static_cast<long long>(pending.playerId),
           code);
  tips(addFriendRefusal(code));
}

// ---- enabling and closing ----

void CChatLayer::setMenuEnable(bool enable) {
  // A plain on and off without a count: one call with true undoes any number of calls with false.
  // The inputs exist only while in use, so each pointer is checked.
  for (eng::Menu* menu : {m_mMenu.get(), m_mShieldMenu.get(), m_mTsMenu.get(), m_mSubMenu.get()})
    if (menu) menu->setEnabled(enable);
  m_lines.setTouchEnabled(enable);
  for (eng::EditBox* box : {m_pWorldInput, m_pPmInput, m_pReceiverInput})
    if (box) box->setEnabled(enable);
  // Chat that came while a pop-up observed the connection is taken in once the window is back.
  if (enable) scheduleOnce(ENG_SEL(CChatLayer::cfGetChatMessage), 0);
}

void CChatLayer::closeCallback(eng::Ref*) {
  // The parent is told while getParent() still finds it. Removal comes last, because it may
  // destroy the window and no member may be used after it.
  if (auto* ticker = dynamic_cast<IChatWindowOwner*>(getParent())) ticker->returnFromChatLayer();
  removeFromParentAndCleanup(true);
}

// ---- scene-file hooks ----

CChatLayer::Callbacks CChatLayer::callbacks() {
  // The entries carry no names, only their place in the list, so adding or moving one shifts those
  // after it.
  return {ENG_SEL(CChatLayer::closeCallback),          ENG_SEL(CChatLayer::worldCallback),
          ENG_SEL(CChatLayer::corporationCallback),    ENG_SEL(CChatLayer::pmCallback),
          ENG_SEL(CChatLayer::shieldCallback),         ENG_SEL(CChatLayer::trumpetCallback),
          ENG_SEL(CChatLayer::typeSelectCallback),     ENG_SEL(CChatLayer::addAttachCallback),
          ENG_SEL(CChatLayer::addPmAttachCallback),    ENG_SEL(CChatLayer::sendCallback),
          ENG_SEL(CChatLayer::tsWorldCallback),        ENG_SEL(CChatLayer::tsPmCallback),
          ENG_SEL(CChatLayer::tsCorporationCallback),  ENG_SEL(CChatLayer::shieldWorldCallback),
          ENG_SEL(CChatLayer::shieldCorporationCallback), ENG_SEL(CChatLayer::shieldPmCallback)};
}

void CChatLayer::bindMembers(eng::MemberBinder& binder) {
  // The string is the name the member is looked up by, so it must match the scene file even if the
  // C++ field is renamed. The null checks elsewhere in the class cover members that were not
  // bound.
  binder.bind("m_mMenu", m_mMenu, __LINE__);
  binder.bind("m_mSubMenu", m_mSubMenu, __LINE__);
  binder.bind("m_mWorld", m_mWorld, __LINE__);
  binder.bind("m_mCorporation", m_mCorporation, __LINE__);
  binder.bind("m_mPm", m_mPm, __LINE__);
  binder.bind("m_mShield", m_mShield, __LINE__);
  binder.bind("m_mTrumpet", m_mTrumpet, __LINE__);
  binder.bind("m_mTypeSelect", m_mTypeSelect, __LINE__);
  binder.bind("m_mAddAttach", m_mAddAttach, __LINE__);
  binder.bind("m_mAddPmAttach", m_mAddPmAttach, __LINE__);
  binder.bind("m_mSend", m_mSend, __LINE__);
  binder.bind("m_sWorldLabel", m_sWorldLabel, __LINE__);
  binder.bind("m_sCorporationLabel", m_sCorporationLabel, __LINE__);
  binder.bind("m_sPmLabel", m_sPmLabel, __LINE__);
  binder.bind("m_lTypeLabel", m_lTypeLabel, __LINE__);
  binder.bind("m_lPmSayLabel", m_lPmSayLabel, __LINE__);
  binder.bind("m_shieldLayer", m_shieldLayer, __LINE__);
  binder.bind("m_mShieldMenu", m_mShieldMenu, __LINE__);
  binder.bind("m_mShieldWorld", m_mShieldWorld, __LINE__);
  binder.bind("m_mShieldCorporation", m_mShieldCorporation, __LINE__);
  binder.bind("m_mShieldPm", m_mShieldPm, __LINE__);
  binder.bind("m_typeSelectLayer", m_typeSelectLayer, __LINE__);
  binder.bind("m_mTsMenu", m_mTsMenu, __LINE__);
}
