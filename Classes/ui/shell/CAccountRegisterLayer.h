#pragma once
// Creating an account: name (with an optional availability check), password (masked or shown)
// and an optional phone number. A registration is answered like a login.
#include <string>

#include "CLoginFlow.h"
#include "IObserver.h"
#include "CSpinnerDialog.h"
#include "CUiScreen.h"

class CAccountRegisterLayer : public CUiScreen<CAccountRegisterLayer>,
                              public IObserver {
public:
  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int event) override;

  void accountConfirmCallback(eng::Ref* sender);
  void showPasswordCallback(eng::Ref* sender);
  void cancelCallback(eng::Ref* sender);
  void okCallback(eng::Ref* sender);

  void cfReconnectAndLogin(float elapsed);
  void cfUpdate(float elapsed);
  void cfNotify(float elapsed);
  void genEditBoxAccount();
  void genEditBoxPassword();

private:
  void genEditBoxPhone();
  void showCheckResult(const char* textKey);
  // The string-table key of the first failed check of the form, or null when all pass.
  const char* checkForm(bool withPassword) const;
  void sendRegist(const std::string& account, const std::string& passwordMd5, const std::string& phone);
  void onNameCheck(const CReplyInbox::Reply& reply);
  void onReply(const CReplyInbox::Reply& reply);
  void onRefusal(const CLoginAsk& asked, int code);

  bool m_bShowPassword = false;
  eng::Retained<eng::MenuItemImage> m_mShowPass;
  eng::EditBox* m_pEditAccount = nullptr;
  eng::EditBox* m_pEditPassword = nullptr;
  eng::EditBox* m_pEditPhone = nullptr;
  CSpinnerDialog m_popups{this, CSpinnerDialog::menuOf(m_mMenu)};
  eng::Retained<eng::Menu> m_mMenu;
  eng::Retained<eng::Label> m_pTtfUsernameCheckResult;
  bool m_bPendingRegist = false;
  std::string m_account;
  std::string m_passwordMd5;
  std::string m_phone;
  CLoginTickets m_tickets;
  CReplyInbox m_replies;
};

class CAccountRegisterLayerLoader : public CUiLoader<CAccountRegisterLayerLoader, CAccountRegisterLayer> {};
