// The rest pen: building the strip, paging, picking a cell, the details and skills, the menus,
// the creature skills screen and the scene-file hooks.
#include "CSpriteRestColumnLayer.h"

#include <algorithm>
#include <cstdio>

#include "CConfig.h"
#include "CGuideSign.h"
#include "CMySpriteButtonLayer.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CSpriteInfoLayer.h"
#include "CSpriteLayer.h"
#include "CTools.h"
#include "CUiKit.h"

const eng::Point CSpriteRestColumnLayer::VIEW_POS(47, 181);

namespace {
const float kCellY = 8.0f;
const eng::Point kFirstCellGuide(70, 220);
const int kTeamGuide = 7;
// Both arrows page with this one setting, which uses the same cell width that updateSpritesLayer
// places the cells with.
const CStripPaging kPaging{CSpriteRestColumnLayer::CELL_WIDTH, CSpriteRestColumnLayer::CELLS_SHOWN};

// Entry s of this list and of the next belong to the same skill slot. Both are read up to
// SLOT_COUNT, so a larger count needs more names here.
const char* const kSkillButtons[] = {"m_mFirstSkill", "m_mSecondSkill", "m_mThirdSkill", "m_mFourthSkill"};
const char* const kUnEquipMarks[] = {"m_sFirstSkillUnEquip", "m_sSecondSkillUnEquip", "m_sThirdSkillUnEquip",
                                     "m_sFourthSkillUnEquip"};

CRunTimeData* rt() { return CRunTimeData::sharedRunTimeData(); }
int guideId() { return rt()->getDataInt(CRunTimeData::RT_GUIDE_ID); }
}  // namespace

CSpriteRestColumnLayer::~CSpriteRestColumnLayer() {
  // The model must not keep a pointer to a destroyed listener. existing() is asked so that taking
  // the panel down does not create a model.
  if (CPbModel* model = CPbModel::existing()) model->removePlayerRecordListener(this);
}

_PlayerInfo* CSpriteRestColumnLayer::player() const { return CPbModel::sharedPbModel()->player(); }

int CSpriteRestColumnLayer::selectedIndex() const {
  const _PlayerInfo* me = player();
  if (!me || !m_pSelected) return -1;
  const int index = m_pSelected->getSpriteIndex();
  if (index < 0 || index >= static_cast<int>(me->sprites.size())) return -1;
  const _SpriteInfo* sprite = me->sprites[static_cast<size_t>(index)];
  // The cell's index counts only while the record still holds the same creature object there and
  // it still rests. A creature that went to a battle slot, or a list that shifted, gives -1 and
  // not a neighbour's index.
  return sprite && sprite == m_pSelected->getSpriteInfo() && sprite->position == 0 ? index : -1;
}

// ---- the strip ----

void CSpriteRestColumnLayer::updateSpritesLayer() {
  const _PlayerInfo* me = player();
  // Counted ahead of building, because the number decides the strip's width and the arrows, and
  // showCount gives the full number even when CELLS_MAX limits the cells.
  m_iRestingCount = 0;
  if (me)
    for (const _SpriteInfo* sprite : me->sprites)
      if (sprite && sprite->position == 0) ++m_iRestingCount;
  const int shown = std::min(m_iRestingCount, CELLS_MAX);
  if (shown < m_iRestingCount)
    eng::log("CSpriteRestColumnLayer::updateSpritesLayer  %d resting creatures, showing %d", m_iRestingCount, shown);
  if (!m_pStrip) m_pStrip = eng::Layer::create();
  m_pStrip->removeAllChildrenWithCleanup(true);
  // The cells were children of the strip and have just been removed, so the pointers to them, the
  // selected one included, are dropped at once.
  m_vecCells.clear();
  m_pSelected = nullptr;
  setSpriteInfoVisible(false);
  int width = static_cast<int>(CELL_WIDTH) * shown;
  // The strip starts at its beginning: paging is possible one way if the cells are wider than the
  // view, and not yet the other way.
  if (m_mLeft) m_mLeft->setEnabled(width > VIEW_WIDTH);
  if (m_mRight) m_mRight->setEnabled(false);
  // Widened after the arrows are set, so that a short strip still fills the view without switching
  // an arrow on.
  width = std::max(width, static_cast<int>(VIEW_WIDTH));
  // i walks the player's list while the cell count gives the place in the strip. With positions 0,
  // 2, 0 the creatures at 0 and 2 get cells 0 and 1, and cell 1 keeps index 2. A cell that cannot
  // be made is skipped without leaving a gap.
  for (size_t i = 0; me && i < me->sprites.size() && static_cast<int>(m_vecCells.size()) < shown; ++i) {
    _SpriteInfo* sprite = me->sprites[i];
    if (!sprite || sprite->position != 0) continue;
    CMySpriteButtonLayer* cell = CMySpriteButtonLayer::layer(this, true, sprite, static_cast<int>(i));
    if (!cell) continue;
    cell->setPosition(eng::Point(CELL_WIDTH * static_cast<float>(m_vecCells.size()), kCellY));
    cell->getButton()->setFileId("rest" + std::to_string(m_vecCells.size()));
    m_pStrip->addChild(cell);
    m_vecCells.push_back(cell);
  }
  buildStrip(width);
  showCount();
}

void CSpriteRestColumnLayer::buildStrip(int width) {
  m_pStrip->setAnchorPoint(eng::Point(0, 0));
  // A rebuilt strip goes back to its beginning, which matches the arrow states updateSpritesLayer
  // has just set.
  m_pStrip->setPosition(eng::Point(0, 0));
  m_pStrip->setContentSize(eng::Size(static_cast<float>(width), STRIP_HEIGHT));
  // The view is made once around the strip, which later rebuilds empty and fill again. Just the
  // content size follows the new width each time.
  if (!m_pScrollView) {
    m_pScrollView = eng::ScrollView::create(eng::Size(VIEW_WIDTH, VIEW_HEIGHT), m_pStrip);
    m_pScrollView->setContentOffset(eng::Point(0, 0), false);
    m_pScrollView->setDirection(eng::ScrollDirection::Horizontal);
    m_pScrollView->setPosition(VIEW_POS);
    addChild(m_pScrollView);
  }
  m_pScrollView->setContentSize(eng::Size(static_cast<float>(width), VIEW_HEIGHT));
}

void CSpriteRestColumnLayer::showCount() {
  if (!m_lRestColumnNum) return;
  const _PlayerInfo* me = player();
  // Two ints with sign and the separators take at most 27 characters, so 64 is ample, and snprintf
  // would cut the text rather than overrun it.
  char count[64];
  std::snprintf(count, sizeof count, ": %d / %d", m_iRestingCount, me ? me->restSpriteCapacity : 0);
  m_lRestColumnNum->setString(CConfig::sharedConfig()->getString("columnnum") + count);
}

void CSpriteRestColumnLayer::leftCallback(eng::Ref*) {
  kPaging.pageLeft(m_pScrollView, m_mLeft, m_mRight, static_cast<int>(m_vecCells.size()));
}

void CSpriteRestColumnLayer::rightCallback(eng::Ref*) {
  kPaging.pageRight(m_pScrollView, m_mLeft, m_mRight, static_cast<int>(m_vecCells.size()));
}

// ---- picking a cell ----

void CSpriteRestColumnLayer::onSpriteSelected(CMySpriteButtonLayer* cell) {
  if (guideId() == kTeamGuide) {
    rt()->setDataInt(CRunTimeData::RT_GUIDE_STEP, 3);
    // Of the tab's own menu just the fight button stays usable, and the frame's pointer moves to
    // it.
    CTools::enableMenuItemExcept(m_mMenu, m_mFight, false);
    auto* team = dynamic_cast<CSpriteLayer*>(getParent());
    CGuideSign* sign = team ? team->getGuideSign() : nullptr;
    if (sign && m_mFight) sign->setPosition(m_mFight->getPosition());
  }
  // The pointer is compared with the current cells before it is used, so null or a cell from
  // before a rebuild is turned away without being read.
  if (!cell || std::find(m_vecCells.begin(), m_vecCells.end(), cell) == m_vecCells.end()) return;
  if (!cell->isAvaliableSelelcted()) return;
  for (CMySpriteButtonLayer* each : m_vecCells) each->setSpriteSelected(each == cell);
  if (m_spriteInfo) m_spriteInfo->updateSpriteInfo(cell->getSpriteInfo(), cell->getSpriteIndex());
  // Set before updateSkillInfo, which returns at once when nothing is selected.
  m_pSelected = cell;
  setSpriteInfoVisible(true);
  updateSkillInfo();
}

void CSpriteRestColumnLayer::setSpriteInfoVisible(bool visible) {
  // These parts belong to the selected creature and appear or vanish together. Parts missing from
  // the scene are null and skipped.
  eng::Node* const parts[] = {m_spriteInfo,       m_sSkillBackground,    m_mFight,
                              m_mFreeCaptive,     m_sFightLabel,         m_sFreeCaptiveLabel,
                              m_arrSkillButtons[0], m_arrSkillButtons[1], m_arrSkillButtons[2],
                              m_arrSkillButtons[3]};
  for (eng::Node* part : parts)
    if (part) part->setVisible(visible);
  m_skills.setVisible(visible);
}

void CSpriteRestColumnLayer::updateSkillInfo() {
  if (!m_pSelected) return;
  // A selection that is no longer a resting creature of the record empties the skill display
  // instead of showing old skills.
  m_skills.fill(selectedIndex() >= 0 ? m_pSelected->getSpriteInfo() : nullptr);
}

void CSpriteRestColumnLayer::updateRageSkill(const std::string& name) {
  if (m_spriteInfo) m_spriteInfo->updateRageSkill(name);
}

// ---- menus ----

void CSpriteRestColumnLayer::setMenuEnable(bool enable) {
  // The switch goes up to the frame and down to the details, cells and scrolling, so the whole tab
  // locks together. The frame switches just its own menu and does not call back, so this cannot
  // loop.
  if (auto* holder = dynamic_cast<IMenuSwitch*>(getParent())) holder->setMenuEnable(enable);
  if (m_mMenu) m_mMenu->setEnabled(enable);
  if (m_spriteInfo) m_spriteInfo->setMenuEnable(enable);
  for (CMySpriteButtonLayer* cell : m_vecCells) cell->setMenuEnable(enable);
  if (m_pScrollView) m_pScrollView->setTouchEnabled(enable);
}

// ---- the battle slots the send may take ----

bool CSpriteRestColumnLayer::findFightPositionIsUsed(int position) const {
  const _PlayerInfo* me = player();
  // Without a record, or above the opened capacity, a slot counts as used, so the search below
  // cannot offer a locked one.
  if (!me || position > me->battleSpriteCapacity) return true;
  return std::any_of(me->sprites.begin(), me->sprites.end(),
                     [position](const _SpriteInfo* sprite) { return sprite && sprite->position == position; });
}

int CSpriteRestColumnLayer::findFightPosition() {
  m_iFightPosition = -1;
  // The lowest free slot wins. With capacity 3 and slots 1 and 3 taken the result is 2; with
  // capacity 2 and both taken it stays -1.
  for (int p = 1; p <= SLOT_COUNT && m_iFightPosition < 0; ++p)
    if (!findFightPositionIsUsed(p)) m_iFightPosition = p;
  eng::log("sprite rest columnlayer find fight position %d", m_iFightPosition);
  return m_iFightPosition;
}

// ---- the creature skills screen ----

void CSpriteRestColumnLayer::skillCallback(eng::Ref* sender) {
  auto* button = dynamic_cast<eng::Node*>(sender);
  // A valid index also proves that a cell is selected, so m_pSelected can be used below without
  // another check.
  const int index = selectedIndex();
  if (!button || index < 0) return;
  _SpriteInfo* sprite = m_pSelected->getSpriteInfo();
  _SpriteSkill* shown = m_skills.shownSkill(button->getTag());
  // Nothing is pushed for a screen that is not there; the tab stays as it was.
  eng::Node* layer = CUiKit::pushFeature("CSpriteRestColumnLayer::skillCallback", SKILL_CCBI,
                                         CUiKit::loadersFor({"CSkillLayer"}));
  if (auto* skills = dynamic_cast<ISpriteSkillScreen*>(layer)) skills->updateInfo(sprite, index, shown);
}

// ---- the guide and the scene-file hooks ----

void CSpriteRestColumnLayer::updateGuideState() {
  if (guideId() != kTeamGuide || rt()->getDataInt(CRunTimeData::RT_GUIDE_STEP) != 2) return;
  auto* team = dynamic_cast<CSpriteLayer*>(getParent());
  if (CGuideSign* sign = team ? team->getGuideSign() : nullptr) sign->setPosition(kFirstCellGuide);
}

void CSpriteRestColumnLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  if (!isWellFormed()) return;  // not opened: its openers drop it
  // The details are a panel inside this one. If they are missing or malformed, this tab is
  // malformed too and is dropped before it registers as a listener.
  if (!m_spriteInfo || !m_spriteInfo->isWellFormed()) {
    if (!m_spriteInfo) eng::log("CSpriteRestColumnLayer::onNodeLoaded  no m_spriteInfo");
    markMalformed();
    return;
  }
  eng::FrameCache::get()->addSheet(SHEET);
  CPbModel::sharedPbModel()->addPlayerRecordListener(this);
  // The skill display is built and given its marks before updateSpritesLayer, which already hides
  // it through setSpriteInfoVisible.
  m_skills.build(this);
  std::array<eng::Node*, SLOT_COUNT> marks{};
  for (size_t s = 0; s < SLOT_COUNT; ++s) marks[s] = m_arrUnEquipMarks[s];
  m_skills.setMarks(marks);
  updateSpritesLayer();
  setSpriteInfoVisible(false);
}

void CSpriteRestColumnLayer::onEnter() {
  eng::Layer::onEnter();
  // The time-out gives up what the spinner waited for: its late answer changes nothing.
  m_popups.givesUp(m_pending);
  CProtocolClient::sharedProtocolClient()->setObserver(this);
  updateGuideState();
  CTools::scaleChild(this);
}

void CSpriteRestColumnLayer::onExit() {
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  // Another panel may have become the observer meanwhile, and clearing it unasked would cut that
  // panel off from its replies.
  if (client->getObserver() == this) client->setObserver(nullptr);
  eng::Layer::onExit();
}

CSpriteRestColumnLayer::Callbacks CSpriteRestColumnLayer::callbacks() {
  return {ENG_SEL(CSpriteRestColumnLayer::skillCallback),  ENG_SEL(CSpriteRestColumnLayer::fightCallback),
          ENG_SEL(CSpriteRestColumnLayer::freeCaptiveCallback), ENG_SEL(CSpriteRestColumnLayer::expandCallback),
          ENG_SEL(CSpriteRestColumnLayer::leftCallback),   ENG_SEL(CSpriteRestColumnLayer::rightCallback)};
}

void CSpriteRestColumnLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_mMenu", m_mMenu, __LINE__);
  binder.bind("m_spriteInfo", m_spriteInfo, __LINE__);
  binder.bind("m_sSkillBackground", m_sSkillBackground, __LINE__);
  binder.bind("m_sFightLabel", m_sFightLabel, __LINE__);
  binder.bind("m_sFreeCaptiveLabel", m_sFreeCaptiveLabel, __LINE__);
  // The slot index ties each scene name to its place in the array, the same order in which
  // setSpriteInfoVisible and the marks use it.
  for (size_t s = 0; s < SLOT_COUNT; ++s) binder.bind(kSkillButtons[s], m_arrSkillButtons[s], __LINE__);
  binder.bind("m_mFight", m_mFight, __LINE__);
  binder.bind("m_mFreeCaptive", m_mFreeCaptive, __LINE__);
  binder.bind("m_mLeft", m_mLeft, __LINE__);
  binder.bind("m_mRight", m_mRight, __LINE__);
  for (size_t s = 0; s < SLOT_COUNT; ++s) binder.bind(kUnEquipMarks[s], m_arrUnEquipMarks[s], __LINE__);
  binder.bind("m_lRestColumnNum", m_lRestColumnNum, __LINE__);
}
