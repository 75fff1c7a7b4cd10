/*
 * Declares a panel built from a scene file through CUiScreen and its loader, with one bound label
 * whose text is held to 63 bytes.
 */
#pragma once
// The about panel of the settings: the client version.
#include "CUiScreen.h"

class CAboutLayer : public CUiScreen<CAboutLayer> {
public:
  static constexpr const char* CCBI = "ccbi/CAboutLayer.ccbi";
  static constexpr size_t VERSION_TEXT_MAX = 63;

  void closeCallback(eng::Ref* sender);

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  eng::Retained<eng::Label> m_pTtfVersion;
};

class CAboutLayerLoader : public CUiLoader<CAboutLayerLoader, CAboutLayer> {};
