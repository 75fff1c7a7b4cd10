/*
 * Runs a TCP server on the loopback address: one thread accepts connections, cuts length-prefixed
 * frames out of their bytes and records the requests, while test threads wait for these and send
 * packets back. Bytes go from run() through readFrom() and cutFrames() to record(), which stores
 * the request, wakes the waiters and then calls the handler for its type. m_mutex guards the
 * shared lists and modes; m_writeMutex keeps a descriptor open during a send and is taken first
 * where both are held. start() resets the accept mode, so setAcceptMode() belongs after it.
 */
#include "ScriptedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <google/protobuf/io/coded_stream.h>

namespace testnet {

namespace {

typedef std::function<google::protobuf::Message*()> BodyFactory;

template <class T>
google::protobuf::Message* makeBody() {
  // The caller owns the new message; decodeRequestBody() puts it into a shared_ptr at once.
  return new T();
}

// The request message of every request type that carries one.
const std::map<int, BodyFactory>& bodyFactories() {
  static const std::map<int, BodyFactory> factories = {
      {pb::DUMMY_REQUEST, makeBody<pb::PBDummyRequest>},
      {pb::UPDATE_REQUEST, makeBody<pb::PBUpdateRequest>},
      {pb::REGIST_REQUEST, makeBody<pb::PBRegistRequest>},
      {pb::LOGIN_REQUEST, makeBody<pb::PBLoginRequest>},
      {pb::SERVER_LIST_REQUEST, makeBody<pb::PBServerListRequest>},
      {pb::ENTER_GAME_REQUEST, makeBody<pb::PBEnterGameRequest>},
      {pb::NICKNAME_CHECK_REQUEST, makeBody<pb::PBNickNameCheckRequest>},
      {pb::INIT_PLAYER_REQUEST, makeBody<pb::PBInitPlayerRequest>},
      {pb::BATTLE_REQUEST, makeBody<pb::PBBattleRequest>},
      {pb::CAPTURE_REQUEST, makeBody<pb::PBCaptureRequest>},
      {pb::SPRITE_MANAGEMENT_REQUEST, makeBody<pb::PBSpriteManagementRequest>},
      {pb::SPRITE_SKILL_MANAGEMENT_REQUEST, makeBody<pb::PBSpriteSkillManagementRequest>},
      {pb::PLAYER_SKILL_MANAGEMENT_REQUEST, makeBody<pb::PBPlayerSkillManagementRequest>},
      {pb::SPRITE_TRAINING_REQUEST, makeBody<pb::PBSpriteTrainingRequest>},
      {pb::ITEM_MANAGEMENT_REQUEST, makeBody<pb::PBItemManagementRequest>},
      {pb::EXPAND_REQUEST, makeBody<pb::PBExpandRequest>},
      {pb::CAST_SKILL_REQUEST, makeBody<pb::PBCastSkillRequest>},
      {pb::EQUIPT_MANAGEMENT_REQUEST, makeBody<pb::PBEquiptManagementRequest>},
      {pb::RECEIVE_QUEST_REWARD_REQUEST, makeBody<pb::PBReceiveQuestRewardRequest>},
      {pb::GUIDE_START_REQUEST, makeBody<pb::PBGuideStartRequest>},
      {pb::MAIL_REQUEST, makeBody<pb::PBMailRequest>},
      {pb::RECEIVE_ACHIEVEMENT_REWARD_MAIL_REQUEST, makeBody<pb::PBReceiveAchievementRewardMailRequest>},
      {pb::CHAT_REQUEST, makeBody<pb::PBChatRequest>},
      {pb::FRIEND_REQUEST, makeBody<pb::PBFriendRequest>},
      {pb::ARENA_REQUEST, makeBody<pb::PBArenaRequest>},
      {pb::RANKING_REQUEST, makeBody<pb::PBRankingRequest>},
      {pb::USERNAME_CHECK_REQUEST, makeBody<pb::PBUsernameCheckRequest>},
      {pb::PLAYER_INFO_REQUEST, makeBody<pb::PBPlayerInfoRequest>},
      {pb::PAYMENT_REQUEST, makeBody<pb::PBPaymentRequest>},
      {pb::UPDATE_PROFILE_REQUEST, makeBody<pb::PBUpdateProfileRequest>},
  };
  return factories;
}

}  // namespace

ScriptedServer::ScriptedServer() = default;

ScriptedServer::~ScriptedServer() { stop(); }

// With m_iPort at 0 the kernel picks a free port, and getsockname() reads it back into m_iPort. A
// later call therefore binds the same port again, and clients can keep their address while the
// server stops and resumes listening.
int ScriptedServer::openPort(bool listening) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int yes = 1;
  // Lets the port be bound again while connections accepted on it earlier are still open or in
  // TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address;
  memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(m_iPort));
  socklen_t size = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || (listening && listen(fd, 16) != 0) ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    close(fd);
    return -1;
  }
  m_iPort = ntohs(address.sin_port);
  return fd;
}

bool ScriptedServer::start(int port) {
  // A server already running keeps its port; the argument is then ignored.
  if (m_bRunning) return true;
  m_iPort = port;
  m_listenFd = openPort(true);
  if (m_listenFd < 0) return false;
  m_bListening = true;
  m_acceptMode = m_appliedMode = AcceptMode::ACCEPT;
  // Non-blocking, because run() empties the counter by reading until a read fails; a blocking
  // descriptor would hang there.
  m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  m_bRunning = true;
  m_thread = std::thread([this] { run(); });
  return true;
}

// The thread is joined before any descriptor is closed, so it cannot poll or read a closed one.
// Handlers run on that same thread, so a handler must not call this: a thread cannot join itself.
void ScriptedServer::stop() {
  if (!m_bRunning) return;
  m_bRunning = false;
  wake();
  if (m_thread.joinable()) m_thread.join();
  std::lock_guard<std::mutex> writeLock(m_writeMutex);
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto& connection : m_connections) {
    if (connection->fd >= 0) close(connection->fd);
    connection->fd = -1;
    connection->open = false;
  }
  if (m_listenFd >= 0) close(m_listenFd);
  close(m_wakeFd);
  m_listenFd = m_wakeFd = -1;
  // Releases callers still waiting in awaitIndex() or setAcceptMode(), whose conditions also look
  // at m_bRunning.
  m_cv.notify_all();
}

void ScriptedServer::wake() {
  uint64_t one = 1;
  if (m_wakeFd >= 0 && write(m_wakeFd, &one, sizeof one) < 0) {
    // A full counter already wakes the loop.
  }
}

// ---- the server's thread ----

void ScriptedServer::applyAcceptMode() {
  AcceptMode wanted;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    wanted = m_acceptMode;
    if (wanted == m_appliedMode) return;
  }
  // Refusing needs a port that is bound without listening; every other mode listens on it.
  const bool listening = wanted != AcceptMode::REFUSE;
  // Reopens the port only when listening has to start or stop; changing between two listening
  // modes keeps the socket and the connections queued on it.
  if (listening != m_bListening) {
    close(m_listenFd);
    m_listenFd = openPort(listening);
    m_bListening = listening && m_listenFd >= 0;
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  // Published only after the port has changed, since setAcceptMode() waits for this value. If
  // another mode was asked for meanwhile, the next pass of run() finds the difference and applies
  // it.
  m_appliedMode = wanted;
  m_cv.notify_all();
}

void ScriptedServer::run() {
  while (m_bRunning) {
    applyAcceptMode();
    // Slot 0 is the listener and slot 1 the wake descriptor, so the connection in indexes[i] sits
    // in slot i + 2. poll() skips a negative descriptor, which is how slot 0 stays out while
    // nothing is to be accepted.
    std::vector<pollfd> waiting{{-1, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
    std::vector<int> indexes;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      const bool accepting = m_appliedMode == AcceptMode::ACCEPT || m_appliedMode == AcceptMode::DROP;
      if (accepting && m_bListening) waiting[0].fd = m_listenFd;
      for (size_t i = 0; i < m_connections.size(); ++i) {
        // While reading is paused, a client's bytes stay in the kernel's buffers. A connection
        // being closed is polled all the same, or its end would go unnoticed until reading
        // resumes.
        if (!m_connections[i]->open || (m_bReadPaused && !m_connections[i]->closing)) continue;
        waiting.push_back({m_connections[i]->fd, POLLIN, 0});
        indexes.push_back(static_cast<int>(i));
      }
    }
    // The timeout makes the loop look at m_bRunning and the wanted mode at least every 100 ms when
    // idle. After a signal the revents are still zero, so the pass handles nothing and polls
    // again.
    if (poll(waiting.data(), waiting.size(), 100) < 0 && errno != EINTR) break;
    if (waiting[1].revents) {
      uint64_t count;
      while (read(m_wakeFd, &count, sizeof count) > 0) {
      }
    }
    if (waiting[0].revents & POLLIN) acceptOne();
    for (size_t i = 0; i < indexes.size(); ++i) {
      if (waiting[i + 2].revents) readFrom(indexes[i]);
    }
  }
}

void ScriptedServer::acceptOne() {
  int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  auto connection = std::make_shared<Connection>();
  connection->accepted = std::chrono::steady_clock::now();
  if (m_appliedMode == AcceptMode::DROP) {
    close(fd);  // recorded as a connection that is closed already
  } else {
    connection->fd = fd;
    connection->open = true;
  }
  // Entries are appended in accept order and stay after closing, so an index handed out once keeps
  // meaning the same connection. Dropped connections take an index too.
  m_connections.push_back(connection);
  m_cv.notify_all();
}

void ScriptedServer::readFrom(int index) {
  std::shared_ptr<Connection> connection;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    connection = m_connections[static_cast<size_t>(index)];
    if (!connection->open) return;
  }
  char buffer[65536];
  // The descriptor can be used without a lock here because, while the server runs, only this
  // thread closes it.
  ssize_t count = recv(connection->fd, buffer, sizeof buffer, MSG_DONTWAIT);
  if (count > 0) {
    // pending holds the bytes not yet cut into frames and is touched by this thread alone.
    // received keeps the whole history for the tests and so needs the lock.
    connection->pending.append(buffer, static_cast<size_t>(count));
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      connection->received.append(buffer, static_cast<size_t>(count));
    }
    cutFrames(index);
    return;
  }
  if (count < 0 && (errno == EAGAIN || errno == EINTR)) return;
  // Reached at the end of the stream or on a real error. Waiting for m_writeMutex lets a send in
  // progress finish first; otherwise its descriptor number could be closed and reused under it.
  std::lock_guard<std::mutex> writeLock(m_writeMutex);
  std::lock_guard<std::mutex> lock(m_mutex);
  close(connection->fd);
  connection->fd = -1;
  connection->open = false;
  m_cv.notify_all();
}

void ScriptedServer::cutFrames(int index) {
  // Only this thread adds to the list while the server runs, so it reads the list without the
  // lock.
  std::shared_ptr<Connection> connection = m_connections[static_cast<size_t>(index)];
  std::string& pending = connection->pending;
  for (;;) {
    google::protobuf::io::CodedInputStream stream(reinterpret_cast<const uint8_t*>(pending.data()),
                                                  static_cast<int>(pending.size()));
    uint32_t size = 0;
    if (!stream.ReadVarint32(&size)) return;  // the prefix is not complete yet
    size_t head = static_cast<size_t>(stream.CurrentPosition());
    // A frame is taken only when whole. A body of 300 bytes has a two-byte prefix, so with fewer
    // than 302 bytes pending nothing is removed and the next read tries again.
    if (pending.size() < head + size) return;
    pb::PBClientPacket packet;
    // Malformed bytes and a missing required field both count as a bad frame. The length prefix
    // still tells where the next frame starts, so cutting goes on behind it.
    if (packet.ParsePartialFromArray(pending.data() + head, static_cast<int>(size)) && packet.IsInitialized()) {
      record(index, packet);
    } else {
      std::lock_guard<std::mutex> lock(m_mutex);
      ++m_iBadFrames;
    }
    pending.erase(0, head + size);
  }
}

std::shared_ptr<google::protobuf::Message> ScriptedServer::decodeRequestBody(pb::PBClientRequestType type,
                                                                             const std::string& body) {
  auto factory = bodyFactories().find(type);
  if (factory == bodyFactories().end()) return nullptr;
  std::shared_ptr<google::protobuf::Message> message(factory->second());
  // The partial parse accepts a body that lacks required fields, so a test can inspect what did
  // arrive. A type without a factory gives null instead.
  message->ParsePartialFromString(body);
  return message;
}

void ScriptedServer::record(int index, const pb::PBClientPacket& packet) {
  RecordedRequest request;
  request.connection = index;
  request.arrival = std::chrono::steady_clock::now();
  request.type = packet.clientrequesttype();
  request.hasBody = packet.has_requestdata();
  request.body = packet.requestdata();
  request.message = decodeRequestBody(request.type, request.body);
  RequestHandler handler;
  bool answerHeartbeat;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.push_back(request);
    auto it = m_handlers.find(request.type);
    // The handler is copied under the lock and called after its release: it may call reply(),
    // which locks m_mutex itself and would deadlock. A test woken by the notification can
    // therefore see the request before its answer is sent.
    if (it != m_handlers.end()) handler = it->second;
    answerHeartbeat = m_bAnswerHeartbeats && request.type == pb::DUMMY_REQUEST;
    m_cv.notify_all();
  }
  if (answerHeartbeat) reply(request, pb::DUMMY_RESPONSE);
  if (handler) handler(*this, request);
}

// ---- connections ----

int ScriptedServer::connectionCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(m_connections.size());
}

bool ScriptedServer::awaitConnections(int count, int timeoutMs) {
  std::unique_lock<std::mutex> lock(m_mutex);
  // The count includes connections that have closed since, and dropped ones.
  return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                       [&] { return static_cast<int>(m_connections.size()) >= count; });
}

// Needs m_mutex held. A negative number means the newest connection: with three accepted, -1 gives
// 2, while 3 gives -1 as not there yet. With none accepted, the result is -1 as well.
int ScriptedServer::resolve(int connection) const {
  if (connection < 0) connection = static_cast<int>(m_connections.size()) - 1;
  return connection < static_cast<int>(m_connections.size()) ? connection : -1;
}

std::vector<std::chrono::steady_clock::time_point> ScriptedServer::acceptTimes() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<std::chrono::steady_clock::time_point> times;
  for (const auto& connection : m_connections) times.push_back(connection->accepted);
  return times;
}

bool ScriptedServer::isOpen(int connection) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  int index = resolve(connection);
  return index >= 0 && m_connections[static_cast<size_t>(index)]->open;
}

bool ScriptedServer::awaitClosed(int connection, int timeoutMs) {
  std::unique_lock<std::mutex> lock(m_mutex);
  // A negative number is resolved anew at each wake-up, so a connection accepted during the wait
  // becomes the one waited for.
  return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    int index = resolve(connection);
    return index >= 0 && !m_connections[static_cast<size_t>(index)]->open;
  });
}

// Lets a test send or close right after its client connects, before the server's thread has
// accepted. Returns -1 when the time runs out or the server stops.
int ScriptedServer::awaitIndex(std::unique_lock<std::mutex>& lock, int connection) {
  int index = -1;
  m_cv.wait_for(lock, std::chrono::milliseconds(DEFAULT_TIMEOUT_MS), [&] {
    index = resolve(connection);
    return index >= 0 || !m_bRunning;
  });
  return index;
}

void ScriptedServer::closeConnection(int connection) {
  std::unique_lock<std::mutex> lock(m_mutex);
  int index = awaitIndex(lock, connection);
  if (index < 0) return;
  Connection& target = *m_connections[static_cast<size_t>(index)];
  if (!target.open || target.closing) return;
  // The server's thread sees the end at once and closes the descriptor itself.
  target.closing = true;
  // Shutting down makes the pending poll and read report the end, while the descriptor number
  // stays taken until readFrom() closes it.
  shutdown(target.fd, SHUT_RDWR);
  wake();
}

void ScriptedServer::setReadPaused(bool paused) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bReadPaused = paused;
  }
  // The running poll still uses the old set of descriptors, and waking it makes run() build a new
  // one. This call does not wait for that, so a read already under way may still be recorded.
  wake();
}

void ScriptedServer::setAcceptMode(AcceptMode mode) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_acceptMode = mode;
  }
  wake();
  std::unique_lock<std::mutex> lock(m_mutex);
  // Returns once the mode is in force, so a connect made afterwards meets it. Called from a
  // handler, it would wait out the whole timeout, because the thread that applies the mode is the
  // one waiting.
  m_cv.wait_for(lock, std::chrono::milliseconds(DEFAULT_TIMEOUT_MS),
                [&] { return m_appliedMode == mode || !m_bRunning; });
}

// ---- requests ----

std::vector<RecordedRequest> ScriptedServer::requests() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_requests;
}

std::vector<RecordedRequest> ScriptedServer::requestsOf(pb::PBClientRequestType type) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<RecordedRequest> found;
  for (const RecordedRequest& request : m_requests) {
    if (request.type == type) found.push_back(request);
  }
  return found;
}

int ScriptedServer::countRequests(pb::PBClientRequestType type) const {
  return static_cast<int>(requestsOf(type).size());
}

// Each call hands out the next request of its type, in order of arrival, including ones recorded
// before the call. With chats at positions 3 and 7, the first call returns 3 and moves the cursor
// to 4, and the second returns 7. Cursors are per type, so waiting for one type skips nothing of
// another.
std::optional<RecordedRequest> ScriptedServer::awaitRequest(pb::PBClientRequestType type, int timeoutMs) {
  std::unique_lock<std::mutex> lock(m_mutex);
  size_t& cursor = m_awaitCursor[type];
  if (cursor < m_awaitFloor) cursor = m_awaitFloor;
  std::optional<RecordedRequest> found;
  m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    for (size_t i = cursor; i < m_requests.size(); ++i) {
      if (m_requests[i].type != type) continue;
      found = m_requests[i];
      cursor = i + 1;
      return true;
    }
    return false;
  });
  return found;
}

void ScriptedServer::passOverRecorded() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Moves only the starting point of awaitRequest(), for all types; the requests stay in the lists
  // and counts.
  m_awaitFloor = m_requests.size();
}

bool ScriptedServer::awaitRequestCount(pb::PBClientRequestType type, int count, int timeoutMs) {
  std::unique_lock<std::mutex> lock(m_mutex);
  // Counts from the start of the record, regardless of what awaitRequest() has handed out or
  // passOverRecorded() has skipped.
  return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    int seen = 0;
    for (const RecordedRequest& request : m_requests) seen += request.type == type ? 1 : 0;
    return seen >= count;
  });
}

std::string ScriptedServer::receivedBytes(int connection) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  int index = resolve(connection);
  return index < 0 ? std::string() : m_connections[static_cast<size_t>(index)]->received;
}

int ScriptedServer::badFrames() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_iBadFrames;
}

void ScriptedServer::onRequest(pb::PBClientRequestType type, RequestHandler handler) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Replaces an earlier handler for the type; an empty function switches handling off.
  m_handlers[type] = std::move(handler);
}

void ScriptedServer::setAnswerHeartbeats(bool answer) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bAnswerHeartbeats = answer;
}

// ---- sending ----

std::string ScriptedServer::packetBytes(pb::PBPayloadType type, const google::protobuf::Message* body, int code,
                                        const std::string& desc) {
  pb::PBServerPacket packet;
  packet.set_payloadtype(type);
  if (code >= 0) packet.set_code(static_cast<pb::PBResponseCode>(code));
  if (!desc.empty()) packet.set_desc(desc);
  // A null body leaves the field unset, while an empty message sets it to an empty string. Partial
  // serialization lets a test send messages that lack required fields.
  if (body) packet.set_payloaddata(body->SerializePartialAsString());
  return packet.SerializePartialAsString();
}

std::string ScriptedServer::frame(const std::string& envelope) {
  std::string framed;
  uint32_t size = static_cast<uint32_t>(envelope.size());
  while (size >= 0x80) {
    // Writes the length as a varint, the lowest seven bits first, with the high bit marking that
    // more follows: 300 becomes 0xAC 0x02. An empty envelope gives the single byte 0.
    framed.push_back(static_cast<char>(size | 0x80));
    size >>= 7;
  }
  framed.push_back(static_cast<char>(size));
  return framed + envelope;
}

bool ScriptedServer::sendPacket(pb::PBPayloadType type, const google::protobuf::Message* body, int code,
                                int connection, const std::string& desc) {
  return sendRaw(frame(packetBytes(type, body, code, desc)), connection);
}

bool ScriptedServer::reply(const RecordedRequest& request, pb::PBPayloadType type,
                           const google::protobuf::Message* body, int code) {
  // Goes to the connection the request came in on, even if the client has opened a newer one
  // since.
  return sendPacket(type, body, code, request.connection);
}

bool ScriptedServer::sendRaw(const std::string& bytes, int connection) {
  return writeAll(connection, bytes.data(), bytes.size());
}

// Splits a frame, or joins several, at boundaries the test chooses. The write lock is released
// between chunks, so another thread's packet can land in the middle of a split frame.
bool ScriptedServer::sendChunks(const std::vector<std::string>& chunks, int pauseMs, int connection) {
  for (size_t i = 0; i < chunks.size(); ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    if (!writeAll(connection, chunks[i].data(), chunks[i].size())) return false;
  }
  return true;
}

bool ScriptedServer::writeAll(int connection, const char* data, size_t length) {
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Waits before taking m_writeMutex, so that other senders are not held up. It also fixes the
    // number: if "newest" was asked for, a connection accepted from now on does not divert the
    // bytes.
    connection = awaitIndex(lock, connection);
  }
  // Held for the whole send so that two packets cannot mix on the wire. m_mutex is released before
  // sending, so a client slow to read does not stop requests from being recorded.
  std::lock_guard<std::mutex> writeLock(m_writeMutex);
  int fd;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    int index = resolve(connection);
    if (index < 0) return false;
    const Connection& target = *m_connections[static_cast<size_t>(index)];
    if (!target.open || target.closing) return false;
    fd = target.fd;
  }
  size_t sent = 0;
  while (sent < length) {
    // send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a connection
    // closed by the client into an error and a false result instead of a SIGPIPE that would end
    // the test process.
    ssize_t count = send(fd, data + sent, length - sent, MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    sent += static_cast<size_t>(count);
  }
  return true;
}

}  // namespace testnet
