#pragma once
// The profile-change panel of the settings: a new password and a phone number for every account,
// and for a quick account a real account name, checked with the server before it is taken.
#include <string>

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

  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void cfAccountCheckSuccess(float elapsed);
  void cfAccountCheckFail(float elapsed);
  void cfModifySuccess(float elapsed);
  void cfModifyFailUserNameExist(float elapsed);
  void cfModifyFailAccountLimit(float elapsed);
  void cfModifyFail(float elapsed);
  void cfBadRequest(float elapsed);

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
  void keepPendingChange(const std::string& name, const std::string& pwdDigest);
  void forgetPendingChange();

  eng::Retained<eng::Menu> m_mMenu;
  eng::Retained<eng::MenuItemImage> m_mAccountCheck;
  eng::Retained<eng::Label> m_lTips;
  eng::EditBox* m_pEditAccount = nullptr;
  eng::EditBox* m_pEditPassword = nullptr;
  eng::EditBox* m_pEditPhone = nullptr;
  bool m_bAsked = false;  // a check or a change sent and not answered
  int m_iGivenUp = 0;     // requests whose spinner timed out, still owed an answer
  CSpinnerDialog m_popups{this, CSpinnerDialog::menuOf(m_mMenu)};
  std::string m_strAccount;
  std::string m_strPassword;
  std::string m_strPhone;
};

class CModifyPlayerInfoLayerLoader : public CUiLoader<CModifyPlayerInfoLayerLoader, CModifyPlayerInfoLayer> {};
