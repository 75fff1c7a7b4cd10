#pragma once
// The stand-in's sockets: listeners on 127.0.0.1 for the entry server, the game server and the
// HTTP resource server, served by one thread with poll(). Game connections carry varint32-framed
// PBClientPackets up and PBServerPackets down; HTTP connections answer one GET each and close.
//
// One client cannot hold the others up: each turn of the loop answers at most one request per
// connection (a login's salted hash costs milliseconds, so a pipelined burst is spread over many
// turns while every other connection is served in each), a connection whose unread requests pile
// up is not read from until they are answered, one peer address may hold only part of the
// connections, and a connection that has not logged in or entered the game is closed after a short
// silence with nothing queued. A new connection beyond a bound is made room for, never refused
// while there is a connection to close: at the bound of its own address, that address's oldest
// connection that has not logged in goes, else its longest idle one; at the bound of all, the
// oldest that has not logged in of any address, else the longest idle of all.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "CHeldAnswers.h"
#include "CResourceIndex.h"
#include "CStandinService.h"

namespace standin {

// The game sends a heartbeat every 90 s on each of its connections, logged in or not, and a
// heartbeat answered is activity: the idle limits of game connections stay above two of them.
constexpr int CLIENT_HEARTBEAT_SECONDS = 90;

struct _Limits {
  size_t maxConnections = 1024;
  size_t maxConnectionsPerPeer = 512;    // a load test plays a few hundred players from 127.0.0.1
  int idleSeconds = 600;                 // a game connection that logged in or plays
  int unauthenticatedIdleSeconds = 200;  // a game connection that has not
  int httpIdleSeconds = 15;
};
static_assert(_Limits().unauthenticatedIdleSeconds > 2 * CLIENT_HEARTBEAT_SECONDS &&
                  _Limits().idleSeconds > 2 * CLIENT_HEARTBEAT_SECONDS,
              "a game connection that sends its heartbeats is never idle");

class CNetLoop {
public:
  static constexpr size_t MAX_FRAME_BYTES = 64u << 10;
  static constexpr size_t MAX_PENDING_INPUT = MAX_FRAME_BYTES + (16u << 10);
  static constexpr size_t MAX_PENDING_OUTPUT = 4u << 20;
  static constexpr size_t MAX_HTTP_HEADER = 8u << 10;
  static constexpr size_t MAX_HELD_ANSWERS = 256;
  static constexpr size_t ACCEPTS_PER_TURN = 64;

  enum class Kind { GAME, HTTP };

  CNetLoop(CStandinService& service, const CResourceIndex& resources, const _Limits& limits = _Limits());
  ~CNetLoop();
  CNetLoop(const CNetLoop&) = delete;
  CNetLoop& operator=(const CNetLoop&) = delete;

  // Listens on host:port (0: a free port). When the port is taken and fallback is set, a free port
  // is used instead. The port listened on, or -1.
  int listenOn(Kind kind, const std::string& name, const std::string& host, int port, bool fallback);
  // Holds back the answers the holds name (CHeldAnswers); set before run().
  void holdAnswers(const CHeldAnswers& hold) { m_hold = hold; }
  // Serves until *stop becomes non-zero.
  void run(volatile std::sig_atomic_t* stop);

  // One varint32 length prefix: 0 when more bytes are needed, -1 when malformed, else its size.
  static int readLengthPrefix(const std::string& bytes, uint32_t* length);
  static std::string frame(const pb::PBServerPacket& packet);

private:
  typedef std::chrono::steady_clock Clock;

  struct Listener {
    int fd = -1;
    Kind kind = Kind::GAME;
    std::string name;
  };
  struct Connection {
    int fd = -1;
    Kind kind = Kind::GAME;
    std::string listener;
    uint32_t peerAddress = 0;  // IPv4, network order
    std::string in, out;
    bool closeWhenWritten = false;
    bool closed = false;
    Clock::time_point lastActive;
    _Session session;
    // Answers held back, in order, each with the time it may leave.
    std::deque<std::pair<Clock::time_point, std::string>> held;
  };

  // Takes one connection off the listener's queue; false when none waits.
  bool accept(const Listener& listener);
  // Whether a new connection of the peer may open; at a limit, a connection is closed to make
  // room (makeRoom). False only when none can be.
  bool admit(uint32_t peerAddress, const std::string& listener);
  // The connection that goes to make room, of that peer only or (null) of any: the oldest that has
  // not logged in (an HTTP one: not sent a whole request), else the longest idle with nothing
  // waiting or held; null when there is none.
  Connection* makeRoom(const uint32_t* peerAddress) const;
  static bool hasLoggedIn(const Connection& c);
  void readFrom(Connection& c);
  void writeTo(Connection& c);
  // Cuts and answers the first request waiting in the connection's input, if a whole one is there.
  void answerOne(Connection& c);
  bool requestWaiting(const Connection& c) const;
  void answerHttp(Connection& c);
  void queue(Connection& c, const std::string& bytes);
  // Queues the answer now, or behind the connection's held answers (held itself so long when the
  // delay is above zero).
  void answer(Connection& c, const std::string& bytes, std::chrono::milliseconds delay);
  void releaseHeld();
  void sendTo(int connection, const pb::PBServerPacket& packet);
  void close(Connection& c, const char* why);
  void dropIdle();
  void removeClosed();

  CStandinService& m_service;
  const CResourceIndex& m_resources;
  _Limits m_limits;
  std::vector<Listener> m_vecListeners;
  std::vector<std::unique_ptr<Connection>> m_vecConnections;
  int m_iNextConnection = 1;
  CHeldAnswers m_hold;
  bool m_bOutOfFiles = false;
};

}  // namespace standin
