// The player's skill list: the rows, the chosen skill's details and requirements, the buttons'
// look, and the scene-file hooks.
#include "CPersonalSkillLayer.h"

#include <algorithm>

#include "CConfig.h"
#include "CMyPersonalSkillButtonLayer.h"
#include "CProtocolClient.h"
#include "CTools.h"
#include "ClientRecords.h"
#include "ConfigRows.h"

namespace {
const eng::Point kViewAt(28, 50);
const eng::Color3B kLacking(255, 0, 0);

using uikit::text;

// A null label is skipped, so callers pass the bound labels without testing them first.
void setText(eng::Label* label, const std::string& value) {
  if (label) label->setString(value);
}

// Works for labels, menu items and sprites alike; a null node is skipped as in setText.
template <class T>
void show(T* node, bool visible) {
  if (node) node->setVisible(visible);
}

// A requirement and, right after it, what the player has: red when it falls short.
void showHeld(eng::Label* need, eng::Label* held, int has, int needed) {
  // Only the held amount is required: a null need label just leaves held where it stands.
  if (!held) return;
  held->setString(std::to_string(has));
  held->setColor(has < needed ? kLacking : eng::Color3B::BLACK);
  // The width of need is read here, so its text has to be set before this call. With need at x 40
  // and 60 wide, held goes to x 100, which is need's right edge when need is anchored at its left;
  // held keeps its own y.
  if (need) held->setPosition(eng::Point(need->getPosition().x + need->getContentSize().width, held->getPosition().y));
}

// The default covers KIND_ASSIST and also any type the table does not know.
const char* typeKey(int skillType) {
  switch (skillType) {
    case CPersonalSkillLayer::KIND_MAJOR: return "majorskill";
    case CPersonalSkillLayer::KIND_RAGE: return "rageskill";
    default: return "assistskill";
  }
}

// A target count of 0 means the whole side, any other count is put into the text: type 3 with
// count 2 formats "enemytarget" with 2. An unknown target type gives an empty string, which clears
// the label instead of leaving the last skill's text.
std::string targetText(const _CharacterSkillDataCfg& row) {
  switch (row.targetType) {
    case 2: return text("playerselftarget");
    case 3: return row.targetCount == 0 ? text("enemytargetall") : CTools::formatString("enemytarget", row.targetCount);
    case 1:
      return row.targetCount == 0 ? text("selftspritetargetall")
                                  : CTools::formatString("selftspritetarget", row.targetCount);
    default: return "";
  }
}
}  // namespace

CPersonalSkillLayer::CPersonalSkillLayer() = default;

CPersonalSkillLayer::~CPersonalSkillLayer() {
  // Pairs with the registration in onNodeLoaded; without it the model would go on calling a
  // destroyed list. existing() may give null, so the destructor does not count on the model still
  // being there.
  if (CPbModel* model = CPbModel::existing()) model->removePlayerRecordListener(this);
}

const _CharacterSkillDataCfg* CPersonalSkillLayer::rowOf(int skillId) {
  // Ids of 0 and below stop here, because the cast would turn -1 into a huge unsigned id.
  return skillId > 0 ? CConfig::sharedConfig()->getCharacterSkillDataCfg(static_cast<unsigned>(skillId)) : nullptr;
}

const _CharacterSkillDataCfg* CPersonalSkillLayer::nextRowOf(const _PlayerSkill& skill) {
  const _CharacterSkillDataCfg* row = rowOf(skill.skillId);
  const _CharacterSkillDataCfg* next = row ? rowOf(skill.skillId + 1) : nullptr;
  // The series test is what ends a skill's levels: if row 21 is of series 5 and row 22 of series
  // 6, a skill with id 21 gets null and counts as being at its top level.
  return next && next->seriesId == row->seriesId ? next : nullptr;
}

_PlayerSkill* CPersonalSkillLayer::skillById(int skillId) {
  _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  if (!player) return nullptr;
  // The pointer returned belongs to the player record and is good only until that record is
  // replaced; code that waits for an answer keeps the id and looks the skill up again.
  for (_PlayerSkill* skill : player->skills)
    if (skill && skill->skillId == skillId) return skill;
  return nullptr;
}

void CPersonalSkillLayer::setMenuEnable(bool enable) {
  if (m_mMenu) m_mMenu->setEnabled(enable);
  // The rows carry menus of their own, so switching m_mMenu off alone would leave them open to
  // taps during a request or a dialog.
  for (CMyPersonalSkillButtonLayer* row : m_pRows) row->setMenuEnable(enable);
  if (m_pScrollView) m_pScrollView->setTouchEnabled(enable);
}

// ---- the list ----

void CPersonalSkillLayer::updateInfo(int kind, _PlayerSkill* current) {
  // Without a current skill the slot's data stays as it was; on a new list that is null and -1, so
  // an equip replaces nothing and the name stays hidden.
  if (current) {
    m_pCurrentSkill = current;
    m_nCurrentSkillId = current->skillId;
    const _CharacterSkillDataCfg* row = rowOf(current->skillId);
    setText(m_lCurrentSkillName, row ? row->name : "");
    show(m_lCurrentSkillName.get(), true);
  }
  // The kind has to be set before the rebuild, since listed() filters by it.
  m_nKind = kind;
  updateSkillLayer();
}

bool CPersonalSkillLayer::listed(const _PlayerSkill& skill, int playerLevel) const {
  if (skill.hidden) return false;
  const _CharacterSkillDataCfg* row = rowOf(skill.skillId);
  // Two separate columns are tested: skillKind keeps rage skills out, skillType has to match the
  // kind the list was opened for. A row of level 10 is left out for a player of level 9, and a
  // skill without a config row is left out too.
  return row && row->skillKind != KIND_RAGE && row->skillType == m_nKind && playerLevel >= row->level;
}

void CPersonalSkillLayer::updateSkillLayer() {
  // Rebuilds all rows from the player record, while the container and the scroll view are made
  // once and reused. Without a player the list is empty and the details are hidden.
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  std::vector<_PlayerSkill*> skills;
  if (player) {
    // Those not learned first, then the learned ones, each group in the record's order.
    for (bool learned : {false, true})
      for (_PlayerSkill* skill : player->skills)
        if (skill && (skill->level > 0) == learned && listed(*skill, player->level) &&
            static_cast<int>(skills.size()) < ROWS_MAX)
          skills.push_back(skill);
  }
  if (!m_pContainer) m_pContainer = eng::Layer::create();
  m_pContainer->removeAllChildrenWithCleanup(true);
  // The old rows left with the container's children, so the pointers to them are dropped before
  // anything can use them.
  m_pRows.clear();
  m_pSelectedRow = nullptr;
  m_pSelectedSkill = nullptr;
  // Never lower than the view, so a short list still hangs from the top: 3 rows need 102 but get
  // 175, while 6 rows get 204.
  const float height = std::max(VIEW_SIZE, ROW_STEP * static_cast<float>(skills.size()));
  for (_PlayerSkill* skill : skills) {
    CMyPersonalSkillButtonLayer* row = CMyPersonalSkillButtonLayer::layer(this, skill);
    if (!row) continue;
    // The y axis points up, so the first row sits highest: with 6 rows the first is at 204 - 34 =
    // 170 and the last at 0. Counting m_pRows instead of the loop's turns leaves no gap for a row
    // that could not be made.
    row->setPosition(eng::Point(ROW_X, height - ROW_STEP * static_cast<float>(m_pRows.size() + 1)));
    // The tag is the row's index in m_pRows; onSkillSelected reads it back as the selected index.
    row->setTag(static_cast<int>(m_pRows.size()));
    m_pContainer->addChild(row);
    m_pRows.push_back(row);
  }
  m_pContainer->setAnchorPoint(eng::Point(0, 0));
  m_pContainer->setPosition(eng::Point(0, 0));
  m_pContainer->setContentSize(eng::Size(CMyPersonalSkillButtonLayer::WIDTH, height));
  if (!m_pScrollView) {
    m_pScrollView = eng::ScrollView::create(eng::Size(VIEW_SIZE, VIEW_SIZE), m_pContainer);
    m_pScrollView->setContentOffset(eng::Point(0, 0), false);
    m_pScrollView->setDirection(eng::ScrollDirection::Vertical);
    m_pScrollView->setPosition(kViewAt);
    addChild(m_pScrollView);
  }
  // Needed on each rebuild, since the number of rows may have changed after the scroll view was
  // made.
  m_pScrollView->setContentSize(eng::Size(CMyPersonalSkillButtonLayer::WIDTH, height));
  // The selected index outlives the rebuild, so the choice is kept by place and not by skill. It
  // starts at 0, which chooses the first row of a new list; an index past the last row hides the
  // details.
  if (m_nSelectedIndex >= 0 && m_nSelectedIndex < static_cast<int>(m_pRows.size())) {
    onSkillSelected(m_pRows[static_cast<size_t>(m_nSelectedIndex)]);
    // The lowest offset for this height: 10 rows are 340 high, so top is -165 and a saved offset
    // of -200 becomes -165. As height is at least VIEW_SIZE, top is at most 0 and the clamp's
    // bounds stay in order.
    const int top = static_cast<int>(VIEW_SIZE - height);
    m_pScrollView->setContentOffset(eng::Point(0, static_cast<float>(std::clamp(m_nOffsetY, top, 0))), false);
  } else {
    setSkillInfoVisible(false);
  }
}

void CPersonalSkillLayer::onSkillSelected(CMyPersonalSkillButtonLayer* row) {
  for (CMyPersonalSkillButtonLayer* each : m_pRows) each->setSkillSelected(false);
  // A null row only clears the highlights; the selected skill and its details stay.
  if (!row) return;
  row->setSkillSelected(true);
  m_pSelectedRow = row;
  m_nSelectedIndex = row->getTag();
  m_pSelectedSkill = row->getSkillInfo();
  updateSkillInfo(m_pSelectedSkill);
}

// ---- the details ----

void CPersonalSkillLayer::setSkillInfoVisible(bool visible) {
  // Showing and hiding are not symmetric: true shows only the labels, because which buttons belong
  // there depends on the skill and is left to showButtons. False hides the buttons as well.
  show(m_sNature.get(), false);
  for (eng::Label* label : {m_lName.get(), m_lLevel.get(), m_lAttack.get(), m_lType.get(), m_lTarget.get(),
                            m_lCostMana.get(), m_lDescr.get(), m_lLearnRequireLabel.get(), m_lLevelRequire.get(),
                            m_lCoinRequire.get(), m_lUserCoin.get(), m_lRuneRequire.get(), m_lUserRune.get()})
    show(label, visible);
  if (visible) return;
  for (eng::Node* node : {static_cast<eng::Node*>(m_sLearned), static_cast<eng::Node*>(m_mLearnSkill),
                          static_cast<eng::Node*>(m_sLearnSkillLabel), static_cast<eng::Node*>(m_mStrengthenSkill),
                          static_cast<eng::Node*>(m_sStrengthenSkillLabel), static_cast<eng::Node*>(m_mEquipSkill),
                          static_cast<eng::Node*>(m_sEquipSkillLabel)})
    show(node, false);
}

void CPersonalSkillLayer::updateSkillInfo(_PlayerSkill* skill) {
  const _PlayerInfo* player = CPbModel::sharedPbModel()->player();
  const _CharacterSkillDataCfg* row = skill ? rowOf(skill->skillId) : nullptr;
  // A skill without a config row, or no player to compare it with, hides the details instead of
  // leaving the previous skill's values on screen.
  if (!row || !player) return setSkillInfoVisible(false);
  setText(m_lName, row->name);
  setText(m_lLevel, "Lv." + std::to_string(skill->level));
  setText(m_lAttack, text("attack") + ": " + std::to_string(row->power));
  setText(m_lType, text("skilltype") + ": " + text(typeKey(row->skillType)));
  setText(m_lTarget, targetText(*row));
  setText(m_lCostMana, text("cost") + ": " + std::to_string(row->manaCost) + text("mana"));
  setText(m_lDescr, row->text34);
  showRequirements(*skill, *player);
  setSkillInfoVisible(true);
  // Has to run for each skill shown, since setSkillInfoVisible(true) leaves the buttons as the
  // last skill had them.
  showButtons(*skill);
}

void CPersonalSkillLayer::showRequirements(const _PlayerSkill& skill, const _PlayerInfo& player) {
  const bool learned = skill.level > 0;
  // An unlearned skill pays for its own row, a learned one for the row after it: id 30 costs what
  // row 30 says to learn and what row 31 says to upgrade.
  const _CharacterSkillDataCfg* step = learned ? nextRowOf(skill) : rowOf(skill.skillId);
  if (!step) {
    // At its top level: nothing more to pay.
    setText(m_lLearnRequireLabel, text("strengthenSkillMax"));
    // These are emptied, not hidden, because updateSkillInfo makes all the labels visible right
    // after this.
    for (eng::Label* label : {m_lLevelRequire.get(), m_lCoinRequire.get(), m_lUserCoin.get(), m_lRuneRequire.get(),
                              m_lUserRune.get()})
      setText(label, "");
    return;
  }
  setText(m_lLearnRequireLabel, text(learned ? "strengthenSkillNeed" : "learnSkillNeed"));
  setText(m_lLevelRequire, "Lv. " + std::to_string(step->level));
  if (m_lLevelRequire) m_lLevelRequire->setColor(player.level < step->level ? kLacking : eng::Color3B::BLACK);
  // Set before showHeld, which places the player's coins by this text's width; the rune pair below
  // follows the same order.
  setText(m_lCoinRequire, text("coin") + " " + std::to_string(step->moneyCost) + "/");
  showHeld(m_lCoinRequire, m_lUserCoin, player.gold, step->moneyCost);
  setText(m_lRuneRequire, text("runes") + " x" + std::to_string(step->runeCost) + "/");
  showHeld(m_lRuneRequire, m_lUserRune, CPbModel::sharedPbModel()->getItemQuantity(RUNE_ITEM), step->runeCost);
}

void CPersonalSkillLayer::showButtons(const _PlayerSkill& skill) {
  const bool learned = skill.level > 0;
  // Strengthen and equip may show together: a learned skill that is not active and has a next
  // level offers both. An unlearned skill offers only learning.
  const bool upgradable = learned && nextRowOf(skill) != nullptr;
  const bool equippable = learned && !skill.active;
  show(m_sLearned.get(), learned);
  show(m_mLearnSkill.get(), !learned);
  show(m_sLearnSkillLabel.get(), !learned);
  show(m_mStrengthenSkill.get(), upgradable);
  show(m_sStrengthenSkillLabel.get(), upgradable);
  if (m_mStrengthenSkill) m_mStrengthenSkill->setEnabled(true);
  show(m_mEquipSkill.get(), equippable);
  show(m_sEquipSkillLabel.get(), equippable);
}

// ---- entering, a new record and the scene-file hooks ----

void CPersonalSkillLayer::onEnter() {
  eng::Layer::onEnter();
  // The time-out gives up what the spinner waited for: its late answer changes nothing.
  m_popups.givesUp(m_pending);
  CTools::scaleChild(this);
  // The client has one observer, so the list takes the place again each time it comes back on
  // stage.
  CProtocolClient::sharedProtocolClient()->setObserver(this);
  // Back from the shop the coins and runes may have changed.
  if (m_pSelectedSkill) updateSkillInfo(m_pSelectedSkill);
}

void CPersonalSkillLayer::onExit() {
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  // Cleared only while it is still this list: another screen may have taken the place already, and
  // clearing it then would cut that screen off from its answers.
  if (client->getObserver() == this) client->setObserver(nullptr);
  eng::Layer::onExit();
}

void CPersonalSkillLayer::onPlayerRecordReplaced() {
  // Every skill pointer went with the old record; the slot's skill is found again by id.
  m_pCurrentSkill = m_nCurrentSkillId >= 0 ? skillById(m_nCurrentSkillId) : nullptr;
  // The rebuild also drops the rows and the selected skill, the other pointers into the old
  // record, and chooses again by index.
  updateSkillLayer();
}

CPersonalSkillLayer::Callbacks CPersonalSkillLayer::callbacks() {
  // The braces fill Callbacks by position, so this order has to follow its declaration.
  return {ENG_SEL(CPersonalSkillLayer::equipSkillCallback), ENG_SEL(CPersonalSkillLayer::strengthenSkillCallback),
          ENG_SEL(CPersonalSkillLayer::learnSkillCallback), ENG_SEL(CPersonalSkillLayer::returnCallback),
          ENG_SEL(CPersonalSkillLayer::helpCallback)};
}

void CPersonalSkillLayer::bindMembers(eng::MemberBinder& binder) {
  bindPanel(binder);
}

void CPersonalSkillLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  if (!isWellFormed()) return;  // not opened: its openers drop it
  eng::FrameCache::get()->addSheet(SHEET);
  CPbModel::sharedPbModel()->addPlayerRecordListener(this);
  // Stays hidden until updateInfo is given the slot's skill.
  show(m_lCurrentSkillName.get(), false);
  setSkillInfoVisible(false);
}
