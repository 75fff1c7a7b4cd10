// Quests: claiming a quest's reward from the account's game and the quest tables, with the items
// or the creature the quest asks for handed in. A claimed quest stays in the game as rewarded, so
// it is never paid twice; the next main quest of the table is offered then (our own rule, README).
#include "Handlers.h"

namespace standin {
namespace {

constexpr int kTargetItems = 3;
constexpr int kTargetItemsToo = 5;
constexpr int kTargetSpecies = 4;
constexpr int kTargetScene = 6;
constexpr int kTargetFirst = 1;
constexpr int kTargetLast = 7;

pb::PBPlayerQuest* questOf(pb::PBPlayerInfo* player, int questId) {
  for (pb::PBPlayerQuest& quest : *player->mutable_playerquests())
    if (quest.questid() == questId) return &quest;
  return nullptr;
}

bool isItemTarget(int type) { return type == kTargetItems || type == kTargetItemsToo; }

bool creatureFits(const CConfig& tables, const pb::PBSpriteInfo& creature, const _NomalTaskCfg& row) {
  if (row.targetType == kTargetSpecies) return creature.creatureid() == row.targetId;
  const _PetDataCfg* species = tables.getPetDataCfg(static_cast<unsigned>(creature.creatureid()));
  return row.targetType == kTargetScene && species && species->sceneId == row.targetId;
}

// What a main quest asks for, taken from the player: its items, or the creature handed in (by its
// index in the player's list); a quest the server counts needs to be finished.
pb::PBResponseCode takeTarget(CRequest& r, const pb::PBPlayerQuest& quest, const _NomalTaskCfg& row,
                              const pb::PBReceiveQuestRewardRequest& request) {
  pb::PBPlayerInfo* player = r.player();
  if (isItemTarget(row.targetType)) return r.rules().takeItems(player, row.targetId, row.targetCount);
  if (row.targetType == kTargetSpecies || row.targetType == kTargetScene) {
    const int index = request.has_spriteindex() ? request.spriteindex() : -1;
    if (index < 0 || index >= player->sprites_size()) return pb::BAD_PARAMETER;
    if (!creatureFits(r.rules().tables(), player->sprites(index), row)) return pb::BAD_REQUEST_STATE;
    player->mutable_sprites()->DeleteSubrange(index, 1);
    return pb::OK;
  }
  if (row.targetType < kTargetFirst || row.targetType > kTargetLast) return pb::BAD_REQUEST_STATE;
  return quest.status() == pb::FINISHED ? pb::OK : pb::BAD_REQUEST_STATE;
}

pb::PBResponseCode payMain(CRequest& r, const _NomalTaskCfg& row) {
  pb::PBPlayerInfo* player = r.player();
  if (row.rewardItemId > 0 && row.rewardItemCount > 0) {
    pb::PBResponseCode code = r.rules().addItems(player, row.rewardItemId, row.rewardItemCount);
    if (code != pb::OK) return code;
  }
  CGameRules::addGold(player, row.rewardMoney);
  r.rules().addPlayerExp(player, row.rewardExp);
  return pb::OK;
}

// The main quest after the one rewarded, when the table has it and the player has not: a new
// quest (progress 0); an item quest whose items are held is finished at once.
void offerNext(CRequest& r, int questId) {
  const _NomalTaskCfg* next = r.rules().tables().getNomalTaskCfg(static_cast<unsigned>(questId + 1));
  pb::PBPlayerInfo* player = r.player();
  if (!next || questOf(player, questId + 1) || player->playerquests_size() >= CGameStore::MAX_LIST) return;
  pb::PBPlayerQuest* quest = player->add_playerquests();
  quest->set_questid(questId + 1);
  quest->set_processcount(0);
  quest->set_status(pb::STARTED);
  pb::PBQuestNotification offer;
  pb::PBQuestProgress* start = offer.add_questprogress();
  start->set_questid(questId + 1);
  start->set_progress(0);
  if (isItemTarget(next->targetType) && r.rules().heldCount(*player, next->targetId) >= next->targetCount) {
    quest->set_processcount(next->targetCount);
    quest->set_status(pb::FINISHED);
    pb::PBQuestProgress* held = offer.add_questprogress();
    held->set_questid(questId + 1);
    held->set_progress(next->targetCount);
  }
  r.pushTo(r.session().playingUser, makePacket(pb::QUEST_NOTIFICATION, pb::OK, &offer));
}

void claim(CRequest& r, const pb::PBReceiveQuestRewardRequest& request) {
  pb::PBPlayerQuest* quest = questOf(r.player(), request.questid());
  if (!quest) return r.reply(pb::RECEIVE_QUEST_REWARD_RESPONSE, pb::BAD_PARAMETER_ID_NOT_EXSIT);
  if (quest->status() == pb::REWARDED) return r.reply(pb::RECEIVE_QUEST_REWARD_RESPONSE, pb::BAD_REQUEST_STATE);
  const CConfig& tables = r.rules().tables();
  pb::PBResponseCode code = pb::BAD_PARAMETER;
  if (const _NomalTaskCfg* row = tables.getNomalTaskCfg(static_cast<unsigned>(request.questid()))) {
    code = takeTarget(r, *quest, *row, request);
    if (code == pb::OK) code = payMain(r, *row);
  } else if (const _EveryDayTaskCfg* daily = tables.getEveryDayTaskCfg(static_cast<unsigned>(request.questid()))) {
    code = quest->status() == pb::FINISHED ? pb::OK : pb::BAD_REQUEST_STATE;
    if (code == pb::OK) CGameRules::addIngots(r.player(), daily->rewardIngots);
  }
  if (code == pb::OK) {
    quest->set_status(pb::REWARDED);
    if (tables.getNomalTaskCfg(static_cast<unsigned>(request.questid()))) offerNext(r, request.questid());
  }
  r.reply(pb::RECEIVE_QUEST_REWARD_RESPONSE, code);
}

}  // namespace

void addQuestHandlers(CHandlerRegistry& registry) {
  registry.add<pb::PBReceiveQuestRewardRequest>(pb::RECEIVE_QUEST_REWARD_REQUEST, pb::RECEIVE_QUEST_REWARD_RESPONSE,
                                                CHandlerRegistry::GAME, &claim);
}

}  // namespace standin
