#include "CLoginFlow.h"

#include "CConfig.h"
#include "CConstants.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CLoginBgLayer.h"
#include "CLoginModel.h"
#include "CPbModel.h"
#include "CServerChooseLayer.h"
#include "CSpinnerDialog.h"
#include "CUiTools.h"

void CLoginFlow::dropLoginReply() { CLoginModel::sharedLoginModel()->setLoginResponse(nullptr); }

namespace {
namespace pb = com::brisvale::vesko::zav::protocol;

CRequestLedger::Ticket askServerList() {
  return CProtocolClient::sharedProtocolClient()->getServList(
      CRunTimeData::sharedRunTimeData()->getDataInt64(CRunTimeData::RT_USER_ID), CConstants::SWID,
      CConstants::VERSION.c_str(), CConstants::PLATFORM);
}

}  // namespace

CRequestLedger::Ticket CLoginFlow::askUpdate(bool onlyConnect) {
  const eng::Size size = eng::Director::get()->winSize();
  return CProtocolClient::sharedProtocolClient()->update(CConstants::VERSION.c_str(), CConstants::RES_VER,
                                                          CConstants::PLATFORM, CConstants::CUR_LANG,
                                                          static_cast<int>(size.width),
                                                          static_cast<int>(size.height), onlyConnect);
}

bool CLoginFlow::keep(CLoginTickets& tickets, CLoginAsk::Step step, CRequestLedger::Ticket ticket) {
  CLoginAsk ask;
  ask.step = step;
  ask.ticket = ticket;
  return tickets.keep(ticket, ask);
}

std::optional<CLoginAsk> CLoginFlow::take(CLoginTickets& tickets, const CReplyInbox::Reply& reply, const char* owner) {
  if (std::optional<CLoginAsk> asked = tickets.take(reply.ticket)) return asked;
  CRequestLedger* ledger = CProtocolClient::existingLedger();
  CRequestLedger::Ticket retried = 0;
  if (reply.payloadType == pb::LOGIN_RESPONSE && reply.ticket != 0 && ledger)
    tickets.each([&](CLoginAsk& ask) {
      if (!retried && ask.step == CLoginAsk::LOGIN && !ledger->owed(ask.ticket)) retried = ask.ticket;
    });
  if (retried) return tickets.take(retried);
  // A new connection's own update (sent as it opened) is answered before the re-login's: either
  // answer tells that the server speaks, so the first carries the re-login on and the re-login's
  // own answer, given up, changes nothing.
  if (reply.payloadType == pb::UPDATE_RESPONSE && reply.code == 0)
    tickets.each([&](CLoginAsk& ask) {
      if (!retried && ask.step == CLoginAsk::RECONNECT_UPDATE) retried = ask.ticket;
    });
  if (retried) {
    if (ledger) ledger->giveUp(retried);
    return tickets.take(retried);
  }
  eng::log("%s  reply %d (code %d) answers no request of the screen", owner, reply.payloadType, reply.code);
  return std::nullopt;
}

void CLoginFlow::loginAfterReconnect(CLoginTickets& tickets, CSpinnerDialog& popups, bool& loginWaiting,
                                     const std::string& account, const std::string& passwordMd5) {
  if (!loginWaiting) return;
  popups.showSpinner();
  keep(tickets, CLoginAsk::LOGIN, CProtocolClient::sharedProtocolClient()->login(account.c_str(), passwordMd5.c_str()));
  loginWaiting = false;
}

CLoginFlow::LoginStep CLoginFlow::continueLogin(CLoginTickets& tickets, CSpinnerDialog& popups,
                                                const CLoginAsk& asked) {
  if (asked.step == CLoginAsk::SERVER_LIST) {
    popups.removeSpinner();
    pushServerChoice();
    return LoginStep::SERVER_CHOICE_OPENED;
  }
  if (asked.step != CLoginAsk::LOGIN) return LoginStep::NONE;
  popups.showSpinner();
  keep(tickets, CLoginAsk::SERVER_LIST, askServerList());
  dropLoginReply();
  return LoginStep::SERVER_LIST_ASKED;
}

void CLoginFlow::onLoginConnectEvent(CSpinnerDialog& popups, bool& requestWaiting, CLoginTickets& tickets) {
  // What went out on a connection that ended is never answered (the screen has read the answers
  // that came before the event).
  tickets.onConnectionEvent(NOTIFY_CONNECTED);
  if (CPbModel::sharedPbModel()->isConnect()) {
    if (requestWaiting) keep(tickets, CLoginAsk::RECONNECT_UPDATE, askUpdate(true));
    return;
  }
  // A connection the server closed while nothing waited is opened again by the next request.
  if (!requestWaiting && !popups.spinnerShown()) return;
  // The request that waited has been refused with the connection: its spinner goes too.
  requestWaiting = false;
  showCannotConnect(popups);
}

void CLoginFlow::pushServerChoice() {
  CUiTools::pushScreen("ccbi/CServerChooseLayer.ccbi", {{"CLoginBgLayer", CLoginBgLayerLoader::loader()},
                                                        {"CServerChooseLayer", CServerChooseLayerLoader::loader()}});
}

void CLoginFlow::showCannotConnect(CSpinnerDialog& popups) {
  popups.removeSpinner();
  popups.showDialog(CConfig::sharedConfig()->getString("cannotConnectServer"));
}
