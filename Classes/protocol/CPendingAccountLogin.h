#pragma once
// The login of an account whose name or password change went out unanswered (the save keeps it
// as pending, CGameData::getPendingChange): the server may have taken the change or not. The
// remembered name and password are tried first; when the server refuses them, the changed ones
// are tried once, and whichever it takes is remembered. Main thread.
#include <string>

class CPendingAccountLogin {
public:
  CPendingAccountLogin() = delete;

  // A login was refused. When it was the changed account's remembered login, the changed name and
  // password go out once (true: the refusal is not the login's last word).
  static bool retryRefused();
  // The server took the login of this name and digest: the remembered account follows it, and a
  // change of that account no longer waits.
  static void taken(const std::string& account, const std::string& digest);
};
