// The player's skills: learning, upgrading and equipping one, from the account's game and the
// skill table. A skill is learned at level 1 for its row's coins, runes and ingots; the next level
// is the row of id + 1 in the same series, paid the same way, and the skill takes that id; an
// equipped skill takes the place of the one named as old (of the same type), or a free place.
#include "Handlers.h"

namespace standin {
namespace {

constexpr int kRuneItem = 6;
constexpr int kTypeRage = 4;
constexpr int kPlacesPerType = 2;  // major and assist skills; one rage skill

pb::PBPlayerSkill* skillOf(pb::PBPlayerInfo* player, int skillId) {
  for (pb::PBPlayerSkill& skill : *player->mutable_playerskills())
    if (skill.skillid() == skillId) return &skill;
  return nullptr;
}

// The level, coins, runes and ingots of a step; what is paid is taken only when all of it is held.
pb::PBResponseCode payStep(CRequest& r, pb::PBPlayerInfo* player, const _CharacterSkillDataCfg& step) {
  if (player->level() < step.level) return pb::BAD_REQUEST_STATE;
  if (player->gold() < step.moneyCost) return pb::BAD_REQUEST_NOT_ENOUGH_MONEY;
  if (player->ingots() < step.ingotCost) return pb::BAD_REQUEST_NOT_ENOUGH_INGOTS;
  if (r.rules().heldCount(*player, kRuneItem) < step.runeCost) return pb::BAD_REQUEST_NOT_ENOUGH_ITEMS;
  if (step.runeCost > 0) {
    pb::PBResponseCode code = r.rules().takeItems(player, kRuneItem, step.runeCost);
    if (code != pb::OK) return code;
  }
  CGameRules::spendGold(player, step.moneyCost);
  CGameRules::spendIngots(player, step.ingotCost);
  return pb::OK;
}

pb::PBResponseCode learn(CRequest& r, pb::PBPlayerSkill& skill, const _CharacterSkillDataCfg& row) {
  if (skill.level() > 0) return pb::BAD_REQUEST_STATE;
  pb::PBResponseCode code = payStep(r, r.player(), row);
  if (code == pb::OK) skill.set_level(1);
  return code;
}

pb::PBResponseCode upgrade(CRequest& r, pb::PBPlayerSkill& skill, const _CharacterSkillDataCfg& row) {
  const _CharacterSkillDataCfg* next = r.rules().tables().getCharacterSkillDataCfg(row.id + 1);
  if (skill.level() <= 0 || !next || next->seriesId != row.seriesId) return pb::BAD_REQUEST_STATE;
  if (skillOf(r.player(), static_cast<int>(next->id))) return pb::BAD_REQUEST_STATE;
  pb::PBResponseCode code = payStep(r, r.player(), *next);
  if (code != pb::OK) return code;
  skill.set_skillid(static_cast<int>(next->id));
  skill.set_level(skill.level() + 1);
  return pb::OK;
}

int skillTypeOf(CRequest& r, const pb::PBPlayerSkill& skill) {
  const _CharacterSkillDataCfg* row = r.rules().tables().getCharacterSkillDataCfg(static_cast<unsigned>(skill.skillid()));
  return row ? row->skillType : 0;
}

pb::PBResponseCode equip(CRequest& r, pb::PBPlayerSkill& skill, const _CharacterSkillDataCfg& row,
                         const pb::PBPlayerSkillManagementRequest& request) {
  if (skill.level() <= 0 || skill.active() || skill.hidden()) return pb::BAD_REQUEST_STATE;
  pb::PBPlayerInfo* player = r.player();
  if (request.has_oldskillid()) {
    pb::PBPlayerSkill* old = skillOf(player, request.oldskillid());
    if (!old || !old->active() || skillTypeOf(r, *old) != row.skillType) return pb::BAD_REQUEST_STATE;
    old->set_active(false);
  } else {
    int placed = 0;
    for (const pb::PBPlayerSkill& each : player->playerskills())
      if (each.active() && skillTypeOf(r, each) == row.skillType) ++placed;
    if (placed >= (row.skillType == kTypeRage ? 1 : kPlacesPerType)) return pb::BAD_REQUEST_STATE;
  }
  skill.set_active(true);
  return pb::OK;
}

void manage(CRequest& r, const pb::PBPlayerSkillManagementRequest& request) {
  const pb::PBPayloadType answer = request.operation() == pb::LEARN   ? pb::PLAYER_SKILL_LEARN_RESPONSE
                                   : request.operation() == pb::EQUIP ? pb::PLAYER_SKILL_EQUIP_RESPONSE
                                                                      : pb::PLAYER_SKILL_UPGRADE_RESPONSE;
  pb::PBPlayerSkill* skill = skillOf(r.player(), request.skillid());
  const _CharacterSkillDataCfg* row =
      skill ? r.rules().tables().getCharacterSkillDataCfg(static_cast<unsigned>(request.skillid())) : nullptr;
  if (!row) return r.reply(answer, pb::BAD_PARAMETER_ID_NOT_EXSIT);
  pb::PBResponseCode code = pb::BAD_PARAMETER;
  switch (request.operation()) {
    case pb::LEARN: code = learn(r, *skill, *row); break;
    case pb::UPGRADE: code = upgrade(r, *skill, *row); break;
    case pb::EQUIP: code = equip(r, *skill, *row, request); break;
  }
  r.reply(answer, code);
}

}  // namespace

void addPlayerSkillHandlers(CHandlerRegistry& registry) {
  registry.add<pb::PBPlayerSkillManagementRequest>(pb::PLAYER_SKILL_MANAGEMENT_REQUEST, pb::PLAYER_SKILL_LEARN_RESPONSE,
                                                   CHandlerRegistry::GAME, &manage);
}

}  // namespace standin
