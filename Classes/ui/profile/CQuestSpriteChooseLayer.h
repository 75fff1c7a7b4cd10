#pragma once
// The creature chooser of a quest hand-in: every creature of the player in a strip with paging
// arrows, the species, level and stats of the one picked, and OK and close. OK hands the pick to
// the quest screen when it fits the quest (a toast says when it does not); either way the chooser
// closes. It leaves the connection to the quest screen.
#include <vector>

#include "CUiScreen.h"
#include "IFrameHooks.h"

class CMySpriteButtonLayer;

class CQuestSpriteChooseLayer : public CUiScreen<CQuestSpriteChooseLayer>,
                                public IQuestSpriteChooser,
                                public ISpriteCellOwner,
                                public IMenuSwitch {
public:
  static constexpr float CELL_WIDTH = 66.0f;
  static constexpr float VIEW_WIDTH = 210.0f;
  static constexpr float VIEW_HEIGHT = 63.0f;
  static constexpr int CELLS_SHOWN = 3;
  // The most cells the strip holds.
  static constexpr int CELLS_MAX = 200;

  // ---- what the quest screen and the cells call ----
  void updateRequire(eng::Node* owner, REQUIRESPRITE require, int creatureId, int sceneId) override;
  void onSpriteSelected(CMySpriteButtonLayer* cell) override;
  CMySpriteButtonLayer* getSelectedSprite() const { return m_pSelectedSprite; }
  const _SpriteInfo* pickedSprite() const override;
  int pickedSpriteIndex() const override;
  void setMenuEnable(bool enable) override;
  void updateSpriteInfo(_SpriteInfo* sprite);

  // ---- buttons ----
  void leftCallback(eng::Ref* sender);
  void rightCallback(eng::Ref* sender);
  void okCallback(eng::Ref* sender);
  void closeCallback(eng::Ref* sender);

  // ---- what the chooser shows (tests, the runner) ----
  const std::vector<CMySpriteButtonLayer*>& getCells() const { return m_pSpriteButtons; }
  eng::ScrollView* getScrollView() const { return m_pScrollView; }

  void onEnter() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  void buildStrip();
  void moveStrip(float offsetX);
  bool pickFits() const;
  void close();
  std::vector<eng::Node*> statLabels() const;

  eng::Retained<eng::Menu> m_mMenu;
  eng::Retained<eng::MenuItemImage> m_mLeft;
  eng::Retained<eng::MenuItemImage> m_mRight;
  eng::Retained<eng::MenuItemImage> m_mOk;
  eng::Retained<eng::SpriteNode> m_sNature;
  eng::Retained<eng::Label> m_lName;
  eng::Retained<eng::Label> m_lLevel;
  eng::Retained<eng::Label> m_lBlood;
  eng::Retained<eng::Label> m_lMana;
  eng::Retained<eng::Label> m_lAttack;
  eng::Retained<eng::Label> m_lDefense;
  eng::Retained<eng::Label> m_lAgile;

  eng::Node* m_pOwner = nullptr;  // the quest screen, not retained: it holds the chooser
  REQUIRESPRITE m_eRequire = REQUIRESPRITE_ID;
  int m_nCreatureId = -1;
  int m_nSceneId = -1;
  std::vector<CMySpriteButtonLayer*> m_pSpriteButtons;  // children of the container
  CMySpriteButtonLayer* m_pSelectedSprite = nullptr;
  eng::Layer* m_pSpriteContainer = nullptr;  // child of the scroll view
  eng::ScrollView* m_pScrollView = nullptr;  // child of the chooser
};

class CQuestSpriteChooseLayerLoader : public CUiLoader<CQuestSpriteChooseLayerLoader, CQuestSpriteChooseLayer> {};
