/*
 * Shows one item as a button with a picture and a small number, and passes taps to the screen that
 * owns it. The parts are created once in init, and updateItem then refills them, so one cell can
 * show different items over time. A tap hands over the cell itself, and the owner is recognised by
 * its type. Owner and equipment are kept as plain pointers, which must stay valid while the cell
 * uses them.
 */
#include "CMyItemButtonLayer.h"

#include <cstdio>

#include "CConfig.h"
#include "CItemChooseLayer.h"
#include "CItemLook.h"
#include "CMyMenu.h"
#include "CStorageLayer.h"
#include "CTools.h"
#include "ClientRecords.h"

namespace {
const eng::Point kIconPos(30, 31);
const eng::Point kLabelPos(55, 2);
const float kLabelFont = 18.0f;

// The buffer holds the longest result in use: "+ -2147483648" is 13 characters plus the
// terminator.
std::string number(const char* format, int value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}
}  // namespace

CMyItemButtonLayer* CMyItemButtonLayer::create() { return CUiTools::createNode<CMyItemButtonLayer>(); }

// The owner is set apart from the item, so later calls to updateItem leave it alone.
CMyItemButtonLayer* CMyItemButtonLayer::layer(eng::Node* owner, int itemType, int itemId, int count,
                                              _PlayerEquipment* equip) {
  CMyItemButtonLayer* cell = create();
  if (!cell) return nullptr;
  cell->m_pOwner = owner;
  cell->updateItem(itemType, itemId, count, equip);
  return cell;
}

bool CMyItemButtonLayer::init() {
  if (!eng::Layer::init()) return false;
  eng::FrameCache::get()->addSheet(SHEET);
  setContentSize(eng::Size(WIDTH, HEIGHT));
  m_pButton = eng::MenuItemImage::createWithFrames("bg_blue.png", "bg_blue_s.png", "bg_goods.png");
  m_pButton->setAnchorPoint(eng::Point(0, 0));
  m_pButton->setPosition(eng::Point(0, 0));
  m_pButton->setCallback(this, ENG_SEL(CMyItemButtonLayer::itemCallback));
  // Stays disabled until updateItem finds something to show.
  m_pButton->setEnabled(false);
  m_pMenu = CMyMenu::create(m_pButton, nullptr);
  if (!m_pMenu) return false;
  m_pMenu->setPosition(eng::Point(0, 0));
  addChild(m_pMenu);
  m_pIcon = eng::SpriteNode::create();
  m_pIcon->setAnchorPoint(eng::Point(0.5f, 0.5f));
  m_pIcon->setPosition(kIconPos);
  m_pIcon->setVisible(false);
  addChild(m_pIcon);
  m_pCount = eng::Label::create("", CConstants::DEF_FONT_TYPE, kLabelFont);
  // Anchored at the right edge, so longer numbers grow to the left and stay inside the cell.
  m_pCount->setAnchorPoint(eng::Point(1, 0));
  m_pCount->setPosition(kLabelPos);
  m_pCount->setVisible(false);
  addChild(m_pCount);
  return true;
}

void CMyItemButtonLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

// Only the looks change; the stored type, id, count and equipment keep the values last passed to
// updateItem.
void CMyItemButtonLayer::blank() {
  m_pButton->setEnabled(false);
  m_pIcon->setVisible(false);
  m_pCount->setVisible(false);
}

void CMyItemButtonLayer::updateItem(int itemType, int itemId, int count, _PlayerEquipment* equip) {
  m_iItemType = itemType;
  m_iItemId = itemId;
  m_iCount = count;
  m_pEquip = equip;
  const bool isEquip = itemType == CConstants::ITEM_TYPE_EQUIP;
  // Valid types run from ITEM_TYPE_QUEST up to but not including ITEM_TYPE_NONE. An id below 1
  // passes only with an equipment record, and equipment always needs its record, because id and
  // level are read from it below.
  if (itemType < CConstants::ITEM_TYPE_QUEST || itemType >= CConstants::ITEM_TYPE_NONE || (itemId < 1 && !equip) ||
      (isEquip && !equip)) {
    blank();
    return;
  }
  // A row the tables do not hold shows the placeholder picture and name; the cell stays usable,
  // so the entry can still be sold.
  const _ItemLook look = CItemLook::of(itemType, isEquip ? equip->itemId : itemId);
  CItemLook::showPicture(m_pIcon, look.picture);
  m_pButton->setEnabled(true);
  // Equipment shows its reinforce level, other items their count, and trivial values stay hidden:
  // level 0 and count 1 show nothing, level 3 gives "+ 3" and count 5 gives "x5".
  if (isEquip) {
    m_pCount->setString(number("+ %d", equip->reinforceLevel));
    m_pCount->setVisible(equip->reinforceLevel > 0);
  } else {
    m_pCount->setString(number("x%d", count));
    m_pCount->setVisible(count > 1);
  }
}

void CMyItemButtonLayer::setMenuEnable(bool enable) { m_pMenu->setEnabled(enable); }

void CMyItemButtonLayer::setItemSelected(bool selected) {
  if (selected)
    m_pButton->selected();
  else
    m_pButton->unselected();
}

// The first matching type gets the tap, so an owner that fits several branches is called once. An
// owner of no listed type, or null, makes the tap do nothing.
void CMyItemButtonLayer::itemCallback(eng::Ref*) {
  if (auto* bag = dynamic_cast<CStorageLayer*>(m_pOwner)) {
    bag->onItemClickCallback(this);
  } else if (auto* chooser = dynamic_cast<CItemChooseLayer*>(m_pOwner)) {
    chooser->onItemClicked(this);
  } else if (auto* mail = dynamic_cast<IAttachmentOwner*>(m_pOwner)) {
    mail->onAttachClicked(this);
  }
}
