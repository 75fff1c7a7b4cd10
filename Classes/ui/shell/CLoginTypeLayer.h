#pragma once
// The two ways in on the login scene: quick login (a device-bound account, or the account
// remembered last) and account login. Loads the game tables; the back key saves and quits.
#include <string>

#include "CLoginFlow.h"
#include "IObserver.h"
#include "CSpinnerDialog.h"
#include "CUiScreen.h"

class CLoginTypeLayer : public CUiScreen<CLoginTypeLayer>,
                        public IObserver {
public:
  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;
  void keyBackClicked() override;

  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int event) override;

  void quickLoginCallback(eng::Ref* sender);
  void accountLoginCallback(eng::Ref* sender);

  void cfReconnectAndLogin(float elapsed);
  void cfAwaitRegistration(float elapsed);
  void cfUpdate(float elapsed);
  void cfNotify(float elapsed);

private:
  static void loadGameTables();
  void onReply(const CReplyInbox::Reply& reply);
  // The quick login under the spinner: a registration of an earlier try still owed is waited for
  // (it makes the account, which is then logged in), else the device registers or the remembered
  // account logs in.
  void quickLogin();
  void showRefusal(int code);

  eng::Retained<eng::Menu> m_mMenu;
  CSpinnerDialog m_popups{this, CSpinnerDialog::menuOf(m_mMenu)};
  CLoginTickets m_tickets;
  CRequestLedger::Ticket m_registration = 0;  // the registration sent last, till its answer
  bool m_bPendingLogin = false;
  std::string m_account;
  std::string m_passwordMd5;
  CReplyInbox m_replies;
};

class CLoginTypeLayerLoader : public CUiLoader<CLoginTypeLayerLoader, CLoginTypeLayer> {};
