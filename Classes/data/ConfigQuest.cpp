// Quest and achievement tables of CConfig.
#include "CConfig.h"
#include "ConfigLoad.h"

using configcsv::Cells;

namespace {

// Reads quest items, three kinds of quests and achievements from CSV files into CConfig, and finds
// them by id. Each loader returns early when its container already has rows; otherwise
// configload::load calls the fill function and then the keep lambda for one line at a time. Main
// and festival quests are held in maps, the rest in lists in file order. In both cases the first
// row of an id is the one a lookup returns, and an unknown id gives null.
void fillQuestItem(_QuestsCfg& row, Cells& c) {
  row.id = c.toUint(0);
  row.name = c.text(1);
  row.description = c.text(2);
  row.icon = c.text(3);
  row.col4 = c.toInt(4);
  row.flag5 = c.flagTrue(5);
  row.flag6 = c.flagTrue(6);
  row.sellable = c.flagContainsTrue(7);
}

// Target data is split: text and count are in cells 8 and 9, but scene, type, id and fight target
// follow the rewards in 15 to 18.
void fillMainQuest(_NomalTaskCfg& row, Cells& c) {
  row.id = c.toUint(0);
  row.name = c.text(1);
  row.col2 = c.toInt(2);
  row.col3 = c.toInt(3);
  row.npcId = c.toInt(4);
  row.description = c.text(5);
  row.text6 = c.text(6);
  row.text7 = c.text(7);
  row.targetText = c.text(8);
  row.targetCount = c.toInt(9);
  row.text10 = c.text(10);
  row.rewardItemId = c.toInt(11);
  row.rewardItemCount = c.toInt(12);
  row.rewardMoney = c.toInt(13);
  row.rewardExp = c.toInt(14);
  row.targetSceneId = c.toInt(15);
  row.targetType = c.toInt(16);
  row.targetId = c.toInt(17);
  row.fightTarget = c.text(18);
}

// Close to the main quest layout but with one number less before the NPC, so npcId to text9 sit
// one cell earlier: targetCount is cell 8 here and cell 9 there. After that the layouts part, and
// the two functions cannot share indexes.
void fillDailyQuest(_EveryDayTaskCfg& row, Cells& c) {
  row.id = c.toUint(0);
  row.name = c.text(1);
  row.col2 = c.toInt(2);
  row.npcId = c.toInt(3);
  row.description = c.text(4);
  row.text5 = c.text(5);
  row.text6 = c.text(6);
  row.targetText = c.text(7);
  row.targetCount = c.toInt(8);
  row.text9 = c.text(9);
  row.col10 = c.toInt(10);
  row.col11 = c.toInt(11);
  row.col12 = c.toInt(12);
  row.rewardIngots = c.toInt(13);
}

// Has three plain numbers where the main quests have two and an NPC, then five texts in a row, so
// the counts after them start at cell 10.
void fillFestivalQuest(_FestTaskCfg& row, Cells& c) {
  row.id = c.toUint(0);
  row.name = c.text(1);
  row.col2 = c.toInt(2);
  row.col3 = c.toInt(3);
  row.col4 = c.toInt(4);
  row.text5 = c.text(5);
  row.text6 = c.text(6);
  row.text7 = c.text(7);
  row.text8 = c.text(8);
  row.text9 = c.text(9);
  row.col10 = c.toInt(10);
  row.col11 = c.toInt(11);
  row.text12 = c.text(12);
  row.col13 = c.toInt(13);
  row.col14 = c.toInt(14);
  row.col15 = c.toInt(15);
}

void fillAchievement(_AchievementDataCfg& row, Cells& c) {
  row.id = c.toUint(0);
  row.name = c.text(1);
  row.description = c.text(2);
  row.col3 = c.toInt(3);
  row.rewardKnowledge = c.toInt(4);
}

}  // namespace

void CConfig::loadQuestsCfg(const char* path) {
  if (!m_vecQuests.empty()) return;
  // The 8 equals the number of cells fillQuestItem reads, 0 to 7; a new column changes both.
  configload::load<_QuestsCfg>("CConfig::loadQuestsCfg", path, {0, 8, false}, fillQuestItem,
                               [this](std::unique_ptr<_QuestsCfg> row) {
                                 // Repeated ids are kept: ids 3, 3, 4 give three stored rows, and
                                 // a lookup of 3 stops at the first.
                                 return configload::append(&m_vecQuests, std::move(row));
                               });
}

const _QuestsCfg* CConfig::getQuestsCfg(unsigned id) const {
  return configload::findFirst(m_vecQuests, &_QuestsCfg::id, id);
}

void CConfig::loadNomalTaskCfg(const char* path) {
  if (!m_mapNomalTask.empty()) return;
  configload::load<_NomalTaskCfg>("CConfig::loadNomalTaskCfg", path, {0, 19, false}, fillMainQuest,
                                  [this](std::unique_ptr<_NomalTaskCfg> row) {
                                    // Has to be a separate statement, since the row may already be
                                    // moved from when the arguments of insert are evaluated. A key
                                    // of 0 is stored like any other.
                                    const unsigned key = row->id;
                                    return configload::insert(&m_mapNomalTask, key, std::move(row));
                                  });
}

const _NomalTaskCfg* CConfig::getNomalTaskCfg(unsigned id) const { return configload::find(m_mapNomalTask, id); }

void CConfig::loadEveryDayTaskCfg(const char* path) {
  // Tests the container, not a loaded flag, so an attempt that found no rows can be repeated with
  // another path.
  if (!m_vecEveryDayTask.empty()) return;
  configload::load<_EveryDayTaskCfg>("CConfig::loadEveryDayTaskCfg", path, {0, 14, false}, fillDailyQuest,
                                     [this](std::unique_ptr<_EveryDayTaskCfg> row) {
                                       return configload::append(&m_vecEveryDayTask, std::move(row));
                                     });
}

const _EveryDayTaskCfg* CConfig::getEveryDayTaskCfg(unsigned id) const {
  return configload::findFirst(m_vecEveryDayTask, &_EveryDayTaskCfg::id, id);
}

void CConfig::loadFestTaskCfg(const char* path) {
  if (!m_mapFestTask.empty()) return;
  // The lambda may capture this because load calls it only while running and does not store it.
  configload::load<_FestTaskCfg>("CConfig::loadFestTaskCfg", path, {0, 16, false}, fillFestivalQuest,
                                 [this](std::unique_ptr<_FestTaskCfg> row) {
                                   const unsigned key = row->id;
                                   return configload::insert(&m_mapFestTask, key, std::move(row));
                                 });
}

const _FestTaskCfg* CConfig::getFestTaskCfg(unsigned id) const { return configload::find(m_mapFestTask, id); }

void CConfig::loadAchievementDataCfg(const char* path) {
  if (!m_vecAchievementData.empty()) return;
  configload::load<_AchievementDataCfg>("CConfig::loadAchievementDataCfg", path, {0, 5, false},
                                        fillAchievement, [this](std::unique_ptr<_AchievementDataCfg> row) {
                                          return configload::append(&m_vecAchievementData, std::move(row));
                                        });
}

// The result points at a row owned by the list and is null both for an unknown id and before
// loading, so callers need to test it.
const _AchievementDataCfg* CConfig::getAchievementDataCfg(unsigned id) const {
  return configload::findFirst(m_vecAchievementData, &_AchievementDataCfg::id, id);
}
