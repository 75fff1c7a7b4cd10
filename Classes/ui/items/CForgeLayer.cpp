/*
 * Builds the forging tab's list and detail area and keeps them in step with the player's taps.
 * Loading creates the material slots hidden and then the suit rows. A tap on a row re-lays the
 * list in onSuitButtonSelected(), while a tap on a piece goes through onSuitSubButtonSelected() to
 * updateForgeLayer(), which fills the slots. The chosen table row and its button stay in m_pChosen
 * and m_pChosenSub, which the start button and the answers to a forge read later. Entering the tab
 * makes it the protocol client's observer and sets the forge guide to step 2; the taps move it on
 * to steps 3 and 4.
 */
#include "CForgeLayer.h"

#include <cstdio>

#include "CConfig.h"
#include "CGuideSign.h"
#include "CItemLook.h"
#include "CMySuitButtonLayer.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CTools.h"
#include "ConfigRows.h"

namespace {
const char* const kBlackFont = "ccbi/bmf_forge_black.fnt";
const char* const kRedFont = "ccbi/bmf_forge_red.fnt";
const float kSlotX[CForgeLayer::SLOTS] = {241, 294, 347, 400, 453};
// The need and held positions are the right edges of their labels, because countLabel() anchors
// text on its right side.
const float kNeedX[CForgeLayer::SLOTS] = {252, 305, 358, 411, 464};
const float kHeldX[CForgeLayer::SLOTS] = {261, 314, 367, 420, 473};
const float kSlotY = 116;
const float kCountY = 105;
const float kIconScale = 0.75f;
const eng::Point kSmallIconPos(300, 60);
const eng::Point kPieceIconPos(442, 225);
const eng::Point kViewPos(28, 45);
const float kRowX = 3;
// Compared with RT_GUIDE_ID. CForgeStart.cpp has its own constant of this name and value for the
// later steps, so the two must change together.
const int kForgeGuide = 11;

CRunTimeData* rt() { return CRunTimeData::sharedRunTimeData(); }

void show(eng::Node* node, bool visible) {
  if (node) node->setVisible(visible);
}

// Also makes the label visible, because onNodeLoaded() hides the text fields until a piece is
// chosen.
void setText(eng::Label* label, const std::string& text) {
  if (!label) return;
  label->setString(text);
  label->setVisible(true);
}

// Nodes start hidden so that placeholder content such as "00/" is not seen before showSlot() fills
// it. Returning T* keeps the concrete type for the caller's field.
template <class T>
T* addNode(eng::Node* parent, T* node, const eng::Point& at, float scale) {
  node->setPosition(at);
  node->setScale(scale);
  node->setVisible(false);
  parent->addChild(node);
  return node;
}

eng::BitmapLabel* countLabel(eng::Node* parent, const char* text, const char* font, float x) {
  eng::BitmapLabel* label = eng::BitmapLabel::create(text, font);
  // Anchored at the middle of the right edge, so a longer number grows to the left and x stays
  // put.
  label->setAnchorPoint(eng::Point(1, 0.5f));
  return addNode(parent, label, eng::Point(x, kCountY), kIconScale);
}
}  // namespace

CForgeLayer::~CForgeLayer() {
  // onNodeLoaded() registers this object with the model, so it must be taken off here or the model
  // would keep a dangling pointer.
  if (CPbModel* model = CPbModel::existing()) model->removePlayerRecordListener(this);
}

// ---- materials ----

std::array<CForgeLayer::Material, CForgeLayer::SLOTS> CForgeLayer::materialsOf(const _EquipmentDataCfg& piece) {
  // The order is the slot order: showSlot() looks up index 0 among the shop goods and the others
  // among the forging materials. The held check, the display, the list of missing materials and
  // the deduction after a forge all read this array, so they work from the same ids and counts.
  return {{{piece.forgeGoodsId, piece.forgeGoodsCount},
           {piece.material1Id, piece.material1Count},
           {piece.material2Id, piece.material2Count},
           {piece.material3Id, piece.material3Count},
           {piece.material4Id, piece.material4Count}}};
}

// A count of 0 passes even when nothing is held, since 0 is not below 0. startCallback() uses the
// result to choose between sending the request and opening the list of missing materials.
bool CForgeLayer::materialsHeld(const _EquipmentDataCfg& piece) {
  const CPbModel* model = CPbModel::sharedPbModel();
  for (const Material& each : materialsOf(piece))
    if (each.itemId != 0 && model->getItemQuantity(each.itemId) < each.count) return false;
  return true;
}

// ---- the suit list ----

void CForgeLayer::buildSuitList() {
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  // Without a player record the level counts as 0, so suits that require a higher level are left
  // out.
  const int level = player ? player->level : 0;
  std::vector<const _EquipmentDataCfg*> suits;
  for (unsigned id = FIRST_SUIT; id <= LAST_SUIT; ++id)
    if (const _EquipmentDataCfg* suit = CConfig::sharedConfig()->getEquipmentDataCfg(id))
      if (suit->requiredLevel <= level) suits.push_back(suit);
  const int count = static_cast<int>(suits.size());
  // Up to five closed rows fit: 5 * 32 = 160 is within 185, while six need 192 and make the
  // container taller than the view.
  const bool fits = ROW_STEP * static_cast<float>(count) <= VIEW_HEIGHT;
  const float height = fits ? VIEW_HEIGHT : ROW_STEP * static_cast<float>(count);
  m_pContainer = eng::Layer::create();
  for (int i = 0; i < count; ++i) {
    CMySuitButtonLayer* row = CMySuitButtonLayer::layer(this, i, suits[static_cast<size_t>(i)]);
    if (!row) continue;
    // Y grows upward, so the first row gets the largest value. Three rows hang from the top of the
    // view at 153, 121 and 89; nine rows fill a container of 288 from 256 down to 0.
    const float y = fits ? VIEW_HEIGHT - ROW_STEP - ROW_STEP * static_cast<float>(i)
                         : ROW_STEP * static_cast<float>(count - 1 - i);
    row->setPosition(eng::Point(kRowX, y));
    m_pContainer->addChild(row);
    m_vecRows.push_back(row);
  }
  m_pContainer->setContentSize(eng::Size(VIEW_WIDTH, height));
  m_pContainer->setAnchorPoint(eng::Point(0, 0));
  m_pContainer->setPosition(eng::Point(0, 0));
  m_pScrollView = eng::ScrollView::create(eng::Size(VIEW_WIDTH, VIEW_HEIGHT), m_pContainer);
  m_pScrollView->setContentOffset(eng::Point(0, 0), false);
  m_pScrollView->setDirection(eng::ScrollDirection::Vertical);
  m_pScrollView->setPosition(kViewPos);
  addChild(m_pScrollView);
  m_pScrollView->setContentSize(eng::Size(CMySuitButtonLayer::WIDTH, height));
}

// The scroll view takes its content size from the container, so both must change together.
// onSuitButtonSelected() calls this before it works out an offset from the container's height.
void CForgeLayer::setContainerHeight(float height) {
  m_pContainer->setContentSize(eng::Size(m_pContainer->getContentSize().width, height));
  m_pScrollView->setContentSize(m_pContainer->getContentSize());
}

// At most one suit is open; tapping the open one shuts it.
void CForgeLayer::onSuitButtonSelected(CMySuitButtonLayer* row, int index) {
  if (!row || !m_pContainer) return;
  // Guide step 2 waits for a suit to be opened. The first row's own menu then goes off and its
  // sub-entry 0 goes on, which points the player at the first piece.
  if (rt()->getDataInt(CRunTimeData::RT_GUIDE_ID) == kForgeGuide && rt()->getDataInt(CRunTimeData::RT_GUIDE_STEP) == 2) {
    rt()->setDataInt(CRunTimeData::RT_GUIDE_STEP, 3);
    if (CGuideSign* sign = getGuideSign()) sign->setPosition(eng::Point(115, 190));
    if (!m_vecRows.empty()) {
      m_vecRows.front()->setMenuEnable(false);
      m_vecRows.front()->setSubMenuEnable(0, true);
    }
  }
  // Read before the loop below clears the selection of every row, the tapped one included.
  const bool wasOpen = row->getSelected();
  const int count = static_cast<int>(m_vecRows.size());
  float height = ROW_STEP * static_cast<float>(count);
  // True when the list still fits with one suit unfolded. With these sizes that means at most one
  // row: 32 + 145 = 177 fits in 185, two rows need 209.
  const bool fits = height + OPEN_EXTRA <= VIEW_HEIGHT;
  const bool shortList = fits || height < VIEW_HEIGHT;
  for (int i = 0; i < count; ++i) {
    CMySuitButtonLayer* each = m_vecRows[static_cast<size_t>(i)];
    each->setSelected(false);
    // Rows hang from the top of the view when the list is short and being closed. When a suit
    // opens in a list that does not fit, they are stacked from the bottom of the container
    // instead, and the rows above the open one are raised further down.
    const bool stacked = fits || (wasOpen && shortList);
    each->setPositionY(stacked ? VIEW_HEIGHT - ROW_STEP - ROW_STEP * static_cast<float>(i)
                               : ROW_STEP * static_cast<float>(count - 1 - i));
  }
  // A closed list is at least as tall as the view: three rows take 96 but get 185, which matches
  // their positions counted from the view's top.
  if (fits || wasOpen) height = std::max(height, VIEW_HEIGHT);
  if (wasOpen) {
    setContainerHeight(height);
    if (fits)
      m_pContainer->setPositionY(m_pContainer->getContentSize().height - VIEW_HEIGHT);
    else
      m_pScrollView->setContentOffset(eng::Point(0, 0), false);
    return;
  }
  row->setSelected(true);
  setContainerHeight(height + OPEN_EXTRA);
  // The unfolded part takes its space above the tapped row's y, so the rows before it move up by
  // that much; the rows after it keep their place.
  for (int i = 0; i < index && i < count; ++i) {
    CMySuitButtonLayer* each = m_vecRows[static_cast<size_t>(i)];
    each->setPositionY(each->getPositionY() + OPEN_EXTRA);
  }
  const float over = m_pContainer->getContentSize().height - VIEW_HEIGHT;
  // Scrolls so that the top of the open suit meets the top of the view. With nine rows and index 2
  // the container is 288 + 145 = 433 high and over is 248, so the offset is 64 - 248 = -184. The
  // view then covers 184 to 369, and the open row at 192 ends at 192 + 32 + 145 = 369.
  m_pScrollView->setContentOffset(eng::Point(0, fits ? -over : ROW_STEP * static_cast<float>(index) - over), false);
}

void CForgeLayer::onSuitSubButtonSelected(CMySuitSubButtonLayer* sub) {
  if (!sub) return;
  if (rt()->getDataInt(CRunTimeData::RT_GUIDE_ID) == kForgeGuide && rt()->getDataInt(CRunTimeData::RT_GUIDE_STEP) == 3) {
    rt()->setDataInt(CRunTimeData::RT_GUIDE_STEP, 4);
    if (CGuideSign* sign = getGuideSign())
      if (m_mStart) sign->setPosition(m_mStart->getPosition());
  }
  // Clearing the sub-selection in every row first keeps a single piece marked across all suits.
  for (CMySuitButtonLayer* row : m_vecRows) row->setSubSelected(false);
  sub->setSelected(true);
  // Kept besides the table row because a successful forge or a new player record redraws the
  // details through this button.
  m_pChosenSub = sub;
  updateForgeLayer(sub);
}

// ---- the chosen piece ----

std::array<eng::Label*, CForgeLayer::SLOTS> CForgeLayer::nameLabels() const {
  // The scene file binds these labels one by one; gathering them in slot order lets the slot code
  // index them like its arrays.
  return {m_lFirstStuffName, m_lSecondStuffName, m_lThirdStuffName, m_lFourthStuffName, m_lFifthStuffName};
}

void CForgeLayer::updateForgeLayer(CMySuitSubButtonLayer* sub) {
  const _EquipmentDataCfg* piece = sub ? sub->getEquipData() : nullptr;
  // Returns before anything is touched, so a null button or one without a piece leaves the
  // previous choice and its display in place.
  if (!piece) return;
  const _EquipmentDataCfg* suit = sub->getSuitData();
  // From here on startCallback() forges this piece.
  m_pChosen = piece;
  setText(m_lEquipName, piece->name);
  setText(m_lEquipSuit, suit ? suit->name : "");
  setText(m_lRequireLevel, CTools::formatString("requireEquipLevel", piece->requiredLevel));
  const char* part = CItemLook::partKey(piece->equipPart);
  setText(m_lEquipType, part ? CConfig::sharedConfig()->getString(part) : "");
  setText(m_lEquipDescr, CTools::getEquipAttr(piece, true));
  setText(m_lEquipEffect, suit ? CTools::getEquipSuitAttr(suit) : "");
  if (m_sEquipNature) m_sEquipNature->setDisplayFrame(eng::FrameCache::get()->frame("nature_gold.png"));
  CItemLook::showPicture(m_pPieceIcon, CItemLook::of(CConstants::ITEM_TYPE_EQUIP, static_cast<int>(piece->id)).picture);
  const std::array<Material, SLOTS> materials = materialsOf(*piece);
  for (int slot = 0; slot < SLOTS; ++slot) showSlot(slot, materials[static_cast<size_t>(slot)]);
}

void CForgeLayer::hideSlot(int slot) {
  const size_t i = static_cast<size_t>(slot);
  for (eng::Node* node : {static_cast<eng::Node*>(nameLabels()[i]), static_cast<eng::Node*>(m_arrIcons[i]),
                          static_cast<eng::Node*>(m_arrNeed[i]), static_cast<eng::Node*>(m_arrHeld[i]),
                          static_cast<eng::Node*>(m_arrShort[i])})
    show(node, false);
  // Slot 0 is shown a second time by the small icon and the requirement line, so they go with it.
  if (slot == 0) {
    show(m_pSmallIcon, false);
    show(m_lRequire, false);
  }
}

void CForgeLayer::showSlot(int slot, const Material& material) {
  CConfig* config = CConfig::sharedConfig();
  const unsigned id = static_cast<unsigned>(material.itemId);
  // An unused slot has id 0 or an id its table does not know. For slots 1 to 4 a count of 0 also
  // means unused; slot 0 is shown even then.
  const bool inUse = slot == 0 ? material.itemId != 0 && config->getGoodsShelvesCfg(id)
                               : material.itemId != 0 && material.count != 0 && config->getEquipmentMaterialCfg(id);
  if (!inUse) return hideSlot(slot);
  const size_t i = static_cast<size_t>(slot);
  const _ItemLook look =
      CItemLook::of(slot == 0 ? CConstants::ITEM_TYPE_GOODS : CConstants::ITEM_TYPE_MATERIAL, material.itemId);
  setText(nameLabels()[i], look.name);
  CItemLook::showPicture(m_arrIcons[i], look.picture);
  if (slot == 0) {
    CItemLook::showPicture(m_pSmallIcon, look.picture);
    setText(m_lRequire, look.name + " x " + std::to_string(material.count));
  }
  m_arrNeed[i]->setString(std::to_string(material.count) + "/");
  m_arrNeed[i]->setVisible(true);
  const int held = CPbModel::sharedPbModel()->getItemQuantity(material.itemId);
  const bool isShort = held < material.count;
  // The held and short labels share one position and differ in font, so one is shown and the other
  // hidden. Needing 5 and holding 3 gives "5/" beside a red 3.
  eng::BitmapLabel* shown = isShort ? m_arrShort[i] : m_arrHeld[i];
  shown->setString(std::to_string(held));
  shown->setVisible(true);
  (isShort ? m_arrHeld[i] : m_arrShort[i])->setVisible(false);
  // Places the needed count directly left of the held one, so it must follow setString(), which
  // decides the width. The content size is unscaled, hence the factor: a held label at 261 with
  // width 20 puts the right edge of "5/" at 261 - 15 = 246.
  m_arrNeed[i]->setPositionX(shown->getPositionX() - shown->getContentSize().width * kIconScale);
}

// The spinner dialog calls this through the callback given to m_popups, and openRequirements()
// calls it around its pop-up. A parent that is no IMenuSwitch is passed over.
void CForgeLayer::setMenuEnable(bool enable) {
  if (auto* smithy = dynamic_cast<IMenuSwitch*>(getParent())) smithy->setMenuEnable(enable);
  if (m_mMenu) m_mMenu->setEnabled(enable);
  for (CMySuitButtonLayer* row : m_vecRows) row->setMenuEnable(enable);
  if (m_pScrollView) m_pScrollView->setTouchEnabled(enable);
}

CGuideSign* CForgeLayer::getGuideSign() {
  // Made on first use and then reused, so the guide steps move one and the same sign.
  if (!m_pGuideSign) m_pGuideSign = CGuideSign::parkedOn(this);
  return m_pGuideSign;
}

// ---- scene-file hooks ----

void CForgeLayer::onEnter() {
  eng::Layer::onEnter();
  // The time-out gives up what the spinner waited for: its late answer changes nothing.
  m_popups.givesUp(m_pending);
  if (rt()->getDataInt(CRunTimeData::RT_GUIDE_ID) == kForgeGuide) {
    // Entering restarts the forge guide at step 2, whatever step it had reached, and leaves the
    // first row as the one suit to tap.
    rt()->setDataInt(CRunTimeData::RT_GUIDE_STEP, 2);
    if (CGuideSign* sign = getGuideSign()) sign->setPosition(eng::Point(105, 210));
    for (size_t i = 1; i < m_vecRows.size(); ++i) m_vecRows[i]->setMenuEnable(false);
  }
  CTools::scaleChild(this);
  CProtocolClient::sharedProtocolClient()->setObserver(this);
}

void CForgeLayer::onExit() {
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  // Another screen may have become the observer in the meantime; clearing it unconditionally would
  // cut that screen off from its answers.
  if (client->getObserver() == this) client->setObserver(nullptr);
  eng::Layer::onExit();
}

CForgeLayer::Callbacks CForgeLayer::callbacks() { return {ENG_SEL(CForgeLayer::startCallback)}; }

void CForgeLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_lEquipName", m_lEquipName, __LINE__);
  binder.bind("m_lEquipSuit", m_lEquipSuit, __LINE__);
  binder.bind("m_lRequireLevel", m_lRequireLevel, __LINE__);
  binder.bind("m_lEquipType", m_lEquipType, __LINE__);
  binder.bind("m_lEquipDescr", m_lEquipDescr, __LINE__);
  binder.bind("m_lEquipEffect", m_lEquipEffect, __LINE__);
  binder.bind("m_lRequire", m_lRequire, __LINE__);
  binder.bind("m_lFirstStuffName", m_lFirstStuffName, __LINE__);
  binder.bind("m_lSecondStuffName", m_lSecondStuffName, __LINE__);
  binder.bind("m_lThirdStuffName", m_lThirdStuffName, __LINE__);
  binder.bind("m_lFourthStuffName", m_lFourthStuffName, __LINE__);
  binder.bind("m_lFifthStuffName", m_lFifthStuffName, __LINE__);
  binder.bind("m_sEquipNature", m_sEquipNature, __LINE__);
  binder.bind("m_mMenu", m_mMenu, __LINE__);
  binder.bind("m_mStart", m_mStart, __LINE__);
}

void CForgeLayer::buildSlots() {
  for (size_t i = 0; i < SLOTS; ++i) {
    m_arrIcons[i] = addNode(this, eng::SpriteNode::create(), eng::Point(kSlotX[i], kSlotY), kIconScale);
    m_arrNeed[i] = countLabel(this, "00/", kBlackFont, kNeedX[i]);
    m_arrHeld[i] = countLabel(this, "00", kBlackFont, kHeldX[i]);
    m_arrShort[i] = countLabel(this, "00", kRedFont, kHeldX[i]);
  }
  m_pSmallIcon = addNode(this, eng::SpriteNode::create(), kSmallIconPos, 0.5f);
  m_pPieceIcon = addNode(this, eng::SpriteNode::create(), kPieceIconPos, kIconScale);
}

void CForgeLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  if (!isWellFormed()) return;  // not opened: its opener drops it
  CPbModel::sharedPbModel()->addPlayerRecordListener(this);
  // Must come before a piece can be chosen, because showSlot() uses the count labels without a
  // null check.
  buildSlots();
  for (eng::Node* node : {static_cast<eng::Node*>(m_lEquipName), static_cast<eng::Node*>(m_lEquipSuit),
                          static_cast<eng::Node*>(m_lRequireLevel), static_cast<eng::Node*>(m_lEquipType),
                          static_cast<eng::Node*>(m_lEquipDescr), static_cast<eng::Node*>(m_lEquipEffect),
                          static_cast<eng::Node*>(m_lRequire), static_cast<eng::Node*>(m_sEquipNature)})
    show(node, false);
  for (eng::Label* label : nameLabels()) show(label, false);
  buildSuitList();
}
