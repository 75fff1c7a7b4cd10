// The character sheet's values: name, level, attributes, the experience bar and the skill slots.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "CConfig.h"
#include "CPersonalInfoLayer.h"
#include "CTools.h"
#include "ConfigRows.h"

namespace {
const eng::Point kExpPos(170, 49);
const float kExpScale = 0.75f;
const eng::Color3B kExpTextColor(255, 127, 0);
const eng::Color3B kSkillColor(128, 0, 0);
const float kSkillFont = 12.0f;
const float kExpFont = 6.0f;
// The bar's fill from its creation until updatePersonInfo first runs with a player.
const int kFirstPercentage = 65;

// These values index the labels of a slot, the looks in kLines and the columns of kSkillPos, so
// all of them must keep the same order.
enum SkillLine { LINE_NAME = 0, LINE_LEVEL = 1, LINE_POWER = 2, LINE_MANA = 3 };

struct LineLook {
  eng::Size box;
  eng::Point anchor;
};
// Name and power hang from their left edge, level and mana from their right. In the first major
// slot the name box covers x 262 to 317 and the level box 323 to 358, so they do not meet.
const LineLook kLines[4] = {{{55, 14}, {0, 0.5f}}, {{35, 14}, {1, 0.5f}}, {{50, 14}, {0, 0.5f}}, {{50, 14}, {1, 0.5f}}};
// The label positions of each slot, by line: major 0, major 1, assist 0, assist 1.
const eng::Point kSkillPos[4][4] = {{{262, 109}, {358, 109}, {262, 94}, {358, 94}},
                                    {{262, 65}, {358, 65}, {262, 50}, {358, 50}},
                                    {{372, 109}, {468, 109}, {372, 94}, {468, 94}},
                                    {{372, 65}, {468, 65}, {372, 50}, {468, 50}}};

using uikit::text;

void setText(eng::Label* label, const std::string& value) {
  if (label) label->setString(value);
}

// Puts a space after the colon, unlike skillLine: with the text Mana and 15 this gives "Mana: 15"
// and the other "Mana:15". A text too long for the buffer is cut, not overrun.
std::string valueLine(const char* key, int value) {
  char line[128];
  std::snprintf(line, sizeof line, "%s: %d", text(key).c_str(), value);
  return line;
}

std::string skillLine(const char* key, int value) {
  char line[128];
  std::snprintf(line, sizeof line, "%s:%d", text(key).c_str(), value);
  return line;
}

std::string levelText(int level) {
  char line[32];
  std::snprintf(line, sizeof line, "Lv.%d", level);
  return line;
}
}  // namespace

// ---- name, level, attributes, experience ----

void CPersonalInfoLayer::buildExpBar() {
  // The background is added first, then the bar, then the label, all at one position, so each is
  // drawn over the one before.
  eng::SpriteNode* back = eng::SpriteNode::createWithFrame(eng::FrameCache::get()->frame("exp_progress_bg.png"));
  if (back) {
    back->setScale(kExpScale);
    back->setPosition(kExpPos);
    addChild(back);
  }
  m_pExpBar = eng::ProgressBar::create(eng::SpriteNode::createWithFrame(eng::FrameCache::get()->frame("exp_progress.png")));
  if (m_pExpBar) {
    m_pExpBar->setType(eng::ProgressType::Bar);
    // A midpoint at the left with a change rate of 1 across and 0 up makes the bar grow from left
    // to right at full height.
    m_pExpBar->setMidpoint(eng::Point(0, 0));
    m_pExpBar->setBarChangeRate(eng::Point(1, 0));
    m_pExpBar->setScale(kExpScale);
    m_pExpBar->setPosition(kExpPos);
    m_pExpBar->setPercentage(kFirstPercentage);
    addChild(m_pExpBar);
  }
  m_pExpLabel = eng::Label::create("0 / 0", CConstants::DEF_FONT_TYPE, kExpFont);
  m_pExpLabel->setColor(kExpTextColor);
  m_pExpLabel->setPosition(kExpPos);
  addChild(m_pExpLabel);
}

// A null player leaves the old values standing. Pass the model's current player: the displayed
// experience is fetched without this argument, so another record would give a mixed sheet.
void CPersonalInfoLayer::updatePersonInfo(_PlayerInfo* player) {
  if (!player) return;
  setText(m_lPersonalName, player->nickName);
  setText(m_lPersonalLevel, levelText(player->level));
  setText(m_lPersonalBlood, valueLine("blood", CTools::getPlayerBlood(player)));
  setText(m_lPersonalMana, valueLine("mana", CTools::getPlayerMana(player)));
  setText(m_lPersonalAttack, valueLine("attack", CTools::getPlayerAttack(player)));
  setText(m_lPersonalDefense, valueLine("defense", CTools::getPlayerDefence(player)));
  setText(m_lPersonalAgile, valueLine("agile", CTools::getPlayerAgile(player)));
  setText(m_lPersonalExperience, valueLine("experience", player->knowledge));
  // Levels below 1 are not looked up, since a negative one would turn into a huge unsigned key.
  const _ExperienceDataCfg* row =
      player->level > 0 ? CConfig::sharedConfig()->getExperienceDataCfg(static_cast<unsigned>(player->level)) : nullptr;
  // Without a table row the need is 0, the label reads like "300 / 0" and the bar is empty, with
  // no division by zero. With a need of 1200, 300 gives 25 percent, and 1500 gives 125, which is
  // held at 100.
  const int need = row ? row->playerExp : 0;
  const int shown = CTools::getPlayerDisplayExp();
  char line[64];
  std::snprintf(line, sizeof line, "%d / %d", shown, need);
  if (m_pExpLabel) m_pExpLabel->setString(line);
  // Widened so that a large experience cannot overflow; never below 0 or past a full bar.
  const int64_t percent = need < 1 ? 0 : static_cast<int64_t>(shown) * 100 / need;
  if (m_pExpBar) m_pExpBar->setPercentage(static_cast<float>(std::clamp<int64_t>(percent, 0, 100)));
}

// ---- skill slots ----

void CPersonalInfoLayer::buildSkillLabels() {
  // The order must match the rows of kSkillPos. Call this once per sheet: a second run would add
  // new labels over the old ones, which would stay as children with their last text.
  SkillSlot* slots[4] = {&m_major[0], &m_major[1], &m_assist[0], &m_assist[1]};
  for (int s = 0; s < 4; ++s) {
    slots[s]->skill = nullptr;
    for (int line = 0; line < 4; ++line) {
      eng::Label* label =
          eng::Label::create("", CConstants::DEF_FONT_TYPE, kSkillFont, kLines[line].box, eng::TextHAlignment::Left);
      label->setAnchorPoint(kLines[line].anchor);
      label->setColor(kSkillColor);
      label->setPosition(kSkillPos[s][line]);
      addChild(label);
      slots[s]->labels[static_cast<size_t>(line)] = label;
    }
  }
}

eng::Label* CPersonalInfoLayer::getSkillLabel(bool major, int slot, int line) const {
  if (slot < 0 || slot >= SKILL_SLOTS || line < 0 || line >= 4) return nullptr;
  return (major ? m_major : m_assist)[slot].labels[static_cast<size_t>(line)];
}

_PlayerSkill* CPersonalInfoLayer::getMajorSkill(int slot) const {
  return slot >= 0 && slot < SKILL_SLOTS ? m_major[slot].skill : nullptr;
}

_PlayerSkill* CPersonalInfoLayer::getAssistSkill(int slot) const {
  return slot >= 0 && slot < SKILL_SLOTS ? m_assist[slot].skill : nullptr;
}

// Any slot other than 0 gives the second mark, so callers keep to 0 and 1. The result can be null
// when the scene bound no such mark.
eng::SpriteNode* CPersonalInfoLayer::unEquipMark(bool major, int slot) const {
  if (major) return slot == 0 ? m_sMajorSkillFirstUnEquip.get() : m_sMajorSkillSecondUnEquip.get();
  return slot == 0 ? m_sAssistSkillFirstUnEquip.get() : m_sAssistSkillSecondUnEquip.get();
}

void CPersonalInfoLayer::clearPersonSkillInfo() {
  // The arrays decay to pointers in this list, so the loop clears the real slots, not copies. The
  // marks and the rage label are not touched.
  for (SkillSlot* slots : {m_major, m_assist})
    for (int s = 0; s < SKILL_SLOTS; ++s) {
      slots[s].skill = nullptr;
      for (eng::Label* label : slots[s].labels) setText(label, "");
    }
}

void CPersonalInfoLayer::showSkillIn(SkillSlot& slot, _PlayerSkill* skill, const _CharacterSkillDataCfg& row) {
  // The slot keeps the skill pointer, which points into the player record and must be cleared when
  // that record is replaced. The row is just read during the call.
  slot.skill = skill;
  setText(slot.labels[LINE_NAME], row.name);
  setText(slot.labels[LINE_LEVEL], levelText(row.col2));
  setText(slot.labels[LINE_POWER], skillLine("power", row.power));
  setText(slot.labels[LINE_MANA], skillLine("mana", row.manaCost));
}

// Rebuilds the slots from nothing: all are emptied and marked free, then active skills take the
// places of their kind in list order. Given active majors A, B and C, A goes to slot 0, B to slot
// 1 and C is passed over, whatever number of assist skills lies between them.
void CPersonalInfoLayer::updatePersonSkillInfo(std::vector<_PlayerSkill*> skills) {
  clearPersonSkillInfo();
  for (bool major : {true, false})
    for (int s = 0; s < SKILL_SLOTS; ++s)
      if (eng::SpriteNode* mark = unEquipMark(major, s)) mark->setVisible(true);
  int placed[2] = {0, 0};  // assist, major
  for (_PlayerSkill* skill : skills) {
    // Negative ids are dropped before the cast to unsigned below, which would turn them into large
    // keys.
    if (!skill || skill->hidden || skill->skillId < 0) continue;
    const _CharacterSkillDataCfg* row =
        CConfig::sharedConfig()->getCharacterSkillDataCfg(static_cast<unsigned>(skill->skillId));
    if (!row) continue;
    const bool rage = row->skillKind == SKILL_KIND_RAGE;
    // Comes before the active test, so owning a rage skill is enough to show its button, while the
    // label needs one that is equipped.
    if (rage && m_mRageSkill) m_mRageSkill->setVisible(true);
    if (!skill->active) continue;
    if (rage) {
      setText(m_lRageSkillLabel, row->name);
      if (m_lRageSkillLabel) m_lRageSkillLabel->setVisible(true);
      // A rage skill takes no major or assist slot, whatever its skillType says. If several are
      // active, the last one's name stays.
      continue;
    }
    // Without this test every type other than major would count as assist in the next line.
    if (row->skillType != SKILL_TYPE_ASSIST && row->skillType != SKILL_TYPE_MAJOR) continue;
    const bool major = row->skillType == SKILL_TYPE_MAJOR;
    int& count = placed[major ? 1 : 0];
    if (count >= SKILL_SLOTS) continue;  // a third one of a kind is not shown
    showSkillIn((major ? m_major : m_assist)[count], skill, *row);
    if (eng::SpriteNode* mark = unEquipMark(major, count)) mark->setVisible(false);
    ++count;
  }
}

void CPersonalInfoLayer::updateRageSkill(const char* name) {
  // A null name becomes empty text, because a std::string must not be built from a null pointer.
  setText(m_lRageSkillLabel, name ? name : "");
  // The label stays hidden while no rage skill was equipped when the sheet was built.
  if (m_lRageSkillLabel) m_lRageSkillLabel->setVisible(true);
}
