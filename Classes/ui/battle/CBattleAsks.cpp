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
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  // A request held for a connection being opened goes out first on it.
  const int place = client->sentFor(pb::BATTLE_RESPONSE) + 1;
  if (!shared().push({type, npcId, client->currentConnection(), place}, owner)) return false;
  client->battle(static_cast<pb::PBBattleType>(type), sceneId, npcId, 0);
  return true;
}

bool CBattleAsks::answer(const char* owner, CBattleAsk* answered) {
  CPendingRequests<CBattleAsk>& asks = shared();
  const CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  const uint64_t connection = client->currentConnection();
  const int place = client->takenOf(pb::BATTLE_RESPONSE);
  // Answered while neither screen observed, or asked on a connection that has ended.
  while (asks.front() && (asks.front()->connection != connection || asks.front()->place < place)) {
    const CBattleAsk passed = asks.take();
    eng::log("%s  battle request %d (type %d) was answered unheard, forgotten", owner, passed.place, passed.type);
  }
  // An answer to a battle another screen asked for (the arena, a friend fight).
  if (!asks.front() || asks.front()->place != place) return false;
  if (asks.takeGivenUp(owner, "battle answer")) return false;
  *answered = asks.take();
  // What the battle opened reads: the request's own type and NPC, whatever was asked since.
  CRunTimeData* rt = CRunTimeData::sharedRunTimeData();
  rt->setDataInt(CRunTimeData::RT_BATTLE_TYPE, answered->type);
  if (answered->type == pb::CHALLENGE) rt->setDataInt(CRunTimeData::RT_BATTLE_NPC_ID, answered->npcId);
  return true;
}
