/*
 * Sends battle requests and pairs replies with them by ticket. A request is stored with its type
 * and NPC when sent, and the matching reply takes it out again while being delivered, then writes
 * those values to the run-time data for the battle that opens.
 */
#include "CBattleAsks.h"

#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "eng/Reset.h"

namespace pb = com::brisvale::vesko::zav::protocol;

CRequestTickets<CBattleAsk>& CBattleAsks::shared() {
  static CRequestTickets<CBattleAsk> s_asks;
  // A static initialiser, so the reset hook is registered once, on the first call; the comma
  // expression only supplies a value to store.
  static const bool s_bHooked = (eng::addResetHook([] { s_asks.giveUp(); }), true);
  (void)s_bHooked;
  return s_asks;
}

bool CBattleAsks::ask(int type, int sceneId, int npcId, const char* owner) {
  if (!CRequestTickets<CBattleAsk>::roomFor(owner)) return false;
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  return shared().keep(client->battle(static_cast<pb::PBBattleType>(type), sceneId, npcId, 0), {type, npcId});
}

bool CBattleAsks::answer(const char* owner, CBattleAsk* answered) {
  const CRequestLedger* ledger = CProtocolClient::existingLedger();
  const CRequestLedger::Ticket ticket = ledger ? ledger->answering().ticket : 0;
  std::optional<CBattleAsk> asked = shared().take(ticket);
  if (!asked) {
    if (ledger && ledger->answering().payloadType == pb::BATTLE_RESPONSE)
      eng::log("%s  a battle answer to a request of another screen (ticket %llu)", owner,
               static_cast<unsigned long long>(ticket));
    return false;
  }
  *answered = *asked;
  // What the battle opened reads: the request's own type and NPC, whatever was asked since.
  CRunTimeData* rt = CRunTimeData::sharedRunTimeData();
  rt->setDataInt(CRunTimeData::RT_BATTLE_TYPE, answered->type);
  // Other battle types leave the stored NPC id untouched.
  if (answered->type == pb::CHALLENGE) rt->setDataInt(CRunTimeData::RT_BATTLE_NPC_ID, answered->npcId);
  return true;
}
