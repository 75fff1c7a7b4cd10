/*
 * Runs the character sheet: it fills six worn cells, a paged set of unworn pieces and a figure
 * from the player record, and opens detail and skill panels on top. onNodeLoaded registers for
 * record changes, builds the cells and labels, then fills them, so the fill methods find their
 * widgets in place. A press on a cell locks the menus and opens the details. The putOn and getOff
 * hooks then change single slots, while the return hooks unlock the menus and refresh what may
 * have changed. The worn cells and the pages both place a piece through slotOf, and m_iPageOffset
 * decides which unworn pieces are on view.
 */
#include "CPersonalInfoLayer.h"

#include <string>

#include "CConfig.h"
#include "CGuideSign.h"
#include "CMyEquipButtonLayer.h"
#include "CRunTimeData.h"
#include "CTools.h"
#include "CUiKit.h"
#include "ConfigRows.h"

namespace {
const float kCellScale = 0.75f;
// Indexed by slot: 0 to 2 run down the left column at x 17, and 3 to 5 down the right column at x
// 188.
const eng::Point kWornPos[CPersonalInfoLayer::SLOT_COUNT] = {{17, 203},  {17, 150},  {17, 97},
                                                            {188, 203}, {188, 150}, {188, 97}};
// Indexed by place on the page, row by row: place 4 is the middle of the lower row, at (343, 153).
const eng::Point kPackagePos[CPersonalInfoLayer::PAGE_SIZE] = {{285, 205}, {343, 205}, {401, 205},
                                                              {285, 153}, {343, 153}, {401, 153}};
const eng::Point kGuideSignShift(20, 20);
const int kEquipGuide = 3;

CRunTimeData* rt() { return CRunTimeData::sharedRunTimeData(); }

// The body slot of a piece (0 head ... 5 card), or -1 when its row is missing or names no slot.
int slotOf(const _PlayerEquipment* piece) {
  if (!piece) return -1;
  const _EquipmentDataCfg* row = CConfig::sharedConfig()->getEquipmentDataCfg(static_cast<unsigned>(piece->itemId));
  if (!row) return -1;
  // The table counts parts from 1 and the slots count from 0: part 1 gives slot 0 and part 6 gives
  // slot 5, while parts 0 and 7 fall outside and give -1.
  const int slot = row->equipPart - 1;
  return slot >= 0 && slot < CPersonalInfoLayer::SLOT_COUNT ? slot : -1;
}

// The unworn pieces the pages can show, in the order of the equipment list.
std::vector<_PlayerEquipment*> unwornPieces(const _PlayerInfo* player) {
  // Pieces without a slot are left out here, so the page arithmetic counts just what a cell can
  // show. Both the page fill and rightCallback use this list and so agree on the total.
  std::vector<_PlayerEquipment*> pieces;
  if (!player) return pieces;
  for (_PlayerEquipment* piece : player->equipments)
    if (piece && !piece->equipped && slotOf(piece) >= 0) pieces.push_back(piece);
  return pieces;
}

void enableItem(eng::MenuItem* item, bool enabled) {
  if (item) item->setEnabled(enabled);
}
}  // namespace

CPersonalInfoLayer::~CPersonalInfoLayer() {
  // Asks for the model with existing(), which may give null, so the sheet can be destroyed when no
  // model is left. A listener left registered would be called after its memory is gone.
  if (CPbModel* model = CPbModel::existing()) model->removePlayerRecordListener(this);
}

// Null for a slot outside 0 to 5, which lets callers hand in the -1 of slotOf and test just the
// result.
CMyEquipButtonLayer* CPersonalInfoLayer::getWornCell(int slot) const {
  return slot >= 0 && slot < SLOT_COUNT ? m_arrWorn[static_cast<size_t>(slot)] : nullptr;
}

CMyEquipButtonLayer* CPersonalInfoLayer::getPackageCell(int index) const {
  return index >= 0 && index < PAGE_SIZE ? m_arrPackage[static_cast<size_t>(index)] : nullptr;
}

// ---- worn slots and the figure ----

void CPersonalInfoLayer::dressPose(int slotType, int id) {
  // Only head, coat, trousers and weapon are drawn on the figure (its parts share the numbers).
  if (m_playerPose && slotType >= 0 && slotType < CPlayerPose::PART_COUNT) m_playerPose->dress(slotType, id);
}

// Changes the view alone: the piece's own equipped flag is not set here. The attributes are read
// again from the model's record, so that record should already hold the change when this is
// called.
void CPersonalInfoLayer::putOnEquipment(int slotType, _PlayerEquipment* equip) {
  CMyEquipButtonLayer* cell = getWornCell(slotType);
  if (!cell || !equip) {
    eng::log("CPersonalInfoLayer::putOnEquipment  no worn slot %d for the piece, ignored", slotType);
    return;
  }
  cell->updateEquip(slotType, true, equip);
  dressPose(slotType, equip->itemId);
  updatePersonInfo(CPbModel::sharedPbModel()->player());
}

// The piece is not used, so null will do, as showWorn passes. The attribute lines are not
// refreshed here; returnFromEquipLayer does that.
void CPersonalInfoLayer::getOffEquipment(int slotType, _PlayerEquipment*) {
  CMyEquipButtonLayer* cell = getWornCell(slotType);
  if (!cell) {
    eng::log("CPersonalInfoLayer::getOffEquipment  no worn slot %d, ignored", slotType);
    return;
  }
  cell->updateEquip(slotType, false, nullptr);
  dressPose(slotType, -1);
}

// Every slot from the record as it is now: a slot whose piece went (taken off, sold, used up by
// strengthening) is emptied, never left pointing at it.
void CPersonalInfoLayer::showWorn() {
  // Emptying comes first because the loop below visits just the pieces still worn, and a slot
  // whose piece is gone would otherwise keep its old pointer. With no player the sheet stays
  // emptied.
  for (int slot = 0; slot < SLOT_COUNT; ++slot) getOffEquipment(slot, nullptr);
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (!player) return;
  for (_PlayerEquipment* piece : player->equipments) {
    if (!piece || !piece->equipped) continue;
    const int slot = slotOf(piece);
    if (slot < 0) continue;  // no row: neither on a slot nor on the figure
    // If two worn pieces name the same slot, the later one in the equipment list is the one shown.
    m_arrWorn[static_cast<size_t>(slot)]->updateEquip(slot, true, piece);
    dressPose(slot, piece->itemId);
  }
  updatePersonInfo(player);
}

// Leaves the worn cells alone, since putOnEquipment and getOffEquipment change those one by one.
// The pages are filled again because a piece put on leaves them and one taken off joins them.
void CPersonalInfoLayer::returnFromEquipLayer() {
  setMenuEnable(true);
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  updatePersonInfo(player);
  updatePackageEquipment();
  updatePersonSkillInfo(player ? player->skills : std::vector<_PlayerSkill*>());
}

void CPersonalInfoLayer::returnFromSkillLayer() {
  setMenuEnable(true);
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  updatePersonSkillInfo(player ? player->skills : std::vector<_PlayerSkill*>());
}

// Strengthening can use up pieces, so every worn slot is rebuilt as well as the page, instead of
// trusting the pointers held by the cells.
void CPersonalInfoLayer::returnFromEquipStrengthenLayer() {
  setMenuEnable(true);
  showWorn();
  updatePackageEquipment();
}

void CPersonalInfoLayer::onPlayerRecordReplaced() {
  // Every pointer the sheet holds went with the old record.
  for (CMyEquipButtonLayer* cell : m_arrPackage)
    if (cell) cell->clearEquip();
  // The skill slots are emptied along with the cells before the new record is read, so nothing
  // below can follow a pointer into the old one.
  clearPersonSkillInfo();
  showWorn();
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  updatePersonSkillInfo(player ? player->skills : std::vector<_PlayerSkill*>());
  updatePackageEquipment();
}

// ---- the pages of unworn pieces ----

void CPersonalInfoLayer::updatePackageEquipment() {
  // Both arrows start enabled and are switched off at the end if there is no page on that side, so
  // each call sets them afresh, whatever an earlier page left.
  enableItem(m_mLeft, true);
  enableItem(m_mRight, true);
  m_iPackageFilled = 0;
  // The offset counts pieces, not pages, and is brought back into range before use. Say 13 pieces
  // with offset 12 show one piece; once it is put on, 12 remain, and (12 - 1) / 6 * 6 moves the
  // offset to 6, showing pieces 6 to 11. With no pieces it becomes 0.
  const std::vector<_PlayerEquipment*> pieces = unwornPieces(CPbModel::sharedPbModel()->player());
  const int total = static_cast<int>(pieces.size());
  // A page emptied by a piece put on goes back to the last page that has pieces.
  if (m_iPageOffset >= total) m_iPageOffset = total > 0 ? (total - 1) / PAGE_SIZE * PAGE_SIZE : 0;
  if (m_iPageOffset < 0) m_iPageOffset = 0;
  for (CMyEquipButtonLayer* cell : m_arrPackage)
    if (cell) cell->clearEquip();
  // Fills from the first cell on. A short last page leaves the rest as cleared above, and
  // m_iPackageFilled ends as the number of pieces on the page.
  for (int seen = m_iPageOffset; seen < total && m_iPackageFilled < PAGE_SIZE; ++seen) {
    _PlayerEquipment* piece = pieces[static_cast<size_t>(seen)];
    if (CMyEquipButtonLayer* cell = m_arrPackage[static_cast<size_t>(m_iPackageFilled)])
      cell->updateEquip(slotOf(piece), true, piece);
    ++m_iPackageFilled;
  }
  // With offset 6 and 6 cells filled out of 12 pieces, 6 + 6 reaches the total and the right arrow
  // goes off.
  if (m_iPageOffset + m_iPackageFilled >= total) enableItem(m_mRight, false);
  if (m_iPageOffset <= 0) enableItem(m_mLeft, false);
}

void CPersonalInfoLayer::leftCallback(eng::Ref*) {
  if (m_iPageOffset > 0) {
    // Offsets move in whole pages, so stepping back from 6 lands on 0. The refill clamps anything
    // lower.
    m_iPageOffset -= PAGE_SIZE;
    updatePackageEquipment();
    return;
  }
  m_iPageOffset = 0;
  enableItem(m_mLeft, false);
}

void CPersonalInfoLayer::rightCallback(eng::Ref*) {
  // The list is counted again at each press. With 7 pieces at offset 0, 0 + 6 is below 7 and the
  // page turns to offset 6; with 6 pieces it stays and the arrow is switched off.
  if (m_iPageOffset < 0) m_iPageOffset = 0;
  // No page past the last piece.
  if (m_iPageOffset + PAGE_SIZE >= static_cast<int>(unwornPieces(CPbModel::sharedPbModel()->player()).size())) {
    enableItem(m_mRight, false);
    return;
  }
  m_iPageOffset += PAGE_SIZE;
  updatePackageEquipment();
}

// ---- pressing cells ----

void CPersonalInfoLayer::onEquipSelected(CMyEquipButtonLayer* cell) { openEquipInfo(cell, IItemDetails::TAKE_OFF); }

void CPersonalInfoLayer::onPackageSelected(CMyEquipButtonLayer* cell) {
  // The guide step is written before the details open, so code that runs while the panel is built
  // already sees it.
  if (rt()->getDataInt(CRunTimeData::RT_GUIDE_ID) == kEquipGuide) rt()->setDataInt(CRunTimeData::RT_GUIDE_STEP, 2);
  openEquipInfo(cell, IItemDetails::PUT_ON);
}

void CPersonalInfoLayer::openEquipInfo(CMyEquipButtonLayer* cell, int operation) {
  // An empty cell has no piece to show, so the press is dropped before any menu is locked.
  if (!cell || !cell->getEquipInfo()) return;
  // The sheet stays under the panel, so its menus are locked to keep presses from reaching it. The
  // return hooks unlock them; if no usable panel comes back, the lock is undone below, as no hook
  // would follow.
  setMenuEnable(false);
  auto* popup = dynamic_cast<IItemDetails*>(CUiKit::addPanel("CPersonalInfoLayer::openEquipInfo", this,
                                                                IItemDetails::CCBI,
                                                                CUiKit::loadersFor({"CEquipInfoLayer"})));
  if (!popup) {
    setMenuEnable(true);
    return;
  }
  popup->updateEquipData(cell->getEquipType(), cell->getEquipInfo(), operation);
}

// ---- buttons ----

void CPersonalInfoLayer::majorSkillCallback(eng::Ref* sender) {
  openSkillList(sender, SKILL_TYPE_MAJOR, m_major);
}

void CPersonalInfoLayer::assistSkillCallback(eng::Ref* sender) {
  openSkillList(sender, SKILL_TYPE_ASSIST, m_assist);
}

void CPersonalInfoLayer::openSkillList(eng::Ref* sender, int kind, const SkillSlot* slots) {
  auto* button = dynamic_cast<eng::Node*>(sender);
  // A sender that is not a node counts as tag -1 and so opens the list with no current skill, the
  // same as a tag past the two slots.
  const int tag = button ? button->getTag() : -1;
  // The scene file numbers the two slots of a kind 0 and 1; any other tag opens on no skill.
  _PlayerSkill* current = tag >= 0 && tag < SKILL_SLOTS ? slots[tag].skill : nullptr;
  eng::Node* list = CUiKit::pushFeature(kind == SKILL_TYPE_MAJOR ? "CPersonalInfoLayer::majorSkillCallback"
                                                                 : "CPersonalInfoLayer::assistSkillCallback",
                                        "ccbi/CPersonalSkillLayer.ccbi", CUiKit::loadersFor({"CPersonalSkillLayer"}));
  if (auto* skills = dynamic_cast<IPersonalSkillList*>(list)) skills->updateInfo(kind, current);
}

void CPersonalInfoLayer::rageSkillCallback(eng::Ref*) {
  // Set before the panel is added, so the panel can read it while loading.
  rt()->setDataBool(CRunTimeData::RT_RAGE_SKILL_FOR_SPRITE, false);
  setMenuEnable(false);
  if (!CUiKit::addPanel("CPersonalInfoLayer::rageSkillCallback", this, "ccbi/CRageSkillLayer.ccbi",
                        CUiKit::loadersFor({"CRageSkillLayer"})))
    setMenuEnable(true);
}

void CPersonalInfoLayer::helpCallback(eng::Ref*) {}

void CPersonalInfoLayer::returnCallback(eng::Ref*) { eng::Director::get()->popScene(); }

// The cells take their own enable call, so switching m_mMenu alone would leave them open to
// presses.
void CPersonalInfoLayer::setCellMenus(bool enable) {
  for (CMyEquipButtonLayer* cell : m_arrWorn)
    if (cell) cell->setMenuEnable(enable);
  for (CMyEquipButtonLayer* cell : m_arrPackage)
    if (cell) cell->setMenuEnable(enable);
}

void CPersonalInfoLayer::setMenuEnable(bool enable) {
  if (m_mMenu) m_mMenu->setEnabled(enable);
  setCellMenus(enable);
}

// Touches the sheet's own menu only; the cells keep the state last given to them.
void CPersonalInfoLayer::restoreState() {
  if (m_mMenu) m_mMenu->setEnabled(true);
}

// ---- the guide ----

CGuideSign* CPersonalInfoLayer::getGuideSign() {
  // Made on first need and kept, so later calls move the same sign instead of adding another.
  if (!m_pGuideSign) m_pGuideSign = CGuideSign::parkedOn(this);
  return m_pGuideSign;
}

void CPersonalInfoLayer::updateGuideState() {
  if (rt()->getDataInt(CRunTimeData::RT_GUIDE_ID) != kEquipGuide) return;
  // Everything is locked first and the first package cell opened after it; the other order would
  // lock that cell too. The sign lands at (305, 225), the cell's position plus the shift.
  setMenuEnable(false);
  if (m_arrPackage[0]) m_arrPackage[0]->setMenuEnable(true);
  if (CGuideSign* sign = getGuideSign()) sign->setPosition(kPackagePos[0] + kGuideSignShift);
}

// ---- building ----

CMyEquipButtonLayer* CPersonalInfoLayer::addCell(int index, bool worn) {
  // The cell starts without a piece; showWorn and updatePackageEquipment fill it later. For a
  // package cell the index is its place on the page, not a body slot.
  CMyEquipButtonLayer* cell = CMyEquipButtonLayer::layer(this, index, worn, false, nullptr);
  if (!cell) return nullptr;
  cell->setScale(kCellScale);
  cell->setAnchorPoint(eng::Point(0, 0));
  cell->setPosition(worn ? kWornPos[index] : kPackagePos[index]);
  // Gives ids such as worn0 and package3, which tell the two groups apart although their indexes
  // overlap.
  cell->setFileId((worn ? "worn" : "package") + std::to_string(index));
  addChild(cell);
  return cell;
}

void CPersonalInfoLayer::buildCells() {
  for (int i = 0; i < SLOT_COUNT; ++i) m_arrWorn[static_cast<size_t>(i)] = addCell(i, true);
  for (int i = 0; i < PAGE_SIZE; ++i) m_arrPackage[static_cast<size_t>(i)] = addCell(i, false);
}

void CPersonalInfoLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
  updateGuideState();
}

CPersonalInfoLayer::Callbacks CPersonalInfoLayer::callbacks() {
  return {ENG_SEL(CPersonalInfoLayer::leftCallback),        ENG_SEL(CPersonalInfoLayer::rightCallback),
          ENG_SEL(CPersonalInfoLayer::majorSkillCallback),  ENG_SEL(CPersonalInfoLayer::rageSkillCallback),
          ENG_SEL(CPersonalInfoLayer::assistSkillCallback), ENG_SEL(CPersonalInfoLayer::helpCallback),
          ENG_SEL(CPersonalInfoLayer::returnCallback)};
}

void CPersonalInfoLayer::bindMembers(eng::MemberBinder& binder) {
  // The names are the keys the binder matches, so they must stay the same as in the scene file.
  // onNodeLoaded uses these fields, so binding has to come before it.
  binder.bind("m_mMenu", m_mMenu, __LINE__);
  binder.bind("m_mLeft", m_mLeft, __LINE__);
  binder.bind("m_mRight", m_mRight, __LINE__);
  binder.bind("m_mMajorSkillFirst", m_mMajorSkillFirst, __LINE__);
  binder.bind("m_mMajorSkillSecond", m_mMajorSkillSecond, __LINE__);
  binder.bind("m_mAssistSkillFirst", m_mAssistSkillFirst, __LINE__);
  binder.bind("m_mAssistSkillSecond", m_mAssistSkillSecond, __LINE__);
  binder.bind("m_mRageSkill", m_mRageSkill, __LINE__);
  binder.bind("m_sMajorSkillFirstUnEquip", m_sMajorSkillFirstUnEquip, __LINE__);
  binder.bind("m_sMajorSkillSecondUnEquip", m_sMajorSkillSecondUnEquip, __LINE__);
  binder.bind("m_sAssistSkillFirstUnEquip", m_sAssistSkillFirstUnEquip, __LINE__);
  binder.bind("m_sAssistSkillSecondUnEquip", m_sAssistSkillSecondUnEquip, __LINE__);
  binder.bind("m_playerPose", m_playerPose, __LINE__);
  binder.bind("m_lPersonalName", m_lPersonalName, __LINE__);
  binder.bind("m_lPersonalLevel", m_lPersonalLevel, __LINE__);
  binder.bind("m_lPersonalBlood", m_lPersonalBlood, __LINE__);
  binder.bind("m_lPersonalMana", m_lPersonalMana, __LINE__);
  binder.bind("m_lPersonalAttack", m_lPersonalAttack, __LINE__);
  binder.bind("m_lPersonalDefense", m_lPersonalDefense, __LINE__);
  binder.bind("m_lPersonalAgile", m_lPersonalAgile, __LINE__);
  binder.bind("m_lPersonalExperience", m_lPersonalExperience, __LINE__);
  binder.bind("m_lRageSkillLabel", m_lRageSkillLabel, __LINE__);
}

void CPersonalInfoLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  if (!isWellFormed()) return;  // not opened: its openers drop it
  CPbModel::sharedPbModel()->addPlayerRecordListener(this);
  // The frames must be loaded before the building steps, because buildExpBar looks its pictures up
  // by frame name.
  eng::FrameCache::get()->addSheet(SHEET);
  buildCells();
  buildExpBar();
  buildSkillLabels();
  // The rage button and label are hidden before the skills are read, because updatePersonSkillInfo
  // only ever shows them. In the other order an equipped rage skill would vanish again.
  if (m_mRageSkill) m_mRageSkill->setVisible(false);
  if (m_lRageSkillLabel) m_lRageSkillLabel->setVisible(false);
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  updatePersonSkillInfo(player ? player->skills : std::vector<_PlayerSkill*>());
  showWorn();
  updatePackageEquipment();
}
