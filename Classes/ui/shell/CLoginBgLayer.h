#pragma once
// The background layer of the login scene, which the account login, registration and
// server-choice screens share: the version and the share button.
#include "CUiScreen.h"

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
