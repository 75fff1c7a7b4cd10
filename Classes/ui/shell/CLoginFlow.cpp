#include "CLoginFlow.h"

#include "CConfig.h"
#include "CLoginBgLayer.h"
#include "CLoginModel.h"
#include "CPbModel.h"
#include "CServerChooseLayer.h"
#include "CSpinnerDialog.h"
#include "CUiTools.h"

bool CLoginFlow::serverListArrived() { return CLoginModel::sharedLoginModel()->m_pServerListResponse != nullptr; }

bool CLoginFlow::loginReplyArrived() { return CLoginModel::sharedLoginModel()->m_pLoginResponse != nullptr; }

void CLoginFlow::dropLoginReply() { CLoginModel::sharedLoginModel()->setLoginResponse(nullptr); }

void CLoginFlow::pushServerChoice() {
  CUiTools::pushScreen("ccbi/CServerChooseLayer.ccbi", {{"CLoginBgLayer", CLoginBgLayerLoader::loader()},
                                                        {"CServerChooseLayer", CServerChooseLayerLoader::loader()}});
}

void CLoginFlow::onLoginConnectEvent(CSpinnerDialog& popups, bool& requestWaiting) {
  if (CPbModel::sharedPbModel()->isConnect()) {
    if (requestWaiting) CUiTools::sendUpdateRequest(true);
    return;
  }
  // A connection the server closed while nothing waited is opened again by the next request.
  if (!requestWaiting && !popups.spinnerShown()) return;
  // The request that waited has been refused with the connection: its spinner goes too.
  requestWaiting = false;
  showCannotConnect(popups);
}

void CLoginFlow::showCannotConnect(CSpinnerDialog& popups) {
  popups.removeSpinner();
  popups.showDialog(CConfig::sharedConfig()->getString("cannotConnectServer"));
}

CLoginFlow::LoginStep CLoginFlow::continueLogin(CSpinnerDialog& popups) {
  if (serverListArrived()) {
    popups.removeSpinner();
    pushServerChoice();
    return LoginStep::SERVER_CHOICE_OPENED;
  }
  if (!loginReplyArrived()) return LoginStep::NONE;
  popups.showSpinner();
  CUiTools::requestServerList();
  dropLoginReply();
  return LoginStep::SERVER_LIST_ASKED;
}
