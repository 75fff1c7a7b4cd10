#pragma once
// A scripted game server for tests: listens on 127.0.0.1 (a free port unless one is named),
// accepts any number of connections, cuts the varint32-framed PBClientPackets they send, decodes
// each request body by its type and records it with its arrival time and connection; and sends
// whatever the test scripts: server packets with or without a code and a body, notifications,
// raw bytes (several frames in one write, one frame split over writes with pauses, malformed
// frames, large blocks), silence, or a close. New connections can also be dropped, held unaccepted
// or refused (setAcceptMode). Several servers can run at once (entry and game).
//
//   testnet::ScriptedServer server;
//   ASSERT_TRUE(server.start());
//   client->connectServerByIP("127.0.0.1", server.port());
//   auto login = server.awaitRequest(LOGIN_REQUEST);
//   ASSERT_TRUE(login);
//   EXPECT_EQ(login->as<PBLoginRequest>().username(), "ann");
//   server.reply(*login, LOGIN_RESPONSE, loginResponse);
//
// Connections are numbered 0, 1, 2 ... in the order they were accepted; sending functions take a
// connection number, -1 meaning the newest one, and wait (up to DEFAULT_TIMEOUT_MS) for that
// connection to be accepted. Every function may be called from the test thread
// while the server's own thread reads; request handlers run on the server's thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "client.pb.h"
#include "server.pb.h"

namespace testnet {

namespace pb = com::brisvale::vesko::zav::protocol;

struct RecordedRequest {
  int connection = -1;
  std::chrono::steady_clock::time_point arrival;
  pb::PBClientRequestType type = pb::DUMMY_REQUEST;
  bool hasBody = false;
  std::string body;                                    // requestData as sent
  std::shared_ptr<google::protobuf::Message> message;  // the body decoded by its type, or null

  // The decoded body (a default instance when the type has no body message or none was sent).
  template <class T>
  const T& as() const {
    const T* typed = dynamic_cast<const T*>(message.get());
    return typed ? *typed : T::default_instance();
  }
};

class ScriptedServer {
public:
  static constexpr int DEFAULT_TIMEOUT_MS = 5000;
  typedef std::function<void(ScriptedServer& server, const RecordedRequest& request)> RequestHandler;

  ScriptedServer();
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  // Listens on 127.0.0.1:port (0: a free port); false when that fails.
  bool start(int port = 0);
  // Closes every connection and the listening socket.
  void stop();
  int port() const { return m_iPort; }

  // ---- connections ----
  int connectionCount() const;
  bool awaitConnections(int count, int timeoutMs = DEFAULT_TIMEOUT_MS);
  bool isOpen(int connection = -1) const;
  // When each connection was accepted, in order.
  std::vector<std::chrono::steady_clock::time_point> acceptTimes() const;
  // Until the client has closed the connection (or it failed).
  bool awaitClosed(int connection = -1, int timeoutMs = DEFAULT_TIMEOUT_MS);
  // The server closes the connection.
  void closeConnection(int connection = -1);
  // Stop reading from the connections (the client's sends then fill the socket buffers).
  void setReadPaused(bool paused);
  // How new connections are met; the change has taken effect when the call returns.
  enum class AcceptMode {
    ACCEPT,  // accepted and served (the default)
    DROP,    // accepted, counted and closed at once
    HOLD,    // left unaccepted in the listen queue (their connect completes) until the mode changes
    REFUSE,  // nothing listens: every connect is refused, and the port stays this server's
  };
  void setAcceptMode(AcceptMode mode);

  // ---- requests ----
  std::vector<RecordedRequest> requests() const;
  std::vector<RecordedRequest> requestsOf(pb::PBClientRequestType type) const;
  int countRequests(pb::PBClientRequestType type) const;
  // The next request of the type that no earlier await returned, waiting for it.
  std::optional<RecordedRequest> awaitRequest(pb::PBClientRequestType type, int timeoutMs = DEFAULT_TIMEOUT_MS);
  // Later awaits pass over every request recorded so far (a test that starts the game again).
  void passOverRecorded();
  // Until count requests of the type have arrived in all.
  bool awaitRequestCount(pb::PBClientRequestType type, int count, int timeoutMs = DEFAULT_TIMEOUT_MS);
  // Every byte received on a connection so far, as it came.
  std::string receivedBytes(int connection = -1) const;
  // Frames that did not decode as a PBClientPacket.
  int badFrames() const;
  // Answers every request of the type as it arrives (on the server's thread).
  void onRequest(pb::PBClientRequestType type, RequestHandler handler);
  // Answers every heartbeat with a DUMMY_RESPONSE (off by default).
  void setAnswerHeartbeats(bool answer);

  // ---- sending ----
  // A server packet with the body's bytes; code < 0 leaves the code field out.
  bool sendPacket(pb::PBPayloadType type, const google::protobuf::Message* body = nullptr, int code = -1,
                  int connection = -1, const std::string& desc = std::string());
  bool sendPacket(pb::PBPayloadType type, const google::protobuf::Message& body, int code = -1,
                  int connection = -1) {
    return sendPacket(type, &body, code, connection);
  }
  // The same packet, on the connection the request came in on.
  bool reply(const RecordedRequest& request, pb::PBPayloadType type, const google::protobuf::Message* body = nullptr,
             int code = -1);
  bool reply(const RecordedRequest& request, pb::PBPayloadType type, const google::protobuf::Message& body,
             int code = -1) {
    return reply(request, type, &body, code);
  }
  // A notification (150 to 158) without a code.
  bool sendNotification(pb::PBPayloadType type, const google::protobuf::Message& body, int connection = -1) {
    return sendPacket(type, &body, -1, connection);
  }
  // Bytes exactly as given, in one write.
  bool sendRaw(const std::string& bytes, int connection = -1);
  // Several writes with a pause between them.
  bool sendChunks(const std::vector<std::string>& chunks, int pauseMs, int connection = -1);

  // ---- building bytes ----
  static std::string packetBytes(pb::PBPayloadType type, const google::protobuf::Message* body = nullptr,
                                 int code = -1, const std::string& desc = std::string());
  // A varint32 length prefix and the bytes.
  static std::string frame(const std::string& envelope);
  static std::string framedPacket(pb::PBPayloadType type, const google::protobuf::Message* body = nullptr,
                                  int code = -1) {
    return frame(packetBytes(type, body, code));
  }
  // A decoded client frame: the envelope of a varint32-framed PBClientPacket.
  static std::shared_ptr<google::protobuf::Message> decodeRequestBody(pb::PBClientRequestType type,
                                                                      const std::string& body);

private:
  struct Connection {
    int fd = -1;
    bool open = false;
    bool closing = false;  // closed by the server; its thread closes the descriptor
    std::chrono::steady_clock::time_point accepted;
    std::string pending;
    std::string received;
  };

  void run();
  void acceptOne();
  void readFrom(int index);
  void cutFrames(int index);
  void record(int index, const pb::PBClientPacket& packet);
  int resolve(int connection) const;  // under m_mutex
  // Waits until the connection has been accepted; its index, or -1.
  int awaitIndex(std::unique_lock<std::mutex>& lock, int connection);
  bool writeAll(int connection, const char* data, size_t length);
  void wake();
  // A socket bound to the server's port, listening or not; -1 when that fails.
  int openPort(bool listening);
  // Puts the requested accept mode in place (server's thread).
  void applyAcceptMode();

  mutable std::mutex m_mutex;
  std::condition_variable m_cv;
  std::vector<std::shared_ptr<Connection>> m_connections;
  std::vector<RecordedRequest> m_requests;
  std::map<int, size_t> m_awaitCursor;  // request type -> index of the next request to hand out
  size_t m_awaitFloor = 0;  // awaits start here at the earliest
  std::map<int, RequestHandler> m_handlers;
  std::mutex m_writeMutex;
  int m_iBadFrames = 0;
  bool m_bAnswerHeartbeats = false;
  bool m_bReadPaused = false;
  AcceptMode m_acceptMode = AcceptMode::ACCEPT;  // what the test asked for, under m_mutex
  AcceptMode m_appliedMode = AcceptMode::ACCEPT;  // what the server's thread has put in place
  bool m_bListening = false;                      // server's thread only

  int m_listenFd = -1;
  int m_wakeFd = -1;
  int m_iPort = 0;
  std::atomic<bool> m_bRunning{false};
  std::thread m_thread;
};

}  // namespace testnet
