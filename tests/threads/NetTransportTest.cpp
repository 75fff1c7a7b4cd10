// The TCP transport on its own, against the scripted server on loopback.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "../net/NetTestSupport.h"

namespace pb = com::brisvale::vesko::zav::protocol;
#include "CNetwork.h"
#include "ManualClock.h"
#include "ScriptedServer.h"
#include "eng/Log.h"

namespace {

using testnet::ScriptedServer;

// Collects the chunks and the posted events; the test thread delivers the events, as the main
// thread would.
class TransportProbe : public INetListener {
public:
  TransportProbe() {
    CProtocolClient::purgeSharedProtocolClient();
    CNetwork::purgeSharedNetwork();
    network = CNetwork::sharedNetwork();
    network->setListener(this);
    network->setEventSink([this](const CNetwork::NetEvent& event) {
      std::lock_guard<std::mutex> lock(mutex);
      posted.push_back(event);
    });
    network->setMessageReceivedCallback([this](const unsigned char* data, int length) {
      std::lock_guard<std::mutex> lock(mutex);
      chunks.emplace_back(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    });
  }
  ~TransportProbe() { CNetwork::purgeSharedNetwork(); }

  void onDisconnectServer(int code, const char* reason) override {
    events.push_back("failed " + std::to_string(code) + " " + reason);
  }
  void onConnectTimeout() override { events.push_back("lost"); }
  void onConnectServer() override { events.push_back("connected"); }

  // Once the ended connections' receive threads have finished, delivers all they posted: nothing
  // more can come after that.
  bool deliverAll() {
    const bool ended = nettest::waitFor([&] { return CNetwork::TestSeam::runningReceiveThreads(*network) == 0; });
    deliver();
    return ended;
  }
  // Delivers what was posted until the listener has heard count events in all.
  bool awaitEvents(size_t count, int timeoutMs = 5000) {
    return nettest::pumpEvents([&] { return events.size() >= count; }, [this] { deliver(); }, timeoutMs);
  }
  void deliver() {
    std::vector<CNetwork::NetEvent> batch;
    {
      std::lock_guard<std::mutex> lock(mutex);
      batch.swap(posted);
    }
    for (const auto& event : batch) network->deliverEvent(event);
  }
  size_t receivedBytes() {
    std::lock_guard<std::mutex> lock(mutex);
    size_t total = 0;
    for (const auto& chunk : chunks) total += chunk.size();
    return total;
  }

  CNetwork* network;
  std::mutex mutex;
  std::vector<CNetwork::NetEvent> posted;
  std::vector<std::string> chunks;
  std::vector<std::string> events;
};

class NetTransport : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(server.start()); }
  // The silence check and the delayed connects read a clock the test moves.
  void useManualClock() { CNetwork::TestSeam::setClock(*probe.network, &clock); }

  testnet::ManualClock clock;
  ScriptedServer server;
  TransportProbe probe;
};

// Three heartbeat intervals of the transport's default, the longest silence it accepts.
constexpr int64_t kSilenceLimitMs = 3LL * 100 * 1000;

TEST_F(NetTransport, PortsOutsideOneTo65534AreRefusedWithoutAnEvent) {
  for (int port : {0, -1, 65535}) {
    eng::LogCapture log;
    // No attempt starts, so no thread is left to report anything.
    EXPECT_EQ(probe.network->connectServerByIP("127.0.0.1", port), 0u) << port;
    EXPECT_TRUE(log.contains("CNetwork::connectServer  port error " + std::to_string(port))) << port;
    EXPECT_FALSE(probe.network->isConnected());
    EXPECT_FALSE(probe.network->isConnecting());
  }
  probe.deliver();
  EXPECT_TRUE(probe.events.empty());
}

TEST_F(NetTransport, Port65534IsAccepted) {
  // The port is held by a server that refuses, so the attempt itself fails.
  ScriptedServer refusing;
  if (!refusing.start(65534)) GTEST_SKIP() << "port 65534 is in use on this machine";
  refusing.setAcceptMode(ScriptedServer::AcceptMode::REFUSE);
  eng::LogCapture log;
  EXPECT_NE(probe.network->connectServerByIP("127.0.0.1", 65534), 0u);
  ASSERT_TRUE(probe.awaitEvents(1));
  EXPECT_FALSE(log.contains("port error"));
  EXPECT_EQ(probe.events[0], "failed 0 connect failed");
}

TEST_F(NetTransport, NullHostIsRefused) {
  eng::LogCapture log;
  probe.network->connectServer(nullptr, server.port());
  EXPECT_TRUE(log.contains("CNetwork::connectServer  address empty"));
}

TEST_F(NetTransport, ConnectsByAddressAndByName) {
  probe.network->connectServerByDN("localhost", server.port());
  ASSERT_TRUE(probe.awaitEvents(1));
  EXPECT_EQ(probe.events[0], "connected");
  EXPECT_TRUE(probe.network->isConnected());
  EXPECT_TRUE(server.awaitConnections(1));
}

TEST_F(NetTransport, SecondConnectWhileOpenChangesNothing) {
  probe.network->connectServerByIP("127.0.0.1", server.port());
  ASSERT_TRUE(probe.awaitEvents(1));
  eng::LogCapture log;
  EXPECT_EQ(probe.network->connectServerByIP("127.0.0.1", server.port()), 0u);  // no second attempt
  EXPECT_TRUE(log.contains("CNetwork::connectServer  running or connected"));
  EXPECT_TRUE(probe.network->isConnected());
  probe.deliver();
  EXPECT_EQ(probe.events.size(), 1u);
  ASSERT_TRUE(server.awaitConnections(1));  // the server's accept can trail the client's connect
  EXPECT_EQ(server.connectionCount(), 1);
}

TEST_F(NetTransport, AHostNameGivenWhereAnAddressIsExpectedIsLookedUp) {
  eng::LogCapture log;
  probe.network->connectServerByIP("localhost", server.port());
  ASSERT_TRUE(probe.awaitEvents(1));
  EXPECT_EQ(probe.events[0], "connected");
  EXPECT_TRUE(probe.network->isConnected());
  EXPECT_TRUE(server.awaitConnections(1));
  EXPECT_TRUE(log.contains("localhost is no dotted address, looking it up"));
}

TEST_F(NetTransport, AConnectionCountsAsOpenOnlyOnceItsConnectSucceeded) {
  probe.network->connectServerByIP("127.0.0.1", server.port(), 300);
  EXPECT_TRUE(probe.network->isConnecting());
  EXPECT_FALSE(probe.network->isConnected());
  // Nothing is sent on a connection that is not open yet.
  const std::string frame = ScriptedServer::framedPacket(pb::DUMMY_RESPONSE);
  probe.network->sendData(reinterpret_cast<const unsigned char*>(frame.data()), static_cast<int>(frame.size()));
  ASSERT_TRUE(probe.awaitEvents(1));
  EXPECT_EQ(probe.events[0], "connected");
  EXPECT_TRUE(probe.network->isConnected());
  EXPECT_FALSE(probe.network->isConnecting());
  // What is sent now is the first thing the server gets: the early frame was never kept.
  const std::string marker = ScriptedServer::framedPacket(pb::LOGIN_RESPONSE);
  probe.network->sendData(reinterpret_cast<const unsigned char*>(marker.data()), static_cast<int>(marker.size()));
  ASSERT_TRUE(nettest::waitFor([&] { return server.receivedBytes().size() >= marker.size(); }));
  EXPECT_EQ(server.receivedBytes(), marker);
}

TEST_F(NetTransport, AReceiveThreadThatCannotStartFailsTheConnectAndLeavesTheTransportIdle) {
  CNetwork::TestSeam::setThreadStarter(*probe.network, [](std::function<void()>) -> std::thread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  });
  eng::LogCapture log;
  EXPECT_NE(probe.network->connectServerByIP("127.0.0.1", server.port()), 0u);
  ASSERT_TRUE(probe.awaitEvents(1));
  EXPECT_EQ(probe.events[0], "failed 0 thread failed");
  EXPECT_TRUE(log.contains("pthread_create  11"));
  EXPECT_FALSE(probe.network->isConnecting());
  // The next connect is not refused as "running or connected".
  CNetwork::TestSeam::setThreadStarter(*probe.network, nullptr);
  probe.network->connectServerByIP("127.0.0.1", server.port());
  ASSERT_TRUE(probe.awaitEvents(2));
  EXPECT_EQ(probe.events[1], "connected");
  EXPECT_FALSE(log.contains("running or connected"));
}

TEST_F(NetTransport, UnknownHostNameFailsTheLookup) {
  probe.network->connectServerByDN("no-such-host.invalid", server.port());
  ASSERT_TRUE(probe.awaitEvents(1, 15000));
  EXPECT_EQ(probe.events[0], "failed 0 gethostbyname failed");
}

TEST_F(NetTransport, PeerCloseIsReportedExactlyOnceAndTheTransportIsIdle) {
  probe.network->connectServerByIP("127.0.0.1", server.port());
  ASSERT_TRUE(probe.awaitEvents(1));
  ASSERT_TRUE(server.awaitConnections(1));
  server.closeConnection();
  ASSERT_TRUE(probe.awaitEvents(2));
  EXPECT_EQ(probe.events[1], "lost");
  EXPECT_FALSE(probe.network->isConnected());
  ASSERT_TRUE(probe.deliverAll());
  EXPECT_EQ(probe.events.size(), 2u);
  probe.network->connectServerByIP("127.0.0.1", server.port());
  ASSERT_TRUE(probe.awaitEvents(3));
  EXPECT_EQ(probe.events[2], "connected");
}

TEST_F(NetTransport, DisconnectReportsNothing) {
  probe.network->connectServerByIP("127.0.0.1", server.port());
  ASSERT_TRUE(probe.awaitEvents(1));
  probe.network->disconnect();
  EXPECT_FALSE(probe.network->isConnected());
  EXPECT_TRUE(server.awaitClosed());
  ASSERT_TRUE(probe.deliverAll());
  EXPECT_EQ(probe.events.size(), 1u);
}

TEST_F(NetTransport, LostEventPostedBeforeADisconnectIsDropped) {
  probe.network->connectServerByIP("127.0.0.1", server.port());
  ASSERT_TRUE(probe.awaitEvents(1));
  server.closeConnection();
  ASSERT_TRUE(nettest::waitFor([&] {
    std::lock_guard<std::mutex> lock(probe.mutex);
    return !probe.posted.empty();
  }));
  probe.network->disconnect();  // the client closes before the main thread heard of the loss
  probe.deliver();
  EXPECT_EQ(probe.events.size(), 1u);
}

TEST_F(NetTransport, SendsWithoutBufferOrConnectionDoNothing) {
  unsigned char byte = 7;
  probe.network->sendData(&byte, 1);  // nothing running
  probe.network->connectServerByIP("127.0.0.1", server.port());
  ASSERT_TRUE(probe.awaitEvents(1));
  eng::LogCapture log;
  probe.network->sendData(nullptr, 4);
  probe.network->sendData(&byte, -1);
  EXPECT_FALSE(log.contains("CNetwork::sendData"));
}

TEST_F(NetTransport, LargeChunkArrivesInOrderInPiecesOfAtMost102400Bytes) {
  probe.network->connectServerByIP("127.0.0.1", server.port());
  ASSERT_TRUE(probe.awaitEvents(1));
  std::string block(250000, '\0');
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 + 7);
  ASSERT_TRUE(server.sendRaw(block));
  ASSERT_TRUE(nettest::waitFor([&] { return probe.receivedBytes() == block.size(); }));
  std::lock_guard<std::mutex> lock(probe.mutex);
  std::string joined;
  for (const auto& chunk : probe.chunks) {
    EXPECT_LE(chunk.size(), static_cast<size_t>(CNetwork::RECEIVE_BUFFER_SIZE));
    joined += chunk;
  }
  EXPECT_EQ(joined, block);
}

TEST_F(NetTransport, FramesAreSentWholeEvenWhenTheSocketTakesThemInParts) {
  probe.network->connectServerByIP("127.0.0.1", server.port());
  ASSERT_TRUE(probe.awaitEvents(1));
  // Far more than the socket buffers hold at once: the send waits for room and completes.
  std::string frame = ScriptedServer::frame(std::string(6 * 1024 * 1024, 'x'));
  probe.network->sendData(reinterpret_cast<const unsigned char*>(frame.data()), static_cast<int>(frame.size()));
  EXPECT_TRUE(nettest::waitFor([&] { return server.badFrames() == 1; }, 10000));  // 'x' bytes are no packet
  EXPECT_TRUE(probe.network->isConnected());
}

TEST_F(NetTransport, SendThatCannotCompleteEndsTheConnectionAsLost) {
  // More than may wait for the socket at all: lost at once. Less, but more than the socket takes
  // while the server reads nothing: lost once the send time-out passes without progress.
  for (size_t size : {CNetwork::MAX_OUTGOING_BYTES + 1, CNetwork::MAX_OUTGOING_BYTES - 1024}) {
    SCOPED_TRACE(size);
    const size_t heard = probe.events.size();
    probe.network->setSendTimeoutMs(200);
    server.setReadPaused(true);
    probe.network->connectServerByIP("127.0.0.1", server.port());
    ASSERT_TRUE(probe.awaitEvents(heard + 1));
    std::string block(size, 'y');
    eng::LogCapture log;
    probe.network->sendData(reinterpret_cast<const unsigned char*>(block.data()), static_cast<int>(block.size()));
    ASSERT_TRUE(probe.awaitEvents(heard + 2));
    EXPECT_EQ(probe.events[heard + 1], "lost");
    EXPECT_TRUE(log.contains(size > CNetwork::MAX_OUTGOING_BYTES ? "CNetwork::sendData   -1"
                                                                 : "frame not sent whole, connection lost"));
    server.setReadPaused(false);
  }
}

TEST_F(NetTransport, ASendNeverWaitsForTheSocket) {
  server.setReadPaused(true);
  probe.network->connectServerByIP("127.0.0.1", server.port());
  ASSERT_TRUE(probe.awaitEvents(1));
  // The server reads nothing: the socket fills, and what it does not take waits in the transport.
  const std::string frame = ScriptedServer::frame(std::string(256 * 1024, 'z'));
  int sent = 0;
  while (CNetwork::TestSeam::outgoingBytes(*probe.network) == 0 && sent < 60) {
    probe.network->sendData(reinterpret_cast<const unsigned char*>(frame.data()), static_cast<int>(frame.size()));
    ++sent;
  }
  EXPECT_GT(CNetwork::TestSeam::outgoingBytes(*probe.network), 0u);
  EXPECT_TRUE(probe.network->isConnected());
  server.setReadPaused(false);
  EXPECT_TRUE(nettest::waitFor([&] { return server.badFrames() == sent; }, 10000));  // 'z' frames are no packets
  EXPECT_EQ(CNetwork::TestSeam::outgoingBytes(*probe.network), 0u);
  // Still open, and nothing was posted: a loss would have ended it first.
  EXPECT_TRUE(probe.network->isConnected());
  probe.deliver();
  EXPECT_EQ(probe.events.size(), 1u);
}

TEST_F(NetTransport, SendingToAClosedPeerNeverRaisesSigpipe) {
  probe.network->connectServerByIP("127.0.0.1", server.port());
  ASSERT_TRUE(probe.awaitEvents(1));
  server.closeConnection();
  std::string block(64 * 1024, 'z');
  for (int i = 0; i < 50 && probe.network->isConnected(); ++i) {
    probe.network->sendData(reinterpret_cast<const unsigned char*>(block.data()), static_cast<int>(block.size()));
  }
  ASSERT_TRUE(probe.awaitEvents(2));
  EXPECT_EQ(probe.events[1], "lost");
  ASSERT_TRUE(probe.deliverAll());
  EXPECT_EQ(probe.events.size(), 2u);
}

TEST_F(NetTransport, SilentServerIsReportedLostOnceAfterThreeIntervals) {
  useManualClock();
  probe.network->connectServerByIP("127.0.0.1", server.port());
  ASSERT_TRUE(probe.awaitEvents(1));
  eng::LogCapture log;
  clock.advance(kSilenceLimitMs);  // exactly the limit is not yet silence
  ASSERT_TRUE(server.sendRaw("k"));
  ASSERT_TRUE(nettest::waitFor([&] { return probe.receivedBytes() == 1; }));
  probe.deliver();
  EXPECT_EQ(probe.events.size(), 1u);
  clock.advance(kSilenceLimitMs + 1);
  ASSERT_TRUE(probe.awaitEvents(2));
  EXPECT_EQ(probe.events[1], "lost");
  EXPECT_EQ(log.count("CNetwork::calculateDeltaTime"), 1);
  // The receive thread has ended with the loss: however far the clock moves, nothing follows.
  ASSERT_TRUE(nettest::waitFor([&] { return !probe.network->isConnected(); }));
  clock.advance(10 * kSilenceLimitMs);
  probe.deliver();
  EXPECT_EQ(probe.events.size(), 2u);
  EXPECT_EQ(log.count("CNetwork::calculateDeltaTime"), 1);
}

TEST_F(NetTransport, DataKeepsASlowServerAlive) {
  useManualClock();
  probe.network->connectServerByIP("127.0.0.1", server.port());
  ASSERT_TRUE(probe.awaitEvents(1));
  for (size_t i = 1; i <= 8; ++i) {
    clock.advance(kSilenceLimitMs - 1);  // just short of silence, each time
    ASSERT_TRUE(server.sendRaw("k"));
    ASSERT_TRUE(nettest::waitFor([&] { return probe.receivedBytes() == i; }));
  }
  probe.deliver();
  EXPECT_EQ(probe.events.size(), 1u);
}

TEST_F(NetTransport, DelayedConnectIsCancelledByDisconnect) {
  useManualClock();
  probe.network->connectServerByIP("127.0.0.1", server.port(), 300);
  ASSERT_TRUE(clock.awaitWaiters(1));  // the attempt waits out its delay
  probe.network->disconnect();
  ASSERT_TRUE(clock.awaitWaiters(0));  // the disconnect ends the wait at once
  clock.advance(1000);
  probe.deliver();
  EXPECT_TRUE(probe.events.empty());
  EXPECT_EQ(server.connectionCount(), 0);
}

}  // namespace
