#pragma once
// The answers of the login phase, held between their arrival and the screen that acts on them.
// Main thread only. Storing an answer frees the one held in that member; a screen that has acted
// on the login or update answer deletes it and sets the member to null.
#include <string>

#include "server.pb.h"

class CLoginModel {
public:
  static CLoginModel* sharedLoginModel();
  // Frees the store and what it holds (process end, tests).
  static void purgeSharedLoginModel();

  virtual ~CLoginModel();

  void setLoginResponse(com::brisvale::vesko::zav::protocol::PBLoginResponse* response);
  void setServerListResponse(com::brisvale::vesko::zav::protocol::PBServerListResponse* response);
  void setUpdateResponse(com::brisvale::vesko::zav::protocol::PBUpdateResponse* response);

  com::brisvale::vesko::zav::protocol::PBLoginResponse* m_pLoginResponse;
  com::brisvale::vesko::zav::protocol::PBServerListResponse* m_pServerListResponse;
  com::brisvale::vesko::zav::protocol::PBUpdateResponse* m_pUpdateResponse;
  // The resource server's address of the last update answer that named one (kept after the
  // answer is gone); empty before.
  std::string m_strResourceUrl;

private:
  CLoginModel();
  static CLoginModel* s_pSharedLoginModel;
};
