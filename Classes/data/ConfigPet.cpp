// Creature tables of CConfig.
#include "CConfig.h"
#include "ConfigLoad.h"

using configcsv::Cells;

namespace {

// Loads the creature tables, from species and per-level attributes to fusion, skills and training,
// and answers lookups by id or level. Data flows from a CSV line through a fill function into a
// new row, and then through a keep lambda into a map or list owned by CConfig. Species, skills and
// training rows sit in maps that drop later rows of a repeated key; the other tables are lists
// that keep them but find only the first. Each loader has to run before its getter can return
// anything but null.
void fillSpecies(_PetDataCfg& row, Cells& c) {
  row.id = c.toUint(0);
  row.name = c.text(1);
  row.isSpecial = c.flagTrue(2);
  row.text3 = c.text(3);
  row.col4 = c.toInt(4);
  row.element = c.toInt(5);
  row.iconImage = c.text(6);
  row.bodyImage = c.text(7);
  row.col8 = c.toInt(8);
  row.col9 = c.toInt(9);
  row.evolveToId = c.toInt(10);
  row.evolveItemId = c.toInt(11);
  row.attrChangeId = c.toInt(12);
  row.col13 = c.toInt(13);
  row.col14 = c.toInt(14);
  row.col15 = c.toInt(15);
  row.col16 = c.toInt(16);
  row.col17 = c.toInt(17);
  row.col18 = c.toInt(18);
  row.bloodGrowth = c.ratioIntegerPercent(19);
  row.manaGrowth = c.ratioIntegerPercent(20);
  row.attackGrowth = c.ratioIntegerPercent(21);
  row.defenseGrowth = c.ratioIntegerPercent(22);
  row.agileGrowth = c.ratioIntegerPercent(23);
  row.text24 = c.text(24);
  row.level = c.toInt(25);
  row.sceneId = c.toInt(26);
}

// Level is the lookup key but the rows stay in a list, so neither sorted nor gapless levels are
// needed in the file.
void fillAttributes(_PetAttributeListCfg& row, Cells& c) {
  row.level = c.toUint(0);
  row.blood = c.toInt(1);
  row.mana = c.toInt(2);
  row.attack = c.toInt(3);
  row.defense = c.toInt(4);
  row.agile = c.toInt(5);
  row.col6 = c.toInt(6);
  row.value7 = c.toFloat(7);
}

// Defense comes before attack in this table, the reverse of fillAttributes. Agility is the one
// stat read with percentAmount, into an int, while the other four become float ratios.
void fillAttributeChange(_PetAttributeChangeCfg& row, Cells& c) {
  row.id = c.toUint(0);
  row.blood = c.ratioDecimalPercent(1);
  row.mana = c.ratioDecimalPercent(2);
  row.defense = c.ratioDecimalPercent(3);
  row.attack = c.ratioDecimalPercent(4);
  row.agile = c.percentAmount(5);
}

// The stats run attack, defense, mana, blood, agile here, so indexes cannot be copied from the
// other attribute tables. Cells 8 and 9 fill runeCost and col9, which the struct declares in the
// opposite order; the assignment by name keeps them right.
void fillAttributeStrengthen(_PetAttributeStrengthenCfg& row, Cells& c) {
  row.level = c.toUint(0);
  row.col1 = c.toInt(1);
  row.attack = c.ratioIntegerPercent(2);
  row.defense = c.ratioIntegerPercent(3);
  row.mana = c.ratioIntegerPercent(4);
  row.blood = c.ratioIntegerPercent(5);
  row.agile = c.ratioIntegerPercent(6);
  row.moneyCost = c.toInt(7);
  row.runeCost = c.toInt(8);
  row.col9 = c.toInt(9);
}

// Mana precedes blood and defense precedes attack, again unlike fillAttributes. All five stats are
// whole numbers in this table, not ratios.
void fillFusion(_PetMixFunctionCfg& row, Cells& c) {
  row.level = c.toUint(0);
  row.mana = c.toInt(1);
  row.blood = c.toInt(2);
  row.defense = c.toInt(3);
  row.attack = c.toInt(4);
  row.agile = c.toInt(5);
  row.col6 = c.toInt(6);
  row.col7 = c.toInt(7);
  row.itemId = c.toInt(8);
  row.itemCount = c.toInt(9);
  row.moneyCost = c.toInt(10);
  row.text11 = c.text(11);
}

// The converter belongs to the cell, not to a block of cells: the ratios in 9, 11 and 13 to 15 are
// interrupted by the texts in 10 and 12, and 32 and 33 use ratioDecimalBoth instead of
// ratioDecimalPercent. A column inserted in the file shifts every index after it, and a shifted
// value would go through the wrong conversion.
void fillSkill(_PetSkillsCfg& row, Cells& c) {
  row.id = c.toUint(0);
  row.name = c.text(1);
  row.skillType = c.toInt(2);
  row.level = c.toInt(3);
  row.col4 = c.toInt(4);
  row.col5 = c.toInt(5);
  row.targetType = c.toInt(6);
  row.manaCost = c.toInt(7);
  row.attack = c.toInt(8);
  row.bloodBonus = c.ratioDecimalPercent(9);
  row.text10 = c.text(10);
  row.manaBonus = c.ratioDecimalPercent(11);
  row.text12 = c.text(12);
  row.attackBonus = c.ratioDecimalPercent(13);
  row.defenseBonus = c.ratioDecimalPercent(14);
  row.agileBonus = c.ratioDecimalPercent(15);
  row.col16 = c.toInt(16);
  row.targetCount = c.toInt(17);
  row.text18 = c.text(18);
  row.col19 = c.toInt(19);
  row.col20 = c.toInt(20);
  row.col21 = c.toInt(21);
  row.text22 = c.text(22);
  row.effectName = c.text(23);
  row.col24 = c.toInt(24);
  row.text25 = c.text(25);
  row.moneyCost = c.toInt(26);
  row.runeCost = c.toInt(27);
  row.text28 = c.text(28);
  row.description = c.text(29);
  row.ingotCost = c.toInt(30);
  row.text31 = c.text(31);
  row.value32 = c.ratioDecimalBoth(32);
  row.value33 = c.ratioDecimalBoth(33);
  row.showRelease = c.flagOne(34);
  row.seriesId = c.toInt(35);
  row.sound = c.soundFile(36);
}

void fillTraining(_PetTrainingExperienceCfg& row, Cells& c) {
  row.level = c.toUint(0);
  row.col1 = c.toInt(1);
  row.runeCost = c.toInt(2);
  row.col3 = c.toInt(3);
  row.col4 = c.toInt(4);
  row.strengthenExp = c.toInt(5);
  row.trainExp = c.toInt(6);
  row.col7 = c.toInt(7);
  row.col8 = c.toInt(8);
  row.col9 = c.toInt(9);
}

}  // namespace

void CConfig::loadPetDataCfg(const char* path) {
  // Only an empty map is filled, so rows already handed out by pointer are not replaced by a
  // second call, even one with a different path.
  if (!m_mapPetData.empty()) return;
  // The 27 matches the cells fillSpecies reads, 0 to 26; the two change together. When the file is
  // missing or empty, load returns before building a row and without a summary, and the map stays
  // empty.
  configload::load<_PetDataCfg>("CConfig::loadPetDataCfg", path, {1, 27, false}, fillSpecies,
                                [this](std::unique_ptr<_PetDataCfg> row) {
                                  const unsigned key = row->id;
                                  // The result of insert feeds the load summary: for ids 7, 7, 8
                                  // it is true, false, true, giving two rows and one repeated key.
                                  // The rejected row is destroyed here.
                                  return configload::insert(&m_mapPetData, key, std::move(row));
                                });
}

const _PetDataCfg* CConfig::getPetDataCfg(unsigned id) const { return configload::find(m_mapPetData, id); }

void CConfig::loadPetAttributeListCfg(const char* path) {
  if (!m_vecPetAttributeList.empty()) return;
  configload::load<_PetAttributeListCfg>("CConfig::loadPetAttributeListCfg", path, {0, 8, false}, fillAttributes,
                                         [this](std::unique_ptr<_PetAttributeListCfg> row) {
                                           // The list owns rows through unique_ptr, so growing it
                                           // moves the pointers but not the rows, and addresses
                                           // returned by the getter stay the same.
                                           return configload::append(&m_vecPetAttributeList, std::move(row));
                                         });
}

// Exact match only: a level between or beyond the listed ones gives null, not the nearest row.
const _PetAttributeListCfg* CConfig::getPetAttributeListCfg(unsigned level) const {
  return configload::findFirst(m_vecPetAttributeList, &_PetAttributeListCfg::level, level);
}

void CConfig::loadPetAttributeChangeCfg(const char* path) {
  if (!m_vecPetAttributeChange.empty()) return;
  configload::load<_PetAttributeChangeCfg>("CConfig::loadPetAttributeChangeCfg", path, {0, 6, false},
                                           fillAttributeChange, [this](std::unique_ptr<_PetAttributeChangeCfg> row) {
                                             // append returns true for each row, so repeated ids
                                             // in this table are counted as rows and do not show
                                             // up as repeated keys in the summary.
                                             return configload::append(&m_vecPetAttributeChange, std::move(row));
                                           });
}

const _PetAttributeChangeCfg* CConfig::getPetAttributeChangeCfg(unsigned id) const {
  return configload::findFirst(m_vecPetAttributeChange, &_PetAttributeChangeCfg::id, id);
}

void CConfig::loadPetAttributeStrengthenCfg(const char* path) {
  if (!m_vecPetAttributeStrengthen.empty()) return;
  configload::load<_PetAttributeStrengthenCfg>(
      "CConfig::loadPetAttributeStrengthenCfg", path, {0, 10, false}, fillAttributeStrengthen,
      [this](std::unique_ptr<_PetAttributeStrengthenCfg> row) {
        return configload::append(&m_vecPetAttributeStrengthen, std::move(row));
      });
}

// A linear search, with a cost that grows with the number of levels; the first match ends it.
const _PetAttributeStrengthenCfg* CConfig::getPetAttributeStrengthenCfg(unsigned level) const {
  return configload::findFirst(m_vecPetAttributeStrengthen, &_PetAttributeStrengthenCfg::level, level);
}

void CConfig::loadPetMixFunctionCfg(const char* path) {
  if (!m_vecPetMixFunction.empty()) return;
  configload::load<_PetMixFunctionCfg>("CConfig::loadPetMixFunctionCfg", path, {0, 12, false}, fillFusion,
                                       [this](std::unique_ptr<_PetMixFunctionCfg> row) {
                                         return configload::append(&m_vecPetMixFunction, std::move(row));
                                       });
}

const _PetMixFunctionCfg* CConfig::getPetMixFunctionCfg(unsigned level) const {
  return configload::findFirst(m_vecPetMixFunction, &_PetMixFunctionCfg::level, level);
}

void CConfig::loadPetSkillsCfg(const char* path) {
  if (!m_mapPetSkills.empty()) return;
  // The format differs from the other tables of this file in its last value, and shares its
  // leading 1 only with the species table, so it cannot be copied from a neighbour.
  configload::load<_PetSkillsCfg>("CConfig::loadPetSkillsCfg", path, {1, 37, true}, fillSkill,
                                  [this](std::unique_ptr<_PetSkillsCfg> row) {
                                    const unsigned key = row->id;
                                    return configload::insert(&m_mapPetSkills, key, std::move(row));
                                  });
}

const _PetSkillsCfg* CConfig::getPetSkillsCfg(unsigned id) const { return configload::find(m_mapPetSkills, id); }

void CConfig::loadPetTrainingExperienceCfg(const char* path) {
  if (!m_mapPetTrainingExperience.empty()) return;
  configload::load<_PetTrainingExperienceCfg>("CConfig::loadPetTrainingExperienceCfg", path, {0, 10, false},
                                              fillTraining, [this](std::unique_ptr<_PetTrainingExperienceCfg> row) {
                                                // The level serves as the map key here, so a second
                                                // row for the same level is dropped, whereas the
                                                // level tables kept in lists store both.
                                                const unsigned key = row->level;
                                                return configload::insert(&m_mapPetTrainingExperience, key,
                                                                          std::move(row));
                                              });
}

// Returns a pointer to the row inside the map; CConfig keeps ownership and the caller must not
// delete it.
const _PetTrainingExperienceCfg* CConfig::getPetTrainingExperienceCfg(unsigned level) const {
  return configload::find(m_mapPetTrainingExperience, level);
}
