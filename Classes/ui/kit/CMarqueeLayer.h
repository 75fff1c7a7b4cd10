#pragma once
// The one-line strip near the top of the running display scene that scrolls the paid broadcast
// chat messages of the trumpet queue, one every 10 seconds.
#include "CUiScreen.h"

class CMarqueeLayer : public CUiScreen<CMarqueeLayer> {
public:
  static constexpr const char* CCBI = "CMarqueeLayer.ccbi";
  static constexpr int TAG = 109;
  static constexpr float INTERVAL = 10.0f;
  static constexpr float SCROLL_SECONDS = 8.0f;
  // The longest line, in bytes.
  static constexpr size_t MESSAGE_TEXT_MAX = 511;

  // Builds the marquee on the running scene on the next frame, unless that scene has one.
  static void show();
  static CMarqueeLayer* createLayer();
  static void cfDelayShow(float elapsed);
  void cfTimeout(float elapsed);
  // Shows the next queued message, or hides the strip when there is none.
  void runAnimation();
  void setMessageVisible(bool visible);

  void bindMembers(eng::MemberBinder& binder);

private:
  eng::Retained<eng::Label> m_lTrumpetContent;
  eng::Retained<eng::Layer> m_lContainer;
  eng::Retained<eng::SpriteNode> m_sBg;
  eng::Retained<eng::SpriteNode> m_sIcon;
};

class CMarqueeLayerLoader : public CUiLoader<CMarqueeLayerLoader, CMarqueeLayer> {};
