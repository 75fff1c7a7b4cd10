/*
 * Keeps one holder, made on first use, that owns the login phase's replies: each setter frees the
 * previous reply before taking the next. The resource address is copied out as text, so it
 * outlives its reply.
 */
#include "CLoginModel.h"

#include "CLifetime.h"

using namespace com::brisvale::vesko::zav::protocol;

CLoginModel* CLoginModel::s_pSharedLoginModel = nullptr;

CLoginModel* CLoginModel::sharedLoginModel() {
  if (!s_pSharedLoginModel) {
    CLifetime::registerPurge(CLifetime::LOGIN_MODEL, &CLoginModel::purgeSharedLoginModel);
    s_pSharedLoginModel = new CLoginModel();
  }
  return s_pSharedLoginModel;
}

void CLoginModel::purgeSharedLoginModel() {
  CLoginModel* model = s_pSharedLoginModel;
  delete model;
}

CLoginModel::CLoginModel() : m_pLoginResponse(nullptr), m_pServerListResponse(nullptr), m_pUpdateResponse(nullptr) {}

CLoginModel::~CLoginModel() {
  // Cleared here, so that after any deletion sharedLoginModel makes a new model.
  s_pSharedLoginModel = nullptr;
  delete m_pLoginResponse;
  delete m_pUpdateResponse;
  delete m_pServerListResponse;
}

void CLoginModel::setLoginResponse(PBLoginResponse* response) {
  // Storing the held pointer again would otherwise delete the object being kept. A new null
  // empties the member.
  if (response == m_pLoginResponse) return;
  delete m_pLoginResponse;
  m_pLoginResponse = response;
}

void CLoginModel::setServerListResponse(PBServerListResponse* response) {
  if (response == m_pServerListResponse) return;
  delete m_pServerListResponse;
  m_pServerListResponse = response;
}

void CLoginModel::setUpdateResponse(PBUpdateResponse* response) {
  if (response == m_pUpdateResponse) return;
  delete m_pUpdateResponse;
  m_pUpdateResponse = response;
  // Null, or an answer without the field, leaves the earlier address in place.
  if (response && response->has_resourceurl()) m_strResourceUrl = response->resourceurl();
}
