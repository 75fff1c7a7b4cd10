#pragma once
// The client's reaction to the transport's connection events (main thread): keeps the connected
// flag, starts the heartbeat, makes a reopened connection usable again, reopens a lost game-server
// connection under the reconnect rule (and ends the session when its re-entry is refused), and
// tells the observing screen.
#include <cstdint>

#include "INetListener.h"

class CPbCallback : public INetListener {
public:
  // Automatic reconnects while no player is in the game are paced and bounded.
  static constexpr int RECONNECT_SPACING_MS = 1000;
  static constexpr int MAX_FAILED_RECONNECTS = 5;

  CPbCallback();
  virtual ~CPbCallback();

  void onDisconnectServer(int code, const char* reason) override;
  void onConnectTimeout() override;
  void onConnectServer() override;

  // The enter-game the last connect sent (the ledger's ticket), 0 when it sent none: the screen
  // that opened the connection keeps it, to know the answer as its own.
  uint64_t enterGameTicket() const { return m_uEnterGame; }

  // The game server refused the re-entry of a reconnect (its session is gone): the session ends
  // as when the reconnect fails, and the disconnection dialog leads to a new login.
  static void reentryRefused();

private:
  // The common steps of a failed or lost connection; false when no reconnect was started.
  bool connectionEnded();

  int m_iFailedReconnects;     // automatic reconnects in a row that did not open
  long long m_llLastReconnect;  // the connection clock's milliseconds at the last automatic reconnect
  uint64_t m_uEnterGame = 0;    // the ticket of the enter-game of the last connect
};
