#pragma once
// The smithy's strengthening tab. Every piece the player owns sits in a two-row strip; the piece
// chosen shows its name and level, its picture, the runes and coins one attempt to the next level
// costs beside what is held, and the chance the table gives for the lucky runes placed (up to
// three). The server decides the attempt: an answered one always costs its coins, runes and lucky
// runes, a success raises the piece by one level (at most +20) and offers to wear it. What the tab
// shows is read again from the player record on every entry and after every answer, so the coin
// line and the lucky runes placed never outlive what the player holds. Each attempt is kept with
// the piece and the costs it was sent for, and its answer acts on that piece only. The strip builds
// the cells near the view (the columns shown and CELLS_AROUND cells on each side) and the others
// as it scrolls near them, or as a piece is chosen from elsewhere.
#include <array>
#include <cstdint>
#include <vector>

#include "CPbModel.h"
#include "CRequestTickets.h"
#include "CSpinnerDialog.h"
#include "CUiScreen.h"
#include "IFrameHooks.h"
#include "IObserver.h"

class CDialogLayer;
class CGuideSign;
class CMyEquipButtonLayer;
struct _StrengthenDataCfg;

class CStrengthenLayer : public CUiScreen<CStrengthenLayer>,
                         public IObserver,
                         public IMenuSwitch,
                         public IEquipCellOwner,
                         public IStrengthenTab,
                         public IPlayerRecordListener,
                         public eng::ScrollViewDelegate {
public:
  static constexpr const char* CCBI = "ccbi/CStrengthenLayer.ccbi";
  static constexpr const char* SHOP_CCBI = "ccbi/CShopLayer.ccbi";
  static constexpr int RUNE = 6;
  static constexpr int LUCKY_RUNE = 8;
  static constexpr int MAX_LEVEL = 20;
  static constexpr int MAX_LUCKY = 3;
  static constexpr float VIEW_WIDTH = 210.0f;
  static constexpr float VIEW_HEIGHT = 110.0f;
  // The cells built on each side of the columns shown.
  static constexpr int CELLS_AROUND = 36;

  ~CStrengthenLayer() override;

  // Chooses the piece of a cell (the strip's cells call it, the guide and the smithy too).
  void onEquipSelected(CMyEquipButtonLayer* cell) override;
  void onPackageSelected(CMyEquipButtonLayer* cell) override { onEquipSelected(cell); }
  void onEquipSelectedById(int64_t equipId) override;
  // The smithy's buttons, the tab's, the placed lucky runes, the strip and its dragging.
  void setMenuEnable(bool enable) override;
  // The strip, the chosen piece and the held counts, all read again from the player record.
  void updatePanel() override;
  void updateEquipLayer();
  void updateStrengthenItemHave();
  void updateGuideState();
  void restoreState() {}
  CGuideSign* getGuideSign();

  void clickEquipCallback(eng::Ref* sender);
  void addRunesCallback(eng::Ref* sender);
  void luckyRunesCallback(eng::Ref* sender);
  void strengthenCallback(eng::Ref* sender);
  void buyRunesCallback(eng::Ref* sender);
  void buyLuckyRunesCallback(eng::Ref* sender);
  void onBuyDialogOkCallback(eng::Ref* sender);
  void onBuyDialogCancelCallback(eng::Ref* sender);

  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void cfUpdate(float elapsed);
  void cfRemoveWaitingLayer(float elapsed);
  // A new player record: the attempt sent is forgotten and the tab read again from the new one.
  void onPlayerRecordReplaced() override;

  // What the tab shows, for tests and the runner.
  // One entry per piece, in strip order; a piece far from the view has no cell yet (null).
  const std::vector<CMyEquipButtonLayer*>& getCells() const { return m_vecCells; }
  // The strip moved: the pieces it came near get their cells.
  void didScroll(eng::ScrollView* view) override;
  eng::ScrollView* getScrollView() const { return m_pScrollView; }
  eng::Layer* getContainer() const { return m_pContainer; }
  // The piece chosen, read from the player record (null without a choice).
  _PlayerEquipment* getChosenEquip() const;
  int getLuckyPlaced() const { return m_iLuckyPlaced; }
  eng::MenuItemImage* getLuckyButton(int place) const { return m_arrLucky.at(static_cast<size_t>(place)); }
  eng::SpriteNode* getPieceIcon() const { return m_pPieceIcon; }
  eng::Label* getRunesHeldLabel() const { return m_pRunesHeld; }
  eng::Label* getLuckyHeldLabel() const { return m_pLuckyHeld; }
  eng::Label* getRuneNeedLabel() const { return m_pRuneNeed; }
  eng::Label* getRuneHaveLabel() const { return m_pRuneHave; }
  CDialogLayer* getBuyDialog() const { return m_pDialog; }
  bool waiting() const { return m_popups.spinnerShown(); }

  void onEnter() override;
  void onExit() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  // One attempt sent: the piece, the lucky runes placed, the level it aims at and its costs.
  struct Pending {
    int64_t equipId;
    int lucky;
    int level;
    int runeCost;
    int coinCost;
  };

  void buildNodes();
  // An empty cell at the strip's place of that index, not yet added.
  CMyEquipButtonLayer* makeCell(size_t index);
  // The cell of the piece at that index, built and added when it was not; null when it cannot be.
  CMyEquipButtonLayer* cellAt(size_t index);
  // Shows the piece at that index of the record in its cell.
  void showPiece(size_t index);
  void buildNearView();
  // The index of the piece in the record among those the strip lays out (NO_PIECE: none).
  static constexpr size_t NO_PIECE = static_cast<size_t>(-1);
  size_t pieceIndex(int64_t equipId) const;
  CMyEquipButtonLayer* cellOf(int64_t equipId);
  const _StrengthenDataCfg* nextRow() const;
  // Shows the chosen piece with that many lucky runes placed (clipped to those held).
  void showChosen(CMyEquipButtonLayer* cell, int lucky);
  void clearChoice();
  void placeLucky(int count);
  void showSuccessRate();
  void moveRuneHave();
  void openBuyDialog(const char* key);
  void closeBuyDialog();
  void openShop(const char* caller);
  void onReply(const CReplyInbox::Reply& reply);
  void stopWaiting();
  void cfStrengthenSuccess(const Pending& sent);
  void cfStrengthenFail();
  void cfBadRequest();

  eng::Retained<eng::Menu> m_mMenu;
  eng::Retained<eng::Label> m_lEquipName;
  eng::Retained<eng::Label> m_lRequire;
  eng::Retained<eng::Label> m_lSuccessrate;
  eng::Retained<eng::SpriteNode> m_sLuckRunes1;
  eng::Retained<eng::SpriteNode> m_sLuckRunes2;
  eng::Retained<eng::SpriteNode> m_sLuckRunes3;
  eng::Retained<eng::MenuItemImage> m_pMiiAddRunes;
  eng::Retained<eng::MenuItemImage> m_pMiiStrengthen;

  // Children of the tab once made.
  eng::Label* m_pRunesHeld = nullptr;
  eng::Label* m_pLuckyHeld = nullptr;
  eng::Label* m_pRuneNeed = nullptr;
  eng::Label* m_pRuneHave = nullptr;
  eng::SpriteNode* m_pPieceIcon = nullptr;
  std::array<eng::MenuItemImage*, MAX_LUCKY> m_arrLucky{};
  eng::Menu* m_pLuckyMenu = nullptr;
  std::vector<CMyEquipButtonLayer*> m_vecCells;  // one per piece: children of the container, or null
  eng::Layer* m_pContainer = nullptr;
  eng::ScrollView* m_pScrollView = nullptr;
  CGuideSign* m_pGuideSign = nullptr;
  CDialogLayer* m_pDialog = nullptr;  // the buy-more dialog while open

  int64_t m_llChosenId = -1;  // the instance id of the piece chosen
  int m_iLuckyPlaced = 0;
  CRequestTickets<Pending> m_pending;
  CSpinnerDialog m_popups{this, [this](bool enabled) { setMenuEnable(enabled); }};
  CReplyInbox m_replies;
};

class CStrengthenLayerLoader : public CUiLoader<CStrengthenLayerLoader, CStrengthenLayer> {};
