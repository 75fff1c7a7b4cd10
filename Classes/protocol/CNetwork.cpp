/*
 * Runs one TCP connection at a time, each attempt on its own thread that waits, resolves,
 * connects, reads and finally closes the descriptor. A rising connection number ties these threads
 * to the shared state: work whose number is no longer current is discarded, so a new attempt can
 * start while an older thread is still winding down. Outgoing bytes are queued by the sender and
 * flushed by sender or receive thread, while received chunks and events leave through callbacks.
 * Where the mutexes nest, m_sendMutex or m_recvMutex is taken before m_mutex, never after.
 */
#include "CNetwork.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "CLifetime.h"
#include "eng/Log.h"

namespace {

constexpr int kPollSliceMs = 50;          // longest wait before the receive loop looks again
constexpr int kConnectTimeoutMs = 20000;  // a connect that has not completed by then fails
constexpr int kDefaultHeartbeatMs = 100 * 1000;
constexpr int kDefaultSendTimeoutMs = 5000;

// Rounds down and clamps at 0, so 0.4 ms left counts as expired; a negative value passed to poll
// would mean waiting without limit.
int millisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<long long>(0, left.count()));
}

}  // namespace

CNetwork* CNetwork::s_pNetwork = nullptr;

CNetwork* CNetwork::sharedNetwork() {
  if (!s_pNetwork) {
    CLifetime::registerPurge(CLifetime::NETWORK, &CNetwork::purgeSharedNetwork);
    s_pNetwork = new CNetwork();
  }
  return s_pNetwork;
}

void CNetwork::purgeSharedNetwork() {
  CNetwork* network = s_pNetwork;
  // Cleared before the delete, so the next sharedNetwork call builds a fresh instance and
  // registers its purge again.
  s_pNetwork = nullptr;
  delete network;
}

CNetwork::CNetwork()
    : m_pListener(nullptr),
      m_bRunning(false),
      m_socket(-1),
      m_port(0),
      m_bByIP(false),
      m_heartbeatIntervalMs(kDefaultHeartbeatMs),
      m_sendTimeoutMs(kDefaultSendTimeoutMs),
      m_uConnectionId(0),
      m_uClosedId(0) {}

CNetwork::~CNetwork() {
  // The receive threads use this object's members, so they are told to stop and then joined before
  // those members are destroyed. A thread inside getaddrinfo can be joined only once the lookup
  // returns.
  disconnect();
  for (Worker& worker : m_listWorkers) {
    if (worker.thread.joinable()) worker.thread.join();
  }
}

void CNetwork::setMessageReceivedCallback(ReceiveCallback callback) {
  // Waits for a running callback to finish before replacing it. The mutex is not recursive, so a
  // callback must not call this setter itself.
  std::lock_guard<std::mutex> lock(m_recvMutex);
  m_messageReceivedCallback = std::move(callback);
}

void CNetwork::setStreamStartCallback(std::function<void(uint64_t)> callback) {
  std::lock_guard<std::mutex> lock(m_recvMutex);
  m_streamStartCallback = std::move(callback);
}

// Takes no lock, so it belongs on the thread that runs deliverEvent, which reads the pointer.
void CNetwork::setListener(INetListener* listener) { m_pListener = listener; }

INetListener* CNetwork::getListener() const { return m_pListener; }

void CNetwork::setEventSink(EventSink sink) {
  std::lock_guard<std::mutex> lock(m_recvMutex);
  m_eventSink = std::move(sink);
}

void CNetwork::setHeartbeatInteval(int seconds) { setHeartbeatIntervalMs(seconds * 1000); }

void CNetwork::setHeartbeatIntervalMs(int milliseconds) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_heartbeatIntervalMs = milliseconds;
}

void CNetwork::TestSeam::setHeartbeatIntervalMs(CNetwork& network, int milliseconds) {
  network.setHeartbeatIntervalMs(milliseconds);
}

void CNetwork::TestSeam::setClock(CNetwork& network, CNetClock* clock) {
  network.m_pClock.store(clock ? clock : CNetClock::steady());
}

void CNetwork::TestSeam::setThreadStarter(CNetwork& network, ThreadStarter starter) {
  std::lock_guard<std::mutex> lock(network.m_mutex);
  network.m_threadStarter = std::move(starter);
}

size_t CNetwork::TestSeam::outgoingBytes(CNetwork& network) {
  std::lock_guard<std::mutex> lock(network.m_sendMutex);
  return network.m_strOutgoing.size();
}

size_t CNetwork::TestSeam::runningReceiveThreads(CNetwork& network) {
  std::lock_guard<std::mutex> lock(network.m_mutex);
  size_t running = 0;
  for (const Worker& worker : network.m_listWorkers) running += *worker.done ? 0 : 1;
  return running;
}

void CNetwork::setSendTimeoutMs(int milliseconds) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_sendTimeoutMs = milliseconds;
}

uint64_t CNetwork::connectServerByIP(const char* address, int port, int delayMs) {
  m_bByIP = true;
  return connectServer(address, port, delayMs);
}

uint64_t CNetwork::connectServerByDN(const char* host, int port, int delayMs) {
  m_bByIP = false;
  return connectServer(host, port, delayMs);
}

uint64_t CNetwork::connectServer(const char* host, int port, int delayMs) {
  if (!host) {
    eng::log("CNetwork::connectServer  address empty");
    return 0;
  }
  if (port <= 0 || port > MAX_PORT) {
    eng::log("CNetwork::connectServer  port error %d", port);
    return 0;
  }
  // Must come before the lock below, because reapWorkers takes m_mutex itself.
  reapWorkers();
  std::unique_lock<std::mutex> lock(m_mutex);
  if (m_bRunning || m_socket >= 0) {
    eng::log("CNetwork::connectServer  running or connected");
    return 0;
  }
  m_host = host;
  m_port = port;
  m_bRunning = true;
  // From here on, events and chunks of earlier attempts no longer pass isCurrent.
  uint64_t id = ++m_uConnectionId;
  Worker worker;
  worker.done = std::make_shared<bool>(false);
  std::shared_ptr<bool> done = worker.done;
  // Host, port and mode are captured by value, so a later attempt can overwrite the members while
  // this thread still runs. The done flag is set last, after which a join has next to nothing left
  // to wait for.
  std::function<void()> body = [this, id, done, h = m_host, port, byIp = m_bByIP, delayMs] {
    recvData(id, h, port, byIp, delayMs);
    std::lock_guard<std::mutex> doneLock(m_mutex);
    *done = true;
  };
  try {
    worker.thread = m_threadStarter ? m_threadStarter(std::move(body)) : std::thread(std::move(body));
  } catch (const std::system_error& error) {
    // Nothing runs: the transport is idle again, and the attempt is reported as failed.
    eng::log("pthread_create  %d", error.code().value());
    m_bRunning = false;
    // post takes m_recvMutex, which deliverChunk holds while it takes m_mutex; posting with
    // m_mutex still held could deadlock. The number stays current, so deliverEvent passes the
    // failure on.
    lock.unlock();
    post(NetEvent{EVENT_CONNECT_FAILED, 0, "thread failed", id});
    return id;
  }
  // The lock has been held since before the thread started, so the body cannot set its done flag
  // until the worker is listed.
  m_listWorkers.push_back(std::move(worker));
  return id;
}

void CNetwork::disconnect() {
  {
    std::lock_guard<std::mutex> sendLock(m_sendMutex);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strOutgoing.clear();
    m_bRunning = false;
    m_bOpen = false;
    // Makes the attempt stale for isCurrent, which stops its thread at the next check and drops
    // its events still queued for deliverEvent.
    m_uClosedId = m_uConnectionId;
    if (m_socket >= 0) {
      // The receive thread wakes up, sees the connection closed and closes the descriptor itself.
      shutdown(m_socket, SHUT_RDWR);
      m_socket = -1;
    }
  }
  // Ends a delayed attempt's wait at once instead of letting it run to its deadline.
  m_cvWake.notify_all();
  eng::log("disconnect");
}

void CNetwork::dropConnection() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_bRunning || m_socket < 0) return;
  // Unlike disconnect, this leaves the number current and m_socket set, so the receive thread
  // still reports the loss.
  m_uDroppedId = m_uConnectionId;
  shutdown(m_socket, SHUT_RDWR);  // wakes the receive thread when it waits in poll
}

bool CNetwork::isConnected() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_bOpen && m_socket >= 0;
}

bool CNetwork::isConnecting() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_bRunning && !m_bOpen;
}

// The state lock is released before the listener is called, so the listener may itself call
// connectServer or disconnect.
bool CNetwork::deliverEvent(const NetEvent& event) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!isCurrent(event.connectionId)) return false;
  }
  if (!m_pListener) return true;
  switch (event.kind) {
    case EVENT_CONNECT_FAILED:
      m_pListener->onDisconnectServer(event.code, event.reason.c_str());
      break;
    case EVENT_CONNECTION_LOST:
      m_pListener->onConnectTimeout();
      break;
    case EVENT_CONNECTED:
      m_pListener->onConnectServer();
      break;
  }
  return true;
}

bool CNetwork::calculateDeltaTime(int64_t& lastReceiveMs) {
  int intervalMs;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    intervalMs = m_heartbeatIntervalMs;
  }
  const int64_t now = clock()->nowMs();
  // With the default interval of 100,000 ms the limit is 300,000 ms: silence of exactly that long
  // passes, one millisecond more ends the connection. 3LL keeps the product from overflowing an
  // int.
  if (now - lastReceiveMs <= 3LL * intervalMs) return false;
  eng::log("CNetwork::calculateDeltaTime");
  lastReceiveMs = now;
  return true;
}

// If connection 5 is closed, both ids are 5 and it is stale; once attempt 6 starts, 5 stays stale
// because it is no longer the newest, while 6 is current.
bool CNetwork::isCurrent(uint64_t id) const { return id == m_uConnectionId && id != m_uClosedId; }

void CNetwork::reapWorkers() {
  std::list<Worker> finished;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_listWorkers.begin(); it != m_listWorkers.end();) {
      if (*it->done) {
        // splice moves the node without copying the thread, and it++ steps on before the node
        // leaves this list.
        finished.splice(finished.end(), m_listWorkers, it++);
      } else {
        ++it;
      }
    }
  }
  // Joined outside the lock so that m_mutex stays free for other threads meanwhile.
  for (Worker& worker : finished) worker.thread.join();
}

void CNetwork::post(const NetEvent& event) {
  std::lock_guard<std::mutex> lock(m_recvMutex);
  if (m_eventSink) {
    m_eventSink(event);
  } else {
    eng::log("CNetwork::post  no event sink, event %d dropped", static_cast<int>(event.kind));
  }
}

// ---- the receive thread ----

void CNetwork::recvData(uint64_t id, std::string host, int port, bool byIp, int delayMs) {
  // Every way out of this method goes through endConnection exactly once, which closes the
  // descriptor and decides whether the event is still wanted.
  NetEvent event{EVENT_CONNECT_FAILED, 0, std::string(), id};
  if (!waitDelay(id, delayMs)) {
    endConnection(id, -1, false, event);
    return;
  }
  std::string reason;
  int fd = openSocket(id, host, port, byIp, reason);
  bool current;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    current = isCurrent(id);
  }
  if (!reason.empty() || !current) {
    event.reason = reason;
    endConnection(id, fd, !reason.empty(), event);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Set before EVENT_CONNECTED is posted, so whoever handles that event can already send.
    if (isCurrent(id)) m_bOpen = true;
  }
  {
    std::lock_guard<std::mutex> lock(m_recvMutex);
    if (m_streamStartCallback) m_streamStartCallback(id);
  }
  eng::log("CNetwork::recvData: connect success");
  post(NetEvent{EVENT_CONNECTED, 0, std::string(), id});
  bool lost = readLoop(id, fd);
  event.kind = EVENT_CONNECTION_LOST;
  endConnection(id, fd, lost, event);
}

bool CNetwork::waitDelay(uint64_t id, int delayMs) {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (delayMs > 0) {
    CNetClock* time = clock();
    // The wait releases m_mutex, which lets disconnect change the ids; the predicate is evaluated
    // with the lock held again.
    time->waitUntil(m_cvWake, lock, time->nowMs() + delayMs, [&] { return !isCurrent(id); });
  }
  return isCurrent(id);
}

// Creates the socket, resolves the host and connects. Returns the descriptor (-1 when none was
// made); reason is set when the attempt failed and is empty when it succeeded or was cancelled.
int CNetwork::openSocket(uint64_t id, const std::string& host, int port, bool byIp, std::string& reason) {
  // Non-blocking, so connect returns at once and the wait for it can be cut into slices that
  // notice a cancel.
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    eng::log("CNetwork::recvData: socket failed");
    reason = "socket failed";
    return -1;
  }
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A cancelled attempt still returns its descriptor with an empty reason; endConnection then
    // closes it without reporting anything.
    if (!isCurrent(id)) return fd;
    // Published before the connect completes, so disconnect can shut the socket down during the
    // attempt.
    m_socket = fd;
  }
  sockaddr_in address;
  memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  // A dotted address is taken as it is; anything else is a name to look up (game servers may be
  // listed by name even where an address is expected).
  const bool dotted = inet_pton(AF_INET, host.c_str(), &address.sin_addr) == 1;
  if (!dotted) {
    if (byIp) eng::log("CNetwork::recvData: %s is no dotted address, looking it up", host.c_str());
    addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    // Blocks until the resolver answers; a disconnect meanwhile takes effect only after it
    // returns.
    if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || !result) {
      eng::log("CNetwork::recvData: gethostbyname failed, addr=%s", host.c_str());
      reason = "gethostbyname failed";
      return fd;
    }
    address.sin_addr = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr;
    freeaddrinfo(result);
  }
  bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (!connected && errno == EINPROGRESS) {
    auto deadline = Clock::now() + std::chrono::milliseconds(kConnectTimeoutMs);
    while (!connected) {
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!isCurrent(id)) return fd;
      }
      int left = millisecondsUntil(deadline);
      if (left == 0) break;
      pollfd waiting{fd, POLLOUT, 0};
      // Waits at most 50 ms per round, or less near the deadline: with 20 ms left it waits 20.
      int ready = poll(&waiting, 1, std::min(left, kPollSliceMs));
      if (ready < 0 && errno != EINTR) break;
      if (ready <= 0) continue;
      int error = 0;
      socklen_t size = sizeof error;
      // Writable only means the connect has finished; SO_ERROR tells whether it succeeded.
      if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) break;
      connected = true;
    }
  }
  if (!connected) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A disconnect also makes the connect fail through its shutdown, and that must not be reported
    // as a failed attempt.
    if (!isCurrent(id)) return fd;
    eng::log("CNetwork::recvData: connect failed, addr=%s, port=%d", host.c_str(), port);
    reason = "connect failed";
  }
  return fd;
}

// Reads until the connection ends, handing waiting outgoing bytes to the socket as it takes them.
// True when it ended by itself (peer close, receive or send failure, silence), false when the
// client closed it.
bool CNetwork::readLoop(uint64_t id, int fd) {
  std::vector<unsigned char> buffer(RECEIVE_BUFFER_SIZE);
  int64_t lastReceiveMs = clock()->nowMs();  // the connect counts as the first receive
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (!isCurrent(id) || !m_bRunning) return false;
      if (m_uDroppedId == id) {
        // Nothing more is read: what the server still sends would only be dropped.
        eng::log("CNetwork::recvData  connection dropped");
        return true;
      }
    }
    bool sending;
    {
      std::lock_guard<std::mutex> sendLock(m_sendMutex);
      sending = !m_strOutgoing.empty();
    }
    // POLLOUT is requested only while bytes wait; an idle socket is nearly always writable and
    // would make poll return at once, spinning the loop. Bytes queued during a poll are noticed
    // within one slice.
    pollfd waiting{fd, static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0};
    int ready = poll(&waiting, 1, kPollSliceMs);
    if (ready < 0 && errno == EINTR) continue;
    // Called even when the socket is not writable, so that the send timeout is checked on each
    // round while bytes wait.
    if (sending && !serviceOutgoing(fd, ready > 0 && (waiting.revents & POLLOUT))) return true;
    // Becoming writable is not a sign of life from the server, so such a round still counts
    // towards the silence limit.
    if (ready == 0 || (ready > 0 && !(waiting.revents & (POLLIN | POLLHUP | POLLERR)))) {
      if (calculateDeltaTime(lastReceiveMs)) return true;
      continue;
    }
    // Hang-up and error also lead here: recv returns what is still buffered first, then 0 or the
    // failure.
    ssize_t count = ready < 0 ? -1 : recv(fd, buffer.data(), buffer.size(), 0);
    if (count > 0) {
      lastReceiveMs = clock()->nowMs();
      deliverChunk(id, buffer.data(), static_cast<int>(count));
      continue;
    }
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The shutdown in disconnect also makes recv return 0; only the id tells it apart from a close
    // by the server.
    if (!isCurrent(id)) return false;
    eng::log("CNetwork::recvData");
    return true;
  }
}

bool CNetwork::serviceOutgoing(int fd, bool writable) {
  int timeoutMs;
  {
    // Read in its own scope, since taking m_sendMutex while holding m_mutex would reverse the lock
    // order of sendData and disconnect.
    std::lock_guard<std::mutex> lock(m_mutex);
    timeoutMs = m_sendTimeoutMs;
  }
  std::lock_guard<std::mutex> sendLock(m_sendMutex);
  if (writable && !flushOutgoingLocked(fd)) return false;
  // Measured from the last progress, not from when a frame was queued: a slow socket that takes
  // some bytes every 4 seconds survives the default 5,000 ms.
  if (m_strOutgoing.empty() || Clock::now() - m_outgoingStalled <= std::chrono::milliseconds(timeoutMs)) return true;
  eng::log("CNetwork::sendData  frame not sent whole, connection lost");
  return false;
}

void CNetwork::deliverChunk(uint64_t id, const unsigned char* data, int length) {
  std::lock_guard<std::mutex> lock(m_recvMutex);
  {
    std::lock_guard<std::mutex> stateLock(m_mutex);
    if (!isCurrent(id)) return;
  }
  // Runs without m_mutex, so the callback may call sendData. The data points into the reused read
  // buffer and is valid only during the call.
  if (m_messageReceivedCallback) m_messageReceivedCallback(data, length);
}

void CNetwork::endConnection(uint64_t id, int fd, bool hasEvent, const NetEvent& event) {
  eng::log("close socket");
  {
    // Holding the send lock keeps close from running between sendData's copy of the descriptor and
    // its send.
    std::lock_guard<std::mutex> sendLock(m_sendMutex);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Compares the number alone, not isCurrent, so a connection closed by the client is tidied up
    // too; a newer attempt's state stays untouched.
    if (id == m_uConnectionId) {
      if (m_socket == fd) m_socket = -1;
      m_bRunning = false;
      m_bOpen = false;
      m_strOutgoing.clear();
    }
    if (fd >= 0 && id == m_uDroppedId) {
      // A reset rather than an orderly end: the server's writes fail at once instead of filling
      // a window nobody reads until the system gives the closed connection up.
      const linger abort{1, 0};
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    if (fd >= 0) close(fd);
    // Checked again under the lock, because the client may have disconnected after the caller
    // decided to report.
    hasEvent = hasEvent && isCurrent(id);
  }
  // Posted after the state is reset and the locks are released, so whoever handles the event finds
  // the transport idle and can reconnect.
  if (hasEvent) post(event);
}

// ---- sending ----

void CNetwork::sendData(const unsigned char* data, int length) {
  if (!data || length < 0) return;
  // Held to the end, so frames from different threads are queued whole and in call order.
  std::lock_guard<std::mutex> sendLock(m_sendMutex);
  int fd;
  uint64_t id;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bRunning || !m_bOpen || m_socket < 0) return;
    fd = m_socket;
    id = m_uConnectionId;
  }
  // The limit is 16,777,216 bytes: with 16,000,000 waiting, a frame of 777,216 still fits and one
  // byte more ends the connection.
  bool lost = m_strOutgoing.size() + static_cast<size_t>(length) > MAX_OUTGOING_BYTES;
  if (lost) {
    eng::log("CNetwork::sendData  %d bytes wait for the socket already", static_cast<int>(m_strOutgoing.size()));
  } else {
    // The stall timer starts when the queue goes from empty to waiting; adding to a blocked queue
    // must not restart it.
    if (m_strOutgoing.empty()) m_outgoingStalled = Clock::now();
    m_strOutgoing.append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    lost = !flushOutgoingLocked(fd);
  }
  eng::log("CNetwork::sendData   %d", lost ? -1 : length);
  if (!lost) return;
  eng::log("CNetwork::sendData  connection lost");
  std::lock_guard<std::mutex> lock(m_mutex);
  // Posts no event itself: the shutdown wakes the receive thread, which reports the loss once.
  if (isCurrent(id) && m_socket == fd) shutdown(fd, SHUT_RDWR);
}

bool CNetwork::flushOutgoingLocked(int fd) {
  while (!m_strOutgoing.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // could end the process.
    ssize_t count = send(fd, m_strOutgoing.data(), m_strOutgoing.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (count > 0) {
      // A partial send keeps the remainder in front: of 10,000 bytes with 4,000 taken, 6,000 stay
      // for the next round.
      m_strOutgoing.erase(0, static_cast<size_t>(count));
      m_outgoingStalled = Clock::now();
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;  // the rest waits
    m_strOutgoing.clear();
    return false;
  }
  return true;
}
