#pragma once
// The one-line strip near the top of the running display scene that scrolls the paid broadcast
// chat messages of the trumpet queue, one every 10 seconds.
#include "CUiTools.h"

class CMarqueeLayer : public eng::Layer,
                      public eng::SelectorResolver,
                      public eng::MemberAssigner,
                      public eng::NodeLoadedListener {
public:
  static constexpr const char* CCBI = "CMarqueeLayer.ccbi";
  static constexpr int TAG = 109;
  static constexpr float INTERVAL = 10.0f;
  static constexpr float SCROLL_SECONDS = 8.0f;
  // The longest line, in bytes.
  static constexpr size_t MESSAGE_TEXT_MAX = 511;

  static CMarqueeLayer* create();
  ~CMarqueeLayer() override;

  // Builds the marquee on the running scene on the next frame, unless that scene has one.
  static void show();
  static CMarqueeLayer* createLayer();
  static void cfDelayShow(float elapsed);
  void cfTimeout(float elapsed);
  // Shows the next queued message, or hides the strip when there is none.
  void runAnimation();
  void setMessageVisible(bool visible);

  eng::MenuHandler onResolveCCBCCMenuItemSelector(eng::Ref* target, const char* name) override;
  eng::ControlHandler onResolveCCBCCControlSelector(eng::Ref* target, const char* name) override;
  bool onAssignCCBMemberVariable(eng::Ref* target, const char* name, eng::Node* node) override;
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  eng::Label* m_lTrumpetContent = nullptr;
  eng::Layer* m_lContainer = nullptr;
  eng::SpriteNode* m_sBg = nullptr;
  eng::SpriteNode* m_sIcon = nullptr;
};

class CMarqueeLayerLoader : public CUiLoader<CMarqueeLayerLoader, CMarqueeLayer> {};
