#pragma once
// The sessions of the stand-in: one per open connection, with the account it logged in as and the
// account that plays on it. Packets reach a session's connection through the sender the network
// loop installs, so that any handler can push to one player, or to every player, at once.
// An account is online while a session plays it.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "server.pb.h"

namespace standin {

namespace pb = com::brisvale::vesko::zav::protocol;

// What one connection has done so far.
struct _Session {
  int connection = -1;
  std::string peer;           // the peer's address, for the log
  int64_t loggedInUser = -1;  // the account of the last login or registration on this connection
  int64_t playingUser = -1;   // the account that entered the game on this connection

  bool authenticated() const { return loggedInUser >= 0 || playingUser >= 0; }
};

class CSessionHub {
public:
  typedef std::function<void(int connection, const pb::PBServerPacket& packet)> Sender;

  void setSender(Sender sender) { m_fnSender = std::move(sender); }

  void add(_Session* session);
  void remove(int connection);

  // The account plays on this session from now on; any other session playing it is told it was
  // logged in elsewhere and plays no more.
  void play(_Session& session, int64_t userId);
  void stopPlaying(_Session& session);

  bool isOnline(int64_t userId) const;
  size_t onlineCount() const;
  // The user ids that play now, each once, ascending.
  std::vector<int64_t> onlineUsers() const;

  // To every session that plays the account; false when none does.
  bool pushTo(int64_t userId, const pb::PBServerPacket& packet);
  // To every session that plays, but the one of exceptConnection (-1: none).
  void pushAll(const pb::PBServerPacket& packet, int exceptConnection = -1);
  // To one connection.
  void send(int connection, const pb::PBServerPacket& packet);

private:
  Sender m_fnSender;
  std::map<int, _Session*> m_mapSessions;  // by connection
};

}  // namespace standin
