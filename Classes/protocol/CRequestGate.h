#pragma once
// When a request may go out and which login-phase answers the client acts on. Requests made while
// a connection is being opened wait for it, in order and for a bounded time; the answers to the
// login phase (update, login, server list) are taken only from the entry server's connection and
// only while a request of theirs is outstanding there, so that no other server can log the
// player in or choose where the token goes. Which game request an answer completes is the
// ledger's (CRequestLedger). Main thread only.
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

class CRequestGate {
public:
  // Login-phase requests go to the entry server, the session's requests (enter and quit the game)
  // to the game server and need nothing while disconnected, every other request is the game's.
  enum class Phase { LOGIN, SESSION, IN_GAME };
  struct Held {
    std::vector<unsigned char> frame;
    int requestType;
    Phase phase;
    std::chrono::steady_clock::time_point until;
    std::string target;  // host:port of the connection it waits for
    uint64_t ticket;     // its entry in the ledger
  };
  static constexpr size_t MAX_HELD = 16;
  static constexpr int HELD_MS = 30000;

  // The phase of a request; a login-phase request made while a player is in the game (the profile
  // change's name check) is the game's.
  static Phase phaseOf(int requestType, bool playerInGame);

  // A connection attempt started to the target (host:port); entry: it is line 0 of the server list.
  // The held requests that waited for another target are handed back, to be refused; those of
  // the same target (an automatic reconnect) wait on for it.
  std::vector<Held> connectionStarted(uint64_t connection, bool entry, const std::string& target);
  // Keeps a request for the connection being opened; false when MAX_HELD wait already.
  bool hold(std::vector<unsigned char> frame, int requestType, Phase phase, uint64_t ticket);
  // The held requests, oldest first; none are held afterwards.
  std::vector<Held> takeHeld();
  bool hasHeld() const { return !m_dequeHeld.empty(); }
  // A request went out on the current connection.
  void sent(int requestType);
  // Whether the dispatch may act on a packet that came on a connection; logs what it refuses.
  bool accepts(uint64_t connection, int payloadType);
  uint64_t connection() const { return m_uConnection; }

private:
  uint64_t m_uConnection = 0;
  bool m_bEntry = false;
  std::string m_strTarget;
  std::map<int, int> m_mapOutstanding;  // login-phase answer type -> requests waiting for it
  std::deque<Held> m_dequeHeld;
};
