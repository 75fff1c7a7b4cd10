/*
 * Keeps a map from connection to session and answers each question about accounts by scanning it
 * for playingUser, the one field that says who plays. play() takes the account away from other
 * sessions before giving it to the new one. Pushes go through send(), and so through the installed
 * sender. The session objects belong to the caller, who must call remove() before destroying one.
 */
#include "CSessionHub.h"

#include <algorithm>
#include <set>

#include "Packets.h"
#include "eng/Log.h"

namespace standin {

void CSessionHub::add(_Session* session) { m_mapSessions[session->connection] = session; }

void CSessionHub::remove(int connection) {
  auto it = m_mapSessions.find(connection);
  if (it == m_mapSessions.end()) return;
  stopPlaying(*it->second);
  m_mapSessions.erase(it);
}

void CSessionHub::play(_Session& session, int64_t userId) {
  pb::PBSystemEventNotification event;
  event.set_eventtype(pb::LOGIN_BY_OTHER);
  for (auto& [connection, other] : m_mapSessions) {
    // The session's own entry is skipped, so entering again with the same account sends no notice
    // to itself.
    if (other == &session || other->playingUser != userId) continue;
    eng::log("standin: user %lld entered the game on connection %d; connection %d is told and plays no more",
             static_cast<long long>(userId), session.connection, connection);
    send(connection, makePacket(pb::SYSTEM_EVENT_NOTIFICATION, pb::OK, &event));
    other->playingUser = -1;
  }
  if (session.playingUser != userId) stopPlaying(session);
  session.playingUser = userId;
}

void CSessionHub::stopPlaying(_Session& session) { session.playingUser = -1; }

bool CSessionHub::isOnline(int64_t userId) const {
  return std::any_of(m_mapSessions.begin(), m_mapSessions.end(),
                     [userId](const auto& entry) { return entry.second->playingUser == userId; });
}

std::vector<int64_t> CSessionHub::onlineUsers() const {
  // The set drops an account found on two connections and gives the ascending order.
  std::set<int64_t> users;
  for (const auto& entry : m_mapSessions) {
    if (entry.second->playingUser >= 0) users.insert(entry.second->playingUser);
  }
  return std::vector<int64_t>(users.begin(), users.end());
}

size_t CSessionHub::onlineCount() const { return onlineUsers().size(); }

bool CSessionHub::pushTo(int64_t userId, const pb::PBServerPacket& packet) {
  bool reached = false;
  // The sender runs while the map is being walked, so it must not remove the session being
  // visited.
  for (const auto& [connection, session] : m_mapSessions) {
    if (session->playingUser != userId) continue;
    send(connection, packet);
    // True means that a session plays the account, not that the packet arrived.
    reached = true;
  }
  return reached;
}

void CSessionHub::pushAll(const pb::PBServerPacket& packet, int exceptConnection) {
  for (const auto& [connection, session] : m_mapSessions) {
    if (connection != exceptConnection && session->playingUser >= 0) send(connection, packet);
  }
}

void CSessionHub::send(int connection, const pb::PBServerPacket& packet) {
  // Until a sender is installed, packets are dropped silently.
  if (m_fnSender) m_fnSender(connection, packet);
}

}  // namespace standin
