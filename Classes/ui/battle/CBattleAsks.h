#pragma once
// The battle requests of the adventure chooser and the NPC list that are still waited for, each
// under its ticket. The two share them because the list lies over the chooser and observes in
// its place, so it hears the answers to the chooser's requests too; the list outlives both
// screens. A request whose spinner timed out is given up: the ledger keeps it owed, so its late
// answer reaches no screen and the next request opens its own battle.
#include <cstdint>

#include "CRequestTickets.h"

struct CBattleAsk {
  int type;   // the battle type asked for
  int npcId;  // the NPC challenged; 0 for any other battle
};

class CBattleAsks {
public:
  // The one list, emptied with the engine's reset.
  static CRequestTickets<CBattleAsk>& shared();
  // Sends the battle request and keeps it; false (logged, nothing kept) when none went out.
  static bool ask(int type, int sceneId, int npcId, const char* owner);
  // The reply just handed to the observer (called while it is delivered): the request of ours it
  // answers (a battle, or the plain refusal of one), or false for any other reply.
  static bool answer(const char* owner, CBattleAsk* answered);
};
