#pragma once
// The login scene and its background layer, which the account login, registration and
// server-choice screens share.
#include "CUiTools.h"

class CLoginScene : public eng::Scene {
public:
  static constexpr const char* CCBI = "ccbi/CLoginTypeLayer.ccbi";

  // A new login scene holding the login-type screen.
  static CLoginScene* scene();
  static CLoginScene* create();
  bool init() override;

private:
};

class CLoginBgLayer : public eng::Layer,
                      public eng::SelectorResolver,
                      public eng::MemberAssigner,
                      public eng::NodeLoadedListener {
public:
  static CLoginBgLayer* create();
  ~CLoginBgLayer() override;

  void onEnter() override;
  eng::MenuHandler onResolveCCBCCMenuItemSelector(eng::Ref* target, const char* name) override;
  eng::ControlHandler onResolveCCBCCControlSelector(eng::Ref* target, const char* name) override;
  bool onAssignCCBMemberVariable(eng::Ref* target, const char* name, eng::Node* node) override;
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

  void shareCallback(eng::Ref* sender);

private:

  eng::Label* m_pTtfVersion = nullptr;
};

class CLoginBgLayerLoader : public CUiLoader<CLoginBgLayerLoader, CLoginBgLayer> {};
