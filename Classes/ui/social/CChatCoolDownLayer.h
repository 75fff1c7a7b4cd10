#pragma once
// The pop-up the chat window opens when a world message is sent before the channel's five
// minutes have passed: the time left, counted down once a second, and the way to the trumpet
// instead. It never observes the connection; closing it (by hand or when the time is up) gives
// the window back its menus and the connection.
#include "CUiScreen.h"

class CChatCoolDownLayer : public CUiScreen<CChatCoolDownLayer> {
public:
  static constexpr const char* CCBI = "ccbi/CChatCoolDownLayer.ccbi";
  static constexpr int TICK_MS = 1000;

  void closeCallback(eng::Ref* sender);
  void okCallback(eng::Ref* sender);
  void updateCoolTime(float elapsed);
  // Milliseconds left, as the last tick left them.
  int remaining() const { return m_iRemaining; }

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  eng::Retained<eng::Label> m_lTime;
  int m_iRemaining = 0;
};

class CChatCoolDownLayerLoader : public CUiLoader<CChatCoolDownLayerLoader, CChatCoolDownLayer> {};
