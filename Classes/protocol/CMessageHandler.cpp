/*
 * Routes each decoded server packet to the code that applies it and reports the outcome to one
 * observer. messageProc sets the observer flag and calls apply, which sorts the packet: a refusal
 * goes to requestFail, a push to notifySuccess, a login-phase reply to loginModuleSuccess and
 * other replies to requestSuccess. Replies and refusals are reported through callUpdate, pushes
 * through notify(). The result of the last reply is left in CPbModel before the observer is
 * called, so a screen can read it inside update().
 */
#include "CMessageHandler.h"

#include <google/protobuf/unknown_field_set.h>

#include <string>

#include "CGameData.h"
#include "CLoginModel.h"
#include "CMD5.h"
#include "CPbCallback.h"
#include "CPbModel.h"
#include "CPendingAccountLogin.h"
#include "CRunTimeData.h"
#include "eng/Log.h"

using namespace com::brisvale::vesko::zav::protocol;

namespace {

// The range test needs the enum to number the pushes without a gap: 150 and 158 are both inside,
// 149 and 159 are not.
bool isNotification(int payloadType) {
  return payloadType >= QUEST_NOTIFICATION && payloadType <= SYSTEM_EVENT_NOTIFICATION;
}

// The envelope's code field. A value the client does not know is kept among the unknown fields
// and would read as no code at all; it is a refusal the client cannot name.
int codeOf(const PBServerPacket& packet) {
  if (packet.has_code()) return packet.code();
  const google::protobuf::UnknownFieldSet& unknown = packet.GetReflection()->GetUnknownFields(packet);
  for (int i = 0; i < unknown.field_count(); ++i) {
    // Other unknown fields are skipped: only the number of the code field marks a code missing
    // from the client's enum. A packet with neither a known code nor such an entry counts as OK.
    if (unknown.field(i).number() != PBServerPacket::kCodeFieldNumber) continue;
    eng::log("CMessageHandler::messageProc  payloadType=%d carries an unknown code, handled as a failure",
             packet.payloadtype());
    return ERROR_UNKOWN;
  }
  return OK;
}

bool isLoginModule(int payloadType) {
  return payloadType == UPDATE_RESPONSE || payloadType == LOGIN_RESPONSE || payloadType == SERVER_LIST_RESPONSE ||
         payloadType == USERNAME_CHECK_RESPONSE;
}

}  // namespace

CMessageHandler::CMessageHandler() : m_pObserver(nullptr) {}

CMessageHandler::~CMessageHandler() { m_pObserver = nullptr; }

void CMessageHandler::setObserver(IObserver* observer) { m_pObserver = observer; }

IObserver* CMessageHandler::getObserver() const { return m_pObserver; }

// With tellObserver false, callUpdate stays silent for this packet. notifySuccess does not consult
// the flag, so a push still reaches the observer. The flag goes back to true at the end, so a
// public handler called directly reports again.
void CMessageHandler::messageProc(PBServerPacket& packet, bool tellObserver) {
  m_bTellObserver = tellObserver;
  apply(packet);
  m_bTellObserver = true;
}

void CMessageHandler::apply(PBServerPacket& packet) {
  CPbModel* model = CPbModel::sharedPbModel();
  int payloadType = packet.payloadtype();
  int code = codeOf(packet);
  // The code is tested before the payload type, so a push with a non-zero code is treated as a
  // refusal too and reaches update(), not notify().
  if (code != OK) {
    model->m_lastPayloadType = payloadType;
    model->m_lastCode = code;
    model->m_lastDesc = packet.desc().substr(0, CPbModel::MAX_DESC_BYTES);
    requestFail(packet, code);
    return;
  }
  if (payloadType == DUMMY_RESPONSE) return;
  if (isNotification(payloadType)) {
    notifySuccess(packet);
    return;
  }
  // Successful pushes and dummies have returned by now, so they leave the last reply's result in
  // place.
  model->m_lastPayloadType = payloadType;
  model->m_lastCode = OK;
  if (isLoginModule(payloadType)) {
    loginModuleSuccess(packet);
  } else {
    requestSuccess(packet);
  }
}

void CMessageHandler::requestFail(PBServerPacket& packet, int code) {
  std::string desc = packet.desc().substr(0, CPbModel::MAX_DESC_BYTES);
  eng::log("CMessageHandler::requestFail  payloadType=%d code=%d desc=%s", packet.payloadtype(), code, desc.c_str());
  // When retryRefused() returns true the observer is not told, although m_lastCode already holds
  // the refusal.
  if (packet.payloadtype() == LOGIN_RESPONSE && CPendingAccountLogin::retryRefused()) return;
  callUpdate(code, packet.payloadtype());
  // In the game an enter-game is only sent again by a reconnect: its refusal ends the session.
  if (packet.payloadtype() == ENTER_GAME_RESPONSE && CPbModel::sharedPbModel()->player())
    CPbCallback::reentryRefused();
}

void CMessageHandler::logMalformedBody(const PBServerPacket& packet) {
  eng::log("CMessageHandler::messageProc  the body of payloadType=%d (%d bytes) does not parse", packet.payloadtype(),
           static_cast<int>(packet.payloaddata().size()));
}

void CMessageHandler::malformedReply(const PBServerPacket& packet) {
  // apply() has already recorded OK for this reply, so the code is overwritten before the observer
  // can read it.
  CPbModel::sharedPbModel()->m_lastCode = ERROR_UNKOWN;
  callUpdate(ERROR_UNKOWN, packet.payloadtype());
}

void CMessageHandler::callUpdate(int code, int payloadType) {
  if (!m_pObserver || !m_bTellObserver) return;
  ++m_uUpdatesTold;
  m_pObserver->update(static_cast<PBResponseCode>(code), static_cast<PBPayloadType>(payloadType));
}

void CMessageHandler::loginModuleSuccess(PBServerPacket& packet) {
  CLoginModel* store = CLoginModel::sharedLoginModel();
  bool parsed = true;
  switch (packet.payloadtype()) {
    case LOGIN_RESPONSE:
      parsed = onLoginResponse(packet);
      break;
    case SERVER_LIST_RESPONSE:
      if (auto list = parseBody<PBServerListResponse>(packet)) {
        store->setServerListResponse(list.release());
      } else {
        parsed = false;
      }
      break;
    case UPDATE_RESPONSE:
      if (auto update = parseBody<PBUpdateResponse>(packet)) {
        store->setUpdateResponse(update.release());
        CRunTimeData::sharedRunTimeData()->setDataBool(CRunTimeData::RT_UPDATE_RECEIVED, true);
      } else {
        parsed = false;
      }
      break;
    default:
      break;  // the user-name check carries no body
  }
  if (!parsed) {
    malformedReply(packet);
    return;
  }
  callUpdate(OK, packet.payloadtype());
}

bool CMessageHandler::onLoginResponse(const PBServerPacket& packet) {
  std::unique_ptr<PBLoginResponse> parsed = parseBody<PBLoginResponse>(packet);
  if (!parsed) return false;
  PBLoginResponse* login = parsed.release();
  // The store takes the message over. The reads below go through the raw pointer and need the
  // store to keep it alive.
  CLoginModel::sharedLoginModel()->setLoginResponse(login);

  CRunTimeData* runTime = CRunTimeData::sharedRunTimeData();
  CGameData* save = CGameData::sharedGameData();
  runTime->setDataInt64(CRunTimeData::RT_USER_ID, login->userid());
  runTime->setDataString(CRunTimeData::RT_LOGIN_TOKEN, login->token());
  // Both optional values are erased first, since a reply without them must not leave those of an
  // earlier login behind.
  runTime->eraseBool(CRunTimeData::RT_ACCOUNT_AUTO_GENERATED);
  runTime->eraseString(CRunTimeData::RT_PHONE_NUMBER);
  if (login->has_accountautogenerated() && login->accountautogenerated()) {
    runTime->setDataBool(CRunTimeData::RT_ACCOUNT_AUTO_GENERATED, true);
  }
  if (login->has_phonenumber()) runTime->setDataString(CRunTimeData::RT_PHONE_NUMBER, login->phonenumber());

  if (login->has_generatedusername() && login->has_generatedpassword()) {
    const std::string& password = login->generatedpassword();
    std::string digest = MD5_CTX::md5Text(password.data(), password.size());
    save->clearNpcBattleRecord();
    save->setUserInfo(login->generatedusername().c_str(), digest.c_str());
    runTime->setDataString(CRunTimeData::RT_ACCOUNT_NAME, login->generatedusername());
    runTime->setDataString(CRunTimeData::RT_PASSWORD_MD5, digest);
  } else {
    std::string account = runTime->getDataString(CRunTimeData::RT_ACCOUNT_NAME);
    const std::string digest = runTime->getDataString(CRunTimeData::RT_PASSWORD_MD5);
    if (!account.empty()) CPendingAccountLogin::taken(account, digest);
    // Compared before setUserInfo() writes this login's account, so the test is against the entry
    // saved earlier. A different name clears the battle record, which belongs to the other
    // account.
    _UserInfo* last = save->getUserInfo(0);
    if (last && last->userName != account) save->clearNpcBattleRecord();
    if (!account.empty()) save->setUserInfo(account.c_str(), digest.c_str());
  }
  runTime->setDataBool(CRunTimeData::RT_LOGGED_IN, true);
  save->save();
  return true;
}
