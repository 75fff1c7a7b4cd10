// Equipment tables of CConfig.
#include "CConfig.h"
#include "ConfigLoad.h"

using configcsv::Cells;

namespace {

// Turns the CSV lines of three tables into equipment, material and strengthening rows and looks
// them up by key. Each loader gives configload::load a fill function and a keep lambda; load
// creates one row per line, has it filled from the cells, and passes its ownership to a CConfig
// container. Equipment and materials go into maps where the first row of an id wins, strengthening
// levels into a list that also keeps repeats. Lookups return null until the matching loader has
// stored rows.
void fillEquipment(_EquipmentDataCfg& row, Cells& c) {
  row.id = c.toUint(0);
  row.name = c.text(1);
  row.poseImage = c.text(2);
  row.icon = c.text(3);
  row.memberId1 = c.toInt(4);
  row.memberId2 = c.toInt(5);
  row.memberId3 = c.toInt(6);
  row.memberId4 = c.toInt(7);
  row.memberId5 = c.toInt(8);
  row.requiredLevel = c.toInt(9);
  row.sellPrice = c.toInt(10);
  row.flag11 = c.flagTrue(11);
  row.flag12 = c.flagTrue(12);
  // Pointer order is column order: slot i takes cell 13 + i, so i = 3 puts cell 16 into
  // material1Count and i = 9 puts cell 22 into material4Count. The fixed indexes resume at 23, so
  // a longer list shifts them and the loop bound.
  int* const forging[] = {&row.forgeGoodsId,   &row.forgeGoodsCount, &row.material1Id,   &row.material1Count,
                          &row.material2Id,    &row.material2Count, &row.material3Id,   &row.material3Count,
                          &row.material4Id,    &row.material4Count};
  for (size_t i = 0; i < 10; ++i) *forging[i] = c.toInt(13 + i);
  row.blood = c.toInt(23);
  row.mana = c.toInt(24);
  row.attack = c.toInt(25);
  row.defence = c.toInt(26);
  row.agile = c.toInt(27);
  row.description = c.text(28);
  row.equipPart = c.toInt(29);
  row.col30 = c.toInt(30);
}

void fillMaterial(_EquipmentMaterialCfg& row, Cells& c) {
  row.id = c.toUint(0);
  row.name = c.text(1);
  row.description = c.text(2);
  row.icon = c.text(3);
  row.col4 = c.toInt(4);
  row.sellPrice = c.toInt(5);
  row.flag6 = c.flagTrue(6);
  row.flag7 = c.flagTrue(7);
  row.flag8 = c.flagContainsTrue(8);
}

// The cell number decides where a value lands, not the field order of the struct, which holds
// value1 after col10.
void fillStrengthen(_StrengthenDataCfg& row, Cells& c) {
  row.level = c.toUint(0);
  row.value1 = c.ratioIntegerPercent(1);
  row.attrRate = c.ratioIntegerPercent(2);
  row.text3 = c.text(3);
  row.runeCost = c.toInt(4);
  row.text5 = c.text(5);
  row.value6 = c.ratioIntegerPercent(6);
  row.value7 = c.ratioIntegerPercent(7);
  row.value8 = c.ratioIntegerPercent(8);
  row.coinCost = c.toInt(9);
  row.col10 = c.toInt(10);
  row.text11 = c.text(11);
  row.text12 = c.text(12);
  row.text13 = c.text(13);
  row.text14 = c.text(14);
  row.sellPrice = c.toInt(15);
}

}  // namespace

void CConfig::loadEquipmentDataCfg(const char* path) {
  // Makes repeated calls harmless once rows exist. A load that stored nothing leaves the map
  // empty, so the next call reads the file again.
  if (!m_mapEquipmentData.empty()) return;
  configload::load<_EquipmentDataCfg>("CConfig::loadEquipmentDataCfg", path, {0, 31, false}, fillEquipment,
                                      [this](std::unique_ptr<_EquipmentDataCfg> row) {
                                        // Copied before the call, because std::move(row) could
                                        // empty the pointer before row->id is read in the same
                                        // argument list.
                                        const unsigned key = row->id;
                                        return configload::insert(&m_mapEquipmentData, key, std::move(row));
                                      });
}

const _EquipmentDataCfg* CConfig::getEquipmentDataCfg(unsigned id) const {
  return configload::find(m_mapEquipmentData, id);
}

void CConfig::loadEquipmentMaterialCfg(const char* path) {
  if (!m_mapEquipmentMaterial.empty()) return;
  configload::load<_EquipmentMaterialCfg>("CConfig::loadEquipmentMaterialCfg", path, {0, 9, false}, fillMaterial,
                                          [this](std::unique_ptr<_EquipmentMaterialCfg> row) {
                                            const unsigned key = row->id;
                                            return configload::insert(&m_mapEquipmentMaterial, key,
                                                                      std::move(row));
                                          });
}

const _EquipmentMaterialCfg* CConfig::getEquipmentMaterialCfg(unsigned id) const {
  return configload::find(m_mapEquipmentMaterial, id);
}

void CConfig::loadStrengthenDataCfg(const char* path) {
  if (!m_vecStrengthenData.empty()) return;
  configload::load<_StrengthenDataCfg>("CConfig::loadStrengthenDataCfg", path, {0, 16, false}, fillStrengthen,
                                       [this](std::unique_ptr<_StrengthenDataCfg> row) {
                                         return configload::append(&m_vecStrengthenData, std::move(row));
                                       });
}

// Scans from the front, so of two rows with level 5 the earlier one is returned.
const _StrengthenDataCfg* CConfig::getStrengthenDataCfg(unsigned level) const {
  return configload::findFirst(m_vecStrengthenData, &_StrengthenDataCfg::level, level);
}
