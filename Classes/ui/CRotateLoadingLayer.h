#pragma once
// The busy spinner: a turning cursor with the text "loading", added by a screen while a request
// is outstanding. It takes no touches; the screen disables its own menus meanwhile.
#include "CUiTools.h"

class CRotateLoadingLayer : public eng::Layer,
                            public eng::SelectorResolver,
                            public eng::MemberAssigner,
                            public eng::NodeLoadedListener {
public:
  static constexpr const char* CCBI = "ccbi/CRotateLoadingLayer.ccbi";

  static CRotateLoadingLayer* create();
  ~CRotateLoadingLayer() override;
  // Reads a spinner with the parent as owner and adds it; null when the file does not read.
  static CRotateLoadingLayer* showOn(eng::Node* parent);

  void onEnter() override;
  void onExit() override;
  eng::MenuHandler onResolveCCBCCMenuItemSelector(eng::Ref* target, const char* name) override;
  eng::ControlHandler onResolveCCBCCControlSelector(eng::Ref* target, const char* name) override;
  bool onAssignCCBMemberVariable(eng::Ref* target, const char* name, eng::Node* node) override;
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:

  eng::Label* m_lLoadingInfo = nullptr;
  eng::SpriteNode* m_pRotateCursor = nullptr;
};

class CRotateLoadingLayerLoader : public CUiLoader<CRotateLoadingLayerLoader, CRotateLoadingLayer> {};
