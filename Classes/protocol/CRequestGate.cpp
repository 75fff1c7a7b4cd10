#include "CRequestGate.h"

#include "client.pb.h"
#include "eng/Log.h"
#include "server.pb.h"

using namespace com::brisvale::vesko::zav::protocol;

namespace {

// Request types by phase; any type not listed is the game's.
const std::map<int, CRequestGate::Phase>& phases() {
  static const std::map<int, CRequestGate::Phase> table = {
      {UPDATE_REQUEST, CRequestGate::Phase::LOGIN},           {REGIST_REQUEST, CRequestGate::Phase::LOGIN},
      {LOGIN_REQUEST, CRequestGate::Phase::LOGIN},            {SERVER_LIST_REQUEST, CRequestGate::Phase::LOGIN},
      {USERNAME_CHECK_REQUEST, CRequestGate::Phase::LOGIN},   {ENTER_GAME_REQUEST, CRequestGate::Phase::SESSION},
      {QUIT_GAME_REQUEST, CRequestGate::Phase::SESSION},      {DUMMY_REQUEST, CRequestGate::Phase::SESSION},
  };
  return table;
}

// The login-phase answer each login-phase request waits for.
const std::map<int, int>& loginAnswers() {
  static const std::map<int, int> table = {
      {UPDATE_REQUEST, UPDATE_RESPONSE},
      {LOGIN_REQUEST, LOGIN_RESPONSE},
      {REGIST_REQUEST, LOGIN_RESPONSE},
      {SERVER_LIST_REQUEST, SERVER_LIST_RESPONSE},
  };
  return table;
}

// Requests that change the player's creature list (creatures added, released, fused, handed in),
// and the answers that close one of them.
bool changesCreatures(int requestType) {
  return requestType == SPRITE_MANAGEMENT_REQUEST || requestType == CAPTURE_REQUEST ||
         requestType == RECEIVE_QUEST_REWARD_REQUEST;
}
bool answersCreatures(int payloadType) {
  return payloadType == CAPTURE_RESPONSE || (payloadType >= SPRITE_BATTLE_POSITION_RESPONSE &&
                                             payloadType <= SPRITE_EVOLVE_RESPONSE) ||
         payloadType == RECEIVE_QUEST_REWARD_RESPONSE;
}

// Answers of the game's requests that the dispatch counts: each closes one outstanding request of
// its type; a guarded one (it adds to the player's lists) is applied only when one is outstanding.
struct AskedAnswer {
  int requestType;
  bool guarded;
};
const std::map<int, AskedAnswer>& askedAnswers() {
  static const std::map<int, AskedAnswer> table = {
      {GUIDE_START_RESPONSE, {GUIDE_START_REQUEST, true}},
      {EQUIPT_FORGE_RESPONSE, {EQUIPT_MANAGEMENT_REQUEST, true}},
      {EQUIPT_EQUIP_RESPONSE, {EQUIPT_MANAGEMENT_REQUEST, false}},
      {EQUIPT_UNEQUIP_RESPONSE, {EQUIPT_MANAGEMENT_REQUEST, false}},
      {EQUIPT_SELL_RESPONSE, {EQUIPT_MANAGEMENT_REQUEST, false}},
      {EQUIPT_ENFORCE_RESPONSE, {EQUIPT_MANAGEMENT_REQUEST, false}},
  };
  return table;
}

// The requests counted on each connection by the answer they wait for, so that an answer is known
// by its place: request type -> answer type.
const std::map<int, int>& countedAnswers() {
  static const std::map<int, int> table = {{BATTLE_REQUEST, BATTLE_RESPONSE}, {CAST_SKILL_REQUEST, BATTLE_RESPONSE}};
  return table;
}

int countOf(const std::map<int, int>& counts, int type) {
  auto it = counts.find(type);
  return it == counts.end() ? 0 : it->second;
}

bool isAskedRequest(int requestType) { return requestType == GUIDE_START_REQUEST || requestType == EQUIPT_MANAGEMENT_REQUEST; }

void logDropped(uint64_t connection, int payloadType, const char* refusal) {
  eng::log("CProtocolClient::dispatchQueued  %s (connection %llu) %s, dropped",
           PBPayloadType_Name(static_cast<PBPayloadType>(payloadType)).c_str(),
           static_cast<unsigned long long>(connection), refusal);
}

bool isLoginAnswer(int payloadType) {
  return payloadType == UPDATE_RESPONSE || payloadType == LOGIN_RESPONSE || payloadType == SERVER_LIST_RESPONSE;
}

}  // namespace

CRequestGate::Phase CRequestGate::phaseOf(int requestType, bool playerInGame) {
  auto it = phases().find(requestType);
  if (it == phases().end()) return Phase::IN_GAME;
  if (it->second == Phase::LOGIN && playerInGame) return Phase::IN_GAME;
  return it->second;
}

std::vector<CRequestGate::Held> CRequestGate::connectionStarted(uint64_t connection, bool entry,
                                                                const std::string& target) {
  m_uConnection = connection;
  m_bEntry = entry;
  m_strTarget = target;
  m_mapOutstanding.clear();
  m_mapAsked.clear();
  m_mapSent.clear();
  m_mapTaken.clear();
  m_iCreatureRequests = 0;
  std::vector<Held> stale;
  for (auto it = m_dequeHeld.begin(); it != m_dequeHeld.end();) {
    if (it->target == target) {
      ++it;
    } else {
      stale.push_back(std::move(*it));
      it = m_dequeHeld.erase(it);
    }
  }
  return stale;
}

bool CRequestGate::hold(std::vector<unsigned char> frame, int requestType, Phase phase) {
  if (m_dequeHeld.size() >= MAX_HELD) return false;
  m_dequeHeld.push_back({std::move(frame), requestType, phase,
                         std::chrono::steady_clock::now() + std::chrono::milliseconds(HELD_MS), m_strTarget});
  return true;
}

std::vector<CRequestGate::Held> CRequestGate::takeHeld() {
  std::vector<Held> out(std::make_move_iterator(m_dequeHeld.begin()), std::make_move_iterator(m_dequeHeld.end()));
  m_dequeHeld.clear();
  return out;
}

void CRequestGate::sent(int requestType) {
  auto it = loginAnswers().find(requestType);
  if (it != loginAnswers().end()) ++m_mapOutstanding[it->second];
  if (changesCreatures(requestType)) ++m_iCreatureRequests;
  if (isAskedRequest(requestType)) ++m_mapAsked[requestType];
  auto counted = countedAnswers().find(requestType);
  if (counted != countedAnswers().end()) ++m_mapSent[counted->second];
}

int CRequestGate::sentFor(int payloadType) const { return countOf(m_mapSent, payloadType); }

int CRequestGate::takenOf(int payloadType) const { return countOf(m_mapTaken, payloadType); }

bool CRequestGate::acceptsGameAnswer(uint64_t connection, int payloadType) {
  auto it = askedAnswers().find(payloadType);
  if (it == askedAnswers().end()) return true;
  int& outstanding = m_mapAsked[it->second.requestType];
  if (outstanding > 0) {
    --outstanding;
    return true;
  }
  if (!it->second.guarded) return true;
  logDropped(connection, payloadType, "not asked for");
  return false;
}

bool CRequestGate::accepts(uint64_t connection, int payloadType) {
  // Only requests sent count places: an answer none of them waits for takes none.
  if (connection == m_uConnection && takenOf(payloadType) < sentFor(payloadType)) ++m_mapTaken[payloadType];
  if (answersCreatures(payloadType) && m_iCreatureRequests > 0) --m_iCreatureRequests;
  if (!isLoginAnswer(payloadType)) return acceptsGameAnswer(connection, payloadType);
  const char* refusal = nullptr;
  if (connection != m_uConnection || !m_bEntry) {
    refusal = "not from the entry server";
  } else if (m_mapOutstanding[payloadType] <= 0) {
    refusal = "not asked for";
  }
  if (refusal) {
    logDropped(connection, payloadType, refusal);
    return false;
  }
  --m_mapOutstanding[payloadType];
  return true;
}
