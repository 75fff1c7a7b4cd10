#include "CModifyPlayerInfoLayer.h"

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

// Reply payload type and code -> the continuation that shows its result.
struct ReplyRoute {
  int payloadType;
  int code;  // -1: any code not listed before it
  eng::Sel<void (CModifyPlayerInfoLayer::*)(float)> continuation;
};
const ReplyRoute kReplyRoutes[] = {
    {pb::USERNAME_CHECK_RESPONSE, pb::OK, ENG_SEL(CModifyPlayerInfoLayer::cfAccountCheckSuccess)},
    {pb::USERNAME_CHECK_RESPONSE, pb::BAD_PARAMETER_USERNAME_EXIST, ENG_SEL(CModifyPlayerInfoLayer::cfAccountCheckFail)},
    {pb::USERNAME_CHECK_RESPONSE, -1, ENG_SEL(CModifyPlayerInfoLayer::cfModifyFail)},
    {pb::UPDATE_AUTO_ACCOUNT_RESPONSE, pb::OK, ENG_SEL(CModifyPlayerInfoLayer::cfModifySuccess)},
    {pb::UPDATE_AUTO_ACCOUNT_RESPONSE, pb::BAD_PARAMETER_USERNAME_EXIST,
     ENG_SEL(CModifyPlayerInfoLayer::cfModifyFailUserNameExist)},
    {pb::UPDATE_AUTO_ACCOUNT_RESPONSE, pb::BAD_REQUEST_UPDATE_ACCOUNT_LIMITED,
     ENG_SEL(CModifyPlayerInfoLayer::cfModifyFailAccountLimit)},
    {pb::UPDATE_AUTO_ACCOUNT_RESPONSE, -1, ENG_SEL(CModifyPlayerInfoLayer::cfModifyFail)},
    {pb::BAD_REQUEST_RESPONSE, -1, ENG_SEL(CModifyPlayerInfoLayer::cfBadRequest)},
};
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
  if (m_popups.spinnerShown()) return;
  setMenuEnable(false);
  CProtocolClient::sharedProtocolClient()->checkUsername(account.c_str());
  m_bAsked = true;
  m_popups.showSpinner();
}

void CModifyPlayerInfoLayer::modifyCallback(eng::Ref*) {
  if (m_popups.spinnerShown()) return;
  setMenuEnable(false);
  _UserInfo* last = lastAccount();

  m_strAccount = m_pEditAccount ? m_pEditAccount->getText() : std::string();
  if (m_strAccount.empty() && last) m_strAccount = last->userName;

  const char* error = nullptr;
  const std::string password = m_pEditPassword ? m_pEditPassword->getText() : std::string();
  if (!password.empty()) {
    error = CUiTools::passwordCheckKey(password);
    if (!error) m_strPassword = MD5_CTX::md5Text(password.data(), password.size());
  } else {
    // An empty box keeps the password: the remembered digest goes out again.
    m_strPassword = last ? last->userPwd : std::string();
  }
  m_strPhone = m_pEditPhone ? m_pEditPhone->getText() : std::string();
  if (!error && !m_strPhone.empty() && CTools::checkPhoneNumber(m_strPhone.c_str()) == 1) error = "phoneNumberSizeError";

  if (error) {
    m_popups.showDialog(text(error), "onDialogCloseCallback");
    return;
  }
  keepPendingChange(m_strAccount, m_strPassword);
  CProtocolClient::sharedProtocolClient()->playerInfoManage(pb::UPDATE_ACCOUNT, m_strAccount, m_strPassword, m_strPhone,
                                                            std::string());
  m_bAsked = true;
  m_popups.showSpinner();
}

void CModifyPlayerInfoLayer::cancelCallback(eng::Ref*) {
  CProtocolClient::sharedProtocolClient()->setObserver(nullptr);
  if (auto* settings = dynamic_cast<IMenuSwitch*>(getParent())) settings->setMenuEnable(true);
  removeFromParentAndCleanup(true);
}

// ---- dialog and spinner ----

// ---- replies ----

void CModifyPlayerInfoLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  for (const ReplyRoute& route : kReplyRoutes) {
    if (route.payloadType != payloadType || (route.code != -1 && route.code != code)) continue;
    // Answers come in order: while requests given up are owed, this answer is the oldest one's.
    if (m_iGivenUp > 0) {
      --m_iGivenUp;
      eng::log("CModifyPlayerInfoLayer::update  a late answer to a request given up at its time-out, nothing done");
      return;
    }
    m_bAsked = false;
    scheduleOnce(route.continuation, 0);
    return;
  }
}

void CModifyPlayerInfoLayer::notify(int code) {
  // What was sent on a connection that ended is never answered.
  if (code != NOTIFY_CONNECTED && code != NOTIFY_CONNECT_TIMEOUT && code != NOTIFY_DISCONNECTED) return;
  m_bAsked = false;
  m_iGivenUp = 0;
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

void CModifyPlayerInfoLayer::cfAccountCheckSuccess(float) { finishReply("accountOk"); }
void CModifyPlayerInfoLayer::cfAccountCheckFail(float) { finishReply("accountExist"); }
void CModifyPlayerInfoLayer::cfModifyFailUserNameExist(float) {
  forgetPendingChange();
  finishReply("playerInfoModifyFailUserNameExist");
}
void CModifyPlayerInfoLayer::cfModifyFailAccountLimit(float) {
  forgetPendingChange();
  finishReply("playerInfoModifyFailAccountLimit");
}
void CModifyPlayerInfoLayer::cfModifyFail(float) { finishReply("playerInfoModifyFail"); }
void CModifyPlayerInfoLayer::cfBadRequest(float) { finishReply("badRequest"); }

void CModifyPlayerInfoLayer::cfModifySuccess(float) {
  finishReply("playerInfoModifySuccess");
  CGameData* save = CGameData::sharedGameData();
  CRunTimeData* rt = CRunTimeData::sharedRunTimeData();
  if (_UserInfo* last = lastAccount()) {
    if (m_strAccount != last->userName) {
      save->modifyUserAccount(0, m_strAccount.c_str());
      rt->eraseBool(CRunTimeData::RT_ACCOUNT_AUTO_GENERATED);
    }
    last = lastAccount();
    if (last && m_strPassword != last->userPwd) save->modifyUserPass(0, m_strPassword.c_str());
  }
  // The server logs this account in with the new name and password only: they are on the disk
  // before anything else can end the game.
  save->clearPendingChange();
  save->save();
  rt->setDataString(CRunTimeData::RT_PHONE_NUMBER, m_pEditPhone ? m_pEditPhone->getText() : std::string());
  cancelCallback(nullptr);
}

// ---- scene-file hooks ----

void CModifyPlayerInfoLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
  m_popups.setOnTimeOut([this] { CReplyInbox::giveUp(&m_bAsked, &m_iGivenUp); });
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
