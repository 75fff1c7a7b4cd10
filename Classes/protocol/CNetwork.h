#pragma once
// The client's one TCP connection: opened on a receive thread of its own, which hands every chunk
// of bytes read to one receive callback and posts the connection events to the main thread.
//
// Threads: connectServer, disconnect and deliverEvent run on the main thread; sendData runs on the
// main thread and on the heartbeat thread (serialized by the send lock) and never waits for the
// socket: what the socket does not take at once waits in the outgoing bytes, which the receive
// thread hands on as the socket takes them. The receive callback runs on the receive thread. The
// receive thread is the only one that closes its socket, and it does so under the send lock, so a
// descriptor is never reused under a running send.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "CNetClock.h"
#include "INetListener.h"

class CNetwork {
public:
  typedef std::function<void(const unsigned char* data, int length)> ReceiveCallback;

  enum EventKind { EVENT_CONNECT_FAILED = 0, EVENT_CONNECTION_LOST = 1, EVENT_CONNECTED = 2 };
  // One connection event, tagged with the connection that raised it.
  struct NetEvent {
    EventKind kind;
    int code;
    std::string reason;
    uint64_t connectionId;
  };
  typedef std::function<void(const NetEvent&)> EventSink;

  static constexpr int RECEIVE_BUFFER_SIZE = 102400;
  static constexpr int MAX_PORT = 65534;
  // Bytes that may wait for the socket; a send beyond them ends the connection as lost.
  static constexpr size_t MAX_OUTGOING_BYTES = 16u << 20;
  // Starts a thread running the body (a std::system_error when it cannot).
  typedef std::function<std::thread(std::function<void()>)> ThreadStarter;

  static CNetwork* sharedNetwork();
  // Ends the connection, joins every thread and frees the singleton (process end, tests).
  static void purgeSharedNetwork();

  virtual ~CNetwork();

  void setMessageReceivedCallback(ReceiveCallback callback);
  // Called on the receive thread when a new connection opens, before its first chunk, with the
  // connection's number.
  void setStreamStartCallback(std::function<void(uint64_t connection)> callback);
  void setListener(INetListener* listener);
  INetListener* getListener() const;
  // Where the receive thread posts its events; the owner hands them back through deliverEvent on
  // the main thread, in order with the chunks received before them.
  void setEventSink(EventSink sink);
  void setHeartbeatInteval(int seconds);
  // How long a send may wait for the socket to take the whole frame before the connection is lost.
  void setSendTimeoutMs(int milliseconds);

  // Start a connection attempt and return at once; the outcome arrives as a listener event.
  // delayMs holds the attempt back on its thread (a disconnect cancels it). The attempt's number,
  // which tags its events and chunks, or 0 when none was started. A host that is no dotted
  // address is looked up by name on the receive thread, whichever of the two calls named it.
  uint64_t connectServerByIP(const char* address, int port, int delayMs = 0);
  uint64_t connectServerByDN(const char* host, int port, int delayMs = 0);
  uint64_t connectServer(const char* host, int port, int delayMs = 0);
  // Ends the connection; it reports no event.
  void disconnect();
  // Ends the open connection as lost: its receive thread stops reading at once, resets the
  // connection (so a server still writing is told at once) and reports it once (any thread).
  void dropConnection();
  // Sends the whole buffer, at once or later, or ends the connection as lost; never waits.
  void sendData(const unsigned char* data, int length);
  // The connection is open: its connect has succeeded and it has not ended.
  bool isConnected() const;
  // A connection attempt is under way: started, not yet open.
  bool isConnecting() const;
  // Main thread: hands an event to the listener unless its connection has been closed by the
  // client or superseded by a newer one since it was posted; false when it was dropped.
  bool deliverEvent(const NetEvent& event);
  // The time of the connection's timers (the steady clock unless a test put in another).
  CNetClock* clock() const { return m_pClock.load(); }

  // ---- the test seam: for tests only; the game never calls these ----
  struct TestSeam {
    // A heartbeat interval other than the default, in milliseconds (the silence limit is three).
    static void setHeartbeatIntervalMs(CNetwork& network, int milliseconds);
    // The clock of the heartbeat, the silence check and the delayed connects (null: the steady
    // clock). It must outlive the network, or be put back first.
    static void setClock(CNetwork& network, CNetClock* clock);
    // How receive threads are started (null: std::thread).
    static void setThreadStarter(CNetwork& network, ThreadStarter starter);
    // Bytes waiting for the socket.
    static size_t outgoingBytes(CNetwork& network);
    // Receive threads that have not finished yet; once none runs, every event is posted.
    static size_t runningReceiveThreads(CNetwork& network);
  };

private:
  typedef std::chrono::steady_clock Clock;
  struct Worker {
    std::thread thread;
    std::shared_ptr<bool> done;  // written under m_mutex
  };

  CNetwork();
  void setHeartbeatIntervalMs(int milliseconds);
  void recvData(uint64_t id, std::string host, int port, bool byIp, int delayMs);
  bool waitDelay(uint64_t id, int delayMs);
  // The silence check of a receive thread: true (and logged) when nothing has been received for
  // more than three heartbeat intervals since lastReceiveTime, which then restarts.
  bool calculateDeltaTime(int64_t& lastReceiveMs);
  int openSocket(uint64_t id, const std::string& host, int port, bool byIp, std::string& reason);
  bool readLoop(uint64_t id, int fd);
  // Hands waiting bytes to the socket without waiting; false when the socket failed (send lock).
  bool flushOutgoingLocked(int fd);
  // The receive thread's part of sending: false when the connection is to end as lost.
  bool serviceOutgoing(int fd, bool writable);
  void deliverChunk(uint64_t id, const unsigned char* data, int length);
  bool isCurrent(uint64_t id) const;  // under m_mutex
  void endConnection(uint64_t id, int fd, bool hasEvent, const NetEvent& event);
  void post(const NetEvent& event);
  void reapWorkers();

  static CNetwork* s_pNetwork;

  ReceiveCallback m_messageReceivedCallback;
  INetListener* m_pListener;
  bool m_bRunning;
  int m_socket;
  std::string m_host;
  int m_port;
  bool m_bByIP;
  int m_heartbeatIntervalMs;

  std::function<void(uint64_t)> m_streamStartCallback;
  ThreadStarter m_threadStarter;
  bool m_bOpen = false;                // under m_mutex
  std::string m_strOutgoing;           // under m_sendMutex
  Clock::time_point m_outgoingStalled;  // under m_sendMutex: when the socket last took nothing
  EventSink m_eventSink;
  int m_sendTimeoutMs;
  uint64_t m_uConnectionId;  // the newest connection
  uint64_t m_uClosedId;      // the newest connection closed by the client
  uint64_t m_uDroppedId = 0;  // the newest connection dropped as lost
  mutable std::mutex m_mutex;
  std::mutex m_sendMutex;
  std::mutex m_recvMutex;  // held while the owner's callbacks and event sink run
  std::condition_variable m_cvWake;
  std::list<Worker> m_listWorkers;
  std::atomic<CNetClock*> m_pClock{CNetClock::steady()};
};
