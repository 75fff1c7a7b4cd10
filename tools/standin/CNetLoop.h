#pragma once
// The stand-in's sockets: listeners on 127.0.0.1 for the entry server, the game server and the
// HTTP resource server, served by one thread with poll(). Game connections carry varint32-framed
// PBClientPackets up and PBServerPackets down; HTTP connections answer one GET each and close.
#include <csignal>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "CResourceIndex.h"
#include "CStandinService.h"

namespace standin {

class CNetLoop {
public:
  static constexpr size_t MAX_FRAME_BYTES = 64u << 10;
  static constexpr size_t MAX_PENDING_OUTPUT = 4u << 20;
  static constexpr size_t MAX_HTTP_HEADER = 8u << 10;
  static constexpr size_t MAX_CONNECTIONS = 128;
  static constexpr int GAME_IDLE_SECONDS = 600;
  static constexpr int HTTP_IDLE_SECONDS = 15;

  enum class Kind { GAME, HTTP };

  CNetLoop(CStandinService& service, const CResourceIndex& resources);
  ~CNetLoop();
  CNetLoop(const CNetLoop&) = delete;
  CNetLoop& operator=(const CNetLoop&) = delete;

  // Listens on host:port (0: a free port). When the port is taken and fallback is set, a free port
  // is used instead. The port listened on, or -1.
  int listenOn(Kind kind, const std::string& name, const std::string& host, int port, bool fallback);
  // Serves until *stop becomes non-zero.
  void run(volatile std::sig_atomic_t* stop);

  // One varint32 length prefix: 0 when more bytes are needed, -1 when malformed, else its size.
  static int readLengthPrefix(const std::string& bytes, uint32_t* length);
  static std::string frame(const pb::PBServerPacket& packet);

private:
  struct Listener {
    int fd = -1;
    Kind kind = Kind::GAME;
    std::string name;
  };
  struct Connection {
    int fd = -1;
    Kind kind = Kind::GAME;
    std::string listener;
    std::string in, out;
    bool closeWhenWritten = false;
    bool closed = false;
    time_t lastActive = 0;
    _Session session;
  };

  void accept(const Listener& listener);
  void readFrom(Connection& c);
  void writeTo(Connection& c);
  void cutFrames(Connection& c);
  void answerHttp(Connection& c);
  void queue(Connection& c, const std::string& bytes);
  void close(Connection& c, const char* why);
  void dropIdle();

  CStandinService& m_service;
  const CResourceIndex& m_resources;
  std::vector<Listener> m_vecListeners;
  std::vector<std::unique_ptr<Connection>> m_vecConnections;
  int m_iNextConnection = 1;
};

}  // namespace standin
