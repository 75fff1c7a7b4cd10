#pragma once
// The profile-change panel of the settings: a new password and a phone number for every account,
// and for a quick account a real account name, checked with the server before it is taken.
#include <string>

#include "CUiTools.h"
#include "IFrameHooks.h"
#include "IObserver.h"

class CDialogLayer;
class CRotateLoadingLayer;

class CModifyPlayerInfoLayer : public eng::Layer,
                               public eng::SelectorResolver,
                               public eng::MemberAssigner,
                               public eng::NodeLoadedListener,
                               public IObserver,
                               public IMenuSwitch {
public:
  static constexpr const char* CCBI = "ccbi/CModifyPlayerInfoLayer.ccbi";

  static CModifyPlayerInfoLayer* create();
  ~CModifyPlayerInfoLayer() override;

  void setMenuEnable(bool enable) override;

  void accountCheckCallback(eng::Ref* sender);
  void modifyCallback(eng::Ref* sender);
  void cancelCallback(eng::Ref* sender);
  void onDialogCloseCallback(eng::Ref* sender);

  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void cfAccountCheckSuccess(float elapsed);
  void cfAccountCheckFail(float elapsed);
  void cfModifySuccess(float elapsed);
  void cfModifyFailUserNameExist(float elapsed);
  void cfModifyFailAccountLimit(float elapsed);
  void cfModifyFail(float elapsed);
  void cfBadRequest(float elapsed);
  void cfRemoveRotateLaod(float elapsed);

  eng::EditBox* getAccountBox() const { return m_pEditAccount; }
  eng::EditBox* getPasswordBox() const { return m_pEditPassword; }
  eng::EditBox* getPhoneBox() const { return m_pEditPhone; }

  void onEnter() override;
  eng::MenuHandler onResolveCCBCCMenuItemSelector(eng::Ref* target, const char* name) override;
  eng::ControlHandler onResolveCCBCCControlSelector(eng::Ref* target, const char* name) override;
  bool onAssignCCBMemberVariable(eng::Ref* target, const char* name, eng::Node* node) override;
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  void showDialog(const char* textKey);
  void showRotateLoadingLayer();
  // The end of a reply: the spinner goes, the menu comes back, the text shows as a fixed toast.
  void finishReply(const char* textKey);

  eng::Menu* m_mMenu = nullptr;
  eng::MenuItemImage* m_mAccountCheck = nullptr;
  eng::Label* m_lTips = nullptr;
  eng::EditBox* m_pEditAccount = nullptr;
  eng::EditBox* m_pEditPassword = nullptr;
  eng::EditBox* m_pEditPhone = nullptr;
  CRotateLoadingLayer* m_pRotateLoading = nullptr;
  CDialogLayer* m_pDialog = nullptr;
  std::string m_strAccount;
  std::string m_strPassword;
  std::string m_strPhone;
};

class CModifyPlayerInfoLayerLoader : public CUiLoader<CModifyPlayerInfoLayerLoader, CModifyPlayerInfoLayer> {};
