#pragma once
// The road into a battle for a caller that is no screen of its own (the runner's "battle"
// command): the battle's run-time values, the battle request, and on its answer the battle scene.
// While the answer is awaited it observes the connection for the screen that observed it and
// hands everything else on to that screen; the battle scene then observes, and the screen takes
// the connection back when it enters again (or at once after a refusal).
#include <string>

#include "IObserver.h"
#include "client.pb.h"

namespace eng {
class Ref;
}  // namespace eng

class CBattleStart : public IObserver {
public:
  // Asks for a battle: EXPLOR or CAPTURE at the scene, CHALLENGE against the NPC. False (and the
  // reason) when a battle is already being asked for or the game is not connected.
  static bool request(com::brisvale::vesko::zav::protocol::PBBattleType type, int sceneId, int npcId,
                      std::string* error);
  // Whether an answer is awaited.
  static bool waiting();
  // Ends the wait without touching the connection (an engine reset).
  static void forget();

  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;

private:
  CBattleStart() = default;
  static CBattleStart& shared();
  void giveBack();

  IObserver* m_pPrevious = nullptr;
  eng::Ref* m_pPreviousRef = nullptr;  // retained while the answer is awaited
  bool m_bWaiting = false;
};
