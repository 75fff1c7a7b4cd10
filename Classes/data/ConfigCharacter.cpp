// Character and skill tables of CConfig.
#include "CConfig.h"
#include "ConfigLoad.h"

using configcsv::Cells;

namespace {

// Cell positions are fixed: inserting a column in the table shifts every field after it. The
// highest index read here, 6, is why the loader asks for 7 cells.
void fillAttributes(_CharacterAttributeListCfg& row, Cells& c) {
  row.level = c.toUint(0);
  row.blood = c.toInt(1);
  row.mana = c.toInt(2);
  row.attack = c.toInt(3);
  row.defence = c.toInt(4);
  row.agile = c.toInt(5);
  row.value6 = c.toFloat(6);
}

void fillSkill(_CharacterSkillDataCfg& row, Cells& c) {
  row.id = c.toUint(0);
  row.name = c.text(1);
  row.col2 = c.toInt(2);
  row.level = c.toInt(3);
  row.skillKind = c.toInt(4);
  row.text5 = c.text(5);
  row.skillType = c.toInt(6);
  row.targetType = c.toInt(7);
  row.moneyCost = c.toInt(8);
  row.runeCost = c.toInt(9);
  row.col10 = c.toInt(10);
  row.seriesId = c.toInt(11);
  row.manaCost = c.toInt(12);
  row.power = c.toInt(13);
  // Lines up cells 14 to 20 with their fields in order, so the array, the loop bound 7 and the
  // offset 14 must change together. "25%" gives 0.25, "12.5%" gives 0.12 and "3" gives 3.
  float* const percents[] = {&row.value14, &row.value15, &row.value16, &row.value17,
                             &row.value18, &row.value19, &row.value20};
  for (size_t i = 0; i < 7; ++i) *percents[i] = c.ratioIntegerPercent(14 + i);
  // An exact text match: "01" or " 1" is false and is not counted as malformed. showRelease below
  // goes by integer value instead, so "01" is true there and a word counts as a bad number.
  row.flag21 = c.view(21) == "1";
  row.targetCount = c.toInt(22);
  row.value23 = c.ratioIntegerPercent(23);
  row.effectName = c.text(24);
  row.col25 = c.toInt(25);
  row.flag26 = c.view(26) == "1";
  row.text27 = c.text(27);
  row.text28 = c.text(28);
  row.description = c.text(29);
  row.ingotCost = c.toInt(30);
  // Each of these three holds exactly one character: "65" becomes "A". An empty cell gives a
  // single zero byte, so empty() is false even then.
  row.text31 = c.byteChar(31);
  row.text32 = c.byteChar(32);
  row.text33 = c.byteChar(33);
  row.text34 = c.text(34);
  row.suitId = c.toInt(35);
  row.showRelease = c.flagOne(36);
  row.sound = c.soundFile(37);
}

void fillExperience(_ExperienceDataCfg& row, Cells& c) {
  row.level = c.toUint(0);
  row.col1 = c.toInt(1);
  row.playerExp = c.toInt(2);
  row.petExp = c.toInt(3);
}

void fillOperatedSkill(_OperatedSkillCfg& row, Cells& c) {
  row.name = c.text(0);
  row.id = c.toInt(1);
  // Fractions survive in this cell, whereas cells 6 and 8 read integers: "1.5" is 1.5 here, but
  // there it becomes 1 and counts as malformed.
  row.value2 = c.ratioDecimalBoth(2);
  row.col3 = c.toInt(3);
  row.text4 = c.text(4);
  row.text5 = c.text(5);
  row.value6 = c.ratioIntegerPercent(6);
  row.flag7 = c.view(7) == "1";
  row.value8 = c.ratioIntegerPercent(8);
  row.col9 = c.toInt(9);
  row.text10 = c.text(10);
}

}  // namespace

void CConfig::loadCharacterAttributeListCfg(const char* path) {
  // Repeated calls keep the rows already loaded, so pointers handed out by the getter aren't
  // disturbed. A load that produced no rows can be tried again.
  if (!m_vecCharacterAttributeList.empty()) return;
  configload::load<_CharacterAttributeListCfg>(
      "CConfig::loadCharacterAttributeListCfg", path, {0, 7, false}, fillAttributes,
      [this](std::unique_ptr<_CharacterAttributeListCfg> row) {
        return configload::append(&m_vecCharacterAttributeList, std::move(row));
      });
}

// Matches on the level stored in the row, not on its position in the vector, so the table's order
// need not follow the levels.
const _CharacterAttributeListCfg* CConfig::getCharacterAttributeListCfg(unsigned level) const {
  return configload::findFirst(m_vecCharacterAttributeList, &_CharacterAttributeListCfg::level, level);
}

void CConfig::loadCharacterSkillDataCfg(const char* path) {
  if (!m_mapCharacterSkillData.empty()) return;
  // Skips two lines at the top, wants 38 cells because fillSkill reads up to index 37, and passes
  // over lines with an empty id, which would otherwise become id 0.
  configload::load<_CharacterSkillDataCfg>("CConfig::loadCharacterSkillDataCfg", path, {2, 38, true}, fillSkill,
                                           [this](std::unique_ptr<_CharacterSkillDataCfg> row) {
                                             // The key is copied out first because the order in
                                             // which arguments are evaluated is not fixed: reading
                                             // row->id inside the call could happen after row was
                                             // moved from.
                                             const unsigned key = row->id;
                                             return configload::insert(&m_mapCharacterSkillData, key,
                                                                       std::move(row));
                                           });
}

const _CharacterSkillDataCfg* CConfig::getCharacterSkillDataCfg(unsigned id) const {
  return configload::find(m_mapCharacterSkillData, id);
}

void CConfig::loadExperienceDataCfg(const char* path) {
  if (!m_mapExperienceData.empty()) return;
  // No key cell is required here, so a line such as ",5,6,7" is a row for level 0.
  configload::load<_ExperienceDataCfg>("CConfig::loadExperienceDataCfg", path, {0, 4, false}, fillExperience,
                                       [this](std::unique_ptr<_ExperienceDataCfg> row) {
                                         const unsigned key = row->level;
                                         return configload::insert(&m_mapExperienceData, key, std::move(row));
                                       });
}

const _ExperienceDataCfg* CConfig::getExperienceDataCfg(unsigned level) const {
  return configload::find(m_mapExperienceData, level);
}

void CConfig::loadOperatedSkillCfg(const char* path) {
  if (!m_vecOperatedSkill.empty()) return;
  // The 11 cells cover indexes 0 to 10. The id is in cell 1 and the name in cell 0, the reverse of
  // the skill table.
  configload::load<_OperatedSkillCfg>("CConfig::loadOperatedSkillCfg", path, {0, 11, false}, fillOperatedSkill,
                                      [this](std::unique_ptr<_OperatedSkillCfg> row) {
                                        return configload::append(&m_vecOperatedSkill, std::move(row));
                                      });
}

const _OperatedSkillCfg* CConfig::getOperatedSkillCfg(unsigned id) const {
  return configload::findFirst(m_vecOperatedSkill, &_OperatedSkillCfg::id, id);
}
