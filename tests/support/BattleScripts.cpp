/*
 * Turns the compact spec tables into the protobuf reply of a battle. script() copies creatures and
 * steps one to one without checking them, and the other functions supply its input: two small
 * fixed line-ups for tests that write their own steps, and longBattle(), which generates its steps
 * by arithmetic. A step or effect names a creature by number, and longBattle() uses its position
 * in the creature list for that, so the order of a line-up matters.
 */
#include "BattleScripts.h"

namespace battlescript {

pb::PBBattleResponse script(const std::vector<CreatureSpec>& creatures, const std::vector<StepSpec>& steps) {
  pb::PBBattleResponse battle;
  pb::PBBattlepProcedure* procedure = battle.mutable_battleppocedure();
  for (const CreatureSpec& spec : creatures) {
    pb::PBBattleCreature* creature = procedure->add_battlecreatures();
    creature->set_creaturetype(spec.type);
    creature->set_creatureid(spec.id);
    creature->set_isenemy(spec.enemy);
    creature->set_inithp(spec.hp);
    creature->set_initmp(spec.mp);
    creature->set_level(spec.level);
  }
  for (const StepSpec& spec : steps) {
    pb::PBBattleStep* step = procedure->add_battlesteps();
    step->set_creatureindex(spec.creature);
    for (const ActionSpec& actionSpec : spec.actions) {
      pb::PBActionInfo* action = step->add_actioninfolist();
      action->set_actiontype(actionSpec.type);
      // A negative id or state leaves the optional field unset, which a reader can tell apart from
      // a field set to 0; an id of 0 is written.
      if (actionSpec.id >= 0) action->set_actionid(actionSpec.id);
      if (actionSpec.state >= 0) action->set_state(static_cast<pb::PBActionState>(actionSpec.state));
      for (const EffectSpec& effectSpec : actionSpec.effects) {
        pb::PBCreatureEffect* target = action->add_creatureeffects();
        target->set_creatureindex(effectSpec.creature);
        for (const auto& change : effectSpec.changes) {
          pb::PBEffect* effect = target->add_effects();
          effect->set_effecttype(change.first);
          effect->set_variation(change.second);
        }
      }
    }
  }
  // The grade is fixed and not worked out from the steps, so it is a victory even where the
  // effects would bring the own side's HP to zero.
  battle.set_battleresultgrade(pb::VICTORY);
  return battle;
}

std::vector<CreatureSpec> twoAgainstTwo() {
  // The sprite and the NPC both have id 11, so an id alone does not identify a creature here.
  return {{pb::SPRITE, 11, false, 100, 50, 5},
          {pb::SPRITE, 12, false, 100, 50, 25},
          {pb::NPC, 11, true, 80, 40, 1},
          {pb::MONSTER, 21, true, 80, 40, 7}};
}

std::vector<CreatureSpec> oneAgainstOne() { return {{pb::SPRITE, 11, false, 100, 50, 5}, {pb::MONSTER, 21, true, 80, 40, 7}}; }

pb::PBBattleResponse longBattle(int steps) {
  const std::vector<CreatureSpec> creatures = {
      {pb::SPRITE, 11, false, 5000, 500, 10}, {pb::SPRITE, 21, false, 5000, 500, 12}, {pb::PLAYER, 0, false, 5000, 500, 15},
      {pb::NPC, 11, true, 5000, 500, 9},      {pb::MONSTER, 31, true, 5000, 500, 8},  {pb::MONSTER, 41, true, 5000, 500, 8}};
  // Every effect of the skill tables: the frame animations and the special effects.
  const int skills[] = {301, 306, 311, 316, 321, 326, 331, 336, 341, 346, 351, 356, 361,
                        366, 736, 737, 738, 739, 1,   11,  16,  21,  740, 743};
  const pb::PBEffectType types[] = {pb::HP, pb::MP,       pb::ATK,       pb::DEF,   pb::AG,
                                    pb::HP_LIMIT, pb::MP_LIMIT, pb::ATK_LIMIT, pb::DODGE, pb::FREEZE};
  std::vector<StepSpec> list;
  // This opening step has creature index -1, outside the line-up, and raises two limits of
  // creature 0. It comes on top of the requested count: longBattle(20) holds 21 steps.
  list.push_back({-1, {{pb::SKILL, 11, {{0, {{pb::HP_LIMIT, 100}, {pb::MP_LIMIT, 50}}}}}}});
  for (int i = 0; i < steps; ++i) {
    const int actor = i % 6;
    // The distance from actor to target starts at 3, which is the facing creature, and grows by
    // one each round of six: actor 0 hits 3 at step 0 and 4 at step 6. At step 18 it comes back to
    // itself.
    const int target = (actor + 3 + i / 6) % 6;
    const pb::PBEffectType type = types[i % 10];
    const pb::PBBattleActionType kind = i % 4 == 0 ? pb::COMMON_ATTACK : i % 4 == 3 ? pb::DURABLE_EFFECT : pb::SKILL;
    const int id = kind == pb::COMMON_ATTACK ? -1 : skills[i % (sizeof skills / sizeof skills[0])];
    // Step 7, for example: actor 1, target 5, a durable effect with id 336, HP -47 and ATK_LIMIT
    // +5, then HP -20 on creature 0, since (5 + 1) % 6 wraps round.
    list.push_back({actor, {{kind, id, {{target, {{pb::HP, -40 - i}, {type, 5 + i % 7}}}, {(target + 1) % 6, {{pb::HP, -20}}}}}}});
  }
  return script(creatures, list);
}

}  // namespace battlescript
