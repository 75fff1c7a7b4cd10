// The creature skills screen: the list, the details of the skill selected, the guide and the
// scene-file hooks. The requests and their answers are in CSkillRequests.cpp.
#include "CSkillLayer.h"

#include <algorithm>
#include <set>

#include "CConfig.h"
#include "CGuidePromptLayer.h"
#include "CGuideSign.h"
#include "CHelpLayer.h"
#include "CMySkillButtonLayer.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CSpriteLayer.h"
#include "CTools.h"

namespace {
const eng::Point kViewPos(28, 50);
// Height of the first row when all rows fit the view; a longer list is placed from the bottom
// instead.
const float kRowsTop = 141.0f;
const int kGuideSignZ = 304;
const char* const kNatureFrame = "nature_gold.png";

using uikit::text;
int guideId() { return CRunTimeData::sharedRunTimeData()->getDataInt(CRunTimeData::RT_GUIDE_ID); }
int guideStep() { return CRunTimeData::sharedRunTimeData()->getDataInt(CRunTimeData::RT_GUIDE_STEP); }

template <class T>
void show(T* node, bool visible) {
  // Null is accepted, so callers can pass scene-file members without checking each one.
  if (node) node->setVisible(visible);
}

void setText(eng::Label* label, const std::string& value) {
  if (label) label->setString(value);
}

// Black when the amount reaches what is asked, else red.
void colourBy(eng::Label* label, bool enough) {
  if (label) label->setColor(enough ? eng::Color3B(0, 0, 0) : eng::Color3B(255, 0, 0));
}

// The own amount reads on after the requirement's slash.
void placeAfter(eng::Label* own, eng::Label* requirement) {
  if (own && requirement) own->setPositionX(requirement->getPositionX() + requirement->getContentSize().width);
}

std::string typeText(int skillType) {
  static const char* const kTypes[] = {"physics", "magic", "rageskill"};
  // Types count from 1 and the array from 0: type 2 reads entry 1, "magic". Types such as 0 or 4
  // show a dash.
  return skillType >= 1 && skillType <= 3 ? text(kTypes[skillType - 1]) : std::string("-");
}
}  // namespace

CSkillLayer::~CSkillLayer() {
  // Pairs with the registration in onNodeLoaded; otherwise the model would go on calling a
  // destroyed screen. With no model there is nothing to leave.
  if (CPbModel* model = CPbModel::existing()) model->removePlayerRecordListener(this);
}

const _PetSkillsCfg* CSkillLayer::skillRow(int skillId, const char* caller) {
  return CMySkillButtonLayer::skillRow(skillId, caller);
}

const _PetSkillsCfg* CSkillLayer::nextRow(const _PetSkillsCfg& row) {
  // The next level of a skill is the table row with the following id, provided it belongs to the
  // same series. If row 12 is in series 3 and row 13 in series 4, row 12 is the top level and the
  // result is null.
  const _PetSkillsCfg* next = CConfig::sharedConfig()->getPetSkillsCfg(row.id + 1);
  return next && next->seriesId == row.seriesId ? next : nullptr;
}

_PlayerInfo* CSkillLayer::player() const { return CPbModel::sharedPbModel()->player(); }

_SpriteInfo* CSkillLayer::sprite() const {
  _PlayerInfo* me = player();
  // The index is checked against the current list on each call, so a creature list that has become
  // shorter gives null instead of a read past its end.
  if (!me || m_iSpriteIndex < 0 || m_iSpriteIndex >= static_cast<int>(me->sprites.size())) return nullptr;
  return me->sprites[static_cast<size_t>(m_iSpriteIndex)];
}

_SpriteSkill* CSkillLayer::skillAt(int skillIndex) const {
  _SpriteInfo* creature = sprite();
  // Index -1 stands for no skill and gives null, which the callers test for.
  if (!creature || skillIndex < 0 || skillIndex >= static_cast<int>(creature->skills.size())) return nullptr;
  return creature->skills[static_cast<size_t>(skillIndex)];
}

int CSkillLayer::runes() const { return CPbModel::sharedPbModel()->getItemQuantity(RUNES); }

// ---- what the opener calls ----

void CSkillLayer::updateInfo(_SpriteInfo* shownSprite, int index, _SpriteSkill* shown) {
  // Stored before the check because sprite() looks the creature up through this index.
  m_iSpriteIndex = index;
  if (sprite() != shownSprite) {
    eng::log("CSkillLayer::updateInfo  creature %d is not the player's creature at that index", index);
    // From here sprite() gives null, so the list comes out empty and no details are shown.
    m_iSpriteIndex = -1;
  }
  m_iSlotSkill = -1;
  if (_SpriteInfo* creature = sprite()) {
    for (size_t i = 0; i < creature->skills.size(); ++i)
      if (shown && creature->skills[i] == shown) m_iSlotSkill = static_cast<int>(i);
  }
  if (_SpriteSkill* slot = skillAt(m_iSlotSkill)) {
    const _PetSkillsCfg* row = skillRow(slot->skillId, "CSkillLayer::updateInfo");
    // A rage skill in the slot leaves the current-skill label hidden, just as the list leaves rage
    // skills out.
    if (row && row->skillType != RAGE_SKILL) {
      setText(m_lCurrentSkillName, row->name);
      show(m_lCurrentSkillName.get(), true);
    }
  }
  updateSkillLayer();
}

void CSkillLayer::setMenuEnable(bool enable) {
  if (m_mMenu) m_mMenu->setEnabled(enable);
  // Each row has a menu of its own, so locking the screen takes the main menu, the rows and the
  // scrolling together. Only rows that exist at this moment are reached.
  for (CMySkillButtonLayer* row : m_vecRows) row->setMenuEnable(enable);
  if (m_pListView) m_pListView->setTouchEnabled(enable);
}

void CSkillLayer::setSkillInfoVisible(bool visible) {
  for (eng::Label* label : {m_lName.get(), m_lLevel.get(), m_lAttack.get(), m_lType.get(), m_lTarget.get(),
                            m_lCostMana.get(), m_lDescr.get(), m_lLearnRequireLabel.get(), m_lLevelRequire.get(),
                            m_lCoinRequire.get(), m_lUserCoin.get(), m_lRuneRequire.get(), m_lUserRune.get()})
    show(label, visible);
  // The nature icon is hidden for both values of the argument.
  show(m_sNature.get(), false);
}

// ---- the list ----

std::vector<int> CSkillLayer::listedSkills() const {
  std::vector<int> out;
  _SpriteInfo* creature = sprite();
  if (!creature) return out;
  // Two passes put the unlearnt skills before the learnt ones and keep the creature's order inside
  // each group. Levels 2, 0, 1, 0 give the indexes 1, 3, 0, 2.
  for (bool learned : {false, true}) {
    for (size_t i = 0; i < creature->skills.size(); ++i) {
      const _SpriteSkill* skill = creature->skills[i];
      if (!skill || (skill->level > 0) != learned) continue;
      const _PetSkillsCfg* row = skillRow(skill->skillId, "CSkillLayer::updateSkillLayer");
      // Skills without a table row and rage skills are dropped before the limit is checked, so
      // they take up no place.
      if (!row || row->skillType == RAGE_SKILL) continue;
      // Learnt skills come in the second pass, so they are the first to be cut when the list is
      // full.
      if (static_cast<int>(out.size()) >= ROWS_MAX) return out;
      out.push_back(static_cast<int>(i));
    }
  }
  return out;
}

void CSkillLayer::updateSkillLayer() {
  const std::vector<int> listed = listedSkills();
  // The container is made once and emptied on each rebuild, because the scroll view keeps showing
  // the same one.
  if (!m_pContainer) m_pContainer = eng::Layer::create();
  m_pContainer->removeAllChildrenWithCleanup(true);
  // The removed rows may be gone now, so the list of rows and the selected row are cleared before
  // anything can use them.
  m_vecRows.clear();
  m_pSelectedRow = nullptr;
  _SpriteInfo* creature = sprite();
  // The list is empty when there is no creature, so creature is not null inside the loop.
  for (int skillIndex : listed) {
    CMySkillButtonLayer* row =
        CMySkillButtonLayer::layer(this, creature->skills[static_cast<size_t>(skillIndex)], skillIndex);
    if (row) m_vecRows.push_back(row);
  }
  const int count = static_cast<int>(m_vecRows.size());
  // The content is at least as high as the view. Rows that overrun it by less than one point still
  // count as fitting, and layOutRows tells the two cases apart by this height.
  const float height = count * ROW_STEP < VIEW_SIZE + 1 ? VIEW_SIZE : count * ROW_STEP;
  layOutRows(height);
  // The selection survives a rebuild by its place, not by its skill: a skill that was just learnt
  // moves to the second group and the same place may then show another one.
  if (m_iSelectedRow < count) {
    onSkillSelected(m_vecRows[static_cast<size_t>(m_iSelectedRow)]);
    // Selecting a row does not scroll, so the saved position is put back after the new layout.
    m_pListView->setContentOffset(eng::Point(0, static_cast<float>(m_iSavedOffset)), false);
  } else {
    m_iSelectedSkill = -1;
    setSkillInfoVisible(false);
    // With learned false this hides everything but the learn button and its label, so the next two
    // lines hide those as well.
    showButtons(false, false, true);
    show(m_mLearnSkill.get(), false);
    show(m_sLearnSkillLabel.get(), false);
  }
}

void CSkillLayer::layOutRows(float height) {
  const int count = static_cast<int>(m_vecRows.size());
  for (int r = 0; r < count; ++r) {
    CMySkillButtonLayer* row = m_vecRows[static_cast<size_t>(r)];
    // Row 0 stands at the top, whether the list fills the view or not.
    const float y = height <= VIEW_SIZE ? kRowsTop - ROW_STEP * static_cast<float>(r)
                                        : ROW_STEP * static_cast<float>(count - 1 - r);
    // The tag is the row's place in the list; onSkillSelected reads it back as the row to select
    // after a rebuild.
    row->setTag(r);
    row->setPosition(eng::Point(ROW_X, y));
    // The runner names each row's buttons by the row's place in the list.
    row->learnedButton()->setFileId("skill" + std::to_string(r));
    row->unlearnedButton()->setFileId("skill" + std::to_string(r));
    m_pContainer->addChild(row);
  }
  m_pContainer->setAnchorPoint(eng::Point(0, 0));
  m_pContainer->setPosition(eng::Point(0, 0));
  m_pContainer->setContentSize(eng::Size(CMySkillButtonLayer::WIDTH, height));
  // Made on the first layout only. Later rebuilds reuse it and just give it the new content
  // height.
  if (!m_pListView) {
    m_pListView = eng::ScrollView::create(eng::Size(VIEW_SIZE, VIEW_SIZE), m_pContainer);
    m_pListView->setContentOffset(eng::Point(0, 0), false);
    m_pListView->setDirection(eng::ScrollDirection::Vertical);
    m_pListView->setPosition(kViewPos);
    addChild(m_pListView);
  }
  m_pListView->setContentSize(eng::Size(CMySkillButtonLayer::WIDTH, height));
}

void CSkillLayer::onSkillSelected(CMySkillButtonLayer* row) {
  // Clearing all rows first leaves at most one highlighted. A null row ends there and keeps the
  // stored selection.
  for (CMySkillButtonLayer* each : m_vecRows) each->setSkillSelected(false);
  if (!row) return;
  row->setSkillSelected(true);
  m_pSelectedRow = row;
  m_iSelectedRow = row->getTag();
  // The row's place in the list and the skill's index in the creature differ, because the list is
  // regrouped and filtered; requests for details need the latter.
  m_iSelectedSkill = row->getSkillIndex();
  updateSkillInfo();
}

// ---- the details ----

void CSkillLayer::updateSkillInfo() {
  _SpriteInfo* creature = sprite();
  _SpriteSkill* skill = selectedSkill();
  const _PetSkillsCfg* row = skill ? skillRow(skill->skillId, "CSkillLayer::updateSkillInfo") : nullptr;
  // Without a creature, a selected skill or its table row the details are hidden instead of
  // showing the previous skill's.
  if (!creature || !row) return setSkillInfoVisible(false);
  setText(m_lName, row->name);
  if (m_sNature) m_sNature->setDisplayFrame(eng::FrameCache::get()->frame(kNatureFrame));
  setText(m_lLevel, CTools::formatText("skillLevel", "Lv.%d", skill->level));
  setText(m_lAttack, CTools::formatText("skillAttack", "%s: %d", text("attack").c_str(), row->attack));
  setText(m_lType,
          CTools::formatText("skillType", "%s: %s", text("skilltype").c_str(), typeText(row->skillType).c_str()));
  // Type 1 aims at the own side and type 2 at the enemy; any other type leaves the line empty.
  const char* targetKey = row->targetType == 1 ? "selftarget" : row->targetType == 2 ? "enemytarget" : nullptr;
  setText(m_lTarget, targetKey ? CTools::formatString(targetKey, row->targetCount) : std::string());
  setText(m_lCostMana,
          CTools::formatText("skillMana", "%s: %d%s", text("cost").c_str(), row->manaCost, text("mana").c_str()));
  setText(m_lDescr, row->description);
  // Comes before the guide's restriction below, because showButtons may enable the strengthen
  // button again.
  showCosts(*creature, *skill, *row);
  // The guide keeps only its button usable, whichever row the player picks.
  if (eng::MenuItemImage* only = guideButton()) CTools::enableMenuItemExcept(m_mMenu, only, false);
}

void CSkillLayer::showCosts(const _SpriteInfo& creature, const _SpriteSkill& skill, const _PetSkillsCfg& row) {
  const bool learned = skill.level > 0;
  // An unlearnt skill is priced by its own row and a learnt one by the row of its next level. At
  // the top level there is no next row, so the price lines are emptied.
  const _PetSkillsCfg* next = learned ? nextRow(row) : nullptr;
  if (!learned) {
    setText(m_lLearnRequireLabel, text("learnSkillNeed"));
    showPrice(row, false, creature);
  } else if (next) {
    setText(m_lLearnRequireLabel, text("strengthenSkillNeed"));
    showPrice(*next, true, creature);
  } else {
    setText(m_lLearnRequireLabel, text("strengthenSkillMax"));
    for (eng::Label* label :
         {m_lLevelRequire.get(), m_lCoinRequire.get(), m_lUserCoin.get(), m_lRuneRequire.get(), m_lUserRune.get()})
      setText(label, "");
  }
  setSkillInfoVisible(true);
  showButtons(learned, next != nullptr, skill.active);
}

void CSkillLayer::showPrice(const _PetSkillsCfg& price, bool asUpgrade, const _SpriteInfo& creature) {
  const _PlayerInfo* me = player();
  // Without a player record the gold counts as 0.
  const int gold = me ? me->gold : 0;
  setText(m_lLevelRequire, CTools::formatText("skillNeedLevel", "Lv. %d", price.level));
  // An unlearnt skill's level is shown the same way, though learning does not check it.
  colourBy(m_lLevelRequire, creature.level >= price.level || !asUpgrade);
  setText(m_lCoinRequire, CTools::formatText("skillNeedCoin", "%s %d/", text("coin").c_str(), price.moneyCost));
  // The own amount has a label of its own, so it alone turns red when it falls short of the
  // requirement.
  setText(m_lUserCoin, std::to_string(gold));
  colourBy(m_lUserCoin, gold >= price.moneyCost);
  setText(m_lRuneRequire, CTools::formatText("skillNeedRune", "%s x%d/", text("runes").c_str(), price.runeCost));
  setText(m_lUserRune, std::to_string(runes()));
  colourBy(m_lUserRune, runes() >= price.runeCost);
  // Done after the texts are set, since the place depends on the width of the requirement's new
  // text.
  placeAfter(m_lUserCoin, m_lCoinRequire);
  placeAfter(m_lUserRune, m_lRuneRequire);
}

// Turns three facts about the skill into buttons. Unlearnt: only the learn button. Learnt: the
// learnt mark, strengthen if a next level exists, and equip unless it is already active. A learnt,
// inactive skill at its top level thus shows the mark and the equip button.
void CSkillLayer::showButtons(bool learned, bool hasNext, bool active) {
  show(m_sLearned.get(), learned);
  show(m_mLearnSkill.get(), !learned);
  show(m_sLearnSkillLabel.get(), !learned);
  show(m_mStrengthenSkill.get(), learned && hasNext);
  show(m_sStrengthenSkillLabel.get(), learned && hasNext);
  // Showing a button does not undo an earlier disable, so it is enabled as well.
  if (learned && hasNext && m_mStrengthenSkill) m_mStrengthenSkill->setEnabled(true);
  show(m_mEquipSkill.get(), learned && !active);
  show(m_sEquipSkillLabel.get(), learned && !active);
}

// ---- the guide ----

void CSkillLayer::pointAt(eng::Node* button) {
  if (!button) return;
  // One sign serves the whole guide: it is made on first use and then only moved.
  if (!m_pGuideSign) {
    m_pGuideSign = CGuideSign::create();
    if (!m_pGuideSign) return;
    addChild(m_pGuideSign, kGuideSignZ);
  }
  m_pGuideSign->setPosition(button->getPosition());
}

eng::MenuItemImage* CSkillLayer::guideButton() const {
  if (guideId() != GUIDE) return nullptr;
  // Steps 3, 4 and 5 ask the player to learn, equip and strengthen. Other steps tie the player to
  // no button here.
  switch (guideStep()) {
    case 3:
      return m_mLearnSkill;
    case 4:
      return m_mEquipSkill;
    case 5:
      return m_mStrengthenSkill;
    default:
      return nullptr;
  }
}

void CSkillLayer::updateGuideState() {
  if (guideId() != GUIDE) return;
  const int step = guideStep();
  // Step 3 is left out because onEnter sets it up.
  eng::MenuItemImage* only = step == 4 || step == 5 ? guideButton() : nullptr;
  if (only) {
    // Switched on first, since a request may have locked the whole menu; then all items but the
    // guide's are disabled.
    if (m_mMenu) m_mMenu->setEnabled(true);
    CTools::enableMenuItemExcept(m_mMenu, only, false);
    pointAt(only);
    return;
  }
  if (step != 6) return;
  CTools::finishGuide(GUIDE);
  // Cleared at once, so guideButton stops restricting the menu and the end does not run twice.
  CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_GUIDE_ID, 0);
  CRunTimeData::sharedRunTimeData()->setDataInt(CRunTimeData::RT_GUIDE_STEP, 0);
  // Keeps the screen's buttons from being pressed during the delay before cfDelayBack2Home pops
  // the scenes.
  if (m_mMenu) m_mMenu->setEnabled(false);
  CGuidePromptLayer::guidePrompt(text("guidePetSkillEnd"));
  scheduleOnce(ENG_SEL(CSkillLayer::cfDelayBack2Home), GUIDE_HOME_DELAY);
}

void CSkillLayer::cfDelayBack2Home(float) {
  // The skills screen and the creature team: the home is below them.
  eng::Director::get()->popScene();
  eng::Director::get()->popScene();
}

// ---- scene-file hooks ----

void CSkillLayer::onEnter() {
  eng::Layer::onEnter();
  // The time-out gives up what the spinner waited for: its late answer changes nothing.
  m_popups.givesUp(m_pending);
  if (guideId() == GUIDE && guideStep() == 3) {
    CTools::enableMenuItemExcept(m_mMenu, m_mLearnSkill, false);
    pointAt(m_mLearnSkill);
  }
  CTools::scaleChild(this);
  // Taken on each entry, because onExit gives it up and another screen may have held it meanwhile.
  CProtocolClient::sharedProtocolClient()->setObserver(this);
  // Back from the shop: what was bought shows.
  if (selectedSkill()) updateSkillInfo();
}

void CSkillLayer::onExit() {
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  // The next screen may already have registered itself; clearing unconditionally would cut it off
  // from the answers.
  if (client->getObserver() == this) client->setObserver(nullptr);
  eng::Layer::onExit();
}

CSkillLayer::Callbacks CSkillLayer::callbacks() {
  // The entries are told apart by position alone: equip, strengthen, learn, return, help.
  return {ENG_SEL(CSkillLayer::equipSkillCallback), ENG_SEL(CSkillLayer::strengthenSkillCallback),
          ENG_SEL(CSkillLayer::learnSkillCallback), ENG_SEL(CSkillLayer::returnCallback),
          ENG_SEL(CSkillLayer::helpCallback)};
}

void CSkillLayer::bindMembers(eng::MemberBinder& binder) {
  bindPanel(binder);
}

void CSkillLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  if (!isWellFormed()) return;  // not opened: its openers drop it
  eng::FrameCache::get()->addSheet(SHEET);
  // Added only for a well-formed screen; the destructor takes it off again.
  CPbModel::sharedPbModel()->addPlayerRecordListener(this);
  // Stays hidden until updateInfo finds a skill in the slot that is not a rage skill.
  show(m_lCurrentSkillName.get(), false);
  setSkillInfoVisible(false);
}
