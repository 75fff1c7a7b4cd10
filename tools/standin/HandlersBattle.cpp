// Battles, resolved by the stand-in's own simple rule from the account's seeded stream: the
// player's creatures in battle slots against the wild creatures of a place (exploring, capture) or
// an NPC's team (challenge), turn by turn with common attacks and, one turn in three, one of the
// creature's skills while its MP lasts (a hit raised by the skill's attack); one hit in twelve is
// dodged; until one side is down or 30 rounds have passed. A won battle pays experience, coins and
// sometimes an item, shared among the creatures as the client shares them; a challenge keeps the
// NPC's best grade.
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

struct Fighter {
  int creatureId = 0;
  int level = 1;
  bool enemy = false;
  int hp = 0;
  int maxHp = 0;
  int mp = 0;
  std::vector<int> skills = {};  // creature skills of the skill table it may use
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

// The enemies of the request, or a refusal code.
pb::PBResponseCode enemiesOf(CRequest& r, const pb::PBBattleRequest& request, CSeededRandom& random,
                             std::vector<Fighter>* out) {
  const CConfig& tables = r.rules().tables();
  const int playerLevel = r.player()->level();
  if (request.battletype() == pb::CHALLENGE) {
    const _NpcDataCfg* npc = request.npcid() > 0 ? tables.getNpcDataCfg(static_cast<unsigned>(request.npcid())) : nullptr;
    if (!npc) return pb::BAD_PARAMETER;
    size_t before = out->size();
    for (int species : {npc->petId1, npc->petId2, npc->petId3}) {
      if (species > 0) out->push_back(Fighter{species, std::max(1, npc->level), true});
    }
    return out->size() == before ? pb::BAD_PARAMETER : pb::OK;  // an NPC without a team
  }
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
  creature->set_creaturetype(f.enemy ? pb::MONSTER : pb::SPRITE);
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

// One round: every fighter still standing hits a standing opponent picked at random.
void fightRound(const CConfig& tables, std::vector<Fighter>& fighters, CSeededRandom& random,
                pb::PBBattlepProcedure* procedure) {
  for (size_t i = 0; i < fighters.size(); ++i) {
    if (fighters[i].hp <= 0 || !alive(fighters, !fighters[i].enemy)) continue;
    std::vector<size_t> targets;
    for (size_t t = 0; t < fighters.size(); ++t) {
      if (fighters[t].enemy != fighters[i].enemy && fighters[t].hp > 0) targets.push_back(t);
    }
    size_t target = targets[random.below(static_cast<uint32_t>(targets.size()))];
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
      int level = actor.level;
      int hit = random.between(8 + 2 * level, 14 + 3 * level) + (skill ? std::max(0, skill->attack) : 0);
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

bool inBattleSlot(const pb::PBSpriteInfo& creature) { return creature.position() >= 1 && creature.position() <= 4; }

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

void battle(CRequest& r, const pb::PBBattleRequest& request) {
  if (request.battletype() == pb::FRIEND_FIGHT || request.battletype() == pb::ARENA_FIGHT) {
    return r.reply(pb::BATTLE_RESPONSE, pb::BAD_REQUEST);  // no player battles yet
  }
  std::vector<Fighter> fighters;
  std::vector<pb::PBSpriteInfo> team(r.player()->sprites().begin(), r.player()->sprites().end());
  std::stable_sort(team.begin(), team.end(), [](const auto& a, const auto& b) { return a.position() < b.position(); });
  for (const pb::PBSpriteInfo& creature : team) {
    if (!inBattleSlot(creature)) continue;
    fighters.push_back(Fighter{creature.creatureid(), std::max(1, creature.level()), false});
    fighters.back().skills = skillsOf(r.rules().tables(), &creature, creature.creatureid());
  }
  if (fighters.empty()) return r.reply(pb::BATTLE_RESPONSE, pb::BAD_REQUEST_STATE);  // nobody in a battle slot
  CSeededRandom random = r.random();
  pb::PBResponseCode code = enemiesOf(r, request, random, &fighters);
  if (code != pb::OK) return r.reply(pb::BATTLE_RESPONSE, code);

  pb::PBBattleResponse answer;
  pb::PBBattlepProcedure* procedure = answer.mutable_battleppocedure();
  for (Fighter& f : fighters) {
    f.hp = f.maxHp = hpOf(f.level);
    f.mp = mpOf(f.level);
    if (f.enemy) f.skills = skillsOf(r.rules().tables(), nullptr, f.creatureId);
    addFighter(f, procedure);
  }
  for (int round = 0; round < kMaxRounds && alive(fighters, false) && alive(fighters, true); ++round) {
    fightRound(r.rules().tables(), fighters, random, procedure);
  }
  pb::PBBattleResultGrade grade = gradeOf(fighters);
  answer.set_battleresultgrade(grade);
  if (grade != pb::FAIL) reward(r, fighters, random, answer.mutable_battlereward());
  if (request.battletype() == pb::CHALLENGE) keepChallengeRecord(r, request.npcid(), grade);
  r.game()->clear_capturetarget();  // a creature left up for capture goes with the next battle
  if (request.battletype() == pb::CAPTURE) {
    for (const Fighter& f : fighters) {
      if (f.enemy) answer.set_capturetarget(f.creatureId);
    }
    if (grade != pb::FAIL) r.game()->set_capturetarget(answer.capturetarget());
  }
  r.reply(pb::BATTLE_RESPONSE, pb::OK, &answer);
}

}  // namespace

void addBattleHandlers(CHandlerRegistry& registry) {
  registry.add<pb::PBBattleRequest>(pb::BATTLE_REQUEST, pb::BATTLE_RESPONSE, CHandlerRegistry::GAME, &battle);
}

}  // namespace standin
