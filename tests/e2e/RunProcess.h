#pragma once
// Helpers of the end-to-end tests: a temporary folder, a child process with its output in a file,
// the stand-in server started on free ports, a blocking game-protocol client and an HTTP GET.
// Every wait has a bound that holds on a loaded machine (a sanitizer build beside other builds);
// a failed test prints what its children printed (the runner's output, the stand-in's log).
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestPaths.h"
#include "client.pb.h"
#include "server.pb.h"

extern char** environ;

namespace runtest {

namespace pb = com::brisvale::vesko::zav::protocol;
namespace fs = std::filesystem;

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// What the processes of the running test printed, kept as each one ends and shown when the test
// fails: a road that stopped says why only in the runner's output and the stand-in's log.
class FailureLogs : public ::testing::EmptyTestEventListener {
public:
  static FailureLogs& shared() {
    static FailureLogs* s_pLogs = [] {
      auto* logs = new FailureLogs();  // the listener list owns it
      ::testing::UnitTest::GetInstance()->listeners().Append(logs);
      return logs;
    }();
    return *s_pLogs;
  }
  void keep(const std::string& what, const std::string& text) { m_vecKept.push_back({what, text}); }

  void OnTestStart(const ::testing::TestInfo&) override { m_vecKept.clear(); }
  void OnTestEnd(const ::testing::TestInfo& test) override {
    if (test.result() && test.result()->Failed())
      for (const auto& kept : m_vecKept) std::cout << shown(kept.first, kept.second);
    std::cout << std::flush;
    m_vecKept.clear();
  }

private:
  static constexpr size_t MOST_SHOWN = 2u << 20;  // the end of a longer text, where a road stops

  static std::string shown(const std::string& what, const std::string& text) {
    std::string out = "---- " + what + " (" + std::to_string(text.size()) + " bytes) ----\n";
    if (text.size() > MOST_SHOWN) out += "[... the first " + std::to_string(text.size() - MOST_SHOWN) + " bytes]\n";
    out += text.size() > MOST_SHOWN ? text.substr(text.size() - MOST_SHOWN) : text;
    if (!out.empty() && out.back() != '\n') out += '\n';
    return out + "---- end of " + what + " ----\n";
  }

  std::vector<std::pair<std::string, std::string>> m_vecKept;
};
// Listening from the start, so that the first test's failure shows its logs too.
inline FailureLogs& g_failureLogs = FailureLogs::shared();

class TempDir {
public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "run-e2e-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data())) m_strPath = buffer.data();
  }
  ~TempDir() {
    std::error_code ignored;
    if (!m_strPath.empty()) fs::remove_all(m_strPath, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return m_strPath; }
  std::string operator/(const std::string& name) const { return m_strPath + "/" + name; }

private:
  std::string m_strPath;
};

// A child process whose standard output and error go to a file; what it printed is kept for the
// test's failure report when it ends.
class Child {
public:
  Child() = default;
  ~Child() { stop(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool start(const std::vector<std::string>& argv, const std::string& outputFile) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    int rc = posix_spawn(&m_pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) m_pid = -1;
    m_strOutput = outputFile;
    // The program, or the script a shell runs.
    m_strName = fs::path(argv[argv.size() > 1 && fs::path(argv[0]).filename() == "bash" ? 1 : 0]).filename().string();
    return m_pid > 0;
  }
  // Whether the child still runs; a child that has ended is reaped here, its status kept, and
  // never signalled afterwards (its pid is no longer ours).
  bool running() { return m_pid > 0 && !reap(); }
  // Waits for the exit status, at most maxSeconds; -1 when it is still running or was killed.
  int wait(double maxSeconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
    while (m_pid > 0) {
      if (reap()) break;
      if (std::chrono::steady_clock::now() > end) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return m_iStatus;
  }
  // SIGTERM, then SIGKILL when it does not end within half a minute (a sanitizer build saving
  // its state on a busy machine); the exit status (-1 when it was killed). A child that has
  // already been reaped keeps the status it ended with.
  int stop() {
    if (m_pid <= 0 || reap()) return m_iStatus;
    kill(m_pid, SIGTERM);
    int status = wait(30.0);
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
      m_pid = -1;
      m_iStatus = -1;
      ended("killed");
    }
    return status;
  }

private:
  // True (and the pid given up) once the child has ended.
  bool reap() {
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) != m_pid) return false;
    m_pid = -1;
    m_iStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ended(WIFEXITED(status) ? "exit status " + std::to_string(m_iStatus)
                            : "signal " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0));
    return true;
  }
  void ended(const std::string& how) {
    FailureLogs::shared().keep(m_strName + ", " + how + ": " + m_strOutput, readFile(m_strOutput));
  }

  pid_t m_pid = -1;
  int m_iStatus = -1;
  std::string m_strOutput, m_strName;
};

// The longest a stand-in's answer or its closing of a connection may take: a sanitizer build on a
// machine whose cores are all busy with other builds gets a small share of one.
constexpr int ANSWER_MS = 15000;

inline std::string standinBinary() { return std::string(testpaths::binaryDir()) + "/tools/standin_server"; }
inline std::string standinDataFile() { return std::string(testpaths::sourceDir()) + "/tools/standin/standin_data.json"; }

// The stand-in server on free ports, with its accounts in a folder of the test.
class Standin {
public:
  bool start(const std::string& stateDir, const std::string& workDir, const std::string& dataFile = standinDataFile(),
             const std::vector<std::string>& moreOptions = {}) {
    m_strLog = workDir + "/standin.log";
    std::string ready = workDir + "/standin.ready";
    std::error_code ignored;
    fs::remove(ready, ignored);
    std::vector<std::string> argv = {standinBinary(), "--data", dataFile, "--state", stateDir, "--resources",
                                     testpaths::resourcesDir(), "--entry-port", "0", "--game-port", "0",
                                     "--http-port", "0", "--ready-file", ready};
    argv.insert(argv.end(), moreOptions.begin(), moreOptions.end());
    if (!m_child.start(argv, m_strLog)) return false;
    // It writes the file once its data is loaded and its ports listen.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (m_child.running() && std::chrono::steady_clock::now() < end) {
      if (fs::exists(ready)) {
        std::istringstream in(readFile(ready));
        std::string name;
        int port = 0;
        while (in >> name >> port) {
          if (name == "entry") entry = port;
          if (name == "game") game = port;
          if (name == "http") http = port;
        }
        return entry > 0 && game > 0 && http > 0;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }
  int stop() { return m_child.stop(); }
  std::string log() const { return readFile(m_strLog); }

  int entry = 0, game = 0, http = 0;

private:
  Child m_child;
  std::string m_strLog;
};

inline std::string runnerBinary() { return std::string(testpaths::binaryDir()) + "/tools/game_runner"; }

// A copy of the packaged resources whose server list names the given entry port (none: no file).
inline std::string resourcesFor(const TempDir& dir, int entryPort) {
  std::string copy = dir / "resources";
  fs::copy(testpaths::resourcesDir(), copy, fs::copy_options::recursive);
  if (entryPort > 0)
    writeFile(copy + "/serv_addr", "127.0.0.1," + std::to_string(entryPort) + "\n");
  else
    fs::remove(copy + "/serv_addr");
  return copy;
}

struct GameRun {
  int status = -1;
  std::string output;
};

// The game in the runner with a script, its writable folder in dir, at most five minutes (the
// script's own waits are shorter).
inline GameRun runGame(const TempDir& dir, const std::string& resources, const std::string& scriptFile) {
  GameRun run;
  Child child;
  if (!child.start({runnerBinary(), "--script", scriptFile, "--resources", resources, "--writable", dir / "writable",
                    "--log"},
                   dir / "runner.out"))
    return run;
  run.status = child.wait(300.0);
  if (run.status < 0) child.stop();
  run.output = readFile(dir / "runner.out");
  return run;
}

// Whether the wanted screens were seen in this order (others may come between).
inline bool inOrder(const std::vector<std::string>& seen, const std::vector<std::string>& wanted) {
  size_t i = 0;
  for (const std::string& s : seen)
    if (i < wanted.size() && s == wanted[i]) ++i;
  return i == wanted.size();
}

// A road of tools/scripts by its file name.
inline std::string roadScript(const std::string& name) {
  return std::string(testpaths::sourceDir()) + "/tools/scripts/" + name;
}

// The screens a runner printed, in order, each once.
inline std::vector<std::string> screens(const std::string& output) {
  std::vector<std::string> out;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind("screen ", 0) == 0 && (out.empty() || out.back() != line.substr(7))) out.push_back(line.substr(7));
  return out;
}

// A connection to 127.0.0.1:port, from the local address `from` when one is given (any address
// of 127.0.0.0/8 is this machine).
inline int connectTo(int port, const char* from = nullptr) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd >= 0 && from) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      close(fd);
      return -1;
    }
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    fd = -1;
  }
  return fd;
}

// Reads until n bytes arrived, the peer closed or maxMs passed.
inline bool readSome(int fd, std::string* buffer, size_t n, int maxMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
  while (buffer->size() < n) {
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, left) <= 0) return false;
    char chunk[4096];
    ssize_t got = recv(fd, chunk, sizeof chunk, 0);
    if (got <= 0) return false;
    buffer->append(chunk, static_cast<size_t>(got));
  }
  return true;
}

// A game-protocol client that sends one frame and reads one frame at a time.
class GameClient {
public:
  explicit GameClient(int port, const char* from = nullptr) : m_fd(connectTo(port, from)) {}
  ~GameClient() {
    if (m_fd >= 0) close(m_fd);
  }
  GameClient(const GameClient&) = delete;
  GameClient& operator=(const GameClient&) = delete;
  bool ok() const { return m_fd >= 0; }

  bool sendRaw(const std::string& bytes) {
    return m_fd >= 0 && ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  static std::string framed(const std::string& envelope) {
    std::string out;
    uint32_t n = static_cast<uint32_t>(envelope.size());
    while (n >= 0x80) {
      out.push_back(static_cast<char>((n & 0x7f) | 0x80));
      n >>= 7;
    }
    out.push_back(static_cast<char>(n));
    return out + envelope;
  }
  bool send(pb::PBClientRequestType type, const google::protobuf::Message* body = nullptr) {
    pb::PBClientPacket packet;
    packet.set_clientrequesttype(type);
    if (body) packet.set_requestdata(body->SerializePartialAsString());
    return sendRaw(framed(packet.SerializeAsString()));
  }
  // The next server packet, or nothing after maxMs or when the server closed the connection.
  std::optional<pb::PBServerPacket> receive(int maxMs = ANSWER_MS) {
    for (;;) {
      uint32_t length = 0;
      size_t head = 0;
      bool complete = false;
      for (size_t i = 0; i < m_strPending.size() && i < 5 && !complete; ++i) {
        length |= static_cast<uint32_t>(m_strPending[i] & 0x7f) << (7 * i);
        complete = !(m_strPending[i] & 0x80);
        head = i + 1;
      }
      if (complete && m_strPending.size() >= head + length) {
        pb::PBServerPacket packet;
        bool parsed = packet.ParseFromArray(m_strPending.data() + head, static_cast<int>(length));
        m_strPending.erase(0, head + length);
        if (!parsed) return std::nullopt;
        return packet;
      }
      if (!readSome(m_fd, &m_strPending, m_strPending.size() + 1, maxMs)) return std::nullopt;
    }
  }
  std::optional<pb::PBServerPacket> call(pb::PBClientRequestType type, const google::protobuf::Message* body = nullptr) {
    if (!send(type, body)) return std::nullopt;
    return receive();
  }
  template <class T>
  std::optional<pb::PBServerPacket> call(pb::PBClientRequestType type, const T& body) {
    return call(type, static_cast<const google::protobuf::Message*>(&body));
  }
  // The packets that have arrived by now, without waiting for more.
  std::vector<pb::PBServerPacket> takeArrived() {
    char chunk[4096];
    ssize_t got = 0;
    while ((got = recv(m_fd, chunk, sizeof chunk, MSG_DONTWAIT)) > 0) m_strPending.append(chunk, static_cast<size_t>(got));
    std::vector<pb::PBServerPacket> packets;
    while (auto packet = receive(0)) packets.push_back(*packet);
    return packets;
  }
  // True when the server closed the connection within maxMs.
  bool closedByServer(int maxMs = ANSWER_MS) {
    std::string ignored;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{m_fd, POLLIN, 0};
      if (poll(&p, 1, 100) > 0) {
        char chunk[256];
        if (recv(m_fd, chunk, sizeof chunk, 0) <= 0) return true;
      }
    }
    return false;
  }

private:
  int m_fd;
  std::string m_strPending;
};

// One HTTP/1.0 request without a body: the status code and the body, or status 0 when no answer
// came.
inline std::pair<int, std::string> httpAsk(const std::string& method, int port, const std::string& target) {
  int fd = connectTo(port);
  if (fd < 0) return {0, ""};
  std::string request = method + " " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n";
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  readSome(fd, &answer, SIZE_MAX, ANSWER_MS);
  close(fd);
  size_t end = answer.find("\r\n\r\n");
  if (answer.compare(0, 9, "HTTP/1.0 ") != 0 || end == std::string::npos) return {0, ""};
  return {atoi(answer.c_str() + 9), answer.substr(end + 4)};
}

inline std::pair<int, std::string> httpGet(int port, const std::string& target) { return httpAsk("GET", port, target); }

}  // namespace runtest
