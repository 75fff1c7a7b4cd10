#include "CPendingAccountLogin.h"

#include "CGameData.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "eng/Log.h"

bool CPendingAccountLogin::retryRefused() {
  CRunTimeData* runTime = CRunTimeData::sharedRunTimeData();
  // The changed login was the second try: it is refused too, and the change stays for later.
  if (runTime->getDataBool(CRunTimeData::RT_PENDING_LOGIN_TRIED)) {
    runTime->eraseBool(CRunTimeData::RT_PENDING_LOGIN_TRIED);
    return false;
  }
  const _AccountChange* change = CGameData::sharedGameData()->getPendingChange();
  if (!change) return false;
  const std::string account = runTime->getDataString(CRunTimeData::RT_ACCOUNT_NAME);
  const std::string digest = runTime->getDataString(CRunTimeData::RT_PASSWORD_MD5);
  if (account != change->account || (account == change->userName && digest == change->userPwd)) return false;
  eng::log("CPendingAccountLogin::retryRefused  the login of %s was refused, its unanswered change is tried",
           account.c_str());
  const _AccountChange changed = *change;
  CProtocolClient::sharedProtocolClient()->login(changed.userName.c_str(), changed.userPwd.c_str());
  runTime->setDataBool(CRunTimeData::RT_PENDING_LOGIN_TRIED, true);
  return true;
}

void CPendingAccountLogin::taken(const std::string& account, const std::string& digest) {
  CRunTimeData::sharedRunTimeData()->eraseBool(CRunTimeData::RT_PENDING_LOGIN_TRIED);
  CGameData* save = CGameData::sharedGameData();
  const _AccountChange* change = save->getPendingChange();
  if (!change) return;
  if (account == change->userName && digest == change->userPwd) {
    // The server had taken the change: the remembered account is renamed where it stands.
    save->renameUserInfo(change->account, change->userName);
  } else if (account != change->account) {
    return;  // another account: the change waits for its own account's login
  }
  save->clearPendingChange();
}
