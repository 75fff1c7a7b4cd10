#pragma once
// The gift centre over the home: the new player's gift bag, received once, and the way to the
// coupon panel. The coupon panel (also opened from the settings) redeems a typed coupon code for
// a gift bag. Only an answer of success shows success; every refusal shows its failure text.
#include <string>

#include "CItemAsks.h"
#include "CSpinnerDialog.h"
#include "CUiScreen.h"
#include "IFrameHooks.h"
#include "IObserver.h"

class CGiftRecvLayer : public CUiScreen<CGiftRecvLayer>, public IObserver, public IMenuSwitch {
public:
  static constexpr const char* CCBI = "ccbi/CGiftRecvLayer.ccbi";

  void setMenuEnable(bool enable) override;
  void exchangeCallback(eng::Ref* sender);
  void recvGiftCallback(eng::Ref* sender);
  void closeCallback(eng::Ref* sender);
  void cfRemoveDialog(eng::Ref* sender);

  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void cfUpdate(float elapsed);

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  void received();

  eng::Retained<eng::Menu> m_pMenu;
  eng::Retained<eng::MenuItemImage> m_pMiiRecfGift;
  itemasks::Asked m_asked;  // the request sent and not answered
  CSpinnerDialog m_popups{this, CSpinnerDialog::menuOf(m_pMenu)};
  CReplyInbox m_replies;
};

class CGiftRecvLayerLoader : public CUiLoader<CGiftRecvLayerLoader, CGiftRecvLayer> {};

class CCouponLayer : public CUiScreen<CCouponLayer>, public IObserver {
public:
  static constexpr const char* CCBI = "ccbi/CCouponLayer.ccbi";
  static constexpr int CODE_MAX_CHARS = 5;

  void okCallback(eng::Ref* sender);
  void closeCallback(eng::Ref* sender);
  void cfRemoveDialog(eng::Ref* sender);

  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void cfUpdate(float elapsed);

  eng::EditBox* getCodeBox() const { return m_pEditCode; }

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();

private:
  void genEditBoxCode();
  void showMessage(const std::string& message);

  eng::Retained<eng::Menu> m_pMenu;
  eng::EditBox* m_pEditCode = nullptr;  // a child once made
  std::string m_strCode;
  itemasks::Asked m_asked;  // the request sent and not answered
  CSpinnerDialog m_popups{this, CSpinnerDialog::menuOf(m_pMenu)};
  CReplyInbox m_replies;
};

class CCouponLayerLoader : public CUiLoader<CCouponLayerLoader, CCouponLayer> {};
