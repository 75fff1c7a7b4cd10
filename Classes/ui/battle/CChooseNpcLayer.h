#pragma once
// The named opponents (NPCs) of the place the adventure chooser was opened for: a list of rows
// with each NPC's name, level and best grade as stars, and beside it the chosen NPC's name,
// level, figure, introduction and the pictures of its creatures. The battle button challenges
// the chosen NPC; the battle opens when the answer to this list's own request comes, and back
// from it the chosen row shows the NPC's new best grade. Guide 2 passes through it.
#include <memory>
#include <vector>

#include "CNpcItemButtonLayer.h"
#include "CSpinnerDialog.h"
#include "CUiScreen.h"
#include "IObserver.h"

class CGuideSign;
struct _NpcDataCfg;

class CChooseNpcLayer : public CUiScreen<CChooseNpcLayer>, public IObserver, public INpcRowOwner {
public:
  static constexpr const char* CCBI = "ccbi/CChooseNpcLayer.ccbi";
  static constexpr const char* ROW_NORMAL = "battle_btn_npc.png";
  static constexpr const char* ROW_SELECTED = "battle_btn_npc_s.png";
  static constexpr float ROW_STEP = 32.0f;
  static constexpr float ROW_X = 30.0f;
  static constexpr float LIST_WIDTH = 150.0f;
  static constexpr float VIEW_HEIGHT = 170.0f;
  static constexpr float VIEW_Y = 48.0f;
  static constexpr int CREATURE_SLOTS = 4;
  // The most rows the list shows of a place.
  static constexpr int ROWS_MAX = 32;
  static constexpr float GUIDE_RETURN_DELAY = 3.0f;

  ~CChooseNpcLayer() override;

  void onNpcItemSelected(CNpcItemButtonLayer* cell) override;
  void updateNpcInfo(int index);
  void setMenuEnable(bool enable);

  void helpCallback(eng::Ref* sender);
  void returnCallback(eng::Ref* sender);
  void battleCallback(eng::Ref* sender);

  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void cfUpdate(float elapsed);
  void cfNotify(float elapsed);
  void cfDelayGuideReturn(float elapsed);
  void updateGuideState();

  // What the list shows and waits for (tests, the runner).
  const std::vector<CNpcItemButtonLayer*>& cells() const { return m_cells; }
  int selectedIndex() const { return m_iSelected; }
  int gradeBeforeBattle() const { return m_iGradeBefore; }
  // A challenge is out and still waited for (not given up at its time-out).
  bool waitingForBattle() const;
  bool spinnerShown() const { return m_popups.spinnerShown(); }
  eng::ScrollView* scrollView() const { return m_pScrollView; }
  eng::Layer* container() const { return m_pContainer; }

  void onEnter() override;
  void onExit() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  const _NpcDataCfg* selectedRow() const;
  void select(CNpcItemButtonLayer* cell);
  void buildList();
  void showCreatures(const _NpcDataCfg& row);
  CGuideSign* guideSign();
  void pointAt(eng::MenuItem* onlyEnabled);

  eng::Retained<eng::SpriteNode> m_pLeftBg;
  eng::Retained<eng::SpriteNode> m_pBattleListTitle;
  eng::Retained<eng::Label> m_pTtfNpcName;
  eng::Retained<eng::Label> m_pTtfNpcLevel;
  eng::Retained<eng::SpriteNode> m_pNpcIcon;
  eng::Retained<eng::Label> m_pTtfNpcIntro;
  eng::Retained<eng::SpriteNode> m_pSprite[CREATURE_SLOTS];
  eng::Retained<eng::SpriteNode> m_pSpriteBg[CREATURE_SLOTS];
  eng::Retained<eng::Menu> m_pMenu;
  eng::Retained<eng::MenuItemImage> m_pMiiBattle;
  eng::Retained<eng::MenuItemImage> m_pMiiReturn;
  CSpinnerDialog m_popups{this, [this](bool enabled) { setMenuEnable(enabled); }};
  eng::Retained<CGuideSign> m_pGuideSign;
  CReplyInbox m_replies;

  std::vector<const _NpcDataCfg*> m_rows;  // the table's rows, not owned
  std::vector<CNpcItemButtonLayer*> m_cells;  // children of the container
  eng::Layer* m_pContainer = nullptr;          // child of the scroll view
  eng::ScrollView* m_pScrollView = nullptr;    // child of the list
  int m_iSelected = 0;
  int m_iGradeBefore = -1;  // the chosen NPC's grade when its battle was asked for; -1 for none yet
};

class CChooseNpcLayerLoader : public CUiLoader<CChooseNpcLayerLoader, CChooseNpcLayer> {};
