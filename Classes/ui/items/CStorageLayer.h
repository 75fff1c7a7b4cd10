#pragma once
// The bag: every used bag slot as a cell of a horizontal strip, the details of the chosen cell,
// the used and total slots, the worn pieces, and the buttons use, sell, strengthen, expand, help
// and return. It sells items and equipment, uses items, hands a piece to the smithy, opens a
// piece's details and widens the bag for ingots.
//
// Each request is kept with what its answer changes (the entry sold or used, the capacity
// widened); an answer changes the game state only for the request it answers. A request whose
// spinner timed out is given up: its late answer sells, uses and credits nothing.
//
// A full bag holds hundreds of slots: cells are built for the slots near the view (the page shown
// and CELLS_AROUND on each side) and for the others as the strip scrolls near them.
#include <array>
#include <deque>
#include <string>
#include <vector>

#include "CFeatureLinks.h"
#include "CMyItemButtonLayer.h"
#include "CPbModel.h"
#include "CRequestTickets.h"
#include "CSpinnerDialog.h"
#include "CUiScreen.h"
#include "IFrameHooks.h"
#include "IObserver.h"
#include "client.pb.h"
#include "ClientRecords.h"
#include "server.pb.h"

class CMyEquipButtonLayer;

class CStorageLayer : public CUiScreen<CStorageLayer>,
                      public IObserver,
                      public IItemBag,
                      public IItemQuantityOwner,
                      public IEquipCellOwner,
                      public IEquipInfoOwner,
                      public IItemCellOwner,
                      public IPlayerRecordListener,
                      public eng::ScrollViewDelegate {
public:
  static constexpr const char* CCBI = "ccbi/CStorageLayer.ccbi";
  static constexpr int TAG = CFeatureLinks::BAG_TAG;
  static constexpr float CELL_WIDTH = 66.0f;
  static constexpr float VIEW_WIDTH = 400.0f;
  static constexpr float VIEW_HEIGHT = 65.0f;
  static constexpr int CELLS_SHOWN = 6;
  // The most cells a strip holds, whatever the used-slot count says.
  static constexpr int CELLS_MAX = 500;
  // The slots built on each side of the page shown.
  static constexpr int CELLS_AROUND = 36;
  static constexpr size_t PENDING_MAX = CRequestLedger::MAX_OWED;

  // Coins a piece sells for: its table price, and the price of its reinforcement level.
  static int equipSellPrice(const _PlayerEquipment& equip);
  ~CStorageLayer() override;

  // ---- what other screens call ----
  void setMenuEnable(bool enable) override;
  void updateItemsLayer() override;
  void updateScrollviewState() override;
  void returnFromEquipStrengthenLayer() override;
  void onItemClickCallback(CMyItemButtonLayer* cell) override;
  void onItemQuantityChoose(int itemId, int countHeld, int itemType, int quantity) override;
  void hideItemInfo();
  void propsManage(com::brisvale::vesko::zav::protocol::PBItemOperation operation, int itemId);
  // The worn row and the equipment details.
  void onEquipSelected(CMyEquipButtonLayer* cell) override;
  void onPackageSelected(CMyEquipButtonLayer* cell) override;
  void putOnEquipment(int slotType, _PlayerEquipment* equip) override;
  void getOffEquipment(int slotType, _PlayerEquipment* equip) override;
  void returnFromEquipLayer() override;

  // ---- buttons ----
  void leftCallback(eng::Ref* sender);
  void rightCallback(eng::Ref* sender);
  void useCallback(eng::Ref* sender);
  void sellCallback(eng::Ref* sender);
  void strengthenCallback(eng::Ref* sender);
  void expandCallback(eng::Ref* sender);
  void helpCallback(eng::Ref* sender);
  void returnCallback(eng::Ref* sender);
  void expandDialogOkCallback(eng::Ref* sender);
  void expandDialogCancelCallback(eng::Ref* sender);

  // ---- replies ----
  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void cfUpdate(float elapsed);
  void cfRemoveWaitingLayer(float elapsed);
  // A new player record: the strip and the worn row are built again from it; what was asked of
  // the old one is forgotten.
  void onPlayerRecordReplaced() override;
  // The strip moved: the slots it came near get their cells.
  void didScroll(eng::ScrollView* view) override;

  // ---- what the screen shows (tests, the runner) ----
  int getCellCount() const { return m_iCellCount; }
  // One entry per used slot, in strip order; a slot far from the view has no cell yet (null).
  const std::vector<CMyItemButtonLayer*>& getCells() const { return m_vecCells; }
  CMyItemButtonLayer* getSelectedCell() const { return m_pSelected; }
  int getSelectedIndex() const { return m_iSelectedIndex; }
  eng::ScrollView* getScrollView() const { return m_pScrollView; }
  CMyEquipButtonLayer* getWornCell(int slot) const { return m_arrWorn[static_cast<size_t>(slot)]; }
  bool isWaiting() const { return m_popups.spinnerShown(); }
  size_t pendingCount() const { return m_pending.size(); }

  void onEnter() override;
  void onExit() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  // A request sent and what its answer changes. The entry is named by its ids, never by a
  // pointer into the player record.
  struct Pending {
    int payloadType = 0;  // the answer that completes it
    int itemType = 0;     // CConstants::ITEM_TYPE of the entry
    int itemId = 0;       // the item, or the piece's equipment-table id
    int64_t equipId = 0;  // the piece sold
    int quantity = 0;     // units sold or used
    int price = 0;        // coins for one unit, or for the piece
    int capacity = 0;     // the bag's capacity when the expansion was asked for
  };
  // What a slot's cell shows, kept for the slots whose cells are not built yet.
  struct Slot {
    int itemType = 0;
    int itemId = 0;
    int count = 0;
    _PlayerEquipment* equip = nullptr;  // in the player record, which the strip is rebuilt with
  };
  struct Reply {
    int code = 0;
    int payloadType = 0;
    CRequestLedger::Ticket ticket = 0;  // the request it answers (0: none)
    com::brisvale::vesko::zav::protocol::PBCommodityUsageResponse usage;  // a goods use's answer
  };

  // Building.
  void addSlots(int itemType, int itemId, int count, int perCell, _PlayerEquipment* equip);
  void fillSlots(const _PlayerInfo& player);
  // The slot's cell, built when it was not; null when it cannot be.
  CMyItemButtonLayer* cellAt(int index);
  void buildNearView();
  void restoreSelection(float width);
  void updateWornRow();
  // The details panels.
  void showItemPanel(const CMyItemButtonLayer& cell);
  void showEquipPanel(const _PlayerEquipment& equip);
  void setButtons(bool use, bool sell, bool strengthen);
  void openEquipInfo(int slotType, _PlayerEquipment* equip, int operation);
  // Requests: false (nothing to send) while one is out or the ledger has no room.
  bool beginRequest();
  // The request went out (a ticket) or not (0): kept, and the spinner shown, only when it did.
  void sent(CRequestLedger::Ticket ticket, const Pending& pending);
  void closeDialog();
  void sellSelected(int quantity);
  // Answers.
  void finish(const Reply& reply);
  void finishSale(const Reply& reply, const Pending& pending);
  void finishExpansion(const Reply& reply, const Pending& pending);
  void finishUse(const Reply& reply, const Pending& pending);
  void finishGiftBag(const Reply& reply, const Pending& pending);
  // Asks for the player's own record, whose answer brings what only the server can name.
  void askOwnRecord();
  // Item use (the use button).
  void useGoods(int itemId);
  void useGiftBag(int itemId);
  void openSpriteChooser(int itemId);

  eng::Retained<eng::Menu> m_mMenu;
  eng::Retained<eng::MenuItemImage> m_mRight;
  eng::Retained<eng::MenuItemImage> m_mLeft;
  eng::Retained<eng::MenuItemImage> m_mStrengthen;
  eng::Retained<eng::MenuItemImage> m_mSell;
  eng::Retained<eng::MenuItemImage> m_mUse;
  eng::Retained<eng::MenuItemImage> m_mExpand;
  eng::Retained<eng::Layer> m_itemInfo;
  eng::Retained<eng::Label> m_lName;
  eng::Retained<eng::Label> m_lType;
  eng::Retained<eng::Label> m_lQuality;
  eng::Retained<eng::Label> m_lRequireLevel;
  eng::Retained<eng::Label> m_lSellPrice;
  eng::Retained<eng::Layer> m_equipInfo;
  eng::Retained<eng::Label> m_lEquipName;
  eng::Retained<eng::Label> m_lEquipSuitName;
  eng::Retained<eng::Label> m_lEquipRequireLevel;
  eng::Retained<eng::Label> m_lEquipType;
  eng::Retained<eng::Label> m_lEquipAttr;
  eng::Retained<eng::Label> m_lEquipSuitAttr;
  eng::Retained<eng::Label> m_lEquipPrice;
  eng::Retained<eng::Label> m_lDescription;
  eng::Retained<eng::Label> m_lCapacity;
  eng::Retained<eng::Node> m_pWornRow;

  std::vector<Slot> m_vecSlots;                 // one per used slot, at most m_iCellCount
  std::vector<CMyItemButtonLayer*> m_vecCells;  // one entry per slot; children of the strip, or null
  bool m_bMenuEnabled = true;                   // what cells built later take
  CMyItemButtonLayer* m_pSelected = nullptr;
  int m_iSoldQuantity = 1;
  eng::Layer* m_pContainer = nullptr;      // the strip, child of the scroll view
  eng::ScrollView* m_pScrollView = nullptr;  // child of the bag
  int m_iCellCount = 0;
  CSpinnerDialog m_popups{this, [this](bool enabled) { setMenuEnable(enabled); }};
  CDialogLayer* m_pDialog = nullptr;  // the expansion dialog, a child while shown
  int m_iSavedOffset = 0;
  int m_iSelectedIndex = 0;
  int m_iPreviousCount = 0;
  std::array<CMyEquipButtonLayer*, 6> m_arrWorn{};  // children of the worn row
  CRequestTickets<Pending> m_pending;
  std::vector<Reply> m_vecReplies;
};

class CStorageLayerLoader : public CUiLoader<CStorageLayerLoader, CStorageLayer> {};
