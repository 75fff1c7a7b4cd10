// The stand-in asked for a port another program holds: it takes a free one in its place and says
// which, or with --fixed-ports it does not start and says that the port is held.
#include <gtest/gtest.h>

#include "RunProcess.h"

namespace {

using namespace runtest;

// A listening socket on a free loopback port, held while it lives.
class HeldPort {
public:
  HeldPort() {
    m_iFd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    socklen_t length = sizeof addr;
    if (m_iFd < 0 || bind(m_iFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(m_iFd, 1) != 0 ||
        getsockname(m_iFd, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
      return;
    m_iPort = ntohs(addr.sin_port);
  }
  ~HeldPort() {
    if (m_iFd >= 0) close(m_iFd);
  }
  int port() const { return m_iPort; }

private:
  int m_iFd = -1;
  int m_iPort = 0;
};

TEST(RunStandinPorts, AHeldPortIsReplacedAndSaidOrWithFixedPortsRefused) {
  struct Case {
    const char* option;  // the port option that names the held port
    std::vector<std::string> more;
  } const cases[] = {{"--entry-port", {}}, {"--game-port", {}}, {"--entry-port", {"--fixed-ports"}}};
  for (const Case& c : cases) {
    TempDir dir;
    HeldPort held;
    ASSERT_GT(held.port(), 0);
    const std::string port = std::to_string(held.port());
    std::vector<std::string> options = {c.option, port};
    options.insert(options.end(), c.more.begin(), c.more.end());
    Standin server;
    const bool started = server.start(dir / "state", dir.path(), standinDataFile(), options);
    const std::string log = server.log();
    const std::string name = std::string(c.option) == "--entry-port" ? "entry server" : "game server";
    if (c.more.empty()) {
      ASSERT_TRUE(started) << log;
      const int taken = name == "entry server" ? server.entry : server.game;
      EXPECT_NE(taken, held.port());
      EXPECT_NE(log.find("standin: the " + name + "'s port " + port + " is taken (Address already in use); it listens on "
                         "127.0.0.1:" + std::to_string(taken) + " instead"),
                std::string::npos)
          << log;
      EXPECT_EQ(server.stop(), 0) << log;
    } else {
      EXPECT_FALSE(started) << log;
      EXPECT_EQ(server.stop(), 1) << log;
      EXPECT_NE(log.find("standin: cannot listen for the entry server on 127.0.0.1:" + port +
                         " (Address already in use): another program holds that port (--fixed-ports)"),
                std::string::npos)
          << log;
    }
  }
}

}  // namespace
