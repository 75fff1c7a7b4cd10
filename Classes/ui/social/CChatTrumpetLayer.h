#pragma once
// The trumpet pop-up of the chat window: a broadcast every player sees in the marquee, paid with
// one trumpet (item 1). It shows the trumpets held (counted again each time it shows, so also on
// coming back from the shop) and, when none is held, offers the shop. The chat window sends the
// message and observes the answer; it removes the pop-up after a broadcast went out, and gives
// its controls back after a refusal so that the player can try again or close it.
#include <string>

#include "CUiScreen.h"

class CDialogLayer;

class CChatTrumpetLayer : public CUiScreen<CChatTrumpetLayer> {
public:
  static constexpr const char* CCBI = "ccbi/CChatTrumpetLayer.ccbi";
  static constexpr int TRUMPET_ITEM = 1;
  static constexpr int INPUT_CHARS = 24;

  void setMenuEnable(bool enable);
  void sendCallback(eng::Ref* sender);
  void closeCallback(eng::Ref* sender);
  void onDialogOkCallback(eng::Ref* sender);
  void onDialogCloseCallback(eng::Ref* sender);

  // What the pop-up shows (tests, the runner).
  eng::EditBox* getInput() const { return m_pInput; }
  int trumpetsHeld() const { return m_iTrumpets; }
  CDialogLayer* dialog() const { return m_pDialog; }

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  void removeDialog();

  eng::Retained<eng::Menu> m_mMenu;
  eng::Retained<eng::MenuItemImage> m_mSend;
  eng::Retained<eng::Label> m_lRemainder;
  eng::EditBox* m_pInput = nullptr;    // a child while the pop-up lives
  int m_iTrumpets = 0;
  CDialogLayer* m_pDialog = nullptr;   // the lack-of-trumpet dialog, a child while shown
};

class CChatTrumpetLayerLoader : public CUiLoader<CChatTrumpetLayerLoader, CChatTrumpetLayer> {};
