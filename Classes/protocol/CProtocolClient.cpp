/*
 * Carries requests out to the server and brings its packets and connection events back to the main
 * thread. An outgoing request is framed, then sent, held for a connection or refused by the gate's
 * phase, while the ledger gives it a ticket that its answer is matched against. Incoming bytes are
 * cut into packets on the receive thread and put in one mutex-guarded queue together with the
 * connection events, so the main thread handles both in order of arrival. A separate thread sends
 * a prebuilt heartbeat frame until it is stopped or a newer start replaces it.
 */
#include "CProtocolClient.h"

#include <chrono>
#include <climits>
#include <system_error>

#include "CConfig.h"
#include "CConnectionUi.h"
#include "CLifetime.h"
#include "CMessageHandler.h"
#include "CPbCallback.h"
#include "CPbModel.h"
#include "eng/Director.h"
#include "eng/Log.h"

using namespace com::brisvale::vesko::zav::protocol;

namespace {

constexpr int kHeartbeatSeconds = CProtocolClient::HEARTBEAT_SECONDS;

// What a heartbeat thread is given: the client and the number of the start it belongs to. It is
// allocated by startHeartBeat and freed by the thread, or by startHeartBeat itself when no thread
// could be created.
struct HeartbeatStart {
  CProtocolClient* client;
  uint64_t start;
};

// The value of a request's `operation` field, -1 when it has none.
int operationOf(const google::protobuf::Message& request) {
  // Looked up by reflection, so one send path serves request types with and without such a field.
  const google::protobuf::FieldDescriptor* field = request.GetDescriptor()->FindFieldByName("operation");
  if (!field || field->cpp_type() != google::protobuf::FieldDescriptor::CPPTYPE_ENUM) return -1;
  return request.GetReflection()->GetEnumValue(request, field);
}

// Writes two upper-case digits per byte with single spaces between: the bytes 10 and 255 become
// "0A FF".
std::string hexText(const std::vector<unsigned char>& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) text += ' ';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

// Frames an envelope: its varint32 byte length, then its bytes. Empty when it cannot be serialized.
std::vector<unsigned char> frameOf(const PBClientPacket& packet) {
  size_t size = packet.ByteSizeLong();
  // Keeps prefix and body together within an int, since the frame's length is passed to sendData
  // as one.
  if (size > static_cast<size_t>(INT_MAX - CFrameCutter::MAX_VARINT32_SIZE)) return {};
  // The 8 spare bytes leave room for the length prefix and the excess is cut off below: a 300-byte
  // envelope starts in a buffer of 308, takes a 2-byte prefix and ends as a frame of 302.
  std::vector<unsigned char> frame(size + 8);
  int head = CFrameCutter::encodeVarint32(static_cast<uint32_t>(size), frame.data());
  if (!packet.SerializeToArray(frame.data() + head, static_cast<int>(size))) return {};
  frame.resize(static_cast<size_t>(head) + size);
  return frame;
}

}  // namespace

CProtocolClient* CProtocolClient::s_pProtocolClient = nullptr;

CProtocolClient* CProtocolClient::sharedProtocolClient() {
  if (!s_pProtocolClient) {
    CLifetime::registerPurge(CLifetime::PROTOCOL_CLIENT, &CProtocolClient::purgeSharedProtocolClient);
    s_pProtocolClient = new CProtocolClient();
    s_pProtocolClient->init();
  }
  return s_pProtocolClient;
}

// The destructor sets the shared pointer back to null, so a later sharedProtocolClient call builds
// a new client.
void CProtocolClient::purgeSharedProtocolClient() { delete s_pProtocolClient; }

CProtocolClient::CProtocolClient()
    : m_pCallback(nullptr),
      m_pMessageHandler(nullptr),
      m_heartbeatInterval(kHeartbeatSeconds),
      m_bHeartbeatRunning(false),
      m_heartbeatIntervalMs(kHeartbeatSeconds * 1000),
      m_uHeartbeatStart(0),
      m_bStreamBroken(false),
      m_bDrainPosted(false),
      m_noticeHold([] {
        // Goes through the shared pointer rather than a captured this, so a call that comes after
        // the client's destruction does nothing.
        if (s_pProtocolClient) s_pProtocolClient->noticesSettled();
      }),
      m_mainThreadPoster([](std::function<void()> work) {
        eng::Director* director = eng::Director::existing();
        // False tells enqueue that no drain was posted; the items stay queued and the next enqueue
        // tries again.
        if (!director) return false;
        director->runOnMainThread(std::move(work));
        return true;
      }) {
  // The vector is emptied but kept between chunks, so its capacity is reused.
  m_vecDecoded.reserve(64);
  m_ledger.setOnGiveUp([this](const CRequestLedger::Kind& kind) { m_resync.givenUp(kind); });
}

CProtocolClient::~CProtocolClient() {
  CNetwork* network = CNetwork::sharedNetwork();
  // Stops the heartbeat loop, which the join below needs in order to return; the thread object
  // must not be destroyed while still joinable, as that would terminate the program.
  disconnectServer();
  if (m_heartbeatThread.joinable()) m_heartbeatThread.join();
  // After these no receive thread reaches this object any more.
  network->setMessageReceivedCallback(nullptr);
  network->setStreamStartCallback(nullptr);
  network->setEventSink(nullptr);
  // A listener that someone else has installed since then is left in place.
  if (network->getListener() == m_pCallback) network->setListener(nullptr);
  if (s_pProtocolClient == this) s_pProtocolClient = nullptr;
  delete m_pMessageHandler;
  delete m_pCallback;
}

void CProtocolClient::init() {
  if (!m_pCallback) m_pCallback = new CPbCallback();
  CNetwork::sharedNetwork()->setListener(m_pCallback);
  if (!m_pMessageHandler) m_pMessageHandler = new CMessageHandler();
  installTransportCallbacks();

  // The heartbeat packet never changes, so it is framed once here, and the heartbeat thread sends
  // the same bytes each time. This has to come before any startHeartBeat.
  PBDummyRequest dummy;
  dummy.set_payload("0");
  PBClientPacket packet;
  packet.set_clientrequesttype(DUMMY_REQUEST);
  packet.set_requestdata(dummy.SerializeAsString());
  m_vecHeartbeatFrame = frameOf(packet);
  eng::log("heartBeat  %d,  %s", static_cast<int>(m_vecHeartbeatFrame.size()), hexText(m_vecHeartbeatFrame).c_str());
  CNetwork::sharedNetwork()->setHeartbeatInteval(kHeartbeatSeconds);
}

void CProtocolClient::installTransportCallbacks() {
  CNetwork* network = CNetwork::sharedNetwork();
  network->setMessageReceivedCallback(&CProtocolClient::messageReceived);
  network->setStreamStartCallback([this](uint64_t connection) {
    // Bytes of an unfinished frame from the previous connection must not be joined to the new
    // stream. The number kept here marks every packet decoded from this stream, which lets the
    // main thread tell packets of an old connection from those of the present one.
    m_cutter.reset();
    m_bStreamBroken = false;
    m_uStreamConnection = connection;
  });
  network->setEventSink([this](const CNetwork::NetEvent& event) {
    std::vector<QueueItem> items(1);
    items[0].kind = QueueItem::NET_EVENT;
    items[0].event.reset(new CNetwork::NetEvent(event));
    // Events take the same queue as packets, so a connection's end is handled after the packets
    // queued before it.
    enqueue(items);
  });
}

void CProtocolClient::connectServerByIP(const char* host, int port, int delayMs) {
  // Installed before the attempt starts, so that its first event already finds the callbacks.
  installTransportCallbacks();
  connectionStarted(CNetwork::sharedNetwork()->connectServerByIP(host, port, delayMs), host, port);
}

void CProtocolClient::connectServerByDN(const char* host, int port, int delayMs) {
  installTransportCallbacks();
  connectionStarted(CNetwork::sharedNetwork()->connectServerByDN(host, port, delayMs), host, port);
}

bool CProtocolClient::connectEntryServer() {
  // The result says only whether an entry server is configured, not whether the attempt could be
  // started.
  const bool listed = CConfig::sharedConfig()->getServAddr(0) != nullptr;
  openEntryServer();  // logs a missing line itself
  return listed;
}

uint64_t CProtocolClient::openEntryServer() {
  const _ServAddr* addr = CConfig::sharedConfig()->getServAddr(0);
  if (!addr) {
    eng::log("CProtocolClient::connectEntryServer  no entry server in serv_addr");
    return 0;
  }
  installTransportCallbacks();
  const uint64_t connection = CNetwork::sharedNetwork()->connectServerByIP(addr->host.c_str(), addr->port);
  connectionStarted(connection, addr->host.c_str(), addr->port);
  // The connection's number, or 0 when no attempt was started; sendMessage relies on this to
  // decide whether a login request can wait.
  return connection;
}

void CProtocolClient::connectionStarted(uint64_t connection, const char* host, int port) {
  // A connection number of 0 means that no attempt began, so the gate and the ledger keep their
  // state.
  if (connection == 0 || !host) return;
  const _ServAddr* entry = CConfig::sharedConfig()->getServAddr(0);
  // The server counts as the entry server only when both the host text and the port equal the
  // configured line.
  const bool toEntry = entry && entry->host == host && entry->port == port;
  // Held requests that the gate hands back will not go out on the new connection: their tickets
  // are ended and each is refused according to the phase it was asked in.
  for (const CRequestGate::Held& stale : m_gate.connectionStarted(connection, toEntry, host + (":" + std::to_string(port)))) {
    m_ledger.end(stale.ticket);
    refuse(stale.requestType, stale.phase);
  }
  m_resync.connectionLost(m_ledger.connectionStarted(connection));
}

void CProtocolClient::disconnectServer() {
  CNetwork::sharedNetwork()->disconnect();
  // Only signals the heartbeat thread and does not wait for it; the join follows at the next start
  // or in the destructor.
  stopHeartbeat();
}

// ---- sending ----

CProtocolClient::Ticket CProtocolClient::sendMessage(const void* data, int length, PBClientRequestType type,
                                                     int operation) {
  // Returns a ticket when the request was sent or is held for a connection, and 0 when it was
  // refused or could not be framed.
  PBClientPacket packet;
  packet.set_clientrequesttype(type);
  if (data && length > 0) packet.set_requestdata(data, static_cast<size_t>(length));
  std::vector<unsigned char> frame = frameOf(packet);
  if (frame.empty()) {
    eng::log("sendMesage SerializeToCodedStream  error");
    return 0;
  }
  CNetwork* network = CNetwork::sharedNetwork();
  // Requests that wait for the connection's event go out when it is handled, right after what the
  // event's own callbacks send (the enter-game of a new connection); one sent before that waits
  // behind them, so the server gets them in the order they were asked.
  if (network->isConnected() && (m_bDeliveringEvent || !m_gate.hasHeld())) {
    transmit(frame, type);
    return m_ledger.enter(m_gate.connection(), type, operation);
  }
  // The phase depends on whether a player is loaded, and decides what happens without a
  // connection: a login-phase request may open the entry server, while the others are refused.
  const CRequestGate::Phase phase = CRequestGate::phaseOf(type, CPbModel::sharedPbModel()->player() != nullptr);
  // A connect under way, or one that has just succeeded on the receive thread while its event still
  // waits for this thread: the request waits and goes out when the event is handled here.
  if (network->isConnecting() || network->isConnected()) {
    return hold(std::move(frame), type, phase, operation);
  }
  if (phase == CRequestGate::Phase::LOGIN) {
    // The entry server answers the login phase: it is opened for the request, which waits for the
    // attempt's outcome. Every started attempt reports one (connected or failed) on this thread, even
    // when it has already ended on the receive thread, and that event sends or refuses what waits.
    if (openEntryServer() != 0) return hold(std::move(frame), type, phase, operation);
    refuse(type, phase);
    // Refusing a login-phase request only writes a log line, so the screen is told separately. The
    // notice goes through the queue and takes its turn behind the items already waiting there.
    postObserverNotify(NOTIFY_DISCONNECTED);
    return 0;
  }
  refuse(type, phase);
  return 0;
}

void CProtocolClient::transmit(const std::vector<unsigned char>& frame, int requestType) {
  // The gate is told of the type because dispatchPacket later asks it whether a reply may pass.
  m_gate.sent(requestType);
  CNetwork::sharedNetwork()->sendData(frame.data(), static_cast<int>(frame.size()));
}

void CProtocolClient::refuse(int requestType, CRequestGate::Phase phase) {
  // Only a player in the game gets the disconnection dialog; in other phases the dropped request
  // is just logged.
  if (phase == CRequestGate::Phase::IN_GAME) {
    CConnectionUi::disConnect();
  } else {
    eng::log("CProtocolClient::sendMessage  request %d dropped: no connection", requestType);
  }
}

CProtocolClient::Ticket CProtocolClient::hold(std::vector<unsigned char> frame, int requestType,
                                              CRequestGate::Phase phase, int operation) {
  // The ledger entry comes first because the gate stores the ticket along with the frame. When the
  // gate has no room the entry is ended again, so no ticket is left for a request that never goes
  // out.
  const Ticket ticket = m_ledger.enter(m_gate.connection(), requestType, operation, true);
  if (m_gate.hold(std::move(frame), requestType, phase, ticket)) return ticket;
  m_ledger.end(ticket);
  eng::log("CProtocolClient::sendMessage  %d requests wait for the connection already",
           static_cast<int>(CRequestGate::MAX_HELD));
  refuse(requestType, phase);
  return 0;
}

void CProtocolClient::afterConnectionEvent(CNetwork::EventKind kind) {
  if (!m_gate.hasHeld()) return;
  CNetwork* network = CNetwork::sharedNetwork();
  // An automatic reconnect is under way: the requests wait for it in turn.
  if (kind != CNetwork::EVENT_CONNECTED && network->isConnecting()) return;
  const auto now = std::chrono::steady_clock::now();
  // The held requests leave in the gate's order. Each is checked on its own, since it may have
  // passed its time limit while waiting: such a request is refused even though the connection has
  // opened.
  for (const CRequestGate::Held& held : m_gate.takeHeld()) {
    if (kind == CNetwork::EVENT_CONNECTED && network->isConnected() && now <= held.until) {
      transmit(held.frame, held.requestType);
      // Moves the ticket to the connection that carried the request, as it was entered while that
      // connection was not yet open.
      m_ledger.sentHeld(held.ticket, m_gate.connection());
    } else {
      m_ledger.end(held.ticket);
      refuse(held.requestType, held.phase);
    }
  }
}

void CProtocolClient::sendMesage(PBClientPacket& packet) {
  // This path passes neither the gate nor the ledger, so the packet gets no ticket and is not held
  // when there is no connection.
  std::vector<unsigned char> frame = frameOf(packet);
  if (frame.empty()) {
    eng::log("sendMesage SerializeToCodedStream  error");
    return;
  }
  CNetwork::sharedNetwork()->sendData(frame.data(), static_cast<int>(frame.size()));
}

CProtocolClient::Ticket CProtocolClient::sendRequest(const google::protobuf::Message& request, PBClientRequestType type) {
  std::string body;
  // The partial form does not check that required fields are set, so a request lacking one is
  // still sent.
  if (!request.SerializePartialToString(&body)) {
    eng::log("sendMesage SerializeToCodedStream  error");
    return 0;
  }
  return sendMessage(body.data(), static_cast<int>(body.size()), type, operationOf(request));
}

// ---- receiving (receive thread) ----

void CProtocolClient::messageReceived(const unsigned char* data, int length) {
  if (!data || length <= 0) {
    eng::log("message = null");
    return;
  }
  if (s_pProtocolClient) s_pProtocolClient->receiveChunk(data, length);
}

void CProtocolClient::receiveChunk(const unsigned char* data, int length) {
  eng::log("len=%d", length);
  // Once a frame has been refused, the rest of that stream cannot be cut reliably; its bytes are
  // ignored until a new stream start clears the flag.
  if (m_bStreamBroken) return;
  std::vector<QueueItem>& packets = m_vecDecoded;
  // The cutter calls this for each complete frame, so one chunk may yield no packet, one or
  // several. Returning false refuses the frame.
  bool framed = m_cutter.append(data, length, [this, &packets](const unsigned char* body, int size) {
    auto packet = std::make_unique<PBServerPacket>();
    // Parsing alone accepts a packet without its required fields, so their presence is checked
    // separately.
    if (!packet->ParsePartialFromArray(body, size) || !packet->IsInitialized()) return false;
    packets.emplace_back();
    packets.back().kind = QueueItem::PACKET;
    packets.back().connection = m_uStreamConnection;
    packets.back().packet = std::move(packet);
    return true;
  });
  // Packets decoded ahead of a bad frame are still delivered, and are queued before the failed
  // reply made for that frame.
  if (!packets.empty()) enqueue(packets);
  packets.clear();
  if (!framed) {
    // Queued before the connection is dropped, so the screen gets its failed reply ahead of the
    // connection's end.
    queueRefusedFrame();
    m_bStreamBroken = true;
    CNetwork::sharedNetwork()->dropConnection();
  }
}

// A reply too large to take reaches its screen as a failed reply of its type (the request gate
// still decides whether it was asked for), ahead of the connection's end.
void CProtocolClient::queueRefusedFrame() {
  const CFrameCutter::Refusal& refused = m_cutter.refusal();
  // Without a cap or a known payload type there is no reply to build, and the screen learns of the
  // failure from the connection's end alone.
  if (refused.cap == 0 || refused.type < 0 || !PBPayloadType_IsValid(refused.type)) return;
  std::vector<QueueItem> items(1);
  items[0].kind = QueueItem::PACKET;
  items[0].connection = m_uStreamConnection;
  items[0].packet = std::make_unique<PBServerPacket>();
  items[0].packet->set_payloadtype(static_cast<PBPayloadType>(refused.type));
  items[0].packet->set_code(ERROR_UNKOWN);
  items[0].packet->set_desc("reply of " + std::to_string(refused.size) + " bytes over its cap");
  enqueue(items);
}

// Moves the items into the queue, leaving the caller's vector to be cleared. Can be called from
// the receive thread as well as the main thread.
void CProtocolClient::enqueue(std::vector<QueueItem>& items) {
  std::lock_guard<std::mutex> lock(m_queueMutex);
  for (QueueItem& item : items) m_queue.push_back(std::move(item));
  // One posted drain empties the whole queue, so three chunks that arrive before it runs cause a
  // single post.
  if (m_bDrainPosted || !m_mainThreadPoster) return;
  m_bDrainPosted = m_mainThreadPoster([] {
    if (s_pProtocolClient) s_pProtocolClient->dispatchQueued();
  });
}

void CProtocolClient::postObserverNotify(int code) {
  std::vector<QueueItem> items(1);
  items[0].kind = QueueItem::OBSERVER_NOTIFY;
  items[0].notifyCode = code;
  enqueue(items);
}

void CProtocolClient::setMainThreadPoster(MainThreadPoster poster) {
  std::lock_guard<std::mutex> lock(m_queueMutex);
  m_mainThreadPoster = std::move(poster);
  // Lets the next enqueue post through the new poster; items already in the queue wait for that
  // call.
  m_bDrainPosted = false;
}

// Takes the whole queue under the lock and handles it without the lock, so handlers may enqueue
// more. As the posted flag is cleared at the same moment, such items get a drain of their own.
void CProtocolClient::dispatchQueued() {
  std::deque<QueueItem> batch;
  {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    batch.swap(m_queue);
    m_bDrainPosted = false;
  }
  m_bNoticeHeld = false;
  for (; !batch.empty(); batch.pop_front()) {
    QueueItem& item = batch.front();
    // Everything behind the held notice goes back with it, because handling later items first
    // would change the server's order.
    if (item.kind == QueueItem::PACKET && m_noticeHold.holds(item.packet->payloadtype())) return holdBack(batch);
    dispatchItem(item);
  }
}

// Puts the unhandled rest back in front of what arrived meanwhile: with N and B left over and C
// newly queued, the queue becomes N, B, C. No drain is posted here; noticesSettled or the drain of
// a later enqueue takes it up again.
void CProtocolClient::holdBack(std::deque<QueueItem>& batch) {
  if (!m_bNoticeHeld)
    eng::log("CProtocolClient::dispatchQueued  %s waits for the screens of the answers before it",
             PBPayloadType_Name(static_cast<PBPayloadType>(batch.front().packet->payloadtype())).c_str());
  m_bNoticeHeld = true;
  std::lock_guard<std::mutex> lock(m_queueMutex);
  for (QueueItem& later : m_queue) batch.push_back(std::move(later));
  m_queue.swap(batch);
}

void CProtocolClient::noticesSettled() {
  if (m_bNoticeHeld) dispatchQueued();
}

void CProtocolClient::dispatchItem(QueueItem& item) {
  switch (item.kind) {
    case QueueItem::PACKET:
      dispatchPacket(item);
      break;
    case QueueItem::NET_EVENT: {
      // A connection that ended or never opened answers none of what went out on it.
      if (item.event->kind != CNetwork::EVENT_CONNECTED)
        m_resync.connectionLost(m_ledger.connectionEnded(item.event->connectionId));
      // While this is set, sendMessage transmits at once even if requests are held, so what the
      // event's callbacks send goes ahead of them.
      m_bDeliveringEvent = true;
      const bool delivered = CNetwork::sharedNetwork()->deliverEvent(*item.event);
      m_bDeliveringEvent = false;
      // When the network does not deliver the event, the held requests stay where they are.
      if (delivered) afterConnectionEvent(item.event->kind);
      break;
    }
    case QueueItem::OBSERVER_NOTIFY:
      if (IObserver* observer = getObserver()) observer->notify(item.notifyCode);
      break;
  }
}

void CProtocolClient::dispatchPacket(QueueItem& item) {
  const int payloadType = item.packet->payloadtype();
  // The gate sees the packet before the ledger does, so one it rejects cannot complete a ticket.
  if (!m_gate.accepts(item.connection, payloadType)) return;
  // A packet without a code counts as a success. A ticket of 0 in the result means that no request
  // was matched; such a packet is dropped below if its type is only sent on request, and otherwise
  // passes as a notice.
  const CRequestLedger::Answer answer =
      m_ledger.complete(item.connection, payloadType, item.packet->has_code() ? item.packet->code() : OK);
  if (answer.ticket == 0 && CRequestLedger::onlyWhenAsked(payloadType)) {
    eng::log("CProtocolClient::dispatchQueued  %s (connection %llu) not asked for, dropped",
             PBPayloadType_Name(static_cast<PBPayloadType>(payloadType)).c_str(),
             static_cast<unsigned long long>(item.connection));
    return;
  }
  const bool awaited = answer.ticket == 0 || answer.awaited;
  if (!awaited)
    eng::log("CProtocolClient::dispatchQueued  %s answers ticket %llu, which no screen waits for: nothing is opened",
             PBPayloadType_Name(static_cast<PBPayloadType>(payloadType)).c_str(),
             static_cast<unsigned long long>(answer.ticket));
  // Set only while the handler runs, so code called from it can find out which request is being
  // answered; the empty answer afterwards ends that.
  m_ledger.setAnswering(answer);
  // Compared after the handler has run: a changed count means that a screen heard this packet and
  // may have scheduled a continuation.
  const unsigned long long told = m_pMessageHandler->updatesTold();
  m_pMessageHandler->messageProc(*item.packet, awaited);
  m_ledger.setAnswering(CRequestLedger::Answer());
  // A screen that heard it applies it in a continuation: notices naming creatures by place wait.
  if (m_pMessageHandler->updatesTold() != told) m_noticeHold.answerHeard();
  // The server carried out a request whose screen no longer follows it (or, by a refusal of its
  // kind, one given up before it): the client asks for what it changed, so its record is the
  // server's again.
  m_resync.afterAnswer(*this, answer);
  // A request named a player who is no friend any more (no notice tells the client that the other
  // player removed the friendship): the friend list is asked again, awaited or not.
  if (answer.code == BAD_REQUEST_NOT_FRIEND)
    m_resync.askAgain(*this, CRecordResync::FRIENDS, "a refusal: not a friend");
}

int CProtocolClient::creatureRequestsOutstanding() const {
  // Counts only what is still owed on the present connection; requests sent on an earlier one are
  // left out.
  return static_cast<int>(m_ledger.owedOn(m_gate.connection(), [](int requestType) {
    return requestType == SPRITE_MANAGEMENT_REQUEST || requestType == CAPTURE_REQUEST ||
           requestType == RECEIVE_QUEST_REWARD_REQUEST;
  }));
}

CProtocolClient::Ticket CProtocolClient::connectEnterGame() const {
  return m_pCallback ? m_pCallback->enterGameTicket() : 0;
}

// Does not create the client, so callers get null before its first use and after its purge.
CRequestLedger* CProtocolClient::existingLedger() { return s_pProtocolClient ? &s_pProtocolClient->m_ledger : nullptr; }

// ---- observer ----

void CProtocolClient::setObserver(IObserver* observer) {
  if (!m_pMessageHandler) m_pMessageHandler = new CMessageHandler();
  m_pMessageHandler->setObserver(observer);
}

IObserver* CProtocolClient::getObserver() const {
  return m_pMessageHandler ? m_pMessageHandler->getObserver() : nullptr;
}

// ---- heartbeat ----

void CProtocolClient::startHeartBeat() {
  std::unique_lock<std::mutex> lock(m_heartbeatMutex);
  if (m_bHeartbeatRunning) return;
  // The old thread needs this mutex to see that it was stopped, so joining it with the lock held
  // would deadlock.
  lock.unlock();
  // A thread of an earlier start has been told to stop: let it end first.
  if (m_heartbeatThread.joinable()) m_heartbeatThread.join();
  lock.lock();
  m_bHeartbeatRunning = true;
  // Each start has its own number, so a loop belonging to an earlier one ends even though the
  // running flag is set again.
  uint64_t start = ++m_uHeartbeatStart;
  lock.unlock();
  HeartbeatStart* arg = new HeartbeatStart{this, start};
  try {
    m_heartbeatThread = std::thread([arg] { CProtocolClient::heartBeat(arg); });
  } catch (const std::system_error& error) {
    delete arg;
    eng::log("pthread_create  %d", error.code().value());
    lock.lock();
    // Without a thread the flag must not stay set, or every later start would return at once.
    m_bHeartbeatRunning = false;
  }
}

bool CProtocolClient::isHeartbeatRunning() const {
  std::lock_guard<std::mutex> lock(m_heartbeatMutex);
  return m_bHeartbeatRunning;
}

void* CProtocolClient::heartBeat(void* arg) {
  // Takes ownership of the argument, which is freed when the loop ends.
  std::unique_ptr<HeartbeatStart> start(static_cast<HeartbeatStart*>(arg));
  start->client->heartbeatLoop(start->start);
  return nullptr;
}

void CProtocolClient::heartbeatLoop(uint64_t start) {
  std::unique_lock<std::mutex> lock(m_heartbeatMutex);
  // Read under the mutex, both in the loop and by the wait. With start 2 under way, a loop of
  // start 1 counts as stopped although the running flag is true.
  auto stopped = [&] { return !m_bHeartbeatRunning || m_uHeartbeatStart != start; };
  while (!stopped()) {
    // Sending happens without the lock, so stopHeartbeat and isHeartbeatRunning do not have to
    // wait for the network.
    lock.unlock();
    CNetwork::sharedNetwork()->sendData(m_vecHeartbeatFrame.data(), static_cast<int>(m_vecHeartbeatFrame.size()));
    lock.lock();
    CNetClock* time = CNetwork::sharedNetwork()->clock();
    // The first beat goes out at once and the next after a full interval; a stop wakes the wait
    // early because its condition then holds.
    time->waitUntil(m_cvHeartbeat, lock, time->nowMs() + m_heartbeatIntervalMs, stopped);
  }
}

void CProtocolClient::stopHeartbeat() {
  {
    std::lock_guard<std::mutex> lock(m_heartbeatMutex);
    // Changed under the lock, so the loop cannot miss the stop between testing its condition and
    // starting to wait.
    m_bHeartbeatRunning = false;
  }
  m_cvHeartbeat.notify_all();
}

// ---- the test seam ----

int CProtocolClient::TestSeam::discardQueued(CProtocolClient& client) {
  std::deque<QueueItem> batch;
  {
    std::lock_guard<std::mutex> lock(client.m_queueMutex);
    batch.swap(client.m_queue);
    // The posted flag goes with the discarded items, so the next enqueue posts a drain again.
    client.m_bDrainPosted = false;
  }
  return static_cast<int>(batch.size());
}

size_t CProtocolClient::TestSeam::queued(CProtocolClient& client) {
  std::lock_guard<std::mutex> lock(client.m_queueMutex);
  return client.m_queue.size();
}

void CProtocolClient::TestSeam::setHeartbeatIntervalMs(CProtocolClient& client, int milliseconds) {
  {
    std::lock_guard<std::mutex> lock(client.m_heartbeatMutex);
    // Applies from the next wait on, since a wait already running keeps the deadline it was given.
    client.m_heartbeatIntervalMs = milliseconds;
  }
  CNetwork::TestSeam::setHeartbeatIntervalMs(*CNetwork::sharedNetwork(), milliseconds);
}

void CProtocolClient::TestSeam::asked(CProtocolClient& client, bool entry, const std::vector<int>& requestTypes) {
  // Makes the gate and the ledger believe that the requests were sent, without any bytes going
  // out. It uses the stream's connection number, the one received packets are marked with, so that
  // replies fed in by a test match.
  client.m_gate.connectionStarted(client.m_uStreamConnection, entry, "seam");
  client.m_ledger.connectionStarted(client.m_uStreamConnection);
  for (int type : requestTypes) {
    client.m_gate.sent(type);
    client.m_ledger.enter(client.m_uStreamConnection, type, -1);
  }
}

const std::vector<unsigned char>& CProtocolClient::TestSeam::heartbeatFrame(const CProtocolClient& client) {
  return client.m_vecHeartbeatFrame;
}
