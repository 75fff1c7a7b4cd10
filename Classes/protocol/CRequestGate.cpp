/*
 * Sorts requests into phases, keeps a bounded queue of those waiting for a connection, and counts
 * the login-phase answers still due. connectionStarted has to run first for each connection: it
 * sets the id and entry flag that accepts tests and the target that hold stamps on a request, and
 * it drops the old counts. After that sent raises a count and accepts lowers it again.
 */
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
  // Register and login share one answer type, so one of each sent allows two login answers. The
  // user name check has no row, and its answer passes accepts uncounted.
  static const std::map<int, int> table = {
      {UPDATE_REQUEST, UPDATE_RESPONSE},
      {LOGIN_REQUEST, LOGIN_RESPONSE},
      {REGIST_REQUEST, LOGIN_RESPONSE},
      {SERVER_LIST_REQUEST, SERVER_LIST_RESPONSE},
  };
  return table;
}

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
  // Counts belong to one connection: a request sent on the old one must not let an answer in on
  // the new one.
  m_mapOutstanding.clear();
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

bool CRequestGate::hold(std::vector<unsigned char> frame, int requestType, Phase phase, uint64_t ticket) {
  // When full, nothing is stored and the ticket's ledger entry is left as it was.
  if (m_dequeHeld.size() >= MAX_HELD) return false;
  m_dequeHeld.push_back({std::move(frame), requestType, phase,
                         std::chrono::steady_clock::now() + std::chrono::milliseconds(HELD_MS), m_strTarget, ticket});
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
}

bool CRequestGate::accepts(uint64_t connection, int payloadType) {
  if (!isLoginAnswer(payloadType)) return true;
  const char* refusal = nullptr;
  // The connection is tested before the count, so a stray packet never uses up an answer that is
  // due.
  if (connection != m_uConnection || !m_bEntry) {
    refusal = "not from the entry server";
  } else if (m_mapOutstanding[payloadType] <= 0) {
    refusal = "not asked for";
  }
  if (refusal) {
    logDropped(connection, payloadType, refusal);
    return false;
  }
  // One request pays for one answer: after a single login request the count goes from 1 to 0, and
  // a second login answer is refused.
  --m_mapOutstanding[payloadType];
  return true;
}
