/*
 * Fills and closes the pop-up that tells the player which materials a piece still lacks. Loading
 * creates the icons and count labels, after which the forge calls updateUi(); that clears every
 * row and hands each short material to addRequire(). The counts are worked out from the same
 * material array and model quantities that made the forge refuse to start. The OK button switches
 * the parent's menus back on and then removes the pop-up.
 */
#include "CForgeRequireLayer.h"

#include "CConfig.h"
#include "CForgeLayer.h"
#include "CItemLook.h"
#include "CPbModel.h"
#include "CTools.h"
#include "ConfigRows.h"
#include "IFrameHooks.h"

namespace {
// The rows stand side by side: x moves by 55 per row while icons and counts keep one height.
const float kRowX[CForgeRequireLayer::ROWS] = {130, 185, 240, 295, 350};
const float kIconY = 185;
const float kCountY = 140;

void show(eng::Node* node, bool visible) {
  if (node) node->setVisible(visible);
}
}  // namespace

std::array<eng::Label*, CForgeRequireLayer::ROWS> CForgeRequireLayer::names() const {
  // Index i must name the same row here, in backgrounds() and in kRowX, or a name would appear
  // under another material's picture.
  return {m_lFirstRequireName, m_lSecondRequireName, m_lThirdRequireName, m_lFourthRequireName, m_lFifthRequireName};
}

std::array<eng::SpriteNode*, CForgeRequireLayer::ROWS> CForgeRequireLayer::backgrounds() const {
  return {m_sFirstRequireBg, m_sSecondRequireBg, m_sThirdRequireBg, m_sFourthRequireBg, m_sFifthRequireBg};
}

void CForgeRequireLayer::updateUi(const _EquipmentDataCfg* piece) {
  // The icons and the "00" counts are created visible, so rows that get no material have to be
  // hidden explicitly.
  hideAllRequire();
  if (!piece) return;
  const CPbModel* model = CPbModel::sharedPbModel();
  // Counts missing materials, not slots, so the rows fill without gaps: if slots 1 and 3 are
  // short, they land in rows 0 and 1.
  int row = 0;
  for (const CForgeLayer::Material& each : CForgeLayer::materialsOf(*piece))
    if (each.itemId != 0 && model->getItemQuantity(each.itemId) < each.count) addRequire(row++, each.itemId, each.count);
}

// Needs the nodes made by onNodeLoaded(). A row outside 0 to 4 is ignored.
void CForgeRequireLayer::addRequire(int row, int itemId, int need) {
  if (row < 0 || row >= ROWS) return;
  const size_t i = static_cast<size_t>(row);
  show(backgrounds()[i], true);
  // The first row may hold the shop item of the first slot; the others hold forging materials.
  CConfig* config = CConfig::sharedConfig();
  const unsigned id = static_cast<unsigned>(itemId);
  int kind = CConstants::ITEM_TYPE_MATERIAL;
  // If the shop item is held, the first missing material moves up into row 0, so the kind has to
  // be found from the id and not from the row.
  if (row == 0) kind = CTools::getItemType(itemId);
  // The kind decides which table must know the id. For any other kind, or an id without a table
  // row, nothing but the background is shown.
  const bool hasRow = kind == CConstants::ITEM_TYPE_GOODS      ? config->getGoodsShelvesCfg(id) != nullptr
                      : kind == CConstants::ITEM_TYPE_MATERIAL ? config->getEquipmentMaterialCfg(id) != nullptr
                                                               : false;
  if (!hasRow) return;
  const _ItemLook look = CItemLook::of(kind, itemId);
  CItemLook::showPicture(m_arrIcons[i], look.picture);
  if (eng::Label* name = names()[i]) {
    name->setString(look.name);
    name->setVisible(true);
  }
  // Shows the shortfall, not the full need: 5 needed and 2 held gives 3. updateUi() passes short
  // materials alone, so the number is at least 1.
  m_arrCounts[i]->setString(std::to_string(need - CPbModel::sharedPbModel()->getItemQuantity(itemId)));
  m_arrCounts[i]->setVisible(true);
}

void CForgeRequireLayer::hideRequire(int row) {
  if (row < 0 || row >= ROWS) return;
  const size_t i = static_cast<size_t>(row);
  for (eng::Node* node : {static_cast<eng::Node*>(backgrounds()[i]), static_cast<eng::Node*>(m_arrIcons[i]),
                          static_cast<eng::Node*>(names()[i]), static_cast<eng::Node*>(m_arrCounts[i])})
    show(node, false);
}

void CForgeRequireLayer::hideAllRequire() {
  for (int row = 0; row < ROWS; ++row) hideRequire(row);
}

void CForgeRequireLayer::okCallback(eng::Ref*) {
  // Done while the pop-up still has its parent, since getParent() no longer finds the forge after
  // the removal. It undoes the setMenuEnable(false) of openRequirements().
  if (auto* forge = dynamic_cast<IMenuSwitch*>(getParent())) forge->setMenuEnable(true);
  // Kept to the end of the frame: the menu that called is a child.
  retain();
  // Balances the retain() once the pool is drained, so the object outlives the removal below
  // without leaking.
  autorelease();
  removeFromParentAndCleanup(true);
}

// ---- scene-file hooks ----

void CForgeRequireLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

CForgeRequireLayer::Callbacks CForgeRequireLayer::callbacks() { return {ENG_SEL(CForgeRequireLayer::okCallback)}; }

void CForgeRequireLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_mMenu", m_mMenu, __LINE__);
  binder.bind("m_sFirstRequireBg", m_sFirstRequireBg, __LINE__);
  binder.bind("m_sSecondRequireBg", m_sSecondRequireBg, __LINE__);
  binder.bind("m_sThirdRequireBg", m_sThirdRequireBg, __LINE__);
  binder.bind("m_sFourthRequireBg", m_sFourthRequireBg, __LINE__);
  binder.bind("m_sFifthRequireBg", m_sFifthRequireBg, __LINE__);
  binder.bind("m_lFirstRequireName", m_lFirstRequireName, __LINE__);
  binder.bind("m_lSecondRequireName", m_lSecondRequireName, __LINE__);
  binder.bind("m_lThirdRequireName", m_lThirdRequireName, __LINE__);
  binder.bind("m_lFourthRequireName", m_lFourthRequireName, __LINE__);
  binder.bind("m_lFifthRequireName", m_lFifthRequireName, __LINE__);
}

void CForgeRequireLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  // Without its scene members the pop-up creates no nodes, and the icon and count arrays stay
  // null.
  if (!isWellFormed()) return;
  for (size_t i = 0; i < ROWS; ++i) {
    m_arrIcons[i] = eng::SpriteNode::create();
    m_arrIcons[i]->setPosition(eng::Point(kRowX[i], kIconY));
    m_arrIcons[i]->setScale(0.75f);
    addChild(m_arrIcons[i]);
    m_arrCounts[i] = eng::BitmapLabel::create("00", "ccbi/bmf_forge_black.fnt");
    m_arrCounts[i]->setPosition(eng::Point(kRowX[i], kCountY));
    addChild(m_arrCounts[i]);
  }
}
