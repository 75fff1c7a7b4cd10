#pragma once
// The skill area of the creature team's panels: up to four equipped skills of the creature shown,
// each with its name, kind, power and mana cost in a 2 x 2 grid, and the mark of an empty slot
// where no skill is shown. A skill button hands the creature skills screen the skill it shows, so
// only a skill the area shows is kept behind a slot: a rage skill (shown by the detail panel) or a
// skill the tables lack leaves its slot empty, and equipping into a slot that looks empty never
// replaces a skill the player cannot see.
#include <array>

#include "CUiTools.h"

struct _SpriteInfo;
struct _SpriteSkill;

class CSpriteSkillArea {
public:
  static constexpr int SLOT_COUNT = 4;
  static constexpr int TEXTS_PER_SLOT = 4;  // name, kind, power, mana
  static constexpr float FONT_SIZE = 12.0f;

  // The sixteen texts, added to the layer (the panel's skill layer), empty and hidden.
  void build(eng::Node* layer);
  // The marks of the empty slots, one per slot (the panel's scene-file members; any may be null).
  void setMarks(const std::array<eng::Node*, SLOT_COUNT>& marks) { m_arrMarks = marks; }
  // Shows or hides the texts and the marks together (the marks of the slots no skill fills).
  void setVisible(bool visible);
  // Fills the slots from the creature's equipped skills of level 1 or more, in the list's order;
  // null empties every slot.
  void fill(const _SpriteInfo* sprite);
  // The skill a slot shows, or null.
  _SpriteSkill* shownSkill(int slot) const;
  int shownCount() const { return m_iShown; }
  eng::Label* text(int slot, int which) const { return m_arrTexts[static_cast<size_t>(slot * TEXTS_PER_SLOT + which)]; }

private:
  void showSlot(int slot, const struct _PetSkillsCfg& row);
  void showMarks();

  std::array<eng::Label*, SLOT_COUNT * TEXTS_PER_SLOT> m_arrTexts{};  // children of the skill layer
  std::array<eng::Node*, SLOT_COUNT> m_arrMarks{};
  std::array<_SpriteSkill*, SLOT_COUNT> m_arrShown{};  // into the player record, not owned
  int m_iShown = 0;
  bool m_bVisible = false;
};
