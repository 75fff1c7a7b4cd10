/*
 * Declares a panel that the layout loader fills in: it resolves the close button, binds the
 * version label and writes the text once loading is done.
 */
#pragma once
// The about panel of the settings: the client version.
#include "CUiTools.h"

class CAboutLayer : public eng::Layer,
                    public eng::SelectorResolver,
                    public eng::MemberAssigner,
                    public eng::NodeLoadedListener {
public:
  static constexpr const char* CCBI = "ccbi/CAboutLayer.ccbi";
  // Counted in bytes, without the terminating zero, so a buffer needs one byte more.
  static constexpr size_t VERSION_TEXT_MAX = 63;

  static CAboutLayer* create();
  ~CAboutLayer() override;

  void closeCallback(eng::Ref* sender);

  void onEnter() override;
  eng::MenuHandler onResolveCCBCCMenuItemSelector(eng::Ref* target, const char* name) override;
  eng::ControlHandler onResolveCCBCCControlSelector(eng::Ref* target, const char* name) override;
  bool onAssignCCBMemberVariable(eng::Ref* target, const char* name, eng::Node* node) override;
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  // Null until the layout binds it; the destructor releases it if it was bound.
  eng::Label* m_pTtfVersion = nullptr;
};

class CAboutLayerLoader : public CUiLoader<CAboutLayerLoader, CAboutLayer> {};
