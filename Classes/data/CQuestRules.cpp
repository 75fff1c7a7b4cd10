/*
 * Judges a quest by combining its status with its table row and what the player holds at that
 * moment. isClaimable starts from isDone, which turns to holdsFittingCreature for creature targets
 * and to the shared CPbModel for item counts; shownProgress draws on the same two. Claims and
 * target counts look in the main-quest table first and in the daily one only when that has no row.
 */
#include "CQuestRules.h"

#include <algorithm>

#include "CConfig.h"
#include "CPbModel.h"
#include "ClientRecords.h"

using namespace com::brisvale::vesko::zav::protocol;

bool CQuestRules::creatureFits(const _SpriteInfo& creature, int targetType, int targetId) {
  if (targetType == TARGET_SPECIES) return creature.creatureId == targetId;
  if (targetType != TARGET_SCENE) return false;
  const _PetDataCfg* species = CConfig::sharedConfig()->getPetDataCfg(static_cast<unsigned>(creature.creatureId));
  return species && species->sceneId == targetId;
}

bool CQuestRules::holdsFittingCreature(const _PlayerInfo& player, int targetType, int targetId) {
  return std::any_of(player.sprites.begin(), player.sprites.end(), [&](const _SpriteInfo* creature) {
    return creature && creatureFits(*creature, targetType, targetId);
  });
}

bool CQuestRules::isListed(const _PlayerQuest& quest) { return quest.status != REWARDED; }

bool CQuestRules::isDone(const _PlayerInfo& player, const _PlayerQuest& quest) {
  // Must come first: the creature branch below ignores the status and would report a rewarded
  // quest as done while the creature is held.
  if (quest.status == REWARDED) return false;
  const CConfig* config = CConfig::sharedConfig();
  const _NomalTaskCfg* row = config->getNomalTaskCfg(static_cast<unsigned>(quest.questId));
  // Decided before the FINISHED test, so a fitting creature makes the quest done even if the
  // server has not finished it.
  if (row && isCreatureTarget(row->targetType)) return holdsFittingCreature(player, row->targetType, row->targetId);
  if (quest.status != FINISHED) return false;
  // Items may be gone since the quest was finished: with a target of 5 and 3 left, it is not done.
  if (row && isItemTarget(row->targetType))
    return CPbModel::sharedPbModel()->getItemQuantity(row->targetId) >= row->targetCount;
  return true;
}

bool CQuestRules::isClaimable(const _PlayerInfo& player, const _PlayerQuest& quest) {
  if (!isDone(player, quest)) return false;
  const CConfig* config = CConfig::sharedConfig();
  // A main quest's target type settles the answer; a daily quest needs only its row.
  if (const _NomalTaskCfg* row = config->getNomalTaskCfg(static_cast<unsigned>(quest.questId)))
    return row->targetType >= TARGET_FIRST && row->targetType <= TARGET_LAST;
  return config->getEveryDayTaskCfg(static_cast<unsigned>(quest.questId)) != nullptr;
}

int CQuestRules::targetCount(int questId) {
  const CConfig* config = CConfig::sharedConfig();
  if (const _NomalTaskCfg* row = config->getNomalTaskCfg(static_cast<unsigned>(questId))) return row->targetCount;
  if (const _EveryDayTaskCfg* row = config->getEveryDayTaskCfg(static_cast<unsigned>(questId))) return row->targetCount;
  return 0;
}

int CQuestRules::shownProgress(const _PlayerInfo& player, const _PlayerQuest& quest) {
  const int target = std::max(0, targetCount(quest.questId));
  int progress = quest.progress;
  if (const _NomalTaskCfg* row = CConfig::sharedConfig()->getNomalTaskCfg(static_cast<unsigned>(quest.questId))) {
    if (isItemTarget(row->targetType)) progress = CPbModel::sharedPbModel()->getItemQuantity(row->targetId);
    if (isCreatureTarget(row->targetType))
      progress = holdsFittingCreature(player, row->targetType, row->targetId) ? target : 0;
  }
  // With a target of 5, 8 held items show as 5. A quest without a row has target 0 and shows 0.
  return std::max(0, std::min(progress, target));
}
