#pragma once
// The last steps that every way of logging in shares: the login reply asks for the server list,
// and the list opens the server choice over the login background.
class CSpinnerDialog;

class CLoginFlow {
public:
  CLoginFlow() = delete;

  // The server choice over the login background, where every way of logging in ends.
  static void pushServerChoice();
  // The last steps of every login screen once a reply has come: the login reply asks for the
  // server list with the spinner up, and the list opens the server choice.
  enum class LoginStep { NONE, SERVER_LIST_ASKED, SERVER_CHOICE_OPENED };
  static LoginStep continueLogin(CSpinnerDialog& popups);

  // A login screen's answer to a connection event: while a re-login waits for the connection the
  // update request goes out once it is open. Without a connection, what waited (the re-login, or
  // the request under the spinner) is given up with the "cannot connect" dialog; a connection
  // that ended while nothing waited says nothing, and the next request opens it again.
  static void onLoginConnectEvent(CSpinnerDialog& popups, bool& requestWaiting);
  // The spinner goes and the "cannot connect" dialog shows.
  static void showCannotConnect(CSpinnerDialog& popups);

private:
  static bool serverListArrived();
  static bool loginReplyArrived();
  static void dropLoginReply();
};
