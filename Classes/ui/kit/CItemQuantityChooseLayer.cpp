/*
 * Asks for a quantity through an edit box with two step buttons and hands the number to the owner.
 * updateItem stores the stack and writes the title; the chosen number lives only in the edit box
 * text, which quantity() parses whenever it is needed. Stepping and typing correct that text as it
 * changes, and okCallback tests it again before the owner is told. The interfaces the owner
 * implements, found by dynamic_cast, decide who receives the number and whether this pop-up
 * removes itself.
 */
#include "CItemQuantityChooseLayer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "CConfig.h"
#include "CNotifyLayer.h"
#include "CTools.h"
#include "CUiKit.h"
#include "ConfigRows.h"

namespace {
const eng::Size kBoxSize(30, 25);
const eng::Point kBoxPos(240, 145);
const int kBoxMaxChars = 2;

// Also true for an empty text, so the caller tests for that first.
bool digitsOnly(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Goods and materials have a name here; another kind or a missing row gives an empty string.
std::string itemName(int itemId) {
  CConfig* config = CConfig::sharedConfig();
  switch (CTools::getItemType(itemId)) {
    case CConstants::ITEM_TYPE_GOODS: {
      const _GoodsShelvesCfg* row = config->getGoodsShelvesCfg(static_cast<unsigned>(itemId));
      return row ? row->name : std::string();
    }
    case CConstants::ITEM_TYPE_MATERIAL: {
      const _EquipmentMaterialCfg* row = config->getEquipmentMaterialCfg(static_cast<unsigned>(itemId));
      return row ? row->name : std::string();
    }
    default:
      return std::string();
  }
}
}  // namespace

CItemQuantityChooseLayer::~CItemQuantityChooseLayer() {
  // The box was given this object as its delegate, so the link is cut before the object goes, in
  // case the box lives longer.
  if (m_pEditQuantity) m_pEditQuantity->setDelegate(nullptr);
}

void CItemQuantityChooseLayer::updateItem(eng::Node* owner, int itemId, int countHeld, int itemType) {
  m_pOwner = owner;
  m_iItemId = itemId;
  m_iCountHeld = countHeld;
  m_iItemType = itemType;
  // The stack is stored before this return, so confirming still works when the scene binds no
  // title label.
  if (!m_lContent) return;
  const int kind = CTools::getItemType(itemId);
  if (kind != CConstants::ITEM_TYPE_GOODS && kind != CConstants::ITEM_TYPE_MATERIAL) {
    m_lContent->setString("");
    return;
  }
  // The limit is in bytes, and covers the name and the suffix together.
  m_lContent->setString(CUiTools::cutUtf8(itemName(itemId) + " \xE6\x95\xB0\xE9\x87\x8F", TITLE_MAX));
}

int CItemQuantityChooseLayer::quantity() const {
  // An empty text parses as 0, which okCallback refuses.
  return m_pEditQuantity ? std::atoi(m_pEditQuantity->getText().c_str()) : 0;
}

// With 7 held the limit is 7; with 50 held it is 20.
int CItemQuantityChooseLayer::limit() const { return std::min(m_iCountHeld, MAX_QUANTITY); }

void CItemQuantityChooseLayer::showQuantity(int value) {
  if (m_pEditQuantity) m_pEditQuantity->setText(std::to_string(value));
}

void CItemQuantityChooseLayer::reduceCallback(eng::Ref*) {
  const int value = quantity();
  // From 2 the value goes to 1; from 1, or from an empty box read as 0, nothing changes.
  if (value - 1 < 1) return;
  showQuantity(value - 1);
}

void CItemQuantityChooseLayer::plusCallback(eng::Ref*) {
  // With 50 held, stepping up from 20 gives 21 and is cut back to 20; with 3 held, 4 is cut back
  // to 3.
  showQuantity(std::min(std::min(quantity() + 1, m_iCountHeld), MAX_QUANTITY));
}

void CItemQuantityChooseLayer::editBoxEditingDidBegin(eng::EditBox*) {}

void CItemQuantityChooseLayer::editBoxReturn(eng::EditBox*) {}

void CItemQuantityChooseLayer::editBoxTextChanged(eng::EditBox* box, const std::string& text) {
  // An empty text is left alone so the player can clear the box and type anew;
  // editBoxEditingDidEnd fills in the 1 if it stays empty.
  if (!box || text.empty()) return;
  // One character that is not a digit replaces the whole text, so "1a" becomes "1".
  if (!digitsOnly(text)) {
    box->setText("1");
    return;
  }
  // Two digits at most, so the number cannot overflow.
  const int typed = std::atoi(text.substr(0, 9).c_str());
  // With 12 held, typing 15 shows 12. A typed 0 is not corrected here but refused on confirming.
  if (typed > limit()) box->setText(std::to_string(limit()));
}

void CItemQuantityChooseLayer::editBoxEditingDidEnd(eng::EditBox* box) {
  if (box && box->getText().empty()) box->setText("1");
}

void CItemQuantityChooseLayer::okCallback(eng::Ref*) {
  const int value = quantity();
  // Nothing can be taken from a stack in a quantity below one.
  if (value < 1 || value > m_iCountHeld) {
    CNotifyLayer::tips(CConfig::sharedConfig()->getString("itemCountMismatchCondition").c_str());
    return;
  }
  auto* owner = dynamic_cast<IItemQuantityOwner*>(m_pOwner);
  if (!owner) return;
  // Worked out before the owner is called, because its handler may destroy this pop-up, and
  // m_pOwner could not be read after that.
  const bool ownerCloses = dynamic_cast<IClosingQuantityOwner*>(m_pOwner) != nullptr;
  owner->onItemQuantityChoose(m_iItemId, m_iCountHeld, m_iItemType, value);
  // The item chooser's closing takes this chooser with it.
  if (!ownerCloses) removeFromParentAndCleanup(true);
}

void CItemQuantityChooseLayer::closeCallback(eng::Ref*) {
  // Cancelling turns the menu of an owner that has such a switch on again before the pop-up goes.
  if (auto* owner = dynamic_cast<IMenuSwitch*>(m_pOwner)) owner->setMenuEnable(true);
  removeFromParentAndCleanup(true);
}

void CItemQuantityChooseLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
  // The quantity starts from 1 each time the pop-up enters, whatever the box held before.
  if (m_pEditQuantity) m_pEditQuantity->setText("1");
}

CItemQuantityChooseLayer::Callbacks CItemQuantityChooseLayer::callbacks() {
  return {ENG_SEL(CItemQuantityChooseLayer::closeCallback), ENG_SEL(CItemQuantityChooseLayer::okCallback),
          ENG_SEL(CItemQuantityChooseLayer::reduceCallback), ENG_SEL(CItemQuantityChooseLayer::plusCallback)};
}

void CItemQuantityChooseLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_mMenu", m_mMenu, __LINE__);
  binder.bind("m_mClose", m_mClose, __LINE__);
  binder.bind("m_mOk", m_mOk, __LINE__);
  binder.bind("m_mReduce", m_mReduce, __LINE__);
  binder.bind("m_mPlus", m_mPlus, __LINE__);
  binder.bind("m_lContent", m_lContent, __LINE__);
}

void CItemQuantityChooseLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  // The box is not among the members bound from the scene, so it is built here; before this runs
  // the pointer is null, which is why its users test it.
  m_pEditQuantity = CUiKit::makeEditBox(kBoxSize, kBoxPos, kBoxMaxChars);
  m_pEditQuantity->setInputFlag(eng::EditBoxInputFlag::Sensitive);
  m_pEditQuantity->setInputMode(eng::EditBoxInputMode::Numeric);
  m_pEditQuantity->setDelegate(this);
  addChild(m_pEditQuantity);
}
