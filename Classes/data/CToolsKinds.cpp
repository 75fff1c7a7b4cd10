// Which game table an item id or a quest id belongs to. Item ids share one id space across the
// goods, quest-item, material, equipment and gift tables, quest ids one across the main and daily
// quests; the first table that holds the id decides. A table not loaded yet holds nothing.
#include "CConfig.h"
#include "CTools.h"

namespace {

struct ItemTable {
  bool (*holds)(const CConfig&, unsigned);
  CConstants::ITEM_TYPE type;
};

const ItemTable kItemTables[] = {
    {[](const CConfig& c, unsigned id) { return c.getGoodsShelvesCfg(id) != nullptr; }, CConstants::ITEM_TYPE_GOODS},
    {[](const CConfig& c, unsigned id) { return c.getQuestsCfg(id) != nullptr; }, CConstants::ITEM_TYPE_QUEST},
    {[](const CConfig& c, unsigned id) { return c.getEquipmentMaterialCfg(id) != nullptr; },
     CConstants::ITEM_TYPE_MATERIAL},
    {[](const CConfig& c, unsigned id) { return c.getEquipmentDataCfg(id) != nullptr; }, CConstants::ITEM_TYPE_EQUIP},
    {[](const CConfig& c, unsigned id) { return c.getNewPlayerGiftCfg(id) != nullptr; }, CConstants::ITEM_TYPE_GIFT},
};

}  // namespace

CConstants::ITEM_TYPE CTools::getItemType(int itemId) {
  const CConfig& config = *CConfig::sharedConfig();
  for (const ItemTable& table : kItemTables)
    if (table.holds(config, static_cast<unsigned>(itemId))) return table.type;
  return CConstants::ITEM_TYPE_NONE;
}

CConstants::QUEST_TYPE CTools::getQuestType(int questId) {
  const CConfig& config = *CConfig::sharedConfig();
  const unsigned id = static_cast<unsigned>(questId);
  if (config.getNomalTaskCfg(id)) return CConstants::QUEST_TYPE_NORMAL;
  if (config.getEveryDayTaskCfg(id)) return CConstants::QUEST_TYPE_DAILY;
  return CConstants::QUEST_TYPE_OTHER;
}
