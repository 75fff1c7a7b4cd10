#pragma once
// Toasts over the running display scene: a rising one (notify) and a fixed one (tips). Both are
// static calls any main-thread code may make; the toast is built on the next frame.
#include <string>

#include "CUiTools.h"

class CNotifyLayer : public eng::Layer,
                     public eng::SelectorResolver,
                     public eng::MemberAssigner,
                     public eng::NodeLoadedListener {
public:
  static constexpr float TIPS_Y = 260.0f;
  static constexpr float TIPS_SECONDS = 2.0f;

  static CNotifyLayer* create();
  ~CNotifyLayer() override;

  static void notify(const char* text);
  static void tips(const char* text);
  // One toast layer on the running display scene with the text; null when there is no scene.
  static CNotifyLayer* createLayer(const char* text);

  eng::MenuHandler onResolveCCBCCMenuItemSelector(eng::Ref* target, const char* name) override;
  eng::ControlHandler onResolveCCBCCControlSelector(eng::Ref* target, const char* name) override;
  bool onAssignCCBMemberVariable(eng::Ref* target, const char* name, eng::Node* node) override;
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

  static void cfDelayShowNotify(float elapsed);
  static void cfDelayShowTips(float elapsed);
  void cfUpdate(float elapsed);
  void cfTimeout(float elapsed);

  static std::string s_strNotifyContent;
  static std::string s_strTipsContent;

private:

  eng::SpriteNode* m_pBg = nullptr;
  eng::Label* m_pTtfNotification = nullptr;
};

class CNotifyLayerLoader : public CUiLoader<CNotifyLayerLoader, CNotifyLayer> {};
