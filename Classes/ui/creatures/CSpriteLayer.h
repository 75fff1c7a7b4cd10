#pragma once
// The creature team: a frame with two tabs and a return button. Each tab shows a panel that does
// the work: the battle slots (loaded with the screen) and the rest pen (loaded the first time its
// tab is pressed). One panel is shown at a time, and the panel shown observes the connection;
// the frame itself sends nothing. It is the layer with tag TAG of its display scene, so the
// creature skills screen finds it again after popping its own scene.
#include "CUiScreen.h"
#include "IFrameHooks.h"
#include "ISpriteTeam.h"

class CGuideSign;
class CSpriteFightColumnLayer;

class CSpriteLayer : public CUiScreen<CSpriteLayer>, public ISpriteTeam {
public:
  static constexpr const char* CCBI = "ccbi/CSpriteLayer.ccbi";
  static constexpr const char* REST_CCBI = "ccbi/CSpriteRestColumnLayer.ccbi";
  static constexpr int TAG = 100;
  static constexpr int TAB_FIGHT = 0;
  static constexpr int TAB_REST = 1;

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

  void fightColumnCallback(eng::Ref* sender);
  void restColumnCallback(eng::Ref* sender) override;
  void returnCallback(eng::Ref* sender);

  // Every item of the tab menu usable again, then the menu as a whole on or off.
  void setMenuEnable(bool enable) override;
  // Both panels built again from the game state.
  void updateSpritesLayer() override;
  // Back from the creature skills screen: the panel shown observes again and reads its skills.
  void returnFromSkillLayer();
  CGuideSign* getGuideSign();
  // The team guide: only the battle tab usable, the pointer under it.
  void guideSignFightColumn();

  int getShownTab() const { return m_iShownTab; }
  CSpriteFightColumnLayer* fightPanel() const { return m_pFightPanel; }
  eng::Node* restPanel() const { return m_pRestPanel; }

private:
  void showTabLook(int tab);
  ISpriteTeamPanel* panelShown() const;
  void pointUnder(eng::Node* node);

  eng::Retained<eng::SpriteNode> m_sColumnBg;
  eng::Retained<eng::Menu> m_mMenu;
  eng::Retained<eng::MenuItemImage> m_mRestColumn;
  eng::Retained<eng::MenuItemImage> m_mFightColumn;

  int m_iShownTab = TAB_FIGHT;
  CSpriteFightColumnLayer* m_pFightPanel = nullptr;  // child
  eng::Node* m_pRestPanel = nullptr;                 // child once loaded
  CGuideSign* m_pGuideSign = nullptr;                // child at z 304 once made
};

class CSpriteLayerLoader : public CUiLoader<CSpriteLayerLoader, CSpriteLayer> {};
