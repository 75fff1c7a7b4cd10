#pragma once
// The battle requests of the adventure chooser and the NPC list that are not answered yet, oldest
// first. The two share them because the list lies over the chooser and observes in its place, so
// it hears the answers to the chooser's requests too; the list outlives both screens, so that a
// chooser closed and opened again still knows what it asked before. Each request is kept with the
// place it went out at among the requests its connection carried for a battle answer (battles and
// skill casts, whoever sent them), and an answer is known by its own place among the battle
// answers: one that came while neither screen observed is passed over when the next is heard. A request whose spinner timed out is given up: its late answer is
// known as its own and opens nothing; the next request opens its own.
#include <cstdint>

#include "CPendingRequests.h"

struct CBattleAsk {
  int type;   // the battle type asked for
  int npcId;  // the NPC challenged; 0 for any other battle
  uint64_t connection = 0;  // the connection it went out on
  int place = 0;            // 1 for the first request for a battle answer sent on it, and so on
};

class CBattleAsks {
public:
  // The one list, emptied with the engine's reset.
  static CPendingRequests<CBattleAsk>& shared();
  // Sends the battle request and keeps it; false (logged, nothing sent) when too many are owed.
  static bool ask(int type, int sceneId, int npcId, const char* owner);
  // The battle answer just handed to the observer (called while it is delivered): the request it
  // answers, or none when it answers a request given up (logged once), one asked by another
  // screen, or none at all. Requests whose answers came before it unheard are dropped (logged).
  static bool answer(const char* owner, CBattleAsk* answered);
};
