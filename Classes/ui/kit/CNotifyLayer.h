#pragma once
// Toasts over the running display scene: a rising one (notify) and a fixed one (tips). Both are
// static calls any main-thread code may make; the toast is built on the next frame.
#include <deque>
#include <string>

#include "CUiScreen.h"

class CNotifyLayer : public CUiScreen<CNotifyLayer> {
public:
  static constexpr float TIPS_Y = 260.0f;
  static constexpr float TIPS_SECONDS = 2.0f;
  // Rising toasts asked for together rise one after another, this far apart; at most this many wait.
  static constexpr float RISE_SPACING = 0.5f;
  static constexpr size_t MAX_WAITING = 8;

  static void notify(const char* text);
  static void tips(const char* text);
  // One toast layer on the running display scene with the text; null when there is no scene.
  static CNotifyLayer* createLayer(const char* text);

  void bindMembers(eng::MemberBinder& binder);

  static void cfDelayShowNotify(float elapsed);
  static void cfDelayShowTips(float elapsed);
  void cfUpdate(float elapsed);
  void cfTimeout(float elapsed);

  // The rising toasts waiting to be shown, oldest first; the fixed toast's text (one per frame).
  static std::deque<std::string> s_dequeNotifyContent;
  static std::string s_strTipsContent;

private:
  // The texts waiting go with the engine's reset (hooked on the first toast).
  static void forgetOnReset();

  eng::Retained<eng::SpriteNode> m_pBg;
  eng::Retained<eng::Label> m_pTtfNotification;
};

class CNotifyLayerLoader : public CUiLoader<CNotifyLayerLoader, CNotifyLayer> {};
