/*
 * Lays out the player's items as a row of cells in a horizontal scroll view and reports the tapped
 * one to the owner screen. updateRquire stores the request and builds the row; the same stored
 * request rebuilds it when the player record is replaced. The purpose decides which items are
 * listed and which interface of the owner hears of the choice. A mail attachment from a stack
 * takes a detour through a quantity layer before the owner is told.
 */
#include "CItemChooseLayer.h"

#include "CItemQuantityChooseLayer.h"
#include "CMyItemButtonLayer.h"
#include "CPbModel.h"
#include "CTools.h"

namespace {
const float kCellY = 7.0f;
const float kStripHeight = 61.0f;
const eng::Size kViewSize(410, 75);
const eng::Point kViewPos(35, 120);

// Null entries are skipped, so the callback can take a reference.
template <class F>
void forEachItem(const ItemMap& items, F f) {
  for (const auto& entry : items)
    if (entry.second) f(*entry.second);
}

int unequippedCount(const _PlayerInfo& player) {
  int count = 0;
  for (const _PlayerEquipment* piece : player.equipments)
    if (piece && !piece->equipped) ++count;
  return count;
}
}  // namespace

// While this is null, addCell falls back on CMyItemButtonLayer::makeCell.
CItemChooseLayer::CellMaker CItemChooseLayer::s_cellMaker = nullptr;

CItemChooseLayer::~CItemChooseLayer() {
  // existing() can yield null, and then there is no listener to remove.
  if (CPbModel* model = CPbModel::existing()) model->removePlayerRecordListener(this);
}

// Can be called again at any time: the strip and the scroll view are made once and reused, while
// the cells are built anew. Without a player, or for a purpose not handled below, the strip stays
// empty.
void CItemChooseLayer::updateRquire(eng::Node* owner, CHOOSE_PURPOSE purpose, int requiredItemId, int requiredCount) {
  m_pOwner = owner;
  m_ePurpose = purpose;
  m_iRequiredItemId = requiredItemId;
  m_iRequiredCount = requiredCount;
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();

  int count = 0;
  if (player) {
    if (purpose == CHOOSE_QUEST_ITEM) count = static_cast<int>(player->questItems.size());
    if (purpose == CHOOSE_MAIL_ATTACHMENT)
      count = static_cast<int>(player->commodities.size() + player->materials.size());
    if (purpose == CHOOSE_CHAT_ITEM)
      count = static_cast<int>(player->questItems.size() + player->commodities.size() + player->materials.size()) +
              unequippedCount(*player);
  }
  m_iCellCount = count;

  if (m_mRight) m_mRight->setEnabled(false);
  float width = count * CELL_WIDTH;
  // A strip wider than MIN_STRIP_WIDTH starts with the left button enabled and the right one
  // disabled. A narrower strip is widened to the minimum and has both disabled.
  const bool pages = width > MIN_STRIP_WIDTH;
  if (m_mLeft) m_mLeft->setEnabled(pages);
  if (!pages) width = MIN_STRIP_WIDTH;

  // The old cells are about to leave the strip, so the list and the selection let go of them
  // first.
  m_vecCells.clear();
  m_vecCells.reserve(count);
  m_pSelectedCell = nullptr;
  if (!m_pStrip) {
    m_pStrip = eng::Layer::create();
  }
  m_pStrip->removeAllChildrenWithCleanup(true);

  if (player) {
    auto add = [this](int type) { return [this, type](const _ItemInfo& item) { addCell(type, item.itemId, item.itemCount, nullptr); }; };
    if (purpose == CHOOSE_QUEST_ITEM) forEachItem(player->questItems, add(CConstants::ITEM_TYPE_QUEST));
    if (purpose == CHOOSE_MAIL_ATTACHMENT) {
      forEachItem(player->commodities, add(CConstants::ITEM_TYPE_GOODS));
      forEachItem(player->materials, add(CConstants::ITEM_TYPE_MATERIAL));
    }
    if (purpose == CHOOSE_CHAT_ITEM) {
      // This order is the order on screen: quest items, goods, unequipped pieces, materials.
      forEachItem(player->questItems, add(CConstants::ITEM_TYPE_QUEST));
      forEachItem(player->commodities, add(CConstants::ITEM_TYPE_GOODS));
      for (_PlayerEquipment* piece : player->equipments)
        if (piece && !piece->equipped) addCell(CConstants::ITEM_TYPE_EQUIP, 0, 1, piece);
      forEachItem(player->materials, add(CConstants::ITEM_TYPE_MATERIAL));
    }
  }

  m_pStrip->setAnchorPoint(eng::Point(0, 0));
  m_pStrip->setPosition(eng::Point(0, 0));
  m_pStrip->setContentSize(eng::Size(width, kStripHeight));
  if (!m_pScrollView) {
    m_pScrollView = eng::ScrollView::create(kViewSize, m_pStrip);
    m_pScrollView->setContentOffset(eng::Point(0, 0), false);
    m_pScrollView->setDirection(eng::ScrollDirection::Horizontal);
    m_pScrollView->setPosition(kViewPos);
    addChild(m_pScrollView);
  }
  // Set on each call, because the scroll view outlives the row it was created for and the width
  // follows the new count.
  m_pScrollView->setContentSize(eng::Size(width, kViewSize.height));
}

// The position comes from the cells already placed, so a cell that could not be made leaves no
// gap: after two cells the next stands at 2 * CELL_WIDTH. Equipment comes with item id 0 and is
// named by its equipId instead, "piece12" against "item12".
void CItemChooseLayer::addCell(int itemType, int itemId, int count, _PlayerEquipment* equip) {
  CellMaker make = s_cellMaker ? s_cellMaker : &CMyItemButtonLayer::makeCell;
  eng::Node* cell = make(this, itemType, itemId, count, equip);
  if (!cell) {
    eng::log("CItemChooseLayer::addCell  no cell for item %d (kind %d)", itemId, itemType);
    return;
  }
  cell->setPosition(eng::Point(static_cast<float>(m_vecCells.size()) * CELL_WIDTH, kCellY));
  cell->setFileId(equip ? "piece" + std::to_string(equip->equipId) : "item" + std::to_string(itemId));
  m_vecCells.push_back(cell);
  m_pStrip->addChild(cell);
}

void CItemChooseLayer::leftCallback(eng::Ref*) {
  CStripPaging{CELL_WIDTH, CELLS_SHOWN}.pageLeft(m_pScrollView, m_mLeft, m_mRight, m_iCellCount);
}

void CItemChooseLayer::rightCallback(eng::Ref*) {
  CStripPaging{CELL_WIDTH, CELLS_SHOWN}.pageRight(m_pScrollView, m_mLeft, m_mRight, m_iCellCount);
}

// Marks the tapped cell as the only selected one, then acts on the purpose. The selection is
// stored before the owner is called, since the owner receives just this layer and perhaps a
// quantity. A purpose without a branch here, such as the quest item, only closes the layer.
void CItemChooseLayer::onItemClicked(eng::Node* cellNode) {
  auto* cell = dynamic_cast<IItemCell*>(cellNode);
  if (!cell) return;
  for (eng::Node* each : m_vecCells)
    if (auto* other = dynamic_cast<IItemCell*>(each)) other->setItemSelected(false);
  cell->setItemSelected(true);
  m_pSelectedCell = cellNode;

  if (m_ePurpose == CHOOSE_MAIL_ATTACHMENT) {
    auto* mail = dynamic_cast<IMailAttachmentOwner*>(m_pOwner);
    if (mail && cell->getItemCount() >= 2) {
      // A stack of two or more needs a quantity, so everything here is locked and the layer stays
      // open until onItemQuantityChoose. If the quantity layer cannot be read, the lock is undone
      // and the player can tap again. A single item skips this and is reported with quantity 1.
      setMenuEnable(false);
      auto* quantity = CUiTools::readLayer<CItemQuantityChooseLayer>(
          CItemQuantityChooseLayer::CCBI, {{"CItemQuantityChooseLayer", CItemQuantityChooseLayerLoader::loader()}},
          this);
      if (quantity) {
        addChild(quantity);
        quantity->updateItem(this, cell->getItemId(), cell->getItemCount(), cell->getItemType());
        return;
      }
      setMenuEnable(true);
      return;
    }
    if (mail) mail->onItemClicked(this, 1);
  } else if (m_ePurpose == CHOOSE_CHAT_ITEM) {
    if (auto* chat = dynamic_cast<IChatItemOwner*>(m_pOwner)) chat->onItemClicked(this);
  }
  removeSelf();
}

void CItemChooseLayer::onItemClickCallback(CMyItemButtonLayer* cell) { onItemClicked(cell); }

// Completes the detour that onItemClicked began. The quantity layer is a child of this one and
// leaves with it.
void CItemChooseLayer::onItemQuantityChoose(int, int, int, int quantity) {
  if (auto* mail = dynamic_cast<IMailAttachmentOwner*>(m_pOwner)) mail->onItemClicked(this, quantity);
  removeSelf();
}

// Locks the buttons, the cells and the scrolling together, so that the row cannot move under the
// quantity layer.
void CItemChooseLayer::setMenuEnable(bool enable) {
  if (m_mMenu) m_mMenu->setEnabled(enable);
  for (eng::Node* each : m_vecCells)
    if (auto* cell = dynamic_cast<IItemCell*>(each)) cell->setMenuEnable(enable);
  if (m_pScrollView) m_pScrollView->setTouchEnabled(enable);
}

void CItemChooseLayer::closeCallback(eng::Ref*) {
  // The cast also yields null for a null owner, or for one without this interface; the layer then
  // just closes.
  if (auto* owner = dynamic_cast<IMenuSwitch*>(m_pOwner)) owner->setMenuEnable(true);
  removeSelf();
}

// The parent may hold the last reference, so callers do this as their final step and touch no
// member afterwards.
void CItemChooseLayer::removeSelf() { removeFromParentAndCleanup(true); }

void CItemChooseLayer::onPlayerRecordReplaced() {
  // Does nothing until updateRquire has stored an owner. The rebuild also drops the current
  // selection, as its cell belonged to the old record.
  if (m_pOwner) updateRquire(m_pOwner, m_ePurpose, m_iRequiredItemId, m_iRequiredCount);
}

void CItemChooseLayer::onEnter() {
  eng::Layer::onEnter();
  // Registered only while on the scene; onExit takes the listener off again.
  CPbModel::sharedPbModel()->addPlayerRecordListener(this);
  CTools::scaleChild(this);
}

void CItemChooseLayer::onExit() {
  CPbModel::sharedPbModel()->removePlayerRecordListener(this);
  eng::Layer::onExit();
}

CItemChooseLayer::Callbacks CItemChooseLayer::callbacks() {
  return {ENG_SEL(CItemChooseLayer::leftCallback), ENG_SEL(CItemChooseLayer::rightCallback),
          ENG_SEL(CItemChooseLayer::closeCallback)};
}

void CItemChooseLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_mMenu", m_mMenu, __LINE__);
  binder.bind("m_mLeft", m_mLeft, __LINE__);
  binder.bind("m_mRight", m_mRight, __LINE__);
}

