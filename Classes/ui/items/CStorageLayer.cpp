// The bag's strip of cells, its details panels, the worn row and the scene-file hooks.
#include "CStorageLayer.h"

#include <algorithm>
#include <cstdio>

#include "CConfig.h"
#include "CDialogLayer.h"
#include "CHelpLayer.h"
#include "CItemKinds.h"
#include "CItemLook.h"
#include "CMyEquipButtonLayer.h"
#include "CMyItemButtonLayer.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CTools.h"
#include "CUiKit.h"

namespace {
const eng::Point kViewPos(41, 187);
const float kCellY = 2.0f;
const int kQuestItemsPerCell = 20;
const int kMaterialsPerCell = 20;
const int kExpandLevel = 5;
const int kExpandGuide = 5;
const float kWornScale = 0.6f;
// Worn cells stand side by side at this step: slot 3 sits at x = 132.
const float kWornStep = 44.0f;

using uikit::text;

std::string line(const char* key, const std::string& value) { return text(key) + ": " + value; }

std::string priceLine(int price) { return text("sellprice") + ": " + std::to_string(price) + text("coin"); }

}  // namespace

// A piece sells for its base price plus the price of its reinforcement level. A base of 100 with a
// level row of 30 gives 130. A missing row counts as 0, and at level 0 no level row is looked up.
int CStorageLayer::equipSellPrice(const _PlayerEquipment& equip) {
  CConfig* config = CConfig::sharedConfig();
  const _EquipmentDataCfg* row = config->getEquipmentDataCfg(static_cast<unsigned>(equip.itemId));
  const _StrengthenDataCfg* level =
      equip.reinforceLevel > 0 ? config->getStrengthenDataCfg(static_cast<unsigned>(equip.reinforceLevel)) : nullptr;
  return (row ? row->sellPrice : 0) + (level ? level->sellPrice : 0);
}

namespace {

// Calls f for each stack in the map's order, passing over null entries so that f can take a
// reference.
template <class F>
void forEachStack(const ItemMap& items, F f) {
  for (const auto& entry : items)
    if (entry.second) f(*entry.second);
}
}  // namespace

CStorageLayer::~CStorageLayer() {
  // The model and the scroll view were both given a pointer to this screen, so each has to drop it
  // before the screen is gone. existing() can give null, and then there is no list to leave.
  if (CPbModel* model = CPbModel::existing()) model->removePlayerRecordListener(this);
  if (m_pScrollView) m_pScrollView->setDelegate(nullptr);
}

// ---- the strip ----

void CStorageLayer::addSlots(int itemType, int itemId, int count, int perCell, _PlayerEquipment* equip) {
  // With a size of 0 or less the count left would not go down and one item would fill the rest of
  // the strip. Split by 20, a count of 45 makes cells of 20, 20 and 5; a count of 0 makes none.
  perCell = std::max(1, perCell);
  for (int left = count; left > 0; left -= perCell) {
    // m_iCellCount also sizes m_vecCells, so this limit keeps every slot index valid there. What
    // doesn't fit is left out of the strip.
    if (static_cast<int>(m_vecSlots.size()) >= m_iCellCount) {
      eng::log("bag item size erro");
      return;
    }
    m_vecSlots.push_back(Slot{itemType, itemId, std::min(left, perCell), equip});
  }
}

// The order of these blocks is the order on the strip: gifts, quest items, goods, pieces,
// materials. When the strip is full, the kinds added last are the ones cut. updateItemsLayer has
// to set m_iCellCount and empty m_vecSlots first.
void CStorageLayer::fillSlots(const _PlayerInfo& player) {
  CConfig* config = CConfig::sharedConfig();
  forEachStack(player.giftBags, [&](const _ItemInfo& item) {
    addSlots(CConstants::ITEM_TYPE_GIFT, item.itemId, item.itemCount, 1, nullptr);
  });
  forEachStack(player.questItems, [&](const _ItemInfo& item) {
    addSlots(CConstants::ITEM_TYPE_QUEST, item.itemId, item.itemCount, kQuestItemsPerCell, nullptr);
  });
  forEachStack(player.commodities, [&](const _ItemInfo& item) {
    // Goods carry their own stack size; without a row each unit takes a cell.
    const _GoodsShelvesCfg* row = config->getGoodsShelvesCfg(static_cast<unsigned>(item.itemId));
    addSlots(CConstants::ITEM_TYPE_GOODS, item.itemId, item.itemCount, row ? row->stackSize : 1, nullptr);
  });
  // Worn pieces are left out, as the worn row shows them. A piece is known by its pointer, so its
  // item id is passed as 0.
  for (_PlayerEquipment* piece : player.equipments)
    if (piece && !piece->equipped) addSlots(CConstants::ITEM_TYPE_EQUIP, 0, 1, 1, piece);
  forEachStack(player.materials, [&](const _ItemInfo& item) {
    addSlots(CConstants::ITEM_TYPE_MATERIAL, item.itemId, item.itemCount, kMaterialsPerCell, nullptr);
  });
}

// Gives the cell of a slot, making it at the first request and keeping it in m_vecCells. An index
// outside the slots gives null, which restoreSelection relies on for an empty bag. A cell that
// couldn't be made stays null and is tried again at the next request.
CMyItemButtonLayer* CStorageLayer::cellAt(int index) {
  if (index < 0 || index >= static_cast<int>(m_vecSlots.size()) || !m_pContainer) return nullptr;
  CMyItemButtonLayer*& cell = m_vecCells[static_cast<size_t>(index)];
  if (cell) return cell;
  const Slot& slot = m_vecSlots[static_cast<size_t>(index)];
  cell = CMyItemButtonLayer::layer(this, slot.itemType, slot.itemId, slot.count, slot.equip);
  if (!cell) return nullptr;
  cell->setPosition(eng::Point(CELL_WIDTH * static_cast<float>(index), kCellY));
  // onItemClickCallback reads the tag back as the selected index, so it must stay equal to the
  // slot's place.
  cell->setTag(index);
  // What the runner's queries name: the item, or the piece by its instance id.
  cell->setFileId(slot.equip ? "piece" + std::to_string(slot.equip->equipId) : "item" + std::to_string(slot.itemId));
  // A cell made while the menus are locked has to start locked too, since setMenuEnable reaches
  // just the cells that exist at the time.
  cell->setMenuEnable(m_bMenuEnabled);
  m_pContainer->addChild(cell);
  return cell;
}

// The page the offset shows, and CELLS_AROUND slots on each side of it.
void CStorageLayer::buildNearView() {
  if (!m_pScrollView) return;
  // The offset goes negative as the strip moves left: at minus three and a half cells the first
  // one in view is 3. Pulled past the start it can give a negative index, which the clamp below
  // takes back to 0.
  const int first = static_cast<int>(-m_pScrollView->getContentOffset().x / CELL_WIDTH);
  const int from = std::max(0, first - CELLS_AROUND);
  // The extra 1 is for the cell partly in view at the right edge when the offset lies between two
  // cells.
  const int to = std::min(static_cast<int>(m_vecSlots.size()), first + CELLS_SHOWN + 1 + CELLS_AROUND);
  for (int i = from; i < to; ++i) cellAt(i);
}

// Cells are made as the view comes near them and are kept until the next updateItemsLayer, so
// scrolling back makes nothing twice.
void CStorageLayer::didScroll(eng::ScrollView* view) {
  if (view == m_pScrollView) buildNearView();
}

// Builds the strip anew from the player record, then restores the selection and refreshes the worn
// row. Callers that want the selection and offset to follow a change in the number of cells call
// updateScrollviewState first.
void CStorageLayer::updateItemsLayer() {
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  // The cells are about to be removed, so the pointer would be stale. Clearing it also makes the
  // press replayed by restoreSelection count as a first one, which doesn't open the details again.
  m_pSelected = nullptr;
  const int used = player ? player->bagUsed : 0;
  // Neither a negative count nor one above CELLS_MAX reaches the strip, while the capacity label
  // below still shows the count as recorded.
  m_iCellCount = std::max(0, std::min(used, CELLS_MAX));
  if (used > CELLS_MAX) eng::log("CStorageLayer::updateItemsLayer  %d used slots, showing %d", used, CELLS_MAX);
  float width = CELL_WIDTH * static_cast<float>(m_iCellCount);
  // A short or empty strip is widened to fill the view.
  if (width <= VIEW_WIDTH - 1) width = VIEW_WIDTH;
  if (m_mLeft) m_mLeft->setEnabled(CELL_WIDTH * static_cast<float>(m_iCellCount) > VIEW_WIDTH - 1);
  if (m_mRight) m_mRight->setEnabled(false);
  if (m_lCapacity) {
    char value[64];
    std::snprintf(value, sizeof value, "%d/%d", used, player ? player->bagCapacity : 0);
    m_lCapacity->setString(line("capacity", value));
  }
  if (!m_pContainer) m_pContainer = eng::Layer::create();
  // m_vecCells still points to the removed cells until the assign below, so nothing in between may
  // go through it.
  m_pContainer->removeAllChildrenWithCleanup(true);
  m_vecSlots.clear();
  if (player) fillSlots(*player);
  m_vecCells.assign(static_cast<size_t>(m_iCellCount), nullptr);
  m_pContainer->setAnchorPoint(eng::Point(0, 0));
  m_pContainer->setPosition(eng::Point(0, 0));
  m_pContainer->setContentSize(eng::Size(width, VIEW_HEIGHT));
  // The scroll view is made once and kept; later refreshes change just its container and size.
  if (!m_pScrollView) {
    m_pScrollView = eng::ScrollView::create(eng::Size(VIEW_WIDTH, VIEW_HEIGHT), m_pContainer);
    m_pScrollView->setContentOffset(eng::Point(0, 0), false);
    m_pScrollView->setDirection(eng::ScrollDirection::Horizontal);
    m_pScrollView->setPosition(kViewPos);
    m_pScrollView->setDelegate(this);
    addChild(m_pScrollView);
  }
  m_pScrollView->setContentSize(eng::Size(width, VIEW_HEIGHT));
  // This needs the slots, the empty cell table and the content size in place. It comes before
  // buildNearView because it may move the offset from which that picks its cells.
  restoreSelection(width);
  buildNearView();
  updateWornRow();
}

void CStorageLayer::restoreSelection(float width) {
  // The selection moves with the change in the number of cells: index 7 with 10 cells before and 9
  // now becomes 6. Index 0 stays where it is.
  if (m_iSelectedIndex > 0) m_iSelectedIndex += m_iCellCount - m_iPreviousCount;
  CMyItemButtonLayer* cell = cellAt(m_iSelectedIndex);
  if (!cell) {
    // With no cells the inner minimum is -1 and the outer maximum brings it back to 0, so the
    // index is ready for the next refresh.
    m_iSelectedIndex = std::max(0, std::min(m_iSelectedIndex, m_iCellCount - 1));
    hideItemInfo();
    return;
  }
  onItemClickCallback(cell);
  float offset = 0;
  if (width > VIEW_WIDTH && m_iSavedOffset < 0) {
    // The offset shifts by as many cells as the index did, so the chosen cell keeps its place on
    // the screen. With cells 100 wide, a saved -300 and 10 cells become 9, it is -200.
    offset = static_cast<float>(m_iSavedOffset) + static_cast<float>(m_iPreviousCount - m_iCellCount) * CELL_WIDTH;
    // Kept between the strip's end, VIEW_WIDTH - width, and its start at 0, so that no empty space
    // shows after the last cell.
    offset = std::min(0.0f, std::max(offset, VIEW_WIDTH - width));
  }
  m_pScrollView->setContentOffset(eng::Point(offset, 0), false);
}

// Notes the cell count and offset of the strip as it stands. It has to run before
// updateItemsLayer, which overwrites the count that restoreSelection compares with.
void CStorageLayer::updateScrollviewState() {
  m_iPreviousCount = m_iCellCount;
  m_iSavedOffset = m_pScrollView ? static_cast<int>(m_pScrollView->getContentOffset().x) : 0;
}

void CStorageLayer::returnFromEquipStrengthenLayer() { updateItemsLayer(); }

void CStorageLayer::leftCallback(eng::Ref*) {
  CStripPaging{CELL_WIDTH, CELLS_SHOWN}.pageLeft(m_pScrollView, m_mLeft, m_mRight, m_iCellCount);
}

void CStorageLayer::rightCallback(eng::Ref*) {
  CStripPaging{CELL_WIDTH, CELLS_SHOWN}.pageRight(m_pScrollView, m_mLeft, m_mRight, m_iCellCount);
}

// ---- the worn row ----

void CStorageLayer::updateWornRow() {
  if (!m_pWornRow) return;
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  // The slot number serves as the equipment type asked for, too. Unlike the strip's cells, these
  // are made once and then updated in place; one that couldn't be made is tried again at the next
  // refresh.
  for (int slot = 0; slot < CMyEquipButtonLayer::SLOT_COUNT; ++slot) {
    CMyEquipButtonLayer*& cell = m_arrWorn[static_cast<size_t>(slot)];
    _PlayerEquipment* worn = CTools::getPlayerEquipByType(player, slot);
    if (!cell) {
      cell = CMyEquipButtonLayer::layer(this, slot, true, worn != nullptr, worn);
      if (!cell) continue;
      cell->setScale(kWornScale);
      cell->setPosition(eng::Point(kWornStep * static_cast<float>(slot), 0));
      cell->setFileId("worn" + std::to_string(slot));
      m_pWornRow->addChild(cell);
    } else {
      cell->updateEquip(slot, worn != nullptr, worn);
    }
  }
}

void CStorageLayer::onEquipSelected(CMyEquipButtonLayer* cell) {
  // An empty slot has no piece, so pressing it does nothing.
  if (cell && cell->getEquipInfo()) openEquipInfo(cell->getEquipType(), cell->getEquipInfo(), IItemDetails::TAKE_OFF);
}

void CStorageLayer::onPackageSelected(CMyEquipButtonLayer* cell) { onEquipSelected(cell); }

void CStorageLayer::openEquipInfo(int slotType, _PlayerEquipment* equip, int operation) {
  // Nothing opens over a spinner or a dialog.
  if (m_popups.spinnerShown() || m_pDialog) return;
  // The menus go off before the panel is added, so the bag below it takes no presses. Without a
  // panel nothing would turn them on again, hence the call in the failure branch.
  setMenuEnable(false);
  auto* popup = dynamic_cast<IItemDetails*>(CUiKit::addPanel("CStorageLayer::openEquipInfo", this, IItemDetails::CCBI,
                                                             CUiKit::loadersFor({"CEquipInfoLayer"})));
  if (!popup) {
    setMenuEnable(true);
    return;
  }
  popup->updateEquipData(slotType, equip, operation);
}

// Neither notice changes anything here; returnFromEquipLayer reads the bag and the worn row again.
void CStorageLayer::putOnEquipment(int, _PlayerEquipment*) {}
void CStorageLayer::getOffEquipment(int, _PlayerEquipment*) {}

void CStorageLayer::returnFromEquipLayer() {
  // The old count must be noted before the refresh: if putting a piece on has emptied a cell, the
  // selection and offset then shift by one.
  updateScrollviewState();
  updateItemsLayer();
}

// ---- the details panels ----

void CStorageLayer::hideItemInfo() {
  // The casts give the three members one common type, which the braced list needs.
  for (eng::Node* node : {static_cast<eng::Node*>(m_itemInfo), static_cast<eng::Node*>(m_equipInfo),
                          static_cast<eng::Node*>(m_lDescription)})
    if (node) node->setVisible(false);
  setButtons(false, false, false);
}

void CStorageLayer::setButtons(bool use, bool sell, bool strengthen) {
  if (m_mUse) m_mUse->setEnabled(use);
  if (m_mSell) m_mSell->setEnabled(sell);
  if (m_mStrengthen) m_mStrengthen->setEnabled(strengthen);
}

void CStorageLayer::onItemClickCallback(CMyItemButtonLayer* cell) {
  if (!cell) return;
  // A second press on the chosen piece opens its details, with putting it on.
  const bool again = cell == m_pSelected;
  // Whether this is a second press was settled above, before m_pSelected is overwritten. Cells not
  // made yet are null in the table.
  for (CMyItemButtonLayer* each : m_vecCells)
    if (each) each->setItemSelected(false);
  cell->setItemSelected(true);
  m_pSelected = cell;
  m_iSelectedIndex = cell->getTag();
  if (m_itemInfo) m_itemInfo->setVisible(false);
  if (m_equipInfo) m_equipInfo->setVisible(false);
  // A cell of the equipment type without a piece falls through to showItemPanel, whose default
  // case lets nothing be used or sold.
  if (cell->getItemType() == CConstants::ITEM_TYPE_EQUIP && cell->getEquipInfo()) {
    showEquipPanel(*cell->getEquipInfo());
    if (again) {
      const _EquipmentDataCfg* row = CItemLook::equipRow(cell->getEquipInfo()->itemId, "CStorageLayer::onItemClickCallback");
      // Parts count from 1 and slots from 0, so part 3 goes to slot 2. Without a row the slot is
      // -1.
      openEquipInfo(row ? row->equipPart - 1 : -1, cell->getEquipInfo(), IItemDetails::PUT_ON);
    }
  } else {
    showItemPanel(*cell);
  }
  // Both panels share this label, and hideItemInfo may have hidden it.
  if (m_lDescription) m_lDescription->setVisible(true);
}

void CStorageLayer::showItemPanel(const CMyItemButtonLayer& cell) {
  const int id = cell.getItemId();
  const unsigned key = static_cast<unsigned>(id);
  CConfig* config = CConfig::sharedConfig();
  const _ItemLook look = CItemLook::of(cell.getItemType(), id);
  // These start values describe an item that can be sold, can't be used and has no level limit;
  // each case below changes just what differs.
  std::string type, level = line("requirelevel", text("noLevelLimit"));
  int price = 0;
  bool priceShown = true, use = false, sell = true;
  switch (cell.getItemType()) {
    case CConstants::ITEM_TYPE_QUEST: {
      const _QuestsCfg* row = config->getQuestsCfg(key);
      type = look.description;
      // Without a row the item counts as not for sale, and its price line is hidden along with the
      // sell button.
      priceShown = sell = row && row->sellable;
      break;
    }
    case CConstants::ITEM_TYPE_GOODS: {
      const _GoodsShelvesCfg* row = config->getGoodsShelvesCfg(key);
      if (row && row->consumable) type = text("consume");
      price = row ? row->sellPrice : 0;
      // Being usable is decided by the item's kind, apart from the consumable flag that fills the
      // type line.
      use = CItemKinds::isUsableGoods(id);
      break;
    }
    case CConstants::ITEM_TYPE_MATERIAL: {
      const _EquipmentMaterialCfg* row = config->getEquipmentMaterialCfg(key);
      type = text("materials");
      price = row ? row->sellPrice : 0;
      break;
    }
    case CConstants::ITEM_TYPE_GIFT: {
      const _NewPlayerGiftCfg* row = config->getNewPlayerGiftCfg(key);
      type = text("newPlayerGift");
      level = line("requirelevel", std::to_string(row ? row->requiredLevel : 0));
      // Gifts can be opened but not sold, so the use button is on and the price line is hidden.
      priceShown = sell = false;
      use = true;
      break;
    }
    default:
      priceShown = sell = false;
      break;
  }
  if (m_lName) m_lName->setString(look.name);
  if (m_lType) m_lType->setString(type);
  if (m_lQuality) m_lQuality->setString(text("normal"));
  if (m_lRequireLevel) m_lRequireLevel->setString(level);
  if (m_lSellPrice) {
    m_lSellPrice->setString(priceLine(price));
    m_lSellPrice->setVisible(priceShown);
  }
  if (m_lDescription) m_lDescription->setString(look.description);
  if (m_itemInfo) m_itemInfo->setVisible(true);
  // Strengthening is for pieces, so it is off for every item type here.
  setButtons(use, sell, false);
}

void CStorageLayer::showEquipPanel(const _PlayerEquipment& equip) {
  const _EquipmentDataCfg* row = CItemLook::equipRow(equip.itemId, "CStorageLayer::showEquipPanel");
  const _EquipmentDataCfg* suit = CTools::getEquipSuitData(equip.itemId);
  if (m_lEquipName) m_lEquipName->setString(row ? row->name : text("unknownItem"));
  if (m_lEquipSuitName) m_lEquipSuitName->setString(suit ? suit->name : "");
  if (m_lEquipRequireLevel) m_lEquipRequireLevel->setString(CTools::formatString("requireEquipLevel", row ? row->requiredLevel : 0));
  if (const char* part = CItemLook::partKey(row ? row->equipPart : 0))
    if (m_lEquipType) m_lEquipType->setString(text(part));
  // getEquipAttr takes a pointer that isn't const, while this panel gets its piece as const.
  if (m_lEquipAttr) m_lEquipAttr->setString(CTools::getEquipAttr(const_cast<_PlayerEquipment*>(&equip)));
  if (m_lEquipSuitAttr) m_lEquipSuitAttr->setString(CTools::getEquipSuitAttr(suit));
  if (m_lEquipPrice) m_lEquipPrice->setString(priceLine(equipSellPrice(equip)));
  if (m_lDescription) m_lDescription->setString(row ? row->description : "");
  if (m_equipInfo) m_equipInfo->setVisible(true);
  // A piece isn't used from the button: it is put on from its details, which a second press opens.
  setButtons(false, true, true);
}

// ---- menus ----

void CStorageLayer::setMenuEnable(bool enable) {
  // Remembered for the cells that cellAt makes later.
  m_bMenuEnabled = enable;
  if (m_mMenu) m_mMenu->setEnabled(enable);
  for (CMyItemButtonLayer* cell : m_vecCells)
    if (cell) cell->setMenuEnable(enable);
  for (CMyEquipButtonLayer* cell : m_arrWorn)
    if (cell) cell->setMenuEnable(enable);
  // The strip must not scroll either while the menus are locked.
  if (m_pScrollView) m_pScrollView->setTouchEnabled(enable);
}

void CStorageLayer::helpCallback(eng::Ref* sender) {
  auto* node = dynamic_cast<eng::Node*>(sender);
  // The pressed button's tag chooses the help page; a sender that is no node gives 0.
  CHelpLayer::createLayer(node ? node->getTag() : 0);
}

void CStorageLayer::returnCallback(eng::Ref*) { eng::Director::get()->popScene(); }

// ---- scene-file hooks ----

void CStorageLayer::onEnter() {
  eng::Layer::onEnter();
  // The time-out gives up what the spinner waited for: its late answer changes nothing.
  m_popups.givesUp(m_pending);
  CTools::scaleChild(this);
  // Taken at every entry, because a screen opened over the bag may have made itself the observer,
  // as the smithy's tabs do.
  CProtocolClient::sharedProtocolClient()->setObserver(this);
}

void CStorageLayer::onExit() {
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  // Cleared just when it is still this screen, so that an observer set by the next screen isn't
  // lost.
  if (client->getObserver() == this) client->setObserver(nullptr);
  eng::Layer::onExit();
}

CStorageLayer::Callbacks CStorageLayer::callbacks() {
  return {ENG_SEL(CStorageLayer::leftCallback),       ENG_SEL(CStorageLayer::rightCallback),
          ENG_SEL(CStorageLayer::useCallback),        ENG_SEL(CStorageLayer::sellCallback),
          ENG_SEL(CStorageLayer::strengthenCallback), ENG_SEL(CStorageLayer::expandCallback),
          ENG_SEL(CStorageLayer::helpCallback),       ENG_SEL(CStorageLayer::returnCallback)};
}

void CStorageLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_mMenu", m_mMenu, __LINE__);
  binder.bind("m_mRight", m_mRight, __LINE__);
  binder.bind("m_mLeft", m_mLeft, __LINE__);
  binder.bind("m_mStrengthen", m_mStrengthen, __LINE__);
  binder.bind("m_mSell", m_mSell, __LINE__);
  binder.bind("m_mUse", m_mUse, __LINE__);
  binder.bind("m_mExpand", m_mExpand, __LINE__);
  binder.bind("m_itemInfo", m_itemInfo, __LINE__);
  binder.bind("m_lName", m_lName, __LINE__);
  binder.bind("m_lType", m_lType, __LINE__);
  binder.bind("m_lQuality", m_lQuality, __LINE__);
  binder.bind("m_lRequireLevel", m_lRequireLevel, __LINE__);
  binder.bind("m_lSellPrice", m_lSellPrice, __LINE__);
  binder.bind("m_equipInfo", m_equipInfo, __LINE__);
  binder.bind("m_lEquipName", m_lEquipName, __LINE__);
  binder.bind("m_lEquipSuitName", m_lEquipSuitName, __LINE__);
  binder.bind("m_lEquipRequireLevel", m_lEquipRequireLevel, __LINE__);
  binder.bind("m_lEquipType", m_lEquipType, __LINE__);
  binder.bind("m_lEquipAttr", m_lEquipAttr, __LINE__);
  binder.bind("m_lEquipSuitAttr", m_lEquipSuitAttr, __LINE__);
  binder.bind("m_lEquipPrice", m_lEquipPrice, __LINE__);
  binder.bind("m_lDescription", m_lDescription, __LINE__);
  binder.bind("m_lCapacity", m_lCapacity, __LINE__);
  binder.bind("m_pWornRow", m_pWornRow, __LINE__);
}

void CStorageLayer::onPlayerRecordReplaced() {
  // What was sent belongs to the old record, so its answers are given up and the spinner waiting
  // for them goes too. The slots and cells hold pointers to that record's pieces, which is why the
  // strip is built again at once.
  m_pending.giveUp();
  if (m_popups.spinnerShown()) m_popups.removeSpinner();
  updateScrollviewState();
  updateItemsLayer();
}

void CStorageLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  if (!isWellFormed()) return;  // not opened: its openers drop it
  // Joined after the check above, so a screen that is dropped isn't added; the destructor leaves
  // the list.
  CPbModel::sharedPbModel()->addPlayerRecordListener(this);
  hideItemInfo();
  updateItemsLayer();
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  // Expanding stays off up to level 5, without a player, or while guide 5 is unfinished. At level
  // 6 with the guide done the button is left as it was loaded.
  if (m_mExpand && (!player || player->level <= kExpandLevel || CTools::checkGuideUnFinish(kExpandGuide)))
    m_mExpand->setEnabled(false);
}
