#pragma once
// The battle requests of the adventure chooser and the NPC list that are not answered yet, oldest
// first. The two share them because the list lies over the chooser and observes in its place, so
// it hears the answers to the chooser's requests too. A request whose spinner timed out is given
// up: its late answer is known as its own and opens nothing; the next request opens its own.
#include "CPendingRequests.h"

struct CBattleAsk {
  int type;   // the battle type asked for
  int npcId;  // the NPC challenged; 0 for any other battle
};

class CBattleAsks {
public:
  // The one list, emptied with the engine's reset.
  static CPendingRequests<CBattleAsk>& shared();
  // Sends the battle request and keeps it; false (logged, nothing sent) when too many are owed.
  static bool ask(int type, int sceneId, int npcId, const char* owner);
  // A battle answer (or refusal) arrived: the request it answers, or none when it answers a
  // request given up (logged once), or when none was asked.
  static bool answer(const char* owner, CBattleAsk* answered);
};
