#pragma once
// The help screen: the guide NPC beside a scrolling help text read from "help/<id>.txt", pushed
// as a display scene of its own by the help buttons of the feature screens.
#include "CUiScreen.h"

class CHelpLayer : public CUiScreen<CHelpLayer> {
public:
  static constexpr const char* CCBI = "CHelpLayer.ccbi";
  static constexpr float TEXT_WIDTH = 260.0f;
  static constexpr float VIEW_HEIGHT = 165.0f;
  static constexpr float VIEW_X = 39.0f;
  static constexpr float VIEW_Y = 56.0f;
  // The longest help file name, in bytes.
  static constexpr size_t FILE_NAME_MAX = 63;

  // Pushes the help scene for the help id and returns its layer; null, showing nothing, when
  // the help file or the scene file cannot be read.
  static CHelpLayer* createLayer(int helpId);
  void returnCallback(eng::Ref* sender);

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();

private:
  void addHelpText(const std::string& text);

  eng::Retained<eng::SpriteNode> m_pGuideNpc;
  eng::Retained<eng::Label> m_pTtfNpcName;
};

class CHelpLayerLoader : public CUiLoader<CHelpLayerLoader, CHelpLayer> {};
