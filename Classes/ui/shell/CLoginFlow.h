#pragma once
// The last steps that every way of logging in shares: the login reply asks for the server list,
// and the list opens the server choice over the login background.
#include <optional>
#include <string>

#include "CRequestTickets.h"
#include "CUiTools.h"

class CSpinnerDialog;

// A login-phase request a login screen waits for, under its ticket: the update of a re-login's
// new connection, the login or registration, the server list, a new account's name check.
struct CLoginAsk {
  enum Step { RECONNECT_UPDATE, LOGIN, SERVER_LIST, NAME_CHECK };
  Step step = LOGIN;
  CRequestLedger::Ticket ticket = 0;
};
typedef CRequestTickets<CLoginAsk> CLoginTickets;

class CLoginFlow {
public:
  CLoginFlow() = delete;

  // The server choice over the login background, where every way of logging in ends.
  static void pushServerChoice();
  // The update request with this client's versions, platform, language and window size; its ticket.
  static CRequestLedger::Ticket askUpdate(bool onlyConnect);
  // The spinner goes and the "cannot connect" dialog shows.
  static void showCannotConnect(CSpinnerDialog& popups);

  // Keeps the request just sent (nothing when none went out); the spinner shows already.
  static bool keep(CLoginTickets& tickets, CLoginAsk::Step step, CRequestLedger::Ticket ticket);
  // The request of the screen the reply answers, taken out; none when it answers none of them.
  // A login the client tried again by itself (a refused account with a change pending) answers
  // the login of the screen that the refusal completed.
  static std::optional<CLoginAsk> take(CLoginTickets& tickets, const CReplyInbox::Reply& reply, const char* owner);
  // A re-login's new connection answered its update: the login that waited for it goes out (once,
  // under the spinner), when one waits.
  static void loginAfterReconnect(CLoginTickets& tickets, CSpinnerDialog& popups, bool& loginWaiting,
                                  const std::string& account, const std::string& passwordMd5);
  // The last steps of every login screen once its own OK has come: the login's asks for the
  // server list with the spinner up, and the list opens the server choice.
  enum class LoginStep { NONE, SERVER_LIST_ASKED, SERVER_CHOICE_OPENED };
  static LoginStep continueLogin(CLoginTickets& tickets, CSpinnerDialog& popups, const CLoginAsk& asked);
  // A login screen's answer to a connection event: what it waited for on a connection that ended
  // is forgotten; while a re-login waits for the connection the update request goes out once it
  // is open. Without a connection, what waited (the re-login, or the request under the spinner)
  // is given up with the "cannot connect" dialog; a connection that ended while nothing waited
  // says nothing, and the next request opens it again.
  static void onLoginConnectEvent(CSpinnerDialog& popups, bool& requestWaiting, CLoginTickets& tickets);

private:
  static void dropLoginReply();
};
