#pragma once
// The profile-change panel of the settings: a new password and a phone number for every account,
// and for a quick account a real account name, checked with the server before it is taken.
#include <string>

#include "CRequestTickets.h"
#include "CSpinnerDialog.h"
#include "CUiScreen.h"
#include "IFrameHooks.h"
#include "IObserver.h"

class CModifyPlayerInfoLayer : public CUiScreen<CModifyPlayerInfoLayer>,
                               public IObserver,
                               public IMenuSwitch {
public:
  static constexpr const char* CCBI = "ccbi/CModifyPlayerInfoLayer.ccbi";

  void setMenuEnable(bool enable) override;

  void accountCheckCallback(eng::Ref* sender);
  void modifyCallback(eng::Ref* sender);
  void cancelCallback(eng::Ref* sender);

  // A request of the panel: the name check, or the change (its name, password digest and phone).
  struct Ask {
    int requestType = 0;
    CRequestLedger::Ticket ticket = 0;
    std::string account;
    std::string pwdDigest;
    std::string phone;
  };

  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void cfUpdate(float elapsed);
  void cfNotify(float elapsed);
  void accountCheckSuccess(const Ask& asked);
  void accountCheckFail(const Ask& asked);
  void modifySuccess(const Ask& asked);
  void modifyFailUserNameExist(const Ask& asked);
  void modifyFailAccountLimit(const Ask& asked);
  void modifyFail(const Ask& asked);
  void badRequest(const Ask& asked);

  eng::EditBox* getAccountBox() const { return m_pEditAccount; }
  eng::EditBox* getPasswordBox() const { return m_pEditPassword; }
  eng::EditBox* getPhoneBox() const { return m_pEditPhone; }
  bool isWaiting() const { return m_popups.spinnerShown(); }

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  // The end of a reply: the spinner goes, the menu comes back, the text shows as a fixed toast.
  void finishReply(const char* textKey);
  void onReply(const CReplyInbox::Reply& reply);
  bool send(CRequestLedger::Ticket ticket, Ask ask);
  // The spinner's time-out: the name check is given up; a change is handed to the changes owed
  // past their editor (the server may still take it, and whichever editor hears its answer
  // remembers what it took).
  void onTimeOut();
  void keepPendingChange(const std::string& name, const std::string& pwdDigest);
  void forgetPendingChange();

  eng::Retained<eng::Menu> m_mMenu;
  eng::Retained<eng::MenuItemImage> m_mAccountCheck;
  eng::Retained<eng::Label> m_lTips;
  eng::EditBox* m_pEditAccount = nullptr;
  eng::EditBox* m_pEditPassword = nullptr;
  eng::EditBox* m_pEditPhone = nullptr;
  CSpinnerDialog m_popups{this, CSpinnerDialog::menuOf(m_mMenu)};
  CRequestTickets<Ask> m_tickets;
  CReplyInbox m_replies;
};

class CModifyPlayerInfoLayerLoader : public CUiLoader<CModifyPlayerInfoLayerLoader, CModifyPlayerInfoLayer> {};
