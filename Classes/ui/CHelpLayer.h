#pragma once
// The help screen: the guide NPC beside a scrolling help text read from "help/<id>.txt", pushed
// as a display scene of its own by the help buttons of the feature screens.
#include "CUiTools.h"

class CHelpLayer : public eng::Layer,
                   public eng::SelectorResolver,
                   public eng::MemberAssigner,
                   public eng::NodeLoadedListener {
public:
  static constexpr const char* CCBI = "CHelpLayer.ccbi";
  static constexpr float TEXT_WIDTH = 260.0f;
  static constexpr float VIEW_HEIGHT = 165.0f;
  static constexpr float VIEW_X = 39.0f;
  static constexpr float VIEW_Y = 56.0f;
  // The longest help file name, in bytes.
  static constexpr size_t FILE_NAME_MAX = 63;

  static CHelpLayer* create();
  ~CHelpLayer() override;

  // Pushes the help scene for the help id and returns its layer; null, showing nothing, when
  // the help file or the scene file cannot be read.
  static CHelpLayer* createLayer(int helpId);
  void returnCallback(eng::Ref* sender);

  void onEnter() override;
  eng::MenuHandler onResolveCCBCCMenuItemSelector(eng::Ref* target, const char* name) override;
  eng::ControlHandler onResolveCCBCCControlSelector(eng::Ref* target, const char* name) override;
  bool onAssignCCBMemberVariable(eng::Ref* target, const char* name, eng::Node* node) override;
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  void addHelpText(const std::string& text);

  eng::SpriteNode* m_pGuideNpc = nullptr;
  eng::Label* m_pTtfNpcName = nullptr;
};

class CHelpLayerLoader : public CUiLoader<CHelpLayerLoader, CHelpLayer> {};
