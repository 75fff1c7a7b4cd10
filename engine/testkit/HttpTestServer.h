#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests: it serves a table of paths, each with a status,
// a body and a delay before answering, and records every request and every connection. A
// connection stays open for further requests unless the client asks to close it (or speaks
// HTTP/1.0), and can be made to close after a number of answers. Each connection is answered on a
// thread of its own, so slow routes do not hold up the others. It stops in its destructor.
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace eng {
namespace test {

class HttpTestServer {
public:
  struct Route {
    int status = 200;
    std::string body;
    double delaySeconds = 0.0;  // before anything is sent
    std::string location;       // a Location header, for redirects
  };

  HttpTestServer();  // listens on a free port
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  bool ok() const { return m_iPort > 0; }
  int port() const { return m_iPort; }
  // "http://127.0.0.1:PORT" + path.
  std::string url(const std::string& path) const;

  // Paths not in the table answer 404 "not found".
  void serve(const std::string& path, Route route);
  void serve(const std::string& path, int status, const std::string& body, double delaySeconds = 0.0);

  // How a connection ends after closeConnectionsAfter's number of answers: with "Connection:
  // close" in the last answer, or silently, as a server whose keep-alive time ran out.
  enum class CloseStyle { Announced, Silent };
  // Every connection is closed after this many answers (0: only when the client asks).
  void closeConnectionsAfter(int answers, CloseStyle style);

  // The request targets (path and query) in the order they arrived.
  std::vector<std::string> requests() const;
  int requestCount(const std::string& path) const;
  // Connections accepted so far.
  int connectionCount() const;
  // Waits (real time) until n requests have arrived; false after maxSeconds.
  bool waitForRequests(size_t n, double maxSeconds) const;

  // Stops listening, cuts the delays short and joins every thread.
  void stop();

private:
  void acceptLoop();
  void answer(int fd);
  bool readRequest(int fd, std::string* pending, std::string* target, bool* keepAlive);
  Route routeFor(const std::string& target);
  void closingOf(int answered, bool keepAlive, bool* last, bool* announce) const;
  bool sleepUnlessStopped(double seconds);

  int m_iListenFd = -1;
  int m_iPort = 0;
  int m_aWakePipe[2] = {-1, -1};
  std::atomic<bool> m_bStopping{false};
  std::thread m_acceptThread;
  std::vector<std::thread> m_vecConnections;

  mutable std::mutex m_mutex;
  mutable std::condition_variable m_cond;
  std::map<std::string, Route> m_mapRoutes;
  std::vector<std::string> m_vecRequests;
  int m_iConnections = 0;
  int m_iCloseAfter = 0;
  CloseStyle m_closeStyle = CloseStyle::Announced;
};

// A text as one part of a query: letters, digits and "-_.~" as they are, every other byte as %XX.
std::string urlEncode(const std::string& text);

}  // namespace test
}  // namespace eng
