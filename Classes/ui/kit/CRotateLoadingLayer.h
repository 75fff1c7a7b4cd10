#pragma once
// The busy spinner: a turning cursor with the text "loading", added by a screen while a request
// is outstanding. It takes no touches; the screen disables its own menus meanwhile.
#include "CUiScreen.h"

class CRotateLoadingLayer : public CUiScreen<CRotateLoadingLayer> {
public:
  static constexpr const char* CCBI = "ccbi/CRotateLoadingLayer.ccbi";

  // Reads a spinner with the parent as owner and adds it; null when the file does not read.
  static CRotateLoadingLayer* showOn(eng::Node* parent);

  void onEnter() override;
  void onExit() override;
  void bindMembers(eng::MemberBinder& binder);
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  eng::Retained<eng::Label> m_lLoadingInfo;
  eng::Retained<eng::SpriteNode> m_pRotateCursor;
};

class CRotateLoadingLayerLoader : public CUiLoader<CRotateLoadingLayerLoader, CRotateLoadingLayer> {};
