/*
 * Builds and fills the list cell of a bag item or mail attachment: a button, an icon and a small
 * count or level label. buildParts is static and takes the cell, so the equipment cell gets its
 * parts from it too. updateItem fills the cell from a bag entry and attachment() from an item
 * record; both draw through show(), except that equipment without its record is blanked directly.
 * A press goes to the owner by the interface it implements.
 */
#include "CMyItemButtonLayer.h"

#include <string>

#include "CConfig.h"
#include "CItemLook.h"
#include "CMyMenu.h"
#include "CTools.h"
#include "ClientRecords.h"

namespace {
const eng::Point kIconPos(30, 31);
const eng::Point kLabelPos(55, 2);
const float kLabelFont = 18.0f;
}  // namespace

CMyItemButtonLayer* CMyItemButtonLayer::create() { return CUiTools::createNode<CMyItemButtonLayer>(); }

CMyItemButtonLayer* CMyItemButtonLayer::layer(eng::Node* owner, int itemType, int itemId, int count,
                                              _PlayerEquipment* equip) {
  CMyItemButtonLayer* cell = create();
  if (!cell) return nullptr;
  cell->m_pOwner = owner;
  cell->updateItem(itemType, itemId, count, equip);
  return cell;
}

// makeMenu lets each cell type choose its menu class. If it gives null, the return comes before
// the icon and label are made, so callers test the menu before using the other parts.
_CellParts CMyItemButtonLayer::buildParts(eng::Layer* cell, const eng::MenuHandler& press,
                                          eng::Menu* (*makeMenu)(eng::MenuItem* button), const std::string& labelText) {
  _CellParts parts;
  // The sheet goes into the frame cache first, so that the button's frames can be found by name.
  eng::FrameCache::get()->addSheet(SHEET);
  cell->setContentSize(eng::Size(WIDTH, HEIGHT));
  parts.button = eng::MenuItemImage::createWithFrames("bg_blue.png", "bg_blue_s.png", "bg_goods.png");
  parts.button->setAnchorPoint(eng::Point(0, 0));
  parts.button->setPosition(eng::Point(0, 0));
  parts.button->setCallback(press);
  // The button starts disabled, and the icon and label hidden, until a fill gives the cell
  // something to show.
  parts.button->setEnabled(false);
  parts.menu = makeMenu(parts.button);
  if (!parts.menu) return parts;
  parts.menu->setPosition(eng::Point(0, 0));
  cell->addChild(parts.menu);
  parts.icon = eng::SpriteNode::create();
  parts.icon->setAnchorPoint(eng::Point(0.5f, 0.5f));
  parts.icon->setPosition(kIconPos);
  parts.icon->setVisible(false);
  cell->addChild(parts.icon);
  parts.label = eng::Label::create(labelText, CConstants::DEF_FONT_TYPE, kLabelFont);
  // Anchored at its right edge, the text grows leftwards, so "x5" and "x120" both end at x 55.
  parts.label->setAnchorPoint(eng::Point(1, 0));
  parts.label->setPosition(kLabelPos);
  parts.label->setVisible(false);
  cell->addChild(parts.label);
  return parts;
}

bool CMyItemButtonLayer::init() {
  if (!eng::Layer::init()) return false;
  // A list cell's menu lets the list under it take a drag.
  const _CellParts parts = buildParts(this, eng::MenuHandler::bind(this, ENG_SEL(CMyItemButtonLayer::itemCallback)),
                                      [](eng::MenuItem* button) -> eng::Menu* { return CMyMenu::create(button, nullptr); },
                                      "");
  if (!parts.menu) return false;
  // The function passed above creates a CMyMenu, so the cast holds; setMenuEnable then uses the
  // pointer without a test.
  m_pMenu = dynamic_cast<CMyMenu*>(parts.menu);
  m_pButton = parts.button;
  m_pIcon = parts.icon;
  m_pCount = parts.label;
  return true;
}

void CMyItemButtonLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

// Changes only what is seen and pressed; the stored type, id and count are left to the caller.
void CMyItemButtonLayer::blank() {
  m_pButton->setEnabled(false);
  m_pIcon->setVisible(false);
  m_pCount->setVisible(false);
}

void CMyItemButtonLayer::updateItem(int itemType, int itemId, int count, _PlayerEquipment* equip) {
  m_pEquip = equip;
  // Picture and level of equipment come from its record. Without one the cell is blank but still
  // keeps the type, id and count it was given.
  if (itemType == CConstants::ITEM_TYPE_EQUIP && !equip) {
    m_iItemType = itemType;
    m_iItemId = itemId;
    m_iCount = count;
    m_iLevel = 0;
    blank();
    return;
  }
  // For equipment the record's table id picks the picture, while the cell goes on reporting the id
  // passed in. With itemId 9001 and equip->itemId 12, row 12 is drawn and m_iItemId ends as 9001.
  show(itemType, equip ? equip->itemId : itemId, count, equip ? equip->reinforceLevel : 0);
  // Has to follow show(), which writes the table id into the same field.
  m_iItemId = itemId;
}

CMyItemButtonLayer* CMyItemButtonLayer::attachment(eng::Node* owner, const _ItemInfo& item) {
  CMyItemButtonLayer* cell = create();
  if (!cell) return nullptr;
  cell->m_pOwner = owner;
  // An attachment brings no equipment record, so the level comes from the item itself and the kind
  // is looked up from its id.
  cell->show(CTools::getItemType(item.itemId), item.itemId, item.itemCount, item.reinforceLevel);
  return cell;
}

void CMyItemButtonLayer::show(int itemType, int itemId, int count, int level) {
  m_iItemType = itemType;
  m_iItemId = itemId;
  m_iCount = count;
  m_iLevel = level;
  // Kinds run from ITEM_TYPE_QUEST up to but not including ITEM_TYPE_NONE, and ids start at 1;
  // other values give a blank cell that cannot be pressed.
  if (itemType < CConstants::ITEM_TYPE_QUEST || itemType >= CConstants::ITEM_TYPE_NONE || itemId < 1) {
    blank();
    return;
  }
  // A row the tables do not hold shows the placeholder picture and name; the cell stays usable,
  // so the entry can still be sold.
  CItemLook::showPicture(m_pIcon, CItemLook::pictureOf(itemType, itemId));
  m_pButton->setEnabled(true);
  // Equipment shows its level in place of a count: level 2 reads "+ 2" and level 0 shows nothing.
  // Other kinds show "x3" for three and nothing for a single item.
  if (itemType == CConstants::ITEM_TYPE_EQUIP) {
    m_pCount->setString("+ " + std::to_string(level));
    m_pCount->setVisible(level > 0);
  } else {
    m_pCount->setString("x" + std::to_string(count));
    m_pCount->setVisible(count > 1);
  }
}

void CMyItemButtonLayer::setMenuEnable(bool enable) { m_pMenu->setEnabled(enable); }

// Unlike the equipment cell, this changes the look even while the button is disabled.
void CMyItemButtonLayer::setItemSelected(bool selected) {
  if (selected)
    m_pButton->selected();
  else
    m_pButton->unselected();
}

void CMyItemButtonLayer::itemCallback(eng::Ref*) {
  // IItemCellOwner is tried first, so an owner with both interfaces gets only onItemClickCallback;
  // with neither, the press does nothing.
  if (auto* owner = dynamic_cast<IItemCellOwner*>(m_pOwner)) {
    owner->onItemClickCallback(this);
  } else if (auto* mail = dynamic_cast<IAttachmentOwner*>(m_pOwner)) {
    mail->onAttachClicked(this);
  }
}
