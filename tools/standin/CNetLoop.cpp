/*
 * Serves the server's listeners and connections on one thread, with run() driving the rest. A turn
 * polls the sockets, reads into each connection's input, cuts at most one framed request per game
 * connection and hands it to the service. The framed replies go to the connection's output, or to
 * its held queue when a delay applies; pushes from the hub reach the output through sendTo(). HTTP
 * requests are answered straight from the read. Any step may mark a connection closed, but its
 * object stays until removeClosed() ends the turn, so references and indexes taken during the turn
 * stay valid.
 */
#include "CNetLoop.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "eng/Log.h"

namespace standin {
namespace {

bool nonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

int bindListener(const std::string& host, int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  int one = 1;
  // Lets a restarted server bind its port again while connections of the last run are still in
  // TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1 ||
      bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, SOMAXCONN) != 0 ||
      !nonBlocking(fd)) {
    const int why = errno;  // what the caller reports
    ::close(fd);
    errno = why;
    return -1;
  }
  return fd;
}

int boundPort(int fd) {
  sockaddr_in addr{};
  socklen_t length = sizeof addr;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0) return -1;
  return ntohs(addr.sin_port);
}

// Where the payment service tells of a paid order (Payments.h).
const char* const kPaymentPath = "/payment";

std::string httpHead(int status, const char* reason, size_t length) {
  return "HTTP/1.0 " + std::to_string(status) + " " + reason +
         "\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(length) +
         "\r\nConnection: close\r\n\r\n";
}

}  // namespace

// The hub gets a function bound to this object, through which the service's pushes reach the
// sockets; the destructor has to take it back.
CNetLoop::CNetLoop(CStandinService& service, const CResourceIndex& resources, const _Limits& limits)
    : m_service(service), m_resources(resources), m_limits(limits) {
  m_service.hub().setSender([this](int connection, const pb::PBServerPacket& packet) { sendTo(connection, packet); });
}

CNetLoop::~CNetLoop() {
  m_service.hub().setSender(nullptr);
  // The hub holds pointers to the sessions inside these connections, so each is removed from it
  // before the vector frees them.
  for (auto& c : m_vecConnections) {
    m_service.hub().remove(c->session.connection);
    if (!c->closed) ::close(c->fd);
  }
  for (Listener& l : m_vecListeners) ::close(l.fd);
}

int CNetLoop::listenOn(Kind kind, const std::string& name, const std::string& host, int port, bool fallback) {
  if (port < 0 || port > 65535) return -1;
  int fd = bindListener(host, port);
  if (fd < 0 && port != 0 && fallback) {
    // Taken now because the second bindListener() may overwrite errno.
    const std::string why = strerror(errno);
    fd = bindListener(host, 0);
    if (fd >= 0)
      eng::log("standin: the %s's port %d is taken (%s); it listens on %s:%d instead (--fixed-ports refuses this)",
               name.c_str(), port, why.c_str(), host.c_str(), boundPort(fd));
  }
  if (fd < 0) {
    const bool taken = errno == EADDRINUSE;
    eng::log("standin: cannot listen for the %s on %s:%d (%s)%s", name.c_str(), host.c_str(), port, strerror(errno),
             taken && !fallback ? ": another program holds that port (--fixed-ports)" : "");
    return -1;
  }
  m_vecListeners.push_back(Listener{fd, kind, name});
  // Asked of the socket, since with port 0 or after the fallback the system chose the number.
  return boundPort(fd);
}

// Each byte gives seven bits, lowest first, and a set top bit says another follows. The bytes AC
// 02 give 0x2C + (2 << 7) = 300 and a prefix size of 2. *length is written only when the prefix is
// complete.
int CNetLoop::readLengthPrefix(const std::string& bytes, uint32_t* length) {
  uint32_t value = 0;
  for (size_t i = 0; i < 5; ++i) {
    if (i >= bytes.size()) return 0;
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    // Four bytes fill 28 bits, so the fifth may add only four more; a continuation bit there is
    // above 0x0f too and is refused with it.
    if (i == 4 && b > 0x0f) return -1;  // beyond 32 bits
    value |= static_cast<uint32_t>(b & 0x7f) << (7 * i);
    if (!(b & 0x80)) {
      *length = value;
      return static_cast<int>(i + 1);
    }
  }
  return -1;
}

// Writes the prefix that readLengthPrefix() reads: a body of 300 bytes starts with AC 02, one of
// 127 or less with a single byte.
std::string CNetLoop::frame(const pb::PBServerPacket& packet) {
  std::string body = packet.SerializePartialAsString();
  std::string out;
  uint32_t n = static_cast<uint32_t>(body.size());
  while (n >= 0x80) {
    out.push_back(static_cast<char>((n & 0x7f) | 0x80));
    n >>= 7;
  }
  out.push_back(static_cast<char>(n));
  return out + body;
}

void CNetLoop::run(volatile std::sig_atomic_t* stop) {
  std::vector<pollfd> fds;
  bool waiting = false;  // a request is waiting in some connection's input
  while (!*stop) {
    fds.clear();
    for (const Listener& l : m_vecListeners) fds.push_back(pollfd{l.fd, POLLIN, 0});
    for (auto& c : m_vecConnections) {
      // A frame is at most 64 KiB plus its prefix and the bound is 80 KiB, so a game connection
      // that is paused here has a whole request, or a bad prefix, for answerOne() to take; reading
      // then resumes.
      bool read = c->in.size() < MAX_PENDING_INPUT;  // else its requests are answered first
      short events = static_cast<short>((read ? POLLIN : 0) | (c->out.empty() ? 0 : POLLOUT));
      fds.push_back(pollfd{c->fd, events, 0});
    }
    // With a request left over, poll returns at once; otherwise it sleeps at most 250 ms, so the
    // stop flag, due answers and idle limits are looked at even when no socket stirs.
    int ready = poll(fds.data(), fds.size(), waiting ? 0 : 250);
    if (ready < 0 && errno != EINTR) {
      eng::log("standin: poll failed (%s)", strerror(errno));
      return;
    }
    size_t count = m_vecListeners.size();
    size_t existing = m_vecConnections.size();  // accepted ones join the next turn
    for (size_t i = 0; ready > 0 && i < existing; ++i) {
      // Matches the connection's entry in fds because connections are only appended or marked
      // closed during a turn, not erased.
      short revents = fds[count + i].revents;
      Connection& c = *m_vecConnections[i];
      bool read = c.in.size() < MAX_PENDING_INPUT;
      // poll reports POLLHUP and POLLERR unasked; recv then tells the end or the error. A paused
      // connection is left alone until its requests are answered, or its input would grow past the
      // bound.
      if ((revents & POLLIN) || (read && (revents & (POLLHUP | POLLERR)))) readFrom(c);
      if (!c.closed && (revents & POLLOUT)) writeTo(c);
    }
    waiting = false;
    for (size_t i = 0; i < existing; ++i) {
      Connection& c = *m_vecConnections[i];
      answerOne(c);
      waiting = waiting || requestWaiting(c);
    }
    for (size_t i = 0; ready > 0 && i < count; ++i) {
      // A crowd that connects at once is taken in a few turns, not one connection a turn.
      size_t taken = 0;
      while ((fds[i].revents & POLLIN) && taken < ACCEPTS_PER_TURN && accept(m_vecListeners[i])) ++taken;
    }
    releaseHeld();
    dropIdle();
    removeClosed();
  }
}

// The hub lets go of the sessions before the erase frees them. remove_if keeps the order of the
// rest, which makeRoom() relies on to find the oldest.
void CNetLoop::removeClosed() {
  for (auto& c : m_vecConnections) {
    if (c->closed) m_service.hub().remove(c->session.connection);
  }
  m_vecConnections.erase(std::remove_if(m_vecConnections.begin(), m_vecConnections.end(),
                                        [](const std::unique_ptr<Connection>& c) { return c->closed; }),
                         m_vecConnections.end());
}

bool CNetLoop::hasLoggedIn(const Connection& c) {
  return c.kind == Kind::GAME ? c.session.authenticated() : c.closeWhenWritten;  // HTTP: a whole request came
}

// One not logged in is returned as soon as it is met, even after an idle candidate was found and
// even with a request waiting. Those logged in are compared by lastActive, and those still owed an
// answer are passed over.
CNetLoop::Connection* CNetLoop::makeRoom(const uint32_t* peerAddress) const {
  Connection* idlest = nullptr;
  for (const auto& c : m_vecConnections) {
    if (c->closed || (peerAddress && c->peerAddress != *peerAddress)) continue;
    if (!hasLoggedIn(*c)) return c.get();  // in accept order: the first is the oldest
    if (requestWaiting(*c) || !c->held.empty()) continue;
    if (!idlest || c->lastActive < idlest->lastActive) idlest = c.get();
  }
  return idlest;
}

// Closed connections still in the vector don't count, so one closed here frees its place at once.
// With the default limits, a peer with 512 open loses one of its own and is back at 512 with the
// new one.
bool CNetLoop::admit(uint32_t peerAddress, const std::string& listener) {
  size_t open = 0;
  size_t fromPeer = 0;
  for (const auto& c : m_vecConnections) {
    if (c->closed) continue;
    ++open;
    if (c->peerAddress == peerAddress) ++fromPeer;
  }
  const bool peerFull = fromPeer >= m_limits.maxConnectionsPerPeer;
  if (!peerFull && open < m_limits.maxConnections) return true;
  char address[INET_ADDRSTRLEN] = "?";
  in_addr a{peerAddress};
  inet_ntop(AF_INET, &a, address, sizeof address);
  // At its own address's bound only that address's connections count; at the bound of all, anyone's.
  Connection* room = makeRoom(peerFull ? &peerAddress : nullptr);
  if (!room) {
    eng::log("standin: %s refused a connection from %s (%zu open, %zu from that address)", listener.c_str(), address,
             open, fromPeer);
    return false;
  }
  char from[INET_ADDRSTRLEN] = "?";
  in_addr b{room->peerAddress};
  inet_ntop(AF_INET, &b, from, sizeof from);
  const long long silent =
      std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - room->lastActive).count();
  eng::log("standin: %s makes room for a connection from %s (%zu open, %zu from that address) by closing %s "
           "connection %d of %s, %s (silent %lld s)",
           listener.c_str(), address, open, fromPeer, room->listener.c_str(), room->session.connection, from,
           hasLoggedIn(*room) ? "the longest idle one" : "the oldest one not logged in", silent);
  // Only marks the connection and closes its socket; the object behind room lives on until
  // removeClosed().
  close(*room, "room made for a newer connection");
  return true;
}

// The listener does not block, so an empty queue shows as a failed accept and ends the loop in
// run(). A connection that is turned away still returns true, because others may wait behind it.
bool CNetLoop::accept(const Listener& listener) {
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  int fd = ::accept(listener.fd, reinterpret_cast<sockaddr*>(&peer), &length);
  if (fd < 0) {
    // Out of file descriptors: said once until an accept works again.
    if ((errno == EMFILE || errno == ENFILE) && !m_bOutOfFiles)
      eng::log("standin: %s cannot accept (%s)", listener.name.c_str(), strerror(errno));
    m_bOutOfFiles = m_bOutOfFiles || errno == EMFILE || errno == ENFILE;
    return false;
  }
  m_bOutOfFiles = false;
  if (!admit(peer.sin_addr.s_addr, listener.name) || !nonBlocking(fd)) {
    ::close(fd);
    return true;
  }
  int one = 1;
  // Sends small frames at once instead of letting the system gather them.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  auto c = std::make_unique<Connection>();
  c->fd = fd;
  c->kind = listener.kind;
  c->listener = listener.name;
  c->peerAddress = peer.sin_addr.s_addr;
  c->lastActive = Clock::now();
  c->session.connection = m_iNextConnection++;
  char address[INET_ADDRSTRLEN] = "?";
  inet_ntop(AF_INET, &peer.sin_addr, address, sizeof address);
  c->session.peer = address;
  if (c->kind == Kind::GAME) {
    eng::log("standin: %s connection %d opened from %s", c->listener.c_str(), c->session.connection, address);
    // The session's address stays the same when the vector grows, because each connection is its
    // own heap object.
    m_service.hub().add(&c->session);
  }
  m_vecConnections.push_back(std::move(c));
  return true;
}

// Reads once, up to 16 KiB; what is left in the socket makes the next poll report it again, so one
// busy sender does not keep the loop here.
void CNetLoop::readFrom(Connection& c) {
  if (c.closed) return;
  char buffer[16384];
  ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
  if (n == 0) {
    close(c, "closed by the client");
    return;
  }
  if (n < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) close(c, strerror(errno));
    return;
  }
  c.lastActive = Clock::now();
  if (c.closeWhenWritten) return;  // an answered HTTP request: the rest is ignored
  c.in.append(buffer, static_cast<size_t>(n));
  if (c.kind == Kind::HTTP) answerHttp(c);
}

// A bad prefix or an oversized length counts as waiting too, so that answerOne() gets to close the
// connection. With the prefix AC 02, a good request waits once 302 bytes are there.
bool CNetLoop::requestWaiting(const Connection& c) const {
  if (c.closed || c.kind != Kind::GAME || c.in.empty()) return false;
  uint32_t length = 0;
  int head = readLengthPrefix(c.in, &length);
  return head < 0 || length > MAX_FRAME_BYTES || (head > 0 && c.in.size() >= head + static_cast<size_t>(length));
}

void CNetLoop::answerOne(Connection& c) {
  if (!requestWaiting(c)) return;
  uint32_t length = 0;
  int head = readLengthPrefix(c.in, &length);
  if (head < 0 || length > MAX_FRAME_BYTES) {
    close(c, head < 0 ? "malformed length prefix" : "frame too large");
    return;
  }
  pb::PBClientPacket packet;
  // A partial parse does not fail on missing required fields, so the request type is checked by
  // itself.
  bool ok = packet.ParsePartialFromArray(c.in.data() + head, static_cast<int>(length)) &&
            packet.has_clientrequesttype();
  // Cut before the result is looked at: after a frame that does not parse, the input still starts
  // at the next prefix.
  c.in.erase(0, head + static_cast<size_t>(length));
  if (!ok) {
    eng::log("standin: connection %d sent a frame that is no request", c.session.connection);
    queue(c, frame(refusal(pb::BAD_PROTOCOL)));
    return;
  }
  // Called once per request, as it uses up the hold's count; the delay then applies to every reply
  // of that request.
  const std::chrono::milliseconds delay = m_hold.takeHold(packet);
  if (delay.count() > 0)
    eng::log("standin: connection %d: the answer to %s is held for %lld s", c.session.connection,
             pb::PBClientRequestType_Name(packet.clientrequesttype()).c_str(),
             static_cast<long long>(delay.count() / 1000));
  for (const pb::PBServerPacket& reply : m_service.handle(c.session, packet)) answer(c, frame(reply), delay);
  c.lastActive = Clock::now();
}

// Due times never go down within a connection. With an answer due at 50 s, one given at 10 s
// without a delay is due at 50 s too, and one given at 20 s with a 5 s delay gets max(50, 25) = 50
// s.
void CNetLoop::answer(Connection& c, const std::string& bytes, std::chrono::milliseconds delay) {
  if (delay.count() <= 0 && c.held.empty()) return queue(c, bytes);
  if (c.held.size() >= MAX_HELD_ANSWERS) return close(c, "too many answers held back");
  Clock::time_point due = c.held.empty() ? Clock::now() : c.held.back().first;
  if (delay.count() > 0) due = std::max(due, Clock::now() + delay);
  c.held.emplace_back(due, bytes);
}

void CNetLoop::releaseHeld() {
  const Clock::time_point now = Clock::now();
  for (auto& c : m_vecConnections) {
    // Looking at the front is enough, as due times do not decrease. queue() may close the
    // connection, hence the check on each round, and it reads the bytes by reference, so the pop
    // comes after it.
    while (!c->closed && !c->held.empty() && c->held.front().first <= now) {
      queue(*c, c->held.front().second);
      c->held.pop_front();
    }
  }
}

// Goes straight to the output, past any held answers.
void CNetLoop::sendTo(int connection, const pb::PBServerPacket& packet) {
  for (auto& c : m_vecConnections) {
    if (c->session.connection == connection && c->kind == Kind::GAME) queue(*c, frame(packet));
  }
}

void CNetLoop::answerHttp(Connection& c) {
  size_t end = c.in.find("\r\n\r\n");
  if (end == std::string::npos) {
    if (c.in.size() > MAX_HTTP_HEADER) close(c, "HTTP header too large");
    return;
  }
  // "GET /a/b?x=1 HTTP/1.1" gives s1 = 3 and s2 = 12, the target "/a/b?x=1" and the path "/a/b".
  // Without a second space the target is empty.
  std::string line = c.in.substr(0, c.in.find("\r\n"));
  size_t s1 = line.find(' ');
  size_t s2 = s1 == std::string::npos ? std::string::npos : line.find(' ', s1 + 1);
  std::string method = line.substr(0, s1);
  std::string target = s2 == std::string::npos ? std::string() : line.substr(s1 + 1, s2 - s1 - 1);
  std::string path = target.substr(0, target.find('?'));
  const std::string* body = m_resources.body(path);
  int status = 200;
  // Set before any queue() below, because queue() writes at once and writeTo() closes the
  // connection only if it finds this set.
  c.closeWhenWritten = true;  // one answer per connection
  c.in.clear();
  if (method == "POST" && path == kPaymentPath) {
    const size_t mark = target.find('?');
    const _PaymentAnswer paid = m_service.payment(mark == std::string::npos ? std::string() : target.substr(mark + 1));
    const std::string text = paid.text + "\n";
    queue(c, httpHead(paid.status, paid.status == 200 ? "OK" : "Refused", text.size()) + text);
    eng::log("standin: http POST %s %d (%s)", kPaymentPath, paid.status, paid.text.c_str());
    return;
  }
  if (method != "GET" && method != "HEAD") {
    status = 405;
    queue(c, httpHead(405, "Method Not Allowed", 0));
  } else if (!body) {
    status = 404;
    queue(c, httpHead(404, "Not Found", 0));
  } else {
    // HEAD gets the length of the body it leaves out.
    queue(c, httpHead(200, "OK", body->size()) + (method == "GET" ? *body : std::string()));
  }
  eng::log("standin: http %s %s %d (%zu bytes)", method.substr(0, 16).c_str(), path.substr(0, 200).c_str(), status,
           status == 200 ? body->size() : 0);
}

// Tries to send at once; what the socket does not take waits in c.out for POLLOUT. The connection
// may be closed on return, either here or in writeTo().
void CNetLoop::queue(Connection& c, const std::string& bytes) {
  if (c.closed) return;
  if (c.out.size() + bytes.size() > MAX_PENDING_OUTPUT) {
    close(c, "the client does not read");
    return;
  }
  c.out += bytes;
  writeTo(c);
}

void CNetLoop::writeTo(Connection& c) {
  while (!c.out.empty()) {
    // MSG_NOSIGNAL turns a write to a gone client into an error, where SIGPIPE would end the
    // process.
    ssize_t n = send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) close(c, strerror(errno));
      return;
    }
    c.out.erase(0, static_cast<size_t>(n));
  }
  if (c.closeWhenWritten) close(c, nullptr);
}

// Does nothing the second time, so callers need not check first and a descriptor number already
// given to a newer connection is not closed by mistake.
void CNetLoop::close(Connection& c, const char* why) {
  if (c.closed) return;
  ::close(c.fd);
  c.closed = true;
  if (c.kind == Kind::GAME) {
    eng::log("standin: %s connection %d ended%s%s", c.listener.c_str(), c.session.connection, why ? ": " : "",
             why ? why : "");
  }
}

void CNetLoop::dropIdle() {
  Clock::time_point now = Clock::now();
  for (auto& c : m_vecConnections) {
    // By default 15 s for HTTP, 600 s for a game connection that is logged in and 200 s for one
    // that is not.
    int limit = c->kind == Kind::HTTP          ? m_limits.httpIdleSeconds
                : c->session.authenticated() ? m_limits.idleSeconds
                                               : m_limits.unauthenticatedIdleSeconds;
    // A connection whose requests wait for their turn is not idle, however long they take.
    // Nor is one with answers held back: they are still owed.
    if (!c->closed && !requestWaiting(*c) && c->held.empty() && now - c->lastActive > std::chrono::seconds(limit)) {
      close(*c, c->kind == Kind::GAME && !c->session.authenticated() ? "idle before logging in" : "idle");
    }
  }
}

}  // namespace standin
