#pragma once
// A pop-up with a horizontal strip of the player's bag items, opened by the mail composer to
// pick an attachment and by the chat window to pick an item link; the pick goes back to the
// screen that opened it. Six cells show at a time; the arrows page by one cell.
#include <vector>

#include "CMyItemButtonLayer.h"
#include "CPbModel.h"
#include "CUiScreen.h"
#include "IFrameHooks.h"

class CItemChooseLayer : public CUiScreen<CItemChooseLayer>,
                         public IClosingQuantityOwner,
                         public IItemCellOwner,
                         public IPlayerRecordListener {
public:
  enum CHOOSE_PURPOSE { CHOOSE_QUEST_ITEM = 1, CHOOSE_MAIL_ATTACHMENT = 2, CHOOSE_CHAT_ITEM = 3 };

  static constexpr const char* CCBI = "ccbi/CItemChooseLayer.ccbi";
  static constexpr float CELL_WIDTH = 66.0f;
  static constexpr int CELLS_SHOWN = 6;
  static constexpr float MIN_STRIP_WIDTH = 410.0f;

  // Makes one cell of the strip for the owner (the chooser): a node that is an IItemCell and
  // whose button calls the chooser's onItemClicked. Without one set, the bag's item cell.
  typedef eng::Node* (*CellMaker)(eng::Node* owner, int itemType, int itemId, int count, _PlayerEquipment* equip);
  static void setCellMaker(CellMaker maker) { s_cellMaker = maker; }

  // Fills the chooser for the owner and purpose (the name keeps its historical spelling).
  ~CItemChooseLayer() override;

  void updateRquire(eng::Node* owner, CHOOSE_PURPOSE purpose, int requiredItemId, int requiredCount);
  IItemCell* getSelectedItem() const { return dynamic_cast<IItemCell*>(m_pSelectedCell); }
  void onItemClicked(eng::Node* cell);
  // A press on a bag item cell of the strip.
  void onItemClickCallback(CMyItemButtonLayer* cell) override;
  void onItemQuantityChoose(int itemId, int countHeld, int itemType, int quantity) override;
  void setMenuEnable(bool enable) override;

  void leftCallback(eng::Ref* sender);
  void rightCallback(eng::Ref* sender);
  void closeCallback(eng::Ref* sender);

  int getCellCount() const { return m_iCellCount; }
  eng::ScrollView* getScrollView() const { return m_pScrollView; }

  // The cells point into the player record: a new record fills the strip again from it.
  void onPlayerRecordReplaced() override;

  void onEnter() override;
  void onExit() override;
  void bindMembers(eng::MemberBinder& binder);
  static Callbacks callbacks();

private:
  void addCell(int itemType, int itemId, int count, _PlayerEquipment* equip);
  void removeSelf();

  eng::Retained<eng::Menu> m_mMenu;
  eng::Retained<eng::MenuItemImage> m_mLeft;
  eng::Retained<eng::MenuItemImage> m_mRight;
  std::vector<eng::Node*> m_vecCells;  // children of the strip
  eng::Node* m_pSelectedCell = nullptr;
  eng::Retained<eng::Layer> m_pStrip;          // retained
  eng::Retained<eng::ScrollView> m_pScrollView;  // retained
  int m_iCellCount = 0;
  eng::Node* m_pOwner = nullptr;
  CHOOSE_PURPOSE m_ePurpose = CHOOSE_QUEST_ITEM;
  int m_iRequiredItemId = 0;
  int m_iRequiredCount = 0;

  static CellMaker s_cellMaker;
};

class CItemChooseLayerLoader : public CUiLoader<CItemChooseLayerLoader, CItemChooseLayer> {};
