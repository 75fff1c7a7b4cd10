#pragma once
// What the creature screens show of a creature's species and skills: the table rows, looked up
// with one log line per missing id, and the pictures, whose names come from the species table.
#include <string>

struct _PetDataCfg;
struct _PetSkillsCfg;

class CSpriteLook {
public:
  CSpriteLook() = delete;

  static constexpr int SKILL_PHYSICAL = 1;
  static constexpr int SKILL_MAGIC = 2;
  static constexpr int SKILL_RAGE = 3;

  // The species row of a creature, or null with one log line per id.
  static const _PetDataCfg* petRow(int creatureId, const char* caller);
  // The skill row, or null with one log line per id.
  static const _PetSkillsCfg* skillRow(int skillId, const char* caller);
  // "sprite/<icon>.png", the small picture of the species; empty when the row or its name is unusable.
  static std::string iconPicture(const _PetDataCfg* row);
  // "sprite/<body>.png", the large picture.
  static std::string bodyPicture(const _PetDataCfg* row);
};
