#pragma once
// The end of a capture: the caught creature, which joins the player's creatures here, or the lost
// state (a refused capture, or one whose time ran out). Its OK leaves the battle. It sends nothing
// and observes nothing.
#include "CUiScreen.h"

class CCaptureResultLayer : public CUiScreen<CCaptureResultLayer> {
public:
  static constexpr const char* CCBI = "ccbi/CCaptureResultLayer.ccbi";

  void okCallback(eng::Ref* sender);

  // Whether the result shows a caught creature (tests, the runner).
  bool caught() const { return m_bCaught; }

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  void showCaught();
  void showLost();

  eng::Retained<eng::SpriteNode> m_pTitleBg;
  eng::Retained<eng::SpriteNode> m_pTitleText;
  eng::Retained<eng::SpriteNode> m_pPetIcon;
  eng::Retained<eng::Label> m_pTtfCongrat;
  eng::Retained<eng::Label> m_pTtfPetType;
  eng::Retained<eng::Label> m_pTtfPetName;
  eng::Retained<eng::Label> m_pTtfPetIntro;
  eng::Retained<eng::Label> m_pTtfLost;
  bool m_bCaught = false;
  bool m_bLeaving = false;
};

class CCaptureResultLayerLoader : public CUiLoader<CCaptureResultLayerLoader, CCaptureResultLayer> {};
