#include "CBattleAsks.h"

#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "eng/Reset.h"

namespace pb = com::brisvale::vesko::zav::protocol;

CPendingRequests<CBattleAsk>& CBattleAsks::shared() {
  static CPendingRequests<CBattleAsk> s_asks;
  static const bool s_bHooked = (eng::addResetHook([] { s_asks.clear(); }), true);
  (void)s_bHooked;
  return s_asks;
}

bool CBattleAsks::ask(int type, int sceneId, int npcId, const char* owner) {
  if (!shared().push({type, npcId}, owner)) return false;
  CProtocolClient::sharedProtocolClient()->battle(static_cast<pb::PBBattleType>(type), sceneId, npcId, 0);
  return true;
}

bool CBattleAsks::answer(const char* owner, CBattleAsk* answered) {
  CPendingRequests<CBattleAsk>& asks = shared();
  if (!asks.front() || asks.takeGivenUp(owner, "battle answer")) return false;
  *answered = asks.take();
  // What the battle opened reads: the request's own type and NPC, whatever was asked since.
  CRunTimeData* rt = CRunTimeData::sharedRunTimeData();
  rt->setDataInt(CRunTimeData::RT_BATTLE_TYPE, answered->type);
  if (answered->type == pb::CHALLENGE) rt->setDataInt(CRunTimeData::RT_BATTLE_NPC_ID, answered->npcId);
  return true;
}
