/*
 * Shows one equipment slot as a button with an icon and a level label, and passes presses to the
 * owner. layer() creates the cell, stores the owner and the worn flag, and then calls updateEquip,
 * which relies on the parts that init built. updateEquip remembers what it last drew, so
 * refreshing an unchanged cell costs little. Owner and piece are held as plain pointers, so they
 * have to stay alive while the cell uses them.
 */
#include "CMyEquipButtonLayer.h"

#include <string>

#include "CItemLook.h"
#include "CMyItemButtonLayer.h"
#include "CTools.h"
#include "ClientRecords.h"
#include "ConfigRows.h"

namespace {
// Indexed by slot number from 0, unlike equipment parts, which count from 1.
const char* const kSlotFrames[CMyEquipButtonLayer::SLOT_COUNT] = {
    "personal_label_head.png",     "personal_label_coat.png",     "personal_label_trousers.png",
    "personal_label_weapon.png",   "personal_label_necklace.png", "personal_label_card.png"};
}  // namespace

CMyEquipButtonLayer* CMyEquipButtonLayer::create() { return CUiTools::createNode<CMyEquipButtonLayer>(); }

CMyEquipButtonLayer* CMyEquipButtonLayer::layer(eng::Node* owner, int slotType, bool worn, bool hasEquip,
                                                _PlayerEquipment* equip) {
  CMyEquipButtonLayer* cell = create();
  if (!cell) return nullptr;
  cell->m_pOwner = owner;
  // Set before updateEquip, which reads it to decide whether an empty slot shows its own picture.
  cell->m_bWorn = worn;
  cell->updateEquip(slotType, hasEquip, equip);
  return cell;
}

bool CMyEquipButtonLayer::init() {
  if (!eng::Layer::init()) return false;
  const _CellParts parts = CMyItemButtonLayer::buildParts(
      this, eng::MenuHandler::bind(this, ENG_SEL(CMyEquipButtonLayer::equipCallback)),
      [](eng::MenuItem* button) { return eng::Menu::create(button, nullptr); }, "+ 0");
  // The menu is the sign of success: when it is null, buildParts has returned before making the
  // icon and label.
  if (!parts.menu) return false;
  m_pMenu = parts.menu;
  m_pButton = parts.button;
  m_pIcon = parts.icon;
  m_pLevel = parts.label;
  return true;
}

void CMyEquipButtonLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

void CMyEquipButtonLayer::updateEquip(int slotType, bool hasEquip, _PlayerEquipment* equip) {
  // The flag outranks the pointer, so a piece passed with hasEquip false counts as an empty slot.
  if (!hasEquip) equip = nullptr;
  // Done before the early return below, so the tag is right even when drawing is skipped.
  setTag(slotType);
  // A strip shown again finds most cells showing their piece already.
  if (equip && equip == m_pEquip && slotType == m_iSlotType && m_shown.itemId == equip->itemId &&
      m_shown.level == equip->reinforceLevel)
    return;
  m_shown = {};
  m_pEquip = equip;
  m_iSlotType = slotType;
  m_pLevel->setVisible(false);
  if (equip) {
    m_pButton->setEnabled(true);
    // A piece the equipment table does not hold shows the placeholder picture.
    CItemLook::showPicture(m_pIcon, CItemLook::pictureOf(CConstants::ITEM_TYPE_EQUIP, equip->itemId));
    const int level = equip->reinforceLevel;
    // Level 3 reads "+ 3"; level 0 leaves the label empty and hidden.
    m_pLevel->setString(level > 0 ? "+ " + std::to_string(level) : std::string());
    m_pLevel->setVisible(level > 0);
    // Id and level are copied because the record can change behind the same pointer. A piece
    // raised from level 2 to 3 no longer matches this copy, so the next update draws it again.
    m_shown = {equip->itemId, level};
    return;
  }
  m_pButton->setEnabled(false);
  // The range test keeps a slot number from the caller from indexing outside the frame names.
  if (m_bWorn && slotType >= 0 && slotType < SLOT_COUNT) {
    m_pIcon->setDisplayFrame(eng::FrameCache::get()->frame(kSlotFrames[slotType]));
    m_pIcon->setVisible(true);
  }
}

void CMyEquipButtonLayer::clearEquip() {
  m_pEquip = nullptr;
  m_shown = {};
  setTag(-1);
  // updateEquip does not set this flag again, so a cell cleared here and filled later reports
  // presses as an unworn one.
  m_bWorn = false;
  m_pButton->setEnabled(false);
  m_pIcon->setVisible(false);
  m_pLevel->setVisible(false);
}

void CMyEquipButtonLayer::setMenuEnable(bool enable) { m_pMenu->setEnabled(enable); }

void CMyEquipButtonLayer::setEquipSelected(bool selected) {
  // A disabled button keeps its look, so an empty slot is not shown as picked.
  if (!m_pButton->isEnabled()) return;
  if (selected)
    m_pButton->selected();
  else
    m_pButton->unselected();
}

bool CMyEquipButtonLayer::isAvaliableSelelcted() const { return m_pButton->isEnabled(); }

void CMyEquipButtonLayer::equipCallback(eng::Ref*) {
  auto* owner = dynamic_cast<IEquipCellOwner*>(m_pOwner);
  if (!owner) return;
  if (m_bWorn)
    owner->onEquipSelected(this);
  else
    owner->onPackageSelected(this);
}
