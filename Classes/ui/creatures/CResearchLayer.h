#pragma once
// The creature research screen: a row of four tab buttons (training, fusion, attribute
// strengthening, evolution) with a help and a return button, over the tab shown. Each tab is a
// screen of its own, read the first time it is chosen and kept (hidden when another is shown)
// until the hub's scene is popped; the tab shown is the connection's observer. The hub itself
// never talks to the server.
#include <array>

#include "CUiScreen.h"
#include "IFrameHooks.h"

class CDialogLayer;

class CResearchLayer : public CUiScreen<CResearchLayer>, public IResearchHub {
public:
  enum Tab { TAB_TRAIN = 0, TAB_FUSE = 1, TAB_STRENGTHEN = 2, TAB_EVOLUTION = 3, TAB_COUNT = 4 };
  static constexpr const char* CCBI = "ccbi/CResearchLayer.ccbi";
  // The player level from which attribute strengthening opens.
  static constexpr int STRENGTHEN_LEVEL = 25;

  // ---- what the tabs call ----
  void setMenuEnable(bool enable) override;
  void updateSprites(eng::Node* caller) override;

  // ---- buttons ----
  void trainCallback(eng::Ref* sender);
  void fuseCallback(eng::Ref* sender);
  void strengthenCallback(eng::Ref* sender);
  void evolutionCallback(eng::Ref* sender);
  void helpCallback(eng::Ref* sender);
  void returnCallback(eng::Ref* sender);
  void cfRemoveDialog(eng::Ref* sender);

  // ---- what the hub shows (tests, the runner) ----
  eng::Node* tab(Tab which) const { return m_arrTabs[static_cast<size_t>(which)]; }
  // The tab whose button is selected.
  Tab shownTab() const { return m_eShown; }
  CDialogLayer* levelDialog() const { return m_pLevelDialog; }

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  // Selects the tab's button and highlight, shows the tab (read on first use) and hands it the
  // observer; the other tabs are hidden.
  void switchTab(Tab which);
  void markButtons(Tab which);
  eng::Node* readTab(Tab which);
  void applyGuide();

  eng::Retained<eng::Menu> m_mMenu;
  eng::Retained<eng::MenuItemImage> m_mTrain;
  eng::Retained<eng::MenuItemImage> m_mFuse;
  eng::Retained<eng::MenuItemImage> m_mStrengthen;
  eng::Retained<eng::MenuItemImage> m_mEvolution;
  eng::Retained<eng::SpriteNode> m_sTopBtnBg;

  std::array<eng::Node*, TAB_COUNT> m_arrTabs{};  // children once read, not retained
  Tab m_eShown = TAB_TRAIN;
  CDialogLayer* m_pLevelDialog = nullptr;  // a child while shown
};

class CResearchLayerLoader : public CUiLoader<CResearchLayerLoader, CResearchLayer> {};
