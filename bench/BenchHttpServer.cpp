/*
 * Picks the loopback server the download benchmarks fetch from: nginx as a child process where it
 * can run, else a server object filled from the file list. A caller takes a mark, lets its client
 * work and then asks for the counts. The nginx variant keeps the mark as a byte offset into its
 * access log and parses what follows; the other keeps saved totals and subtracts them. The nginx
 * object owns its process and its temporary folder, and its destructor ends both.
 */
#include "BenchHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "CTools.h"
#include "HttpTestServer.h"

namespace bench {
namespace {

constexpr const char* kNginx = "/usr/sbin/nginx";

// A port that was free a moment ago (nginx cannot be told to take any free port itself).
int freePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = 0;
  // Port 0 in the zeroed address lets the kernel choose; getsockname() then tells which port it
  // chose. A failure leaves port at 0.
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    port = ntohs(addr.sin_port);
  }
  if (fd >= 0) close(fd);
  return port;
}

bool accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  if (fd >= 0) close(fd);
  return ok;
}

// A file that cannot be opened gives an empty string, so a log not yet written has size 0.
std::string readFrom(const std::string& path, std::streamoff offset) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(offset);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// nginx in the foreground with a configuration of its own in a temporary folder; its access log
// names each request's connection serial number.
class NginxServer : public BenchHttpServer {
public:
  bool start(const std::string& root) {
    char tmpl[] = "/tmp/benchnginxXXXXXX";
    if (mkdtemp(tmpl) == nullptr) return false;
    m_strDir = std::string(tmpl) + "/";
    chmod(tmpl, 0755);  // nginx's workers may run as another user
    m_iPort = freePort();
    // The temporary stream closes at the end of this statement, so the configuration is on disk
    // before the fork.
    std::ofstream(m_strDir + "nginx.conf") << configuration(root);
    m_pid = fork();
    if (m_pid == 0) {
      execl(kNginx, "nginx", "-p", m_strDir.c_str(), "-c", (m_strDir + "nginx.conf").c_str(), "-e",
            (m_strDir + "error.log").c_str(), static_cast<char*>(nullptr));
      // Reached when execl() fails; _exit() skips the exit handlers and stream buffers copied from
      // the parent.
      _exit(127);
    }
    // Polls for about 5 seconds (500 waits of 10 ms). A child that has already ended is reaped
    // here and m_pid goes back to -1, which ends the loop and keeps the destructor from signalling
    // a process that is gone.
    for (int i = 0; i < 500 && m_pid > 0; ++i) {
      if (accepts(m_iPort)) return true;
      if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) m_pid = -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  ~NginxServer() override {
    if (m_pid > 0) {
      kill(m_pid, SIGQUIT);
      // Waits until nginx has finished its graceful stop, so that it no longer uses the folder
      // deleted next.
      waitpid(m_pid, nullptr, 0);
    }
    if (!m_strDir.empty()) CTools::delete_dir(m_strDir);
  }

  std::string name() const override { return "nginx-light"; }
  std::string baseUrl() const override { return "http://127.0.0.1:" + std::to_string(m_iPort) + "/"; }
  void mark() override { m_offset = static_cast<std::streamoff>(readFrom(m_strDir + "access.log", 0).size()); }
  int connectionsSinceMark() override {
    std::set<std::string> serials;
    std::istringstream lines(readFrom(m_strDir + "access.log", m_offset));
    // The first field of a line is the connection's serial and the set drops repeats: lines
    // starting 12, 12 and 15 are two connections and three requests.
    for (std::string serial, rest; lines >> serial && std::getline(lines, rest);) serials.insert(serial);
    return static_cast<int>(serials.size());
  }
  int requestsSinceMark() override {
    const std::string text = readFrom(m_strDir + "access.log", m_offset);
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  }

private:
  // Foreground mode keeps m_pid the process to signal. The high keepalive_requests keeps nginx
  // from closing a busy connection early, which would raise the connection count. $connection must
  // stay the first log field, as connectionsSinceMark() reads it there.
  std::string configuration(const std::string& root) const {
    return "worker_processes 2;\ndaemon off;\npid " + m_strDir + "nginx.pid;\n" +
           "events { worker_connections 512; }\n"
           "http {\n"
           "  log_format serials '$connection $connection_requests $status $request_uri';\n"
           "  access_log " + m_strDir + "access.log serials;\n"
           "  sendfile on;\n  tcp_nopush on;\n  keepalive_requests 100000;\n"
           "  server { listen 127.0.0.1:" + std::to_string(m_iPort) + "; root " + root + "; }\n"
           "}\n";
  }

  std::string m_strDir;
  int m_iPort = 0;
  pid_t m_pid = -1;
  std::streamoff m_offset = 0;
};

// The test kit's server with every file in its table.
class KitServer : public BenchHttpServer {
public:
  KitServer(const std::string& root, const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
      // The root and the path are joined without a separator, so root must end in a slash.
      std::ifstream in(root + path, std::ios::binary);
      std::ostringstream body;
      body << in.rdbuf();
      m_server.serve("/" + path, 200, body.str());
    }
  }
  bool ok() const { return m_server.ok(); }
  std::string name() const override { return "test kit server"; }
  std::string baseUrl() const override { return m_server.url("/"); }
  void mark() override {
    m_iConnections = m_server.connectionCount();
    m_uRequests = m_server.requests().size();
  }
  int connectionsSinceMark() override { return m_server.connectionCount() - m_iConnections; }
  int requestsSinceMark() override { return static_cast<int>(m_server.requests().size() - m_uRequests); }

private:
  eng::test::HttpTestServer m_server;
  int m_iConnections = 0;
  size_t m_uRequests = 0;
};

}  // namespace

std::unique_ptr<BenchHttpServer> BenchHttpServer::start(const std::string& root, const std::vector<std::string>& paths) {
  const char* choice = getenv("BENCH_HTTP_SERVER");  // "kit" takes the test kit's server
  if (access(kNginx, X_OK) == 0 && !(choice && std::string(choice) == "kit")) {
    auto nginx = std::make_unique<NginxServer>();
    // After a failed start the object is destroyed at the end of this block, which clears away its
    // process and folder before the other server is built.
    if (nginx->start(root)) return nginx;
    fprintf(stderr, "bench: %s did not start, using the test kit's server\n", kNginx);
  }
  auto kit = std::make_unique<KitServer>(root, paths);
  if (!kit->ok()) return nullptr;
  return kit;
}

}  // namespace bench
