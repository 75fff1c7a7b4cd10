#pragma once
// The login scene and its background layer, which the account login, registration and
// server-choice screens share.
#include "CUiScreen.h"

class CLoginScene : public eng::Scene {
public:
  static constexpr const char* CCBI = "ccbi/CLoginTypeLayer.ccbi";

  // A new login scene holding the login-type screen.
  static CLoginScene* scene();
  static CLoginScene* create();
  bool init() override;

private:
};

class CLoginBgLayer : public CUiScreen<CLoginBgLayer> {
public:
  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

  void shareCallback(eng::Ref* sender);

private:
  eng::Retained<eng::Label> m_pTtfVersion;
};

class CLoginBgLayerLoader : public CUiLoader<CLoginBgLayerLoader, CLoginBgLayer> {};
