#pragma once
// The attribute-strengthening tab of the research hub: the player's creatures in a strip, the
// chosen one's name, level, element, five attributes with the bonus their strengthening gives and
// its fusion level, and five attribute rows that each raise one attribute a level for coins and
// an item. The costs are checked before the request; the server's consent raises the level and
// takes the costs from the player's record.
//
// The request is kept with what its answer changes (the creature by its index in the player's list,
// the attribute, the costs of the level asked for); an answer changes the game state only for the
// request it answers, and a new player record forgets what was asked of the old one.
#include <vector>

#include "CMyStrengthenItemLayer.h"
#include "CPbModel.h"
#include "CPlaceWait.h"
#include "CRequestTickets.h"
#include "CSpinnerDialog.h"
#include "CUiScreen.h"
#include "IFrameHooks.h"
#include "IObserver.h"

class CMySpriteButtonLayer;

class CSpriteStrengthenLayer : public CUiScreen<CSpriteStrengthenLayer>,
                               public IObserver,
                               public IPlayerRecordListener,
                               public IResearchTab,
                               public ISpriteCellOwner,
                               public IStrengthenRowOwner,
                               public IMenuSwitch {
public:
  static constexpr const char* CCBI = "ccbi/CSpriteStrengthenLayer.ccbi";
  static constexpr const char* SHOP_CCBI = "ccbi/CShopLayer.ccbi";
  static constexpr float CELL_WIDTH = 49.5f;
  static constexpr int CELLS_SHOWN = 8;
  static constexpr float STRIP_WIDTH = 412.0f;
  static constexpr float STRIP_HEIGHT = 52.0f;
  static constexpr float ROW_STEP = 93.0f;
  static constexpr float ROWS_WIDTH = 465.0f;
  static constexpr float ROWS_VIEW_WIDTH = 290.0f;
  static constexpr float ROWS_HEIGHT = 145.0f;
  // The most cells the strip holds, whatever the player record holds.
  static constexpr int CELLS_MAX = 200;

  ~CSpriteStrengthenLayer() override;

  // ---- what the hub and the cells call ----
  void updateSprites();
  void updateTabSprites() override { updateSprites(); }
  void onSpriteSelected(CMySpriteButtonLayer* cell) override;
  void onStrengthenClicked(CMyStrengthenItemLayer* row) override;
  void setMenuEnable(bool enable) override;
  void updateSpriteInfo(_SpriteInfo* sprite);
  void updateStrengthenInfo(_SpriteInfo* sprite);
  void updateStrengthenInfo(CConstants::STRENGTHEN_TYPE kind);

  // ---- buttons and dialogs ----
  void leftCallback(eng::Ref* sender);
  void rightCallback(eng::Ref* sender);
  void onDialogOkCallback(eng::Ref* sender);
  void onDialogCloseCallback(eng::Ref* sender);

  // ---- replies ----
  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void cfUpdate(float elapsed);
  void onPlayerRecordReplaced() override;

  // ---- what the tab shows (tests, the runner) ----
  const std::vector<CMySpriteButtonLayer*>& cells() const { return m_vecCells; }
  CMySpriteButtonLayer* selectedCell() const { return m_pSelected; }
  CMyStrengthenItemLayer* row(int kind) const;
  eng::ScrollView* stripView() const { return m_pStripView; }
  eng::ScrollView* rowsView() const { return m_pRowsView; }
  CDialogLayer* dialog() const { return m_popups.dialog(); }
  bool isWaiting() const { return m_popups.spinnerShown(); }
  size_t pendingCount() const { return m_pending.size(); }

  void onEnter() override;
  void onExit() override;
  // A member of the wrong kind fails the tab (one log line; the hub opens nothing) instead of
  // leaving it to run on with a null member.
  static constexpr bool REFUSES_WRONG_MEMBERS = true;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  // A request sent and what its answer changes.
  struct Pending {
    int spriteIndex = -1;
    CConstants::STRENGTHEN_TYPE kind = CConstants::STRENGTHEN_HP;
    int level = 0;  // the level it reaches
    int moneyCost = 0;
    int itemId = 0;
    int itemCost = 0;
  };

  // The selected cell's creature when it is still that creature of the player's list, and its index.
  _SpriteInfo* selectedSprite(int* index) const;
  void hidePanel();
  void buildStrip();
  void finish(const CReplyInbox::Reply& reply);
  void strengthenSuccess(const Pending& pending);
  // The request by the creature's place, once the places are in step (CPlaceWait).
  void sendStrengthening(const Pending& pending);
  void endRequest(const char* toastKey);

  eng::Retained<eng::Menu> m_mMenu;
  eng::Retained<eng::MenuItemImage> m_mLeft;
  eng::Retained<eng::MenuItemImage> m_mRight;
  eng::Retained<eng::SpriteNode> m_sNature;
  eng::Retained<eng::Label> m_lName;
  eng::Retained<eng::Label> m_lLevel;
  eng::Retained<eng::Label> m_lBlood;
  eng::Retained<eng::Label> m_lMana;
  eng::Retained<eng::Label> m_lAttack;
  eng::Retained<eng::Label> m_lDefence;
  eng::Retained<eng::Label> m_lAgile;
  eng::Retained<eng::Label> m_lFuse;

  std::vector<CMySpriteButtonLayer*> m_vecCells;  // children of the strip
  CMySpriteButtonLayer* m_pSelected = nullptr;
  eng::Layer* m_pStrip = nullptr;           // child of the strip view once made
  eng::ScrollView* m_pStripView = nullptr;  // child of the tab once made
  std::vector<CMyStrengthenItemLayer*> m_vecRows;  // children of the rows container, in kind order
  eng::Layer* m_pRows = nullptr;
  eng::ScrollView* m_pRowsView = nullptr;
  CSpinnerDialog m_popups{this, [this](bool enabled) { setMenuEnable(enabled); }};
  CPlaceWait m_wait{m_popups, "CSpriteStrengthenLayer"};
  CRequestTickets<Pending> m_pending;
  CReplyInbox m_replies;
};

class CSpriteStrengthenLayerLoader : public CUiLoader<CSpriteStrengthenLayerLoader, CSpriteStrengthenLayer> {};
