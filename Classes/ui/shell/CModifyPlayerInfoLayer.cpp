#include "CModifyPlayerInfoLayer.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "CConfig.h"
#include "CDialogLayer.h"
#include "CGameData.h"
#include "CMD5.h"
#include "CNotifyLayer.h"
#include "CProtocolClient.h"
#include "CRotateLoadingLayer.h"
#include "CRunTimeData.h"
#include "CTools.h"
#include "CUiKit.h"
#include "CUiTools.h"
#include "eng/Reset.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {

struct Field {
  eng::Size size;
  eng::Point position;
};
const Field kAccountField{{110, 25}, {225, 228}};
const Field kPasswordField{{159, 25}, {260, 185}};
const Field kPhoneField{{170, 25}, {255, 150}};
const Field kNicknameField{{170, 25}, {255, 115}};
const int kAccountMaxChars = 12;
const int kPasswordMaxChars = 8;
const int kPhoneMaxChars = 11;
const float kFixedAccountFont = 10;
const float kNicknameFont = 16;

using uikit::text;

eng::EditBox* makeBox(const Field& field, const char* placeholderKey, int maxChars) {
  eng::EditBox* box = CUiKit::makeEditBox(field.size, field.position, maxChars);
  box->setPlaceHolder(text(placeholderKey));
  return box;
}

_UserInfo* lastAccount() { return CGameData::sharedGameData()->getUserInfo(0); }

typedef CModifyPlayerInfoLayer::Ask Ask;

// Reply payload type and code -> what shows its result.
struct ReplyRoute {
  int payloadType;
  int code;  // -1: any code not listed before it
  void (CModifyPlayerInfoLayer::*finish)(const Ask&);
};
const ReplyRoute kReplyRoutes[] = {
    {pb::USERNAME_CHECK_RESPONSE, pb::OK, &CModifyPlayerInfoLayer::accountCheckSuccess},
    {pb::USERNAME_CHECK_RESPONSE, pb::BAD_PARAMETER_USERNAME_EXIST, &CModifyPlayerInfoLayer::accountCheckFail},
    {pb::USERNAME_CHECK_RESPONSE, -1, &CModifyPlayerInfoLayer::modifyFail},
    {pb::UPDATE_AUTO_ACCOUNT_RESPONSE, pb::OK, &CModifyPlayerInfoLayer::modifySuccess},
    {pb::UPDATE_AUTO_ACCOUNT_RESPONSE, pb::BAD_PARAMETER_USERNAME_EXIST,
     &CModifyPlayerInfoLayer::modifyFailUserNameExist},
    {pb::UPDATE_AUTO_ACCOUNT_RESPONSE, pb::BAD_REQUEST_UPDATE_ACCOUNT_LIMITED,
     &CModifyPlayerInfoLayer::modifyFailAccountLimit},
    {pb::UPDATE_AUTO_ACCOUNT_RESPONSE, -1, &CModifyPlayerInfoLayer::modifyFail},
    {pb::BAD_REQUEST_RESPONSE, -1, &CModifyPlayerInfoLayer::badRequest},
};

const ReplyRoute* routeOf(int payloadType, int code) {
  for (const ReplyRoute& route : kReplyRoutes)
    if (route.payloadType == payloadType && (route.code == -1 || route.code == code)) return &route;
  return nullptr;
}

// Account changes whose spinner timed out, still owed by the server: they outlive the editor
// that sent them. Their entries stay awaited, so that the editor open when the answer comes hears
// it; an OK makes the change's name and password the remembered ones, a refusal changes nothing.
// They go with the engine's reset, as the connection and its ledger do (a new ledger's tickets
// start again from 1).
std::vector<Ask>& changesOwed() {
  static std::vector<Ask> owed;
  static const bool s_bHooked = (eng::addAppResetHook([] { owed.clear(); }), true);
  (void)s_bHooked;
  return owed;
}

// Forgets the changes whose answer can no longer come (their connection ended) or went elsewhere.
void forgetChangesAnswered() {
  CRequestLedger* ledger = CProtocolClient::existingLedger();
  std::vector<Ask>& owed = changesOwed();
  owed.erase(std::remove_if(owed.begin(), owed.end(),
                            [ledger](const Ask& change) { return !ledger || !ledger->owed(change.ticket); }),
             owed.end());
}

std::optional<Ask> takeChangeOwed(CRequestLedger::Ticket ticket) {
  std::vector<Ask>& owed = changesOwed();
  for (auto it = owed.begin(); it != owed.end(); ++it)
    if (it->ticket == ticket) {
      Ask change = *it;
      owed.erase(it);
      return change;
    }
  return std::nullopt;
}

// The server took the change: its name, password and phone are the account's from now on.
void rememberChange(const Ask& change) {
  CGameData* save = CGameData::sharedGameData();
  CRunTimeData* rt = CRunTimeData::sharedRunTimeData();
  if (_UserInfo* last = lastAccount()) {
    if (change.account != last->userName) {
      save->modifyUserAccount(0, change.account.c_str());
      rt->eraseBool(CRunTimeData::RT_ACCOUNT_AUTO_GENERATED);
    }
    last = lastAccount();
    if (last && change.pwdDigest != last->userPwd) save->modifyUserPass(0, change.pwdDigest.c_str());
  }
  // A newer change still unanswered stays pending; this one is not any more.
  const _AccountChange* pending = save->getPendingChange();
  if (pending && pending->userName == change.account && pending->userPwd == change.pwdDigest)
    save->clearPendingChange();
  save->save();
  rt->setDataString(CRunTimeData::RT_PHONE_NUMBER, change.phone);
}
}  // namespace

void CModifyPlayerInfoLayer::setMenuEnable(bool enable) {
  if (m_mMenu) m_mMenu->setEnabled(enable);
}

// ---- the two requests ----

void CModifyPlayerInfoLayer::accountCheckCallback(eng::Ref*) {
  if (!m_pEditAccount) return;
  const std::string account = m_pEditAccount->getText();
  if (const char* error = CUiTools::accountCheckKey(account)) {
    m_popups.showDialog(text(error), "onDialogCloseCallback");
    return;
  }
  if (m_popups.spinnerShown() || !CRequestTickets<Ask>::roomFor("CModifyPlayerInfoLayer")) return;
  Ask ask;
  ask.requestType = pb::USERNAME_CHECK_REQUEST;
  ask.account = account;
  send(CProtocolClient::sharedProtocolClient()->checkUsername(account.c_str()), ask);
}

bool CModifyPlayerInfoLayer::send(CRequestLedger::Ticket ticket, Ask ask) {
  ask.ticket = ticket;
  if (!m_tickets.keep(ticket, ask)) {
    setMenuEnable(true);
    return false;
  }
  setMenuEnable(false);
  m_popups.showSpinner();
  return true;
}

void CModifyPlayerInfoLayer::modifyCallback(eng::Ref*) {
  if (m_popups.spinnerShown() || !CRequestTickets<Ask>::roomFor("CModifyPlayerInfoLayer")) return;
  setMenuEnable(false);
  _UserInfo* last = lastAccount();

  Ask ask;
  ask.requestType = pb::UPDATE_PROFILE_REQUEST;
  ask.account = m_pEditAccount ? m_pEditAccount->getText() : std::string();
  if (ask.account.empty() && last) ask.account = last->userName;

  const char* error = nullptr;
  const std::string password = m_pEditPassword ? m_pEditPassword->getText() : std::string();
  if (!password.empty()) {
    error = CUiTools::passwordCheckKey(password);
    if (!error) ask.pwdDigest = MD5_CTX::md5Text(password.data(), password.size());
  } else {
    // An empty box keeps the password: the remembered digest goes out again.
    ask.pwdDigest = last ? last->userPwd : std::string();
  }
  ask.phone = m_pEditPhone ? m_pEditPhone->getText() : std::string();
  if (!error && !ask.phone.empty() && CTools::checkPhoneNumber(ask.phone.c_str()) == 1) error = "phoneNumberSizeError";

  if (error) {
    m_popups.showDialog(text(error), "onDialogCloseCallback");
    return;
  }
  keepPendingChange(ask.account, ask.pwdDigest);
  send(CProtocolClient::sharedProtocolClient()->playerInfoManage(pb::UPDATE_ACCOUNT, ask.account, ask.pwdDigest,
                                                                 ask.phone, std::string()),
       ask);
}

void CModifyPlayerInfoLayer::cancelCallback(eng::Ref*) {
  CProtocolClient::sharedProtocolClient()->setObserver(nullptr);
  if (auto* settings = dynamic_cast<IMenuSwitch*>(getParent())) settings->setMenuEnable(true);
  removeFromParentAndCleanup(true);
}

// ---- dialog and spinner ----

// ---- replies ----

void CModifyPlayerInfoLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  m_replies.push(payloadType, code);
  scheduleOnce(ENG_SEL(CModifyPlayerInfoLayer::cfUpdate), 0);
}

void CModifyPlayerInfoLayer::cfUpdate(float) {
  for (const CReplyInbox::Reply& reply : m_replies.take()) {
    if (!getParent()) return;  // a change taken closed the panel
    onReply(reply);
  }
}

void CModifyPlayerInfoLayer::onReply(const CReplyInbox::Reply& reply) {
  const ReplyRoute* route = routeOf(reply.payloadType, reply.code);
  if (const std::optional<Ask> asked = m_tickets.take(reply.ticket)) {
    if (route) (this->*route->finish)(*asked);
    return;
  }
  // The late answer to a change of an editor whose spinner timed out: nothing shows.
  if (const std::optional<Ask> late = takeChangeOwed(reply.ticket)) {
    eng::log("CModifyPlayerInfoLayer  reply %d (code %d) answers a change given up at its time-out", reply.payloadType,
             reply.code);
    if (reply.payloadType == pb::UPDATE_AUTO_ACCOUNT_RESPONSE && reply.code == pb::OK) rememberChange(*late);
    return;
  }
  if (route)
    eng::log("CModifyPlayerInfoLayer  reply %d (code %d) answers no request of the panel", reply.payloadType,
             reply.code);
}

void CModifyPlayerInfoLayer::onTimeOut() {
  forgetChangesAnswered();
  std::vector<CRequestLedger::Ticket> changes;
  m_tickets.each([&changes](Ask& ask) {
    if (ask.requestType == pb::UPDATE_PROFILE_REQUEST) changes.push_back(ask.ticket);
  });
  for (CRequestLedger::Ticket ticket : changes)
    if (std::optional<Ask> change = m_tickets.take(ticket)) changesOwed().push_back(*change);
  m_tickets.giveUp();
}

void CModifyPlayerInfoLayer::notify(int code) {
  if (code == NOTIFY_CONNECTED || code == NOTIFY_CONNECT_TIMEOUT || code == NOTIFY_DISCONNECTED)
    scheduleOnce(ENG_SEL(CModifyPlayerInfoLayer::cfNotify), 0);
}

void CModifyPlayerInfoLayer::cfNotify(float) {
  // The answers that came before the event first; then what was sent on a connection that ended
  // is forgotten, never answered.
  cfUpdate(0);
  if (!getParent()) return;
  m_tickets.onConnectionEvent(NOTIFY_CONNECTED);
  forgetChangesAnswered();
}

// The change sent is kept in the save until the server answers it: the server may take a change
// whose answer never reaches the client, and the next login tries it then.
void CModifyPlayerInfoLayer::keepPendingChange(const std::string& name, const std::string& pwdDigest) {
  CGameData* save = CGameData::sharedGameData();
  save->setPendingChange(name, pwdDigest);
  save->save();
}

// The server refused the change: it has the account as it was.
void CModifyPlayerInfoLayer::forgetPendingChange() {
  CGameData* save = CGameData::sharedGameData();
  save->clearPendingChange();
  save->save();
}

void CModifyPlayerInfoLayer::finishReply(const char* textKey) {
  // The answer came, so its time-out goes with the spinner.
  m_popups.removeSpinner();
  CNotifyLayer::tips(text(textKey).c_str());
}

void CModifyPlayerInfoLayer::accountCheckSuccess(const Ask&) { finishReply("accountOk"); }
void CModifyPlayerInfoLayer::accountCheckFail(const Ask&) { finishReply("accountExist"); }
void CModifyPlayerInfoLayer::modifyFailUserNameExist(const Ask&) {
  forgetPendingChange();
  finishReply("playerInfoModifyFailUserNameExist");
}
void CModifyPlayerInfoLayer::modifyFailAccountLimit(const Ask&) {
  forgetPendingChange();
  finishReply("playerInfoModifyFailAccountLimit");
}
void CModifyPlayerInfoLayer::modifyFail(const Ask&) { finishReply("playerInfoModifyFail"); }
void CModifyPlayerInfoLayer::badRequest(const Ask&) { finishReply("badRequest"); }

void CModifyPlayerInfoLayer::modifySuccess(const Ask& asked) {
  finishReply("playerInfoModifySuccess");
  // The server logs this account in with the new name and password only: they are on the disk
  // before anything else can end the game.
  rememberChange(asked);
  CGameData::sharedGameData()->clearPendingChange();
  CGameData::sharedGameData()->save();
  cancelCallback(nullptr);
}

// ---- scene-file hooks ----

void CModifyPlayerInfoLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
  m_popups.setOnTimeOut([this] { onTimeOut(); });
  CProtocolClient::sharedProtocolClient()->setObserver(this);
}

CModifyPlayerInfoLayer::Callbacks CModifyPlayerInfoLayer::callbacks() {
  return {ENG_SEL(CModifyPlayerInfoLayer::accountCheckCallback), ENG_SEL(CModifyPlayerInfoLayer::modifyCallback),
          ENG_SEL(CModifyPlayerInfoLayer::cancelCallback)};
}

void CModifyPlayerInfoLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_mMenu", m_mMenu, __LINE__);
  binder.bind("m_mAccountCheck", m_mAccountCheck, __LINE__);
  binder.bind("m_lTips", m_lTips, __LINE__);
}

void CModifyPlayerInfoLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  CRunTimeData* rt = CRunTimeData::sharedRunTimeData();
  const bool quick = rt->getDataBool(CRunTimeData::RT_ACCOUNT_AUTO_GENERATED);
  if (quick) {
    m_pEditAccount = makeBox(kAccountField, "inputAccount", kAccountMaxChars);
    m_pEditAccount->setInputFlag(eng::EditBoxInputFlag::Sensitive);
    addChild(m_pEditAccount);
  } else {
    addChild(CUiKit::makeFixedField(kAccountField.size, kAccountField.position, text("inputAccountFast"),
                                    kFixedAccountFont));
  }
  m_pEditPassword = makeBox(kPasswordField, "inputNewPassword", kPasswordMaxChars);
  m_pEditPassword->setInputFlag(eng::EditBoxInputFlag::Password);
  addChild(m_pEditPassword);
  m_pEditPhone = makeBox(kPhoneField, "inputPhone", kPhoneMaxChars);
  m_pEditPhone->setInputFlag(eng::EditBoxInputFlag::Sensitive);
  m_pEditPhone->setInputMode(eng::EditBoxInputMode::Numeric);
  const std::string phone = rt->getDataString(CRunTimeData::RT_PHONE_NUMBER);
  if (!phone.empty()) m_pEditPhone->setText(phone);
  addChild(m_pEditPhone);
  addChild(CUiKit::makeFixedField(kNicknameField.size, kNicknameField.position, text("inputNicknameUnavailable"),
                                  kNicknameFont));
  if (m_lTips) m_lTips->setVisible(quick);
  if (m_mAccountCheck) m_mAccountCheck->setEnabled(quick);
}
