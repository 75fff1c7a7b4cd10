// Attributes of one of the player's creatures, as the creature screens show them: the base value
// of the creature's level plus the bonuses of its skills, strengthening, fusion, species group and
// species growth.
#include "CConfig.h"
#include "CStatMath.h"
#include "CTools.h"
#include "ClientRecords.h"

namespace {

using statmath::truncToInt;

// The table columns that one attribute reads.
struct PetColumns {
  int (*base)(const _PetAttributeListCfg&);
  // Goes through bonusOf, as strengthen does, so the column may hold either a fraction of the base
  // or an amount.
  float (*skill)(const _PetSkillsCfg&);
  // Each attribute has its own strengthening level on the creature, and that level picks the row
  // which strengthen reads.
  int (*enforceLevel)(const _SpriteInfo&);
  float (*strengthen)(const _PetAttributeStrengthenCfg&);
  int (*fusion)(const _PetMixFunctionCfg&);
  // Blood, mana, attack and defense: a multiplier of the base. Agility: an amount added as it is.
  float (*changeRate)(const _PetAttributeChangeCfg&);
  // Each table below sets one of changeRate and changeAmount and leaves the other null.
  // changeBonus tests this one first, and calls changeRate without a check when it is null.
  int (*changeAmount)(const _PetAttributeChangeCfg&);
  // A plain multiplier of the base without the threshold of bonusOf: a growth of 1.5 adds one and
  // a half times the base.
  float (*growth)(const _PetDataCfg&);
};

// The entries are positional and must follow the field order of PetColumns. The eight fields have
// different function types, so swapped entries do not compile, but a wrong column read from the
// right record does.
const PetColumns kBlood = {[](const _PetAttributeListCfg& r) { return static_cast<int>(r.blood); },
                           [](const _PetSkillsCfg& r) { return static_cast<float>(r.bloodBonus); },
                           [](const _SpriteInfo& s) { return s.enforceLevelHp; },
                           [](const _PetAttributeStrengthenCfg& r) { return static_cast<float>(r.blood); },
                           [](const _PetMixFunctionCfg& r) { return static_cast<int>(r.blood); },
                           [](const _PetAttributeChangeCfg& r) { return static_cast<float>(r.blood); },
                           nullptr,
                           [](const _PetDataCfg& r) { return static_cast<float>(r.bloodGrowth); }};

const PetColumns kMana = {[](const _PetAttributeListCfg& r) { return static_cast<int>(r.mana); },
                          [](const _PetSkillsCfg& r) { return static_cast<float>(r.manaBonus); },
                          [](const _SpriteInfo& s) { return s.enforceLevelMp; },
                          [](const _PetAttributeStrengthenCfg& r) { return static_cast<float>(r.mana); },
                          [](const _PetMixFunctionCfg& r) { return static_cast<int>(r.mana); },
                          [](const _PetAttributeChangeCfg& r) { return static_cast<float>(r.mana); },
                          nullptr,
                          [](const _PetDataCfg& r) { return static_cast<float>(r.manaGrowth); }};

const PetColumns kAttack = {[](const _PetAttributeListCfg& r) { return static_cast<int>(r.attack); },
                            [](const _PetSkillsCfg& r) { return static_cast<float>(r.attackBonus); },
                            [](const _SpriteInfo& s) { return s.enforceLevelAtk; },
                            [](const _PetAttributeStrengthenCfg& r) { return static_cast<float>(r.attack); },
                            [](const _PetMixFunctionCfg& r) { return static_cast<int>(r.attack); },
                            [](const _PetAttributeChangeCfg& r) { return static_cast<float>(r.attack); },
                            nullptr,
                            [](const _PetDataCfg& r) { return static_cast<float>(r.attackGrowth); }};

const PetColumns kDefense = {[](const _PetAttributeListCfg& r) { return static_cast<int>(r.defense); },
                             [](const _PetSkillsCfg& r) { return static_cast<float>(r.defenseBonus); },
                             [](const _SpriteInfo& s) { return s.enforceLevelDef; },
                             [](const _PetAttributeStrengthenCfg& r) { return static_cast<float>(r.defense); },
                             [](const _PetMixFunctionCfg& r) { return static_cast<int>(r.defense); },
                             [](const _PetAttributeChangeCfg& r) { return static_cast<float>(r.defense); },
                             nullptr,
                             [](const _PetDataCfg& r) { return static_cast<float>(r.defenseGrowth); }};

// Agility is the reverse of the four tables above: changeRate is null and changeAmount is set, so
// its species group bonus does not depend on the base.
const PetColumns kAgile = {[](const _PetAttributeListCfg& r) { return static_cast<int>(r.agile); },
                           [](const _PetSkillsCfg& r) { return static_cast<float>(r.agileBonus); },
                           [](const _SpriteInfo& s) { return s.enforceLevelAg; },
                           [](const _PetAttributeStrengthenCfg& r) { return static_cast<float>(r.agile); },
                           [](const _PetMixFunctionCfg& r) { return static_cast<int>(r.agile); },
                           nullptr,
                           [](const _PetAttributeChangeCfg& r) { return static_cast<int>(r.agile); },
                           [](const _PetDataCfg& r) { return static_cast<float>(r.agileGrowth); }};

// A bonus below 1.0 is a fraction of the base; any other value is an amount.
float bonusOf(int base, float value) { return value < 1.0f ? static_cast<float>(base) * value : value; }

int skillBonus(const CConfig* config, const _SpriteInfo& sprite, int base, const PetColumns& c) {
  int skills = 0;
  for (const _SpriteSkill* skill : sprite.skills) {
    if (skill == nullptr) continue;
    const _PetSkillsCfg* row = config->getPetSkillsCfg(static_cast<unsigned>(skill->skillId));
    if (row == nullptr) continue;
    // The running sum is cut to a whole number after each skill, so the order and number of skills
    // can matter. With base 50, two skills of 0.25 give 12, then 24.5 cut to 24, where one cut at
    // the end would give 25. A further skill of 30 is an amount and makes it 54.
    skills = truncToInt(static_cast<float>(skills) + bonusOf(base, c.skill(*row)));
  }
  return skills;
}

int strengthenBonus(const CConfig* config, const _SpriteInfo& sprite, int base, const PetColumns& c) {
  const _PetAttributeStrengthenCfg* row =
      config->getPetAttributeStrengthenCfg(static_cast<unsigned>(c.enforceLevel(sprite)));
  // With base 80 a column of 0.5 adds 40 and a column of 12 adds 12. Exactly 1.0 counts as an
  // amount and adds 1, not the whole base.
  return row ? truncToInt(bonusOf(base, c.strengthen(*row))) : 0;
}

// The fusion column is an amount added as it stands, which is why no base is passed in.
int fusionBonus(const CConfig* config, const _SpriteInfo& sprite, const PetColumns& c) {
  const _PetMixFunctionCfg* row = config->getPetMixFunctionCfg(static_cast<unsigned>(sprite.fuseLevel));
  return row ? c.fusion(*row) : 0;
}

int changeBonus(const CConfig* config, const _PetDataCfg& species, int base, const PetColumns& c) {
  // A special species reads the row five ids further on: attrChangeId 3 uses row 3 normally and
  // row 8 when special. The sum is formed in 64 bits so that adding 5 cannot overflow before the
  // conversion to an unsigned id.
  const int64_t id = static_cast<int64_t>(species.attrChangeId) + (species.isSpecial ? 5 : 0);
  const _PetAttributeChangeCfg* row = config->getPetAttributeChangeCfg(static_cast<unsigned>(id));
  if (row == nullptr) return 0;
  if (c.changeAmount) return c.changeAmount(*row);
  // The rate applies directly, without bonusOf, so here 1.0 adds the base once more instead of
  // adding 1.
  return truncToInt(static_cast<float>(base) * c.changeRate(*row));
}

int petAttribute(_SpriteInfo* sprite, const PetColumns& c) {
  if (sprite == nullptr) return 0;
  const CConfig* config = CConfig::sharedConfig();
  const _PetDataCfg* species = config->getPetDataCfg(static_cast<unsigned>(sprite->creatureId));
  // The species row is required because the group and growth bonuses both read it; without it the
  // attribute is 0 whatever the level and skills would give.
  if (species == nullptr) return 0;
  const _PetAttributeListCfg* levelRow = config->getPetAttributeListCfg(static_cast<unsigned>(sprite->level));
  // A level without a row does not end the calculation. The base becomes 0, so bonuses that are
  // fractions of it vanish, while amounts from skills, strengthening, fusion and agility's group
  // row still count.
  const int base = levelRow ? c.base(*levelRow) : 0;
  // Every bonus is taken from the same base, not from the sum so far, so they do not compound.
  // Base 100 with skill 0.25, strengthening 20, fusion 5, group rate 0.5 and growth 0.25 gives 100
  // + 25 + 20 + 5 + 50 + 25 = 225. The first term is 64 bits wide, which makes all the additions
  // 64-bit.
  const int64_t sum = static_cast<int64_t>(base) + skillBonus(config, *sprite, base, c) +
                      strengthenBonus(config, *sprite, base, c) + fusionBonus(config, *sprite, c) +
                      changeBonus(config, *species, base, c) +
                      truncToInt(static_cast<float>(base) * c.growth(*species));
  // A total outside the int range is clamped to it here, after all the parts have been added, so a
  // negative part can still offset a large one.
  return statmath::clampToInt(sum);
}

}  // namespace

// These getters store nothing: each call looks the rows up again, so a changed level, skill or
// strengthening shows at the next call. A null creature gives 0.
int CTools::getPetBlood(_SpriteInfo* sprite) { return petAttribute(sprite, kBlood); }
int CTools::getPetMana(_SpriteInfo* sprite) { return petAttribute(sprite, kMana); }
int CTools::getPetAttack(_SpriteInfo* sprite) { return petAttribute(sprite, kAttack); }
int CTools::getPetDefense(_SpriteInfo* sprite) { return petAttribute(sprite, kDefense); }
int CTools::getPetAgile(_SpriteInfo* sprite) { return petAttribute(sprite, kAgile); }
