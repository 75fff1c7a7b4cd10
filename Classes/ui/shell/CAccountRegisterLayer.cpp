/*
 * Checks a new account's name, password and phone number and registers it. The name can be checked
 * alone first; the OK button checks the whole form and sends it at once or, if this connection has
 * already logged in, keeps it until the reconnect is answered. Both requests leave a ticket in
 * m_tickets, and answers queued in m_replies are matched to those tickets from a scheduled call.
 * Name results go to a label beside the form, other failures to a dialog.
 */
#include "CAccountRegisterLayer.h"

#include "CConfig.h"
#include "CConstants.h"
#include "CDialogLayer.h"
#include "CLoginBgLayer.h"
#include "CLoginFlow.h"
#include "CLoginModel.h"
#include "CMD5.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CRotateLoadingLayer.h"
#include "CRunTimeData.h"
#include "CTools.h"

namespace {
const char* const kInputBack = "ccbi/input_back.9.png";
const float kReconnectDelay = 1.0f;
// The one result of checkPhoneNumber that refuses the form; checkForm lets other results pass.
const int kPhoneTooShort = 1;

using uikit::text;

// Every box: the nine-patch background, black text, a placeholder and a length limit in characters.
eng::EditBox* makeBox(eng::Size size, eng::Point pos, const char* placeholderKey, int maxChars) {
  eng::EditBox* box = eng::EditBox::create(size, eng::NinePatch::create(kInputBack));
  box->setPosition(pos);
  box->setFontColor(eng::Color3B::BLACK);
  box->setPlaceHolder(text(placeholderKey));
  box->setMaxLength(maxChars);
  return box;
}
}  // namespace

CAccountRegisterLayer::Callbacks CAccountRegisterLayer::callbacks() {
  return {ENG_SEL(CAccountRegisterLayer::accountConfirmCallback), ENG_SEL(CAccountRegisterLayer::showPasswordCallback),
          ENG_SEL(CAccountRegisterLayer::cancelCallback), ENG_SEL(CAccountRegisterLayer::okCallback)};
}

void CAccountRegisterLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_mShowPass", m_mShowPass, __LINE__);
  binder.bind("m_mMenu", m_mMenu, __LINE__);
  binder.bind("m_pTtfUsernameCheckResult", m_pTtfUsernameCheckResult, __LINE__);
}

void CAccountRegisterLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  CProtocolClient::sharedProtocolClient()->setObserver(this);
  m_popups.givesUp(m_tickets);
  genEditBoxAccount();
  genEditBoxPassword();
  genEditBoxPhone();
}

void CAccountRegisterLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
  // Taken on each entry as well as on loading, since another screen may have become the observer
  // in between.
  CProtocolClient::sharedProtocolClient()->setObserver(this);
}

void CAccountRegisterLayer::genEditBoxAccount() {
  if (m_pEditAccount) return;
  m_pEditAccount = makeBox(eng::Size(100, 25), eng::Point(235, 155), "inputAccount", 12);
  m_pEditAccount->setInputFlag(eng::EditBoxInputFlag::Sensitive);
  m_pEditAccount->setReturnType(eng::KeyboardReturnType::Done);
  addChild(m_pEditAccount);
}

void CAccountRegisterLayer::genEditBoxPassword() {
  if (m_pEditPassword) return;
  m_pEditPassword = makeBox(eng::Size(160, 25), eng::Point(265, 119), "inputPassword", 8);
  // Sensitive leaves the characters readable, Password masks them.
  m_pEditPassword->setInputFlag(m_bShowPassword ? eng::EditBoxInputFlag::Sensitive : eng::EditBoxInputFlag::Password);
  addChild(m_pEditPassword);
}

void CAccountRegisterLayer::genEditBoxPhone() {
  if (m_pEditPhone) return;
  // The limit of 11 characters and the numeric mode are why checkForm looks only for a number that
  // is too short.
  m_pEditPhone = makeBox(eng::Size(160, 25), eng::Point(265, 75), "inputPhone", 11);
  m_pEditPhone->setInputFlag(eng::EditBoxInputFlag::Sensitive);
  m_pEditPhone->setInputMode(eng::EditBoxInputMode::Numeric);
  addChild(m_pEditPhone);
}

void CAccountRegisterLayer::update(PBResponseCode code, PBPayloadType payloadType) {
  // The answer waits in the queue until the scheduler runs cfUpdate, so it is not handled inside
  // the protocol client's call.
  m_replies.push(payloadType, code);
  scheduleOnce(ENG_SEL(CAccountRegisterLayer::cfUpdate), 0);
}

void CAccountRegisterLayer::notify(int) { scheduleOnce(ENG_SEL(CAccountRegisterLayer::cfNotify), 0); }

// ---- buttons ----

void CAccountRegisterLayer::showPasswordCallback(eng::Ref*) {
  // The button picture and the masking of the box both follow this flag, so it is flipped before
  // either is updated.
  m_bShowPassword = !m_bShowPassword;
  if (m_mShowPass) {
    if (m_bShowPassword)
      m_mShowPass->selected();
    else
      m_mShowPass->unselected();
  }
  if (m_pEditPassword)
    m_pEditPassword->setInputFlag(m_bShowPassword ? eng::EditBoxInputFlag::Sensitive : eng::EditBoxInputFlag::Password);
}

// Stops at the first failure, in the order account, password, phone. Without withPassword only the
// account name counts. The account box, and with withPassword the password box, must exist: both
// callers test this first.
const char* CAccountRegisterLayer::checkForm(bool withPassword) const {
  const char* key = CUiTools::accountCheckKey(m_pEditAccount->getText());
  if (key || !withPassword) return key;
  key = CUiTools::passwordCheckKey(m_pEditPassword->getText());
  if (key) return key;
  // The phone is optional; a box that keeps out non-digits leaves only the length to refuse.
  const std::string phone = m_pEditPhone ? m_pEditPhone->getText() : "";
  return CTools::checkPhoneNumber(phone.c_str()) == kPhoneTooShort ? "phoneNumberSizeError" : nullptr;
}

void CAccountRegisterLayer::accountConfirmCallback(eng::Ref*) {
  if (!m_pEditAccount || m_popups.spinnerShown()) return;
  if (const char* key = checkForm(false)) {
    // A result still on show belongs to an earlier check, so it is hidden when the present name is
    // refused.
    if (m_pTtfUsernameCheckResult) m_pTtfUsernameCheckResult->setVisible(false);
    m_popups.showDialog(text(key));
    return;
  }
  if (!CLoginTickets::roomFor("CAccountRegisterLayer")) return;
  m_popups.showSpinner();
  // The NAME_CHECK ticket lets onReply tell this answer from that of a registration.
  CLoginFlow::keep(m_tickets, CLoginAsk::NAME_CHECK,
                   CProtocolClient::sharedProtocolClient()->checkUsername(m_pEditAccount->getText().c_str()));
}

void CAccountRegisterLayer::okCallback(eng::Ref*) {
  // Presses are ignored while the spinner shows, so one form is not sent twice.
  if (!m_pEditAccount || !m_pEditPassword || m_popups.spinnerShown()) return;
  if (const char* key = checkForm(true)) {
    if (m_pTtfUsernameCheckResult) m_pTtfUsernameCheckResult->setVisible(false);
    m_popups.showDialog(text(key));
    return;
  }
  if (!CLoginTickets::roomFor("CAccountRegisterLayer")) return;
  m_bPendingRegist = false;
  m_popups.showSpinner();
  const std::string password = m_pEditPassword->getText();
  // The digest is what gets sent or kept for later, not the typed password.
  const std::string digest = MD5_CTX::md5Text(password.data(), password.size());
  const std::string phone = m_pEditPhone ? m_pEditPhone->getText() : "";
  CRunTimeData* rt = CRunTimeData::sharedRunTimeData();
  if (!rt->getDataBool(CRunTimeData::RT_LOGGED_IN)) {
    sendRegist(m_pEditAccount->getText(), digest, phone);
    return;
  }
  // A login already took place on this connection: reconnect first, register on the update answer.
  rt->setDataInt64(CRunTimeData::RT_USER_ID, -1);
  // The form is copied, since it is sent only after the reconnect and must not depend on the boxes
  // by then. The flag is set before the disconnect, so that an event raised by it finds the
  // registration waiting.
  m_bPendingRegist = true;
  m_account = m_pEditAccount->getText();
  m_passwordMd5 = digest;
  m_phone = phone;
  CProtocolClient::sharedProtocolClient()->disconnectServer();
  scheduleOnce(ENG_SEL(CAccountRegisterLayer::cfReconnectAndLogin), kReconnectDelay);
}

void CAccountRegisterLayer::sendRegist(const std::string& account, const std::string& passwordMd5,
                                       const std::string& phone) {
  // The ticket says LOGIN, so a successful registration falls through onReply to continueLogin and
  // needs no separate login by the player.
  CLoginFlow::keep(m_tickets, CLoginAsk::LOGIN,
                   CProtocolClient::sharedProtocolClient()->regist(account.c_str(), passwordMd5.c_str(), phone.c_str(),
                                                                   CConstants::MAC.c_str()));
}

void CAccountRegisterLayer::cancelCallback(eng::Ref*) { eng::Director::get()->popScene(); }

// ---- continuations ----

void CAccountRegisterLayer::cfReconnectAndLogin(float) {
  if (CUiTools::connectEntryServer()) return;
  m_bPendingRegist = false;
  CLoginFlow::showCannotConnect(m_popups);
}

// Turns the code into a label text: 0 gives accountOk, the code for an existing name gives
// accountExist, and other codes give registerFail. No dialog is shown.
void CAccountRegisterLayer::onNameCheck(const CReplyInbox::Reply& reply) {
  m_popups.removeSpinner();
  const int code = reply.code;
  if (code == 0)
    showCheckResult("accountOk");
  else if (code == com::brisvale::vesko::zav::protocol::BAD_PARAMETER_USERNAME_EXIST)
    showCheckResult("accountExist");
  else
    showCheckResult("registerFail");
}

void CAccountRegisterLayer::cfUpdate(float) {
  for (const CReplyInbox::Reply& reply : m_replies.take()) onReply(reply);
}

void CAccountRegisterLayer::onReply(const CReplyInbox::Reply& reply) {
  const std::optional<CLoginAsk> asked = CLoginFlow::take(m_tickets, reply, "CAccountRegisterLayer::cfUpdate");
  if (!asked) return;
  // Tested before the code, because a taken name arrives as a non-zero code and still belongs in
  // the label. A name check answered with another payload type and a non-zero code goes to
  // onRefusal.
  if (asked->step == CLoginAsk::NAME_CHECK &&
      reply.payloadType == com::brisvale::vesko::zav::protocol::USERNAME_CHECK_RESPONSE) {
    onNameCheck(reply);
  } else if (reply.code != 0) {
    onRefusal(*asked, reply.code);
  } else if (asked->step == CLoginAsk::RECONNECT_UPDATE) {
    // With no form waiting, the update answer has nothing to send.
    if (!m_bPendingRegist) return;
    m_popups.showSpinner();
    sendRegist(m_account, m_passwordMd5, m_phone);
    // Cleared once the form is sent, so that a second update answer does not register again.
    m_bPendingRegist = false;
  } else {
    CLoginFlow::continueLogin(m_tickets, m_popups, *asked);
  }
}

void CAccountRegisterLayer::onRefusal(const CLoginAsk& asked, int code) {
  m_popups.removeSpinner();
  if (code != com::brisvale::vesko::zav::protocol::BAD_PARAMETER_USERNAME_EXIST) {
    m_popups.showDialog(text("registerFail"));
    return;
  }
  showCheckResult("accountExist");
  // For a name check the label is enough; a refused registration shows the dialog as well.
  if (asked.step != CLoginAsk::NAME_CHECK) m_popups.showDialog(text("userNameExist"));
}

// Queued answers are handled first, as they may change the pending flag and the tickets that the
// event is judged by.
void CAccountRegisterLayer::cfNotify(float) {
  cfUpdate(0);  // the answers that came before the event
  CLoginFlow::onLoginConnectEvent(m_popups, m_bPendingRegist, m_tickets);
}

// ---- spinner, dialog and result label ----

void CAccountRegisterLayer::showCheckResult(const char* textKey) {
  if (!m_pTtfUsernameCheckResult) return;
  // The button callbacks may have hidden the label after a failed form check.
  m_pTtfUsernameCheckResult->setVisible(true);
  m_pTtfUsernameCheckResult->setString(text(textKey));
}

