/*
 * Asks the server for a battle on behalf of code without a screen, by taking the connection's
 * observer place for the length of one request. request checks the conditions, remembers and
 * retains the present observer, writes the run-time values and sends; update waits for the battle
 * answer, returns the place and schedules the battle layer. One shared object holds the state, so
 * only one request can be pending. Every wait ends in forget, which releases the retained
 * observer.
 */
#include "CBattleStart.h"

#include "CBattleLayer.h"
#include "CConfig.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "ConfigRows.h"
#include "eng/Director.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "eng/Ref.h"
#include "eng/Reset.h"
#include "eng/Scheduler.h"

namespace pb = com::brisvale::vesko::zav::protocol;

namespace {
// An engine reset ends every wait: the screen held for the answer is let go.
const bool s_bResetHooked = (eng::addResetHook([] { CBattleStart::forget(); }), true);
}  // namespace

CBattleStart& CBattleStart::shared() {
  static CBattleStart s_start;
  return s_start;
}

void CBattleStart::forget() {
  CBattleStart& start = shared();
  if (start.m_pPreviousRef) start.m_pPreviousRef->release();
  start.m_pPrevious = nullptr;
  start.m_pPreviousRef = nullptr;
  start.m_bWaiting = false;
}

bool CBattleStart::waiting() { return shared().m_bWaiting; }

bool CBattleStart::request(pb::PBBattleType type, int sceneId, int npcId, std::string* error) {
  CBattleStart& start = shared();
  if (start.m_bWaiting) {
    if (error) *error = "a battle is already asked for";
    return false;
  }
  if (!CPbModel::sharedPbModel()->isConnect() || !CPbModel::sharedPbModel()->player()) {
    if (error) *error = "not in the game";
    return false;
  }
  int npcPlace = 0;
  if (type == pb::CHALLENGE) {
    CConfig* config = CConfig::sharedConfig();
    config->loadNpcDataCfg(eng::FileUtils::get()->fullPath(std::string(CConfig::FOLDER_CONFIG) + "NpcData.csv").c_str());
    const _NpcDataCfg* npc = config->getNpcDataCfg(static_cast<unsigned>(npcId));
    if (!npc) {
      if (error) *error = "no NPC " + std::to_string(npcId) + " in the NPC table";
      return false;
    }
    // Goes into the run-time values only; the request itself carries the sceneId given by the
    // caller.
    npcPlace = npc->sceneId;
  }
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  start.m_pPrevious = client->getObserver();
  // Null when the observer is no eng::Ref; it is then remembered but cannot be retained.
  start.m_pPreviousRef = dynamic_cast<eng::Ref*>(start.m_pPrevious);
  if (start.m_pPreviousRef) start.m_pPreviousRef->retain();
  start.m_bWaiting = true;
  // Set before the request is sent, so that the answer arrives here.
  client->setObserver(&start);
  CRunTimeData* runTime = CRunTimeData::sharedRunTimeData();
  // A challenge is fought at its NPC's place, as after the chooser of that place.
  runTime->setDataInt(CRunTimeData::RT_BATTLE_SCENE_ID, type == pb::CHALLENGE ? npcPlace : sceneId);
  runTime->setDataInt(CRunTimeData::RT_BATTLE_TYPE, type);
  if (type == pb::CHALLENGE) runTime->setDataInt(CRunTimeData::RT_BATTLE_NPC_ID, npcId);
  client->battle(type, sceneId, npcId, 0);
  return true;
}

void CBattleStart::giveBack() {
  CProtocolClient* client = CProtocolClient::sharedProtocolClient();
  // If someone else has become the observer meanwhile, they keep the place. This must precede
  // forget, which clears m_pPrevious and lets its object go.
  if (client->getObserver() == this) client->setObserver(m_pPrevious);
  forget();
}

void CBattleStart::update(PBResponseCode code, PBPayloadType payloadType) {
  if (payloadType != pb::BATTLE_RESPONSE) {
    // Other answers go on to the earlier observer, and the wait continues.
    if (m_pPrevious) m_pPrevious->update(code, payloadType);
    return;
  }
  // Precedes the check of the code, so a refusal returns the connection too.
  giveBack();
  if (code != pb::OK) {
    eng::log("CBattleStart::update  the battle was refused (code %d)", static_cast<int>(code));
    return;
  }
  // As every opener: on the next frame, with the answer in the game state.
  eng::Director::get()->scheduler()->scheduleOnce(
      eng::TimerHandler::lambda("CBattleStart::cfOpenBattle", [](float) { CBattleLayer::open("CBattleStart::cfOpenBattle"); }),
      eng::Director::get()->runningScene(), 0, false);
}

void CBattleStart::notify(int code) {
  if (m_pPrevious) m_pPrevious->notify(code);
}
