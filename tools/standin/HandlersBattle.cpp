// Battles, resolved by the stand-in's own simple rule from the account's seeded stream: the
// player's creatures in battle slots against the wild creatures of a place (exploring, capture) or
// an NPC's team (challenge) or a friend's team (a friend fight, without reward), turn by turn with common attacks and, with a chance of 33 % a turn, one of the
// creature's skills while its MP lasts (a hit raised by the skill's attack); a hit is dodged with a
// chance of 8 %; until one side is down or 30 rounds have passed. A won battle pays experience, coins and
// sometimes an item, shared among the creatures as the client shares them; a challenge keeps the
// NPC's best grade. Against the castle guard (NPC 11) the creature in the first battle slot opens
// the battle with its species' rage skill: the battle stops there (kept in the game) until the
// player's cast says whether the gesture was traced, and is then fought on.
#include <algorithm>

#include "Handlers.h"

namespace standin {
namespace {

constexpr int kMaxRounds = 30;
constexpr int kMaxEnemies = 3;
constexpr int kRewardItem = 2;         // an experience potion
constexpr int kRewardItemChance = 30;  // percent
constexpr int kSkillChance = 33;       // percent of the turns of a creature with a skill
constexpr int kDodgeChance = 8;        // percent of the hits
constexpr int kLevelCap = 70;          // a creature from this level on takes no battle experience
constexpr int kFuryNpc = 11;           // the castle guard
constexpr int kFuryRound = 0;          // the caster's first turn
constexpr int kMaxFighters = 8;        // of a kept battle: four battle slots and the wild creatures
constexpr int kMaxFighterSkills = 8;

struct Fighter {
  int creatureId = 0;
  int level = 1;
  bool enemy = false;
  int hp = 0;
  int maxHp = 0;
  int mp = 0;
  std::vector<int> skills = {};  // creature skills of the skill table it may use
  bool owned = false;            // an enemy of another player's team, not a wild one
};

int hpOf(int level) { return 100 + 25 * level; }
int mpOf(int level) { return 50 + 10 * level; }

// The skills a creature fights with: the equipped ones of a player's creature, the species' own
// of a wild or NPC creature; only those of the creature skill table.
std::vector<int> skillsOf(const CConfig& tables, const pb::PBSpriteInfo* creature, int species) {
  std::vector<int> ids;
  if (creature) {
    for (const pb::PBSpriteSkill& skill : creature->skills())
      if (skill.active()) ids.push_back(skill.skillid());
  } else if (const _PetDataCfg* row = tables.getPetDataCfg(static_cast<unsigned>(species))) {
    ids = {row->col13, row->col14};
  }
  ids.erase(std::remove_if(ids.begin(), ids.end(),
                           [&](int id) { return id <= 0 || !tables.getPetSkillsCfg(static_cast<unsigned>(id)); }),
            ids.end());
  return ids;
}

bool alive(const std::vector<Fighter>& side, bool enemy) {
  return std::any_of(side.begin(), side.end(), [enemy](const Fighter& f) { return f.enemy == enemy && f.hp > 0; });
}

bool inBattleSlot(const pb::PBSpriteInfo& creature) { return creature.position() >= 1 && creature.position() <= 4; }

// A player's creatures in battle slots, by slot, at their levels, with their equipped skills.
void teamOf(const CConfig& tables, const pb::PBPlayerInfo& player, bool enemy, std::vector<Fighter>* out) {
  std::vector<pb::PBSpriteInfo> team(player.sprites().begin(), player.sprites().end());
  std::stable_sort(team.begin(), team.end(), [](const auto& a, const auto& b) { return a.position() < b.position(); });
  for (const pb::PBSpriteInfo& creature : team) {
    if (!inBattleSlot(creature)) continue;
    out->push_back(Fighter{creature.creatureid(), std::max(1, creature.level()), enemy});
    out->back().skills = skillsOf(tables, &creature, creature.creatureid());
    out->back().owned = enemy;
  }
}

// A friend fight: the friend's team, when the rival is a friend who takes fights and the player
// has a fight left today.
pb::PBResponseCode friendTeamOf(CRequest& r, const pb::PBBattleRequest& request, std::vector<Fighter>* out) {
  const auto& friends = r.game()->friends();
  if (std::find(friends.begin(), friends.end(), request.rivalplayerid()) == friends.end()) return pb::BAD_REQUEST_NOT_FRIEND;
  const PBGameRecord* rival = r.server().games.find(request.rivalplayerid());
  if (!rival) return pb::BAD_PARAMETER_ID_NOT_EXSIT;
  if (!rival->player().friendfightswitch()) return pb::BAD_REQUEST_STATE;
  if (r.player()->remainfriendfightcount() < 1) return pb::BAD_REQUEST_TRIES_LIMIT;
  const size_t before = out->size();
  teamOf(r.rules().tables(), rival->player(), true, out);
  return out->size() == before ? pb::BAD_REQUEST_STATE : pb::OK;
}

// An NPC's team at the NPC's level, or BAD_PARAMETER (no such NPC, or one without a team).
pb::PBResponseCode npcTeamOf(const CConfig& tables, int npcId, std::vector<Fighter>* out) {
  const _NpcDataCfg* npc = npcId > 0 ? tables.getNpcDataCfg(static_cast<unsigned>(npcId)) : nullptr;
  if (!npc) return pb::BAD_PARAMETER;
  size_t before = out->size();
  for (int species : {npc->petId1, npc->petId2, npc->petId3}) {
    if (species > 0) out->push_back(Fighter{species, std::max(1, npc->level), true});
  }
  return out->size() == before ? pb::BAD_PARAMETER : pb::OK;
}

// An arena fight: the rival's team (a player's battle slots or a generated rival's NPC team).
pb::PBResponseCode arenaTeamOf(CRequest& r, const pb::PBBattleRequest& request, std::vector<Fighter>* out) {
  int npcId = 0;
  const pb::PBPlayerInfo* rival = nullptr;
  const pb::PBResponseCode code = beginArenaFight(r, request.rivalplayerid(), &npcId, &rival);
  if (code != pb::OK) return code;
  if (!rival) return npcTeamOf(r.rules().tables(), npcId, out);
  teamOf(r.rules().tables(), *rival, true, out);
  return pb::OK;
}

// The enemies of the request, or a refusal code.
pb::PBResponseCode enemiesOf(CRequest& r, const pb::PBBattleRequest& request, CSeededRandom& random,
                             std::vector<Fighter>* out) {
  if (request.battletype() == pb::FRIEND_FIGHT) return friendTeamOf(r, request, out);
  if (request.battletype() == pb::ARENA_FIGHT) return arenaTeamOf(r, request, out);
  const CConfig& tables = r.rules().tables();
  const int playerLevel = r.player()->level();
  if (request.battletype() == pb::CHALLENGE) return npcTeamOf(tables, request.npcid(), out);
  const _SceneInformationCfg* scene =
      request.sceneid() > 0 ? tables.getSceneInformationCfg(static_cast<unsigned>(request.sceneid())) : nullptr;
  if (!scene) return pb::BAD_PARAMETER;
  if (playerLevel < scene->minLevel) return pb::BAD_REQUEST_STATE;  // the place opens at a higher level
  const std::vector<int>& wild = r.rules().wildCreaturesOf(request.sceneid());
  if (wild.empty()) return pb::BAD_PARAMETER;
  int count = random.between(1, kMaxEnemies);
  for (int i = 0; i < count; ++i) {
    int species = wild[random.below(static_cast<uint32_t>(wild.size()))];
    const _PetDataCfg* row = tables.getPetDataCfg(static_cast<unsigned>(species));
    out->push_back(Fighter{species, std::max(1, row ? row->level : scene->minLevel), true});
  }
  return pb::OK;
}

void addFighter(const Fighter& f, pb::PBBattlepProcedure* procedure) {
  pb::PBBattleCreature* creature = procedure->add_battlecreatures();
  creature->set_creaturetype(f.enemy && !f.owned ? pb::MONSTER : pb::SPRITE);
  creature->set_creatureid(f.creatureId);
  creature->set_isenemy(f.enemy);
  creature->set_inithp(f.maxHp);
  creature->set_initmp(mpOf(f.level));
  creature->set_level(f.level);
}

void addEffect(pb::PBCreatureEffect* target, pb::PBEffectType type, int variation) {
  pb::PBEffect* effect = target->add_effects();
  effect->set_effecttype(type);
  effect->set_variation(variation);
}

// A standing opponent of the fighter, picked at random (there is one: the caller checked).
size_t targetOf(const std::vector<Fighter>& fighters, size_t i, CSeededRandom& random) {
  std::vector<size_t> targets;
  for (size_t t = 0; t < fighters.size(); ++t) {
    if (fighters[t].enemy != fighters[i].enemy && fighters[t].hp > 0) targets.push_back(t);
  }
  return targets[random.below(static_cast<uint32_t>(targets.size()))];
}

int hitOf(const Fighter& actor, CSeededRandom& random) {
  return random.between(8 + 2 * actor.level, 14 + 3 * actor.level);
}

// One round from the fighter `from` on: every fighter still standing hits a standing opponent
// picked at random.
void fightRound(const CConfig& tables, std::vector<Fighter>& fighters, CSeededRandom& random,
                pb::PBBattlepProcedure* procedure, size_t from = 0) {
  for (size_t i = from; i < fighters.size(); ++i) {
    if (fighters[i].hp <= 0 || !alive(fighters, !fighters[i].enemy)) continue;
    size_t target = targetOf(fighters, i, random);
    Fighter& actor = fighters[i];
    const _PetSkillsCfg* skill = nullptr;
    if (!actor.skills.empty() && random.chance(kSkillChance)) {
      skill = tables.getPetSkillsCfg(static_cast<unsigned>(actor.skills[random.below(static_cast<uint32_t>(actor.skills.size()))]));
      if (skill && skill->manaCost > actor.mp) skill = nullptr;
    }
    pb::PBBattleStep* step = procedure->add_battlesteps();
    step->set_creatureindex(static_cast<int>(i));
    pb::PBActionInfo* action = step->add_actioninfolist();
    action->set_actiontype(skill ? pb::SKILL : pb::COMMON_ATTACK);
    if (skill) action->set_actionid(static_cast<int>(skill->id));
    action->set_state(pb::NORMAL);
    pb::PBCreatureEffect* effect = action->add_creatureeffects();
    effect->set_creatureindex(static_cast<int>(target));
    if (random.chance(kDodgeChance)) {
      addEffect(effect, pb::DODGE, 0);
    } else {
      int hit = hitOf(actor, random) + (skill ? std::max(0, skill->attack) : 0);
      int damage = std::min(fighters[target].hp, hit);
      fighters[target].hp -= damage;
      addEffect(effect, pb::HP, -damage);
    }
    if (skill && skill->manaCost > 0) {
      actor.mp -= skill->manaCost;
      pb::PBCreatureEffect* cost = action->add_creatureeffects();
      cost->set_creatureindex(static_cast<int>(i));
      addEffect(cost, pb::MP, -skill->manaCost);
    }
  }
}

pb::PBBattleResultGrade gradeOf(const std::vector<Fighter>& fighters) {
  if (!alive(fighters, false) || alive(fighters, true)) return pb::FAIL;
  int64_t hp = 0, maxHp = 0;
  bool allStanding = true;
  for (const Fighter& f : fighters) {
    if (f.enemy) continue;
    hp += f.hp;
    maxHp += f.maxHp;
    allStanding = allStanding && f.hp > 0;
  }
  if (allStanding && hp * 10 >= maxHp * 7) return pb::PERFECT;
  return allStanding ? pb::VICTORY : pb::NARROW_VICTORY;
}

// Experience and coins by the enemies' levels, sometimes an item (discarded when the bag is full);
// the player gets the experience, and the creatures in battle slots share it evenly (the remainder,
// and the share of a creature at the level cap, go to nobody).
void reward(CRequest& r, const std::vector<Fighter>& fighters, CSeededRandom& random, pb::PBBattleReward* out) {
  int exp = 0, money = 0;
  for (const Fighter& f : fighters) {
    if (!f.enemy) continue;
    exp += 10 * f.level;
    money += 5 * f.level;
  }
  out->set_exp(exp);
  out->set_money(money);
  pb::PBPlayerInfo* player = r.player();
  r.rules().addPlayerExp(player, exp);
  CGameRules::addGold(player, money);
  auto* team = player->mutable_sprites();
  const auto fighting = std::count_if(team->begin(), team->end(), inBattleSlot);
  for (pb::PBSpriteInfo& creature : *team) {
    if (fighting > 0 && inBattleSlot(creature) && creature.level() < kLevelCap)
      r.rules().addCreatureExp(&creature, exp / fighting);
  }
  if (random.chance(kRewardItemChance)) {
    pb::PBBattleRewardItem* item = out->add_battlerewarditem();
    item->set_itemid(kRewardItem);
    item->set_itemcount(1);
    if (r.rules().addItems(player, kRewardItem, 1) != pb::OK) item->set_discardcount(1);
  }
}

void keepChallengeRecord(CRequest& r, int npcId, pb::PBBattleResultGrade grade) {
  auto* records = r.game()->mutable_challengerecords();
  for (pb::PBChanllengeRecord& record : *records) {
    if (record.npcid() != npcId) continue;
    if (grade > record.resultgrade()) record.set_resultgrade(grade);
    return;
  }
  if (records->size() >= CGameStore::MAX_LIST) return;
  pb::PBChanllengeRecord* record = records->Add();
  record->set_npcid(npcId);
  record->set_resultgrade(grade);
}

// The end of a battle: its grade, a won battle's reward, a challenge's record, a capture's target.
void finishBattle(CRequest& r, int battleType, int npcId, int64_t rivalId, const std::vector<Fighter>& fighters,
                  CSeededRandom& random, pb::PBBattleResponse* answer) {
  pb::PBBattleResultGrade grade = gradeOf(fighters);
  answer->set_battleresultgrade(grade);
  // A friend fight is a trial of strength: one of the day's fights, and no reward.
  if (battleType == pb::FRIEND_FIGHT)
    r.player()->set_remainfriendfightcount(r.player()->remainfriendfightcount() - 1);
  else if (battleType == pb::ARENA_FIGHT)
    settleArenaFight(r, rivalId, grade != pb::FAIL);  // scores, no reward
  else if (grade != pb::FAIL)
    reward(r, fighters, random, answer->mutable_battlereward());
  if (battleType == pb::CHALLENGE) keepChallengeRecord(r, npcId, grade);
  r.game()->clear_capturetarget();  // a creature left up for capture goes with the next battle
  if (battleType == pb::CAPTURE) {
    for (const Fighter& f : fighters) {
      if (f.enemy) answer->set_capturetarget(f.creatureId);
    }
    if (grade != pb::FAIL) r.game()->set_capturetarget(answer->capturetarget());
  }
  r.reply(pb::BATTLE_RESPONSE, pb::OK, answer);
}

// ---- the fury skill ----

// The rage skill the first fighter lets loose in this battle, or 0: against the castle guard, its
// species' rage skill when the skill table has it.
int furySkillOf(const CConfig& tables, const pb::PBBattleRequest& request, const std::vector<Fighter>& fighters) {
  if (request.battletype() != pb::CHALLENGE || request.npcid() != kFuryNpc || fighters.empty()) return 0;
  const _PetDataCfg* row = tables.getPetDataCfg(static_cast<unsigned>(fighters.front().creatureId));
  if (!row || row->col15 <= 0 || !tables.getPetSkillsCfg(static_cast<unsigned>(row->col15))) return 0;
  return row->col15;
}

bool bothStanding(const std::vector<Fighter>& fighters) { return alive(fighters, false) && alive(fighters, true); }

// The step that stops the battle for the cast, and the battle kept in the game until then.
void suspend(CRequest& r, const pb::PBBattleRequest& request, const std::vector<Fighter>& fighters, int round,
             int skillId, pb::PBBattlepProcedure* procedure) {
  pb::PBBattleStep* step = procedure->add_battlesteps();
  step->set_creatureindex(0);
  pb::PBActionInfo* action = step->add_actioninfolist();
  action->set_actiontype(pb::SKILL);
  action->set_actionid(skillId);
  action->set_state(pb::SUSPENDED);
  r.game()->clear_capturetarget();  // a creature left up for capture goes with the next battle
  PBFuryBattle* kept = r.game()->mutable_furybattle();
  kept->set_battletype(request.battletype());
  kept->set_sceneid(request.sceneid());
  kept->set_npcid(request.npcid());
  kept->set_round(round);
  kept->set_skillid(skillId);
  for (const Fighter& f : fighters) {
    PBFuryFighter* out = kept->add_fighters();
    out->set_creatureid(f.creatureId);
    out->set_level(f.level);
    out->set_enemy(f.enemy);
    out->set_hp(f.hp);
    out->set_maxhp(f.maxHp);
    out->set_mp(f.mp);
    for (int skill : f.skills) out->add_skills(skill);
  }
}

// The fighters of a kept battle; false when the kept record is out of its bounds.
bool restore(const PBFuryBattle& kept, std::vector<Fighter>* fighters) {
  if (kept.fighters_size() < 2 || kept.fighters_size() > kMaxFighters) return false;
  if (kept.round() < 0 || kept.round() >= kMaxRounds) return false;
  for (const PBFuryFighter& f : kept.fighters()) {
    if (f.skills_size() > kMaxFighterSkills || f.maxhp() <= 0 || f.hp() < 0 || f.hp() > f.maxhp()) return false;
    fighters->push_back(Fighter{f.creatureid(), std::max(1, f.level()), f.enemy(), f.hp(), f.maxhp(), f.mp(),
                                std::vector<int>(f.skills().begin(), f.skills().end())});
  }
  return !fighters->front().enemy;
}

// The caster's turn: the rage skill's blow (a common hit raised by the skill's attack) on a
// standing opponent when the gesture was traced, a failed cast without a blow when it was not.
void rageTurn(const CConfig& tables, std::vector<Fighter>& fighters, int skillId, bool castOK, CSeededRandom& random,
              pb::PBBattlepProcedure* procedure) {
  if (fighters.front().hp <= 0 || !bothStanding(fighters)) return;
  pb::PBBattleStep* step = procedure->add_battlesteps();
  step->set_creatureindex(0);
  pb::PBActionInfo* action = step->add_actioninfolist();
  action->set_actiontype(pb::SKILL);
  action->set_actionid(skillId);
  action->set_state(castOK ? pb::NORMAL : pb::CAST_FAILED);
  if (!castOK) return;
  const _PetSkillsCfg* skill = tables.getPetSkillsCfg(static_cast<unsigned>(skillId));
  size_t target = targetOf(fighters, 0, random);
  int damage = std::min(fighters[target].hp, hitOf(fighters.front(), random) + (skill ? std::max(0, skill->attack) : 0));
  fighters[target].hp -= damage;
  pb::PBCreatureEffect* effect = action->add_creatureeffects();
  effect->set_creatureindex(static_cast<int>(target));
  addEffect(effect, pb::HP, -damage);
}

void castSkill(CRequest& r, const pb::PBCastSkillRequest& request) {
  if (!r.game()->has_furybattle()) return r.reply(pb::BATTLE_RESPONSE, pb::BAD_REQUEST_STATE);  // no battle waits
  const PBFuryBattle kept = r.game()->furybattle();
  r.game()->clear_furybattle();
  std::vector<Fighter> fighters;
  if (!restore(kept, &fighters)) return r.reply(pb::BATTLE_RESPONSE, pb::BAD_REQUEST_STATE);
  const CConfig& tables = r.rules().tables();
  CSeededRandom random = r.random();
  pb::PBBattleResponse answer;
  pb::PBBattlepProcedure* procedure = answer.mutable_battleppocedure();
  for (const Fighter& f : fighters) addFighter(f, procedure);
  rageTurn(tables, fighters, kept.skillid(), request.castok(), random, procedure);
  fightRound(tables, fighters, random, procedure, 1);
  for (int round = kept.round() + 1; round < kMaxRounds && bothStanding(fighters); ++round) {
    fightRound(tables, fighters, random, procedure);
  }
  finishBattle(r, kept.battletype(), kept.npcid(), 0, fighters, random, &answer);
}

void battle(CRequest& r, const pb::PBBattleRequest& request) {
  r.game()->clear_furybattle();  // a new battle forgets one left at its fury skill
  std::vector<Fighter> fighters;
  teamOf(r.rules().tables(), *r.player(), false, &fighters);
  if (fighters.empty()) return r.reply(pb::BATTLE_RESPONSE, pb::BAD_REQUEST_STATE);  // nobody in a battle slot
  CSeededRandom random = r.random();
  pb::PBResponseCode code = enemiesOf(r, request, random, &fighters);
  if (code != pb::OK) return r.reply(pb::BATTLE_RESPONSE, code);

  pb::PBBattleResponse answer;
  pb::PBBattlepProcedure* procedure = answer.mutable_battleppocedure();
  for (Fighter& f : fighters) {
    f.hp = f.maxHp = hpOf(f.level);
    f.mp = mpOf(f.level);
    if (f.enemy && !f.owned) f.skills = skillsOf(r.rules().tables(), nullptr, f.creatureId);
    addFighter(f, procedure);
  }
  const int furySkill = furySkillOf(r.rules().tables(), request, fighters);
  for (int round = 0; round < kMaxRounds && bothStanding(fighters); ++round) {
    if (furySkill > 0 && round == kFuryRound && fighters.front().hp > 0) {
      suspend(r, request, fighters, round, furySkill, procedure);
      return r.reply(pb::BATTLE_RESPONSE, pb::OK, &answer);
    }
    fightRound(r.rules().tables(), fighters, random, procedure);
  }
  finishBattle(r, request.battletype(), request.npcid(), request.rivalplayerid(), fighters, random, &answer);
}

}  // namespace

void addBattleHandlers(CHandlerRegistry& registry) {
  registry.add<pb::PBBattleRequest>(pb::BATTLE_REQUEST, pb::BATTLE_RESPONSE, CHandlerRegistry::GAME, &battle);
  registry.add<pb::PBCastSkillRequest>(pb::CAST_SKILL_REQUEST, pb::BATTLE_RESPONSE, CHandlerRegistry::GAME, &castSkill);
}

}  // namespace standin
