#pragma once
// Battle scripts as the game server sends them, written as small tables, for the battle tests and
// the battle benchmark.
#include <utility>
#include <vector>

#include "server.pb.h"

namespace battlescript {

namespace pb = com::brisvale::vesko::zav::protocol;

// One effect on one creature: (type, variation) pairs.
struct EffectSpec {
  int creature;
  std::vector<std::pair<pb::PBEffectType, int>> changes;
};
struct ActionSpec {
  pb::PBBattleActionType type;
  int id = -1;  // -1: no actionId
  std::vector<EffectSpec> effects;
  int state = -1;  // -1: no state
};
struct StepSpec {
  int creature;
  std::vector<ActionSpec> actions;
};
struct CreatureSpec {
  pb::PBCreatureType type;
  int id;
  bool enemy;
  int hp;
  int mp;
  int level;
};

pb::PBBattleResponse script(const std::vector<CreatureSpec>& creatures, const std::vector<StepSpec>& steps);
// Own creatures 11 and 12 (HP 100, MP 50) against NPC 11 and monster 21 (HP 80, MP 40).
std::vector<CreatureSpec> twoAgainstTwo();
// Own creature 11 against monster 21.
std::vector<CreatureSpec> oneAgainstOne();
// A 3-against-3 battle of `steps` steps using every action and effect type.
pb::PBBattleResponse longBattle(int steps);

}  // namespace battlescript
