/*
 * Answers loopback HTTP requests from a route table, using an accept thread and one further thread
 * per connection. A connection thread loops through readRequest, routeFor, closingOf and sendAll
 * until the client leaves, an answer is the last one, or the server stops. One mutex guards the
 * routes, the recorded targets, the connection count and the closing rule, and m_cond announces
 * both new requests and the stop. The thread list is outside that mutex: the accept thread fills
 * it, and stop touches it after joining that thread. A byte in the wake pipe gets threads out of
 * poll.
 */
#include "HttpTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstring>

#include "eng/Log.h"

namespace eng {
namespace test {
namespace {

// Checked before each read, so pending can pass this limit by at most one 4096-byte buffer before
// the connection is dropped.
constexpr size_t kMaxRequestHead = 64 * 1024;
// A kept connection with no new request for this long is closed.
constexpr int kIdleMillis = 5000;

const char* reasonOf(int status) {
  static const struct {
    int status;
    const char* text;
  } kReasons[] = {{200, "OK"},        {204, "No Content"},   {301, "Moved Permanently"}, {302, "Found"},
                  {400, "Bad Request"}, {403, "Forbidden"}, {404, "Not Found"},         {500, "Internal Server Error"},
                  {503, "Service Unavailable"}};
  for (const auto& r : kReasons) {
    if (r.status == status) return r.text;
  }
  // Clients act on the number, so a status missing from the table still makes a well-formed status
  // line.
  return "Status";
}

// The length of the request head at the start of data (with its blank line), or npos.
size_t headEnd(const std::string& data) {
  const size_t crlf = data.find("\r\n\r\n");
  const size_t lf = data.find("\n\n");
  // Whichever blank line comes first ends the head, so a "\n\n" later in pending cannot hide an
  // earlier "\r\n\r\n". For "GET / HTTP/1.1\r\n\r\n" the match is at 14 and the result is 18.
  if (crlf != std::string::npos && (lf == std::string::npos || crlf < lf)) return crlf + 4;
  return lf == std::string::npos ? lf : lf + 2;
}

bool sendAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    // send may take just part of the data, hence the loop. MSG_NOSIGNAL turns a client that has
    // gone into an error return; without it SIGPIPE would end the whole test process.
    ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

HttpTestServer::HttpTestServer() {
  // On this or any later failure m_iPort stays 0, which is what ok() tests, and no accept thread
  // is started.
  if (pipe(m_aWakePipe) != 0) return;
  m_iListenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr;
  memset(&addr, 0, sizeof addr);
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port; getsockname below reads back which one it was.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (m_iListenFd < 0 || bind(m_iListenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(m_iListenFd, 64) != 0 || getsockname(m_iListenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    log("HttpTestServer: cannot listen on 127.0.0.1");
    return;
  }
  m_iPort = ntohs(addr.sin_port);
  m_acceptThread = std::thread([this] { acceptLoop(); });
}

HttpTestServer::~HttpTestServer() {
  stop();
  if (m_iListenFd >= 0) close(m_iListenFd);
  for (int fd : m_aWakePipe) {
    if (fd >= 0) close(fd);
  }
}

std::string HttpTestServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(m_iPort) + path;
}

void HttpTestServer::serve(const std::string& path, Route route) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // A path served before gets the new route. Requests already being answered keep the copy that
  // routeFor gave them.
  m_mapRoutes[path] = std::move(route);
}

void HttpTestServer::serve(const std::string& path, int status, const std::string& body, double delaySeconds) {
  serve(path, Route{status, body, delaySeconds, ""});
}

void HttpTestServer::closeConnectionsAfter(int answers, CloseStyle style) {
  // closingOf reads these two values for each answer, so a change also reaches connections that
  // are already open.
  std::lock_guard<std::mutex> lock(m_mutex);
  m_iCloseAfter = answers;
  m_closeStyle = style;
}

int HttpTestServer::connectionCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_iConnections;
}

std::vector<std::string> HttpTestServer::requests() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_vecRequests;
}

int HttpTestServer::requestCount(const std::string& path) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  int n = 0;
  for (const std::string& r : m_vecRequests) n += r == path ? 1 : 0;
  return n;
}

bool HttpTestServer::waitForRequests(size_t n, double maxSeconds) const {
  std::unique_lock<std::mutex> lock(m_mutex);
  // routeFor signals m_cond after each recorded request. The result is the condition's value at
  // the end, so a count reached before the call returns true at once.
  return m_cond.wait_for(lock, std::chrono::duration<double>(maxSeconds), [&] { return m_vecRequests.size() >= n; });
}

void HttpTestServer::stop() {
  // The first call does the work; a later one, such as the destructor's after an explicit stop,
  // returns here.
  if (m_bStopping.exchange(true)) return;
  {
    // The flag is set before the lock is taken. A thread in sleepUnlessStopped holds the mutex
    // between testing the flag and going to sleep, so it either sees the flag or gets this
    // notification.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cond.notify_all();
  }
  if (m_aWakePipe[1] >= 0) {
    char c = 'x';
    // Nobody reads this byte, so the pipe stays readable and the one write wakes the accept thread
    // and every connection thread that polls it.
    ssize_t ignored = write(m_aWakePipe[1], &c, 1);
    (void)ignored;
  }
  if (m_acceptThread.joinable()) m_acceptThread.join();
  for (std::thread& t : m_vecConnections) t.join();  // only the accept thread adds to the list
  m_vecConnections.clear();
  if (m_iListenFd >= 0) close(m_iListenFd);  // from now on connections are refused
  m_iListenFd = -1;
}

void HttpTestServer::acceptLoop() {
  while (!m_bStopping) {
    pollfd fds[2] = {{m_iListenFd, POLLIN, 0}, {m_aWakePipe[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    // The wake pipe is looked at before the listening socket, so a waiting connection cannot delay
    // the stop.
    if (fds[1].revents || m_bStopping) break;
    if (!(fds[0].revents & POLLIN)) continue;
    int fd = accept4(m_iListenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      // Counted on acceptance, before any request is read, so a connection that never sends one
      // counts too.
      ++m_iConnections;
    }
    m_vecConnections.emplace_back([this, fd] { answer(fd); });
  }
}

// Reads one request head (bytes after it stay in pending for the next request). Keep-alive is
// HTTP/1.1's default; "Connection: close" ends it, "Connection: keep-alive" asks for it in 1.0.
bool HttpTestServer::readRequest(int fd, std::string* pending, std::string* target, bool* keepAlive) {
  size_t end;
  while ((end = headEnd(*pending)) == std::string::npos) {
    if (pending->size() > kMaxRequestHead) return false;
    char buf[4096];
    pollfd p[2] = {{fd, POLLIN, 0}, {m_aWakePipe[0], POLLIN, 0}};
    // Three cases end the connection here: five seconds without data, a poll error, and the wake
    // byte from stop.
    if (poll(p, 2, kIdleMillis) <= 0 || p[1].revents) return false;
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    pending->append(buf, static_cast<size_t>(n));
  }
  std::string head = pending->substr(0, end);
  pending->erase(0, end);
  // The target lies between the first two spaces. In "GET /a?b=1 HTTP/1.1" they are at 3 and 10,
  // which gives the six characters "/a?b=1".
  size_t sp1 = head.find(' ');
  size_t sp2 = sp1 == std::string::npos ? sp1 : head.find(' ', sp1 + 1);
  if (sp2 == std::string::npos) return false;
  *target = head.substr(sp1 + 1, sp2 - sp1 - 1);
  // Header names and these values ignore case, so the head is lowered for the searches below. This
  // comes after the target has been copied, because routes are matched with their case.
  for (char& ch : head) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
  // The leading line break ties the match to the start of a line, so "Proxy-Connection:" is not
  // taken for it.
  const size_t header = head.find("\nconnection:");
  const std::string connection = header == std::string::npos ? "" : head.substr(header, head.find('\n', header + 1) - header);
  const bool http11 = head.compare(sp2 + 1, 8, "http/1.1") == 0;
  *keepAlive = connection.find("close") == std::string::npos && (http11 || connection.find("keep-alive") != std::string::npos);
  return true;
}

bool HttpTestServer::sleepUnlessStopped(double seconds) {
  std::unique_lock<std::mutex> lock(m_mutex);
  // True when the whole delay has passed, false when stop cut it short. New requests also wake
  // m_cond, but the condition sends the thread back to wait for the rest of its time.
  return !m_cond.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return m_bStopping.load(); });
}

// Records the request and finds its route.
HttpTestServer::Route HttpTestServer::routeFor(const std::string& target) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Recorded before the lookup and before the route's delay, so 404s are counted and
  // waitForRequests can return while the answer is still held back.
  m_vecRequests.push_back(target);
  m_cond.notify_all();
  // The whole target must equal the served path, query included: "/a?b=1" does not find a route
  // for "/a".
  auto it = m_mapRoutes.find(target);
  return it != m_mapRoutes.end() ? it->second : Route{404, "not found", 0.0, ""};
}

// Whether the answer numbered `answered` on a connection is its last, and whether it says so.
void HttpTestServer::closingOf(int answered, bool keepAlive, bool* last, bool* announce) const {
  // With a limit of 2, answer 1 leaves the connection open and answer 2 is the last. The Silent
  // style hides just the closes made by the limit; a close the client asked for is still
  // announced.
  std::lock_guard<std::mutex> lock(m_mutex);
  *last = !keepAlive || (m_iCloseAfter > 0 && answered >= m_iCloseAfter);
  *announce = !keepAlive || m_closeStyle == CloseStyle::Announced;
}

void HttpTestServer::answer(int fd) {
  std::string pending, target;
  bool keepAlive = false;
  for (int answered = 1; readRequest(fd, &pending, &target, &keepAlive); ++answered) {
    const Route route = routeFor(target);
    bool last = true, announce = true;
    closingOf(answered, keepAlive, &last, &announce);
    // A stop during the delay ends the connection with no answer at all.
    if (route.delaySeconds > 0 && !sleepUnlessStopped(route.delaySeconds)) break;
    // Content-Length tells the client where the body ends, which it needs on a connection that
    // stays open.
    const std::string reply = "HTTP/1.1 " + std::to_string(route.status) + " " + reasonOf(route.status) +
                              (route.location.empty() ? "" : "\r\nLocation: " + route.location) +
                              "\r\nContent-Length: " + std::to_string(route.body.size()) +
                              (last && announce ? "\r\nConnection: close" : "") + "\r\n\r\n" + route.body;
    if (!sendAll(fd, reply) || last) break;
  }
  shutdown(fd, SHUT_RDWR);
  close(fd);
}

std::string urlEncode(const std::string& text) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  // The byte must be unsigned: isalnum is undefined for negative values other than EOF, and c >> 4
  // has to stay within 0 to 15. A space, 0x20, becomes "%20".
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace test
}  // namespace eng
