/*
 * Shows a creature's equipped skills as text in four slots and marks the slots left over. The
 * panel first calls build, which creates the labels, and setMarks; fill then picks the skills and
 * writes their texts. Skills are packed from slot 0 without gaps, so the count of shown skills
 * alone tells which slots are empty, and showMarks relies on that. The skill pointers kept by fill
 * lead into the player record, so fill must run again when the record or its skills are replaced.
 */
#include "CSpriteSkillArea.h"

#include "CConfig.h"
#include "CConstants.h"
#include "CSpriteLook.h"
#include "ClientRecords.h"

namespace {
const eng::Color3B kTextColour(128, 0, 0);

// The look of one kind of text, with its place in each slot. Anchor and alignment go together: in
// slot 0 the name starts at x 253 and runs to 317, while the kind ends at 347 and starts at 322,
// so the two share a line without touching.
struct TextLook {
  eng::Size box;
  eng::TextHAlignment align;
  eng::Point anchor;
  // By slot: 0 and 1 are the upper pair, 2 and 3 the lower, 110 apart across and 45 down.
  eng::Point at[CSpriteSkillArea::SLOT_COUNT];
};
// Name, kind, power and mana of the four slots.
const TextLook kLooks[CSpriteSkillArea::TEXTS_PER_SLOT] = {
    {{64, 14}, eng::TextHAlignment::Left, {0, 0.5f}, {{253, 163}, {363, 163}, {253, 118}, {363, 118}}},
    {{25, 14}, eng::TextHAlignment::Right, {1, 0.5f}, {{347, 163}, {457, 163}, {347, 118}, {457, 118}}},
    {{50, 14}, eng::TextHAlignment::Left, {0, 0.5f}, {{253, 148}, {363, 148}, {253, 103}, {363, 103}}},
    {{50, 14}, eng::TextHAlignment::Right, {1, 0.5f}, {{347, 148}, {457, 148}, {347, 103}, {457, 103}}},
};

std::string tableText(const char* key) { return CConfig::sharedConfig()->getString(key); }

std::string kindText(int skillType) {
  if (skillType == CSpriteLook::SKILL_PHYSICAL) return tableText("physicssimple");
  if (skillType == CSpriteLook::SKILL_MAGIC) return tableText("magicsimple");
  // Any other type leaves the kind text empty.
  return "";
}
}  // namespace

void CSpriteSkillArea::build(eng::Node* layer) {
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    for (int which = 0; which < TEXTS_PER_SLOT; ++which) {
      const TextLook& look = kLooks[which];
      eng::Label* label = eng::Label::create("", CConstants::DEF_FONT_TYPE, FONT_SIZE, look.box, look.align);
      label->setColor(kTextColour);
      label->setAnchorPoint(look.anchor);
      label->setPosition(look.at[slot]);
      label->setVisible(false);
      if (layer) layer->addChild(label);
      // The same formula as text(): the kind (1) of slot 2 is at 2 * 4 + 1 = 9.
      m_arrTexts[static_cast<size_t>(slot * TEXTS_PER_SLOT + which)] = label;
    }
  }
}

void CSpriteSkillArea::setVisible(bool visible) {
  m_bVisible = visible;
  for (eng::Label* label : m_arrTexts)
    if (label) label->setVisible(visible);
  showMarks();
}

void CSpriteSkillArea::showMarks() {
  // With two skills shown, slots 2 and 3 get their marks; while the area is hidden no mark shows.
  for (int slot = 0; slot < SLOT_COUNT; ++slot)
    if (eng::Node* mark = m_arrMarks[static_cast<size_t>(slot)]) mark->setVisible(m_bVisible && slot >= m_iShown);
}

void CSpriteSkillArea::fill(const _SpriteInfo* sprite) {
  m_iShown = 0;
  m_arrShown.fill(nullptr);
  for (eng::Label* label : m_arrTexts)
    if (label) label->setVisible(false);
  if (sprite) {
    for (_SpriteSkill* skill : sprite->skills) {
      if (!skill || !skill->active || skill->level < 1) continue;
      // Checked before the lookup, so a fifth usable skill ends the loop and cannot write past the
      // arrays.
      if (m_iShown >= SLOT_COUNT) break;
      const _PetSkillsCfg* row = CSpriteLook::skillRow(skill->skillId, "CSpriteSkillArea::fill");
      // The rage skill belongs to the detail panel; a skill without its row cannot be shown.
      if (!row || row->skillType == CSpriteLook::SKILL_RAGE) continue;
      // A skipped skill does not advance m_iShown, so the next one takes its slot and no gap
      // appears.
      m_arrShown[static_cast<size_t>(m_iShown)] = skill;
      showSlot(m_iShown, *row);
      ++m_iShown;
    }
  }
  showMarks();
}

void CSpriteSkillArea::showSlot(int slot, const _PetSkillsCfg& row) {
  // The order must match the rows of kLooks, since the same number picks the text and its place.
  const std::string values[TEXTS_PER_SLOT] = {row.name, kindText(row.skillType),
                                              tableText("power") + ":" + std::to_string(row.attack),
                                              tableText("mana") + ":" + std::to_string(row.manaCost)};
  for (int which = 0; which < TEXTS_PER_SLOT; ++which) {
    if (eng::Label* label = text(slot, which)) {
      label->setString(values[which]);
      label->setVisible(true);
    }
  }
}

_SpriteSkill* CSpriteSkillArea::shownSkill(int slot) const {
  // A slot outside 0 to 3 gives null, the same answer as an empty slot.
  return slot >= 0 && slot < SLOT_COUNT ? m_arrShown[static_cast<size_t>(slot)] : nullptr;
}
