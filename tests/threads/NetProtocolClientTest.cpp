// The protocol client over real sockets: framing both ways, the heartbeat, the disconnected-send
// rule and the hand-over of packets to the main thread.
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../net/NetTestSupport.h"
#include "CMD5.h"
#include "CMessageHandler.h"
#include "CResUpdate.h"
#include "ManualClock.h"
#include "ScriptedServer.h"
#include "eng/Log.h"

namespace {

namespace pb = com::brisvale::vesko::zav::protocol;
using nettest::RecordingObserver;
using testnet::ScriptedServer;

class NetProtocolClient : public ::testing::Test {
protected:
  void SetUp() override {
    client = nettest::freshClient();
    client->setObserver(&observer);
    ASSERT_TRUE(server.start());
    nettest::entryServerAt(m_dir.path(), server.port());
  }
  void TearDown() override {
    nettest::tearDownClient();
    CConfig::purgeSharedConfig();
  }

  // The heartbeat waits on a clock the test moves.
  void useManualClock() { CNetwork::TestSeam::setClock(*CNetwork::sharedNetwork(), &clock); }
  // A request sent now arrives after every frame the heartbeat wrote before it.
  void awaitSentinel() {
    client->checkNickname("sentinel");
    ASSERT_TRUE(server.awaitRequest(pb::NICKNAME_CHECK_REQUEST));
  }

  void connect() {
    client->connectServerByIP("127.0.0.1", server.port());
    ASSERT_TRUE(nettest::pumpUntil([&] { return observer.notifies(NOTIFY_CONNECTED) == 1; }));
    ASSERT_TRUE(server.awaitConnections(1));
  }
  bool awaitUpdates(size_t count) {
    return nettest::pumpUntil([&] { return observer.calls.size() >= count; });
  }
  static std::string packet(pb::PBPayloadType type, int code = -1) {
    return ScriptedServer::framedPacket(type, nullptr, code);
  }

  testnet::ManualClock clock;
  eng::test::TempDir m_dir{"net-client"};
  ScriptedServer server;
  RecordingObserver observer;
  CProtocolClient* client = nullptr;
};

constexpr int64_t kHeartbeatMs = CProtocolClient::HEARTBEAT_SECONDS * 1000;

TEST_F(NetProtocolClient, HeartbeatFrameIsTheKnownEightBytes) {
  const std::vector<unsigned char> expected{0x07, 0x08, 0x00, 0x12, 0x03, 0x0A, 0x01, 0x30};
  EXPECT_EQ(CProtocolClient::TestSeam::heartbeatFrame(*client), expected);
}

TEST_F(NetProtocolClient, ConnectSendsTheHeartbeatAtOnce) {
  connect();
  auto heartbeat = server.awaitRequest(pb::DUMMY_REQUEST);
  ASSERT_TRUE(heartbeat);
  EXPECT_EQ(heartbeat->as<pb::PBDummyRequest>().payload(), "0");
  EXPECT_EQ(server.receivedBytes().substr(0, 8), std::string("\x07\x08\x00\x12\x03\x0A\x01\x30", 8));
  EXPECT_TRUE(client->isHeartbeatRunning());
}

TEST_F(NetProtocolClient, TwoFramesInOneWriteArriveAsTwoPacketsInOrder) {
  connect();
  observer.calls.clear();
  ASSERT_TRUE(server.sendRaw(packet(pb::MAIL_SEND_RESPONSE) + packet(pb::CHAT_SEND_RESPONSE, 107)));
  ASSERT_TRUE(awaitUpdates(2));
  EXPECT_EQ(observer.calls[0].payloadType, pb::MAIL_SEND_RESPONSE);
  EXPECT_EQ(observer.calls[0].code, 0);
  EXPECT_EQ(observer.calls[1].payloadType, pb::CHAT_SEND_RESPONSE);
  EXPECT_EQ(observer.calls[1].code, 107);
}

TEST_F(NetProtocolClient, ACodeTheClientDoesNotKnowIsARefusal) {
  connect();
  observer.calls.clear();
  pb::PBBattleResponse battle;
  battle.set_capturetarget(3);
  // The code field with 999, which no value of the enum names, behind a battle reply's envelope.
  const std::string envelope = ScriptedServer::packetBytes(pb::BATTLE_RESPONSE, &battle) + std::string("\x10\xe7\x07", 3);
  ASSERT_TRUE(server.sendRaw(ScriptedServer::frame(envelope)));
  ASSERT_TRUE(awaitUpdates(1));
  EXPECT_EQ(observer.calls[0].payloadType, pb::BATTLE_RESPONSE);
  EXPECT_EQ(observer.calls[0].code, pb::ERROR_UNKOWN);
  EXPECT_EQ(CPbModel::sharedPbModel()->m_lastCode, pb::ERROR_UNKOWN);
  EXPECT_EQ(CPbModel::sharedPbModel()->getData(CPbModel::MODEL_BATTLE_RESPONSE), nullptr);
}

TEST_F(NetProtocolClient, FrameSplitOverThreeWritesArrivesOnceWhole) {
  connect();
  observer.calls.clear();
  pb::PBServerListResponse list;
  list.set_notification(std::string(300, 'n'));  // a two-byte length prefix
  std::string bytes = ScriptedServer::framedPacket(pb::SERVER_LIST_RESPONSE, &list);
  // The answer is asked for: the client acts on a server list only then.
  client->getServList(1, "game", "1.0", "android");
  ASSERT_TRUE(server.awaitRequest(pb::SERVER_LIST_REQUEST));
  eng::LogCapture log;
  ASSERT_TRUE(server.sendChunks({bytes.substr(0, 1), bytes.substr(1, 100), bytes.substr(101)}, 100));
  ASSERT_TRUE(awaitUpdates(1));
  EXPECT_EQ(observer.calls[0].payloadType, pb::SERVER_LIST_RESPONSE);
  // The chunk that ends inside the length prefix logs nothing; the one that ends inside the body
  // waits for more.
  EXPECT_EQ(log.count("ParseFromCodedStream error 111"), 1);
  EXPECT_EQ(log.count("ParseFromCodedStream error 222"), 0);
  ASSERT_NE(CLoginModel::sharedLoginModel()->m_pServerListResponse, nullptr);
  EXPECT_EQ(CLoginModel::sharedLoginModel()->m_pServerListResponse->notification(), std::string(300, 'n'));
}

TEST_F(NetProtocolClient, BadFrameIsDroppedAndTheGoodOneBehindItIsNotHeldBack) {
  connect();
  observer.calls.clear();
  std::string bad = ScriptedServer::frame(std::string("\x08\xFF", 2));  // payload type field cut short
  eng::LogCapture log;
  ASSERT_TRUE(server.sendRaw(bad + packet(pb::MAIL_DELETE_RESPONSE)));
  ASSERT_TRUE(awaitUpdates(1));
  EXPECT_EQ(observer.calls[0].payloadType, pb::MAIL_DELETE_RESPONSE);
  EXPECT_EQ(log.count("ParseFromCodedStream error 222"), 1);
  EXPECT_TRUE(CNetwork::sharedNetwork()->isConnected());
}

TEST_F(NetProtocolClient, UnknownPayloadTypesDoNotDecode) {
  connect();
  observer.calls.clear();
  std::string kind17 = ScriptedServer::frame(std::string("\x08\x11", 2));
  std::string kind159 = ScriptedServer::frame(std::string("\x08\x9F\x01", 3));
  ASSERT_TRUE(server.sendRaw(kind17 + kind159 + packet(pb::MAIL_OPEN_RESPONSE)));
  ASSERT_TRUE(awaitUpdates(1));
  ASSERT_EQ(observer.calls.size(), 1u);
  EXPECT_EQ(observer.calls[0].payloadType, pb::MAIL_OPEN_RESPONSE);
}

TEST_F(NetProtocolClient, QuarterMegabyteOfFramesAtOnceArrivesInOrder) {
  connect();
  observer.calls.clear();
  std::string bytes;
  int frames = 0;
  while (bytes.size() < 250000) {
    pb::PBReceiveCouponGiftBagResponse body;
    body.set_giftbagname(std::to_string(frames) + std::string(200, 'g'));
    bytes += ScriptedServer::framedPacket(pb::RECEIVE_COUPON_GIFTBAG_RESPONSE, &body);
    ++frames;
  }
  ASSERT_TRUE(server.sendRaw(bytes));
  ASSERT_TRUE(awaitUpdates(static_cast<size_t>(frames)));
  EXPECT_EQ(observer.calls.size(), static_cast<size_t>(frames));
  auto* last = static_cast<pb::PBReceiveCouponGiftBagResponse*>(
      CPbModel::sharedPbModel()->getData(CPbModel::MODEL_COUPON_GIFTBAG_RESPONSE));
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->giftbagname(), std::to_string(frames - 1) + std::string(200, 'g'));
}

// A stream that cannot be framed any more ends the connection as lost.
TEST_F(NetProtocolClient, UnframeableStreamEndsTheConnectionAsLost) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      // 1,048,577 bytes of an enter-game reply announced, one over its cap
      {"frame larger than its cap: type ENTER_GAME_RESPONSE, 1048577 bytes", std::string("\x81\x80\x40\x08\x05", 5)},
      {"frame larger than its cap: type UPDATE_RESPONSE, 2147483648 bytes",
       std::string("\x80\x80\x80\x80\x08\x08\x02", 7)},  // a length of 2^31
      {"length prefix is not a varint32", std::string("\xFF\xFF\xFF\xFF\xFF\x01", 6)},
  };
  for (const auto& [why, bytes] : cases) {
    SCOPED_TRACE(why);
    observer.calls.clear();
    client->disconnectServer();
    int connections = server.connectionCount();
    client->connectServerByIP("127.0.0.1", server.port());
    ASSERT_TRUE(nettest::pumpUntil([&] { return observer.notifies(NOTIFY_CONNECTED) == 1; }));
    ASSERT_TRUE(server.awaitConnections(connections + 1));
    eng::LogCapture log;
    ASSERT_TRUE(server.sendRaw(bytes));
    ASSERT_TRUE(nettest::pumpUntil([&] { return observer.notifies(NOTIFY_CONNECT_TIMEOUT) == 1; }));
    EXPECT_TRUE(log.contains(why));
    EXPECT_FALSE(CNetwork::sharedNetwork()->isConnected());
    // Everything still queued is handed on (what the ended connection posts later is dropped).
    ASSERT_TRUE(nettest::pumpUntil([&] { return CProtocolClient::TestSeam::queued(*client) == 0; }));
    EXPECT_EQ(observer.notifies(NOTIFY_CONNECT_TIMEOUT), 1);
  }
}

// A frame over its cap ends the connection at once: the descriptor is closed, so a server still
// writing the frame's body is told so within moments instead of writing on while the client reads
// and drops.
TEST_F(NetProtocolClient, ARefusedFrameClosesTheSocketWhileTheServerStillWrites) {
  connect();
  const auto start = std::chrono::steady_clock::now();
  const auto giveUp = start + std::chrono::seconds(20);
  std::atomic<bool> refused{false};
  std::thread sender([&] {
    const std::string block(64 * 1024, 'x');
    // An enter-game reply over its cap, its body following in the same writes.
    if (!server.sendRaw(std::string("\x81\x80\x40\x08\x05", 5) + block)) return;
    while (std::chrono::steady_clock::now() < giveUp) {
      if (!server.sendRaw(block)) {
        refused = true;
        return;
      }
    }
  });
  ASSERT_TRUE(nettest::pumpUntil([&] { return observer.notifies(NOTIFY_CONNECT_TIMEOUT) == 1; }));
  const bool closed = server.awaitClosed(-1, 5000);
  sender.join();
  EXPECT_TRUE(closed);
  EXPECT_TRUE(refused);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_FALSE(CNetwork::sharedNetwork()->isConnected());
}

TEST_F(NetProtocolClient, RequestWithoutBytesCarriesNoRequestData) {
  connect();
  client->sendMessage(nullptr, 0, pb::QUICK_BATTLE_REQUEST);
  client->sendMessage("x", 0, pb::RECEIVE_EGG_LUCKY_REQUEST);
  auto first = server.awaitRequest(pb::QUICK_BATTLE_REQUEST);
  auto second = server.awaitRequest(pb::RECEIVE_EGG_LUCKY_REQUEST);
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(first->hasBody);
  EXPECT_FALSE(second->hasBody);
}

// While disconnected the game's requests open the disconnection dialog, entering and quitting are
// dropped, and the login phase's open the entry server and go out there.
TEST_F(NetProtocolClient, DisconnectedSendRuleByType) {
  struct Case {
    pb::PBClientRequestType type;
    bool dialog;
  };
  const Case cases[] = {
      {pb::NICKNAME_CHECK_REQUEST, true}, {pb::BATTLE_REQUEST, true},      {pb::CHAT_REQUEST, true},
      {pb::UPDATE_PROFILE_REQUEST, true}, {pb::REFRESH_PLAYER_REQUEST, true}, {pb::DUMMY_REQUEST, false},
      {pb::ENTER_GAME_REQUEST, false},    {pb::QUIT_GAME_REQUEST, false},  {pb::UPDATE_REQUEST, false},
      {pb::LOGIN_REQUEST, false},         {pb::SERVER_LIST_REQUEST, false}, {pb::USERNAME_CHECK_REQUEST, false},
  };
  int dialogs = 0;
  CConnectionUi::setDisconnectDialog([&] { ++dialogs; });
  for (const Case& c : cases) {
    int before = dialogs;
    client->sendMessage("ab", 2, c.type);
    EXPECT_EQ(dialogs - before, c.dialog ? 1 : 0) << c.type;
  }
  ASSERT_TRUE(nettest::pumpUntil([&] { return server.countRequests(pb::USERNAME_CHECK_REQUEST) == 1; }));
  std::vector<pb::PBClientRequestType> sent;
  for (const auto& request : server.requests())
    if (request.type != pb::DUMMY_REQUEST) sent.push_back(request.type);
  EXPECT_EQ(sent, (std::vector<pb::PBClientRequestType>{pb::UPDATE_REQUEST, pb::LOGIN_REQUEST, pb::SERVER_LIST_REQUEST,
                                                        pb::USERNAME_CHECK_REQUEST}));
}

TEST_F(NetProtocolClient, HeartbeatStartedTwiceRunsOneThread) {
  useManualClock();
  server.setAnswerHeartbeats(true);  // the answers keep the silence check quiet as time moves on
  connect();
  ASSERT_TRUE(server.awaitRequestCount(pb::DUMMY_REQUEST, 1));
  client->startHeartBeat();
  client->startHeartBeat();
  // One thread sends once per interval; a second one would send as often again.
  for (int frames = 2; frames <= 3; ++frames) {
    ASSERT_TRUE(clock.awaitWaiters(1));
    clock.advance(kHeartbeatMs);
    ASSERT_TRUE(server.awaitRequestCount(pb::DUMMY_REQUEST, frames));
  }
  ASSERT_TRUE(clock.awaitWaiters(1));
  awaitSentinel();
  EXPECT_EQ(server.countRequests(pb::DUMMY_REQUEST), 3);
}

TEST_F(NetProtocolClient, HeartbeatRestartedWithinTheIntervalSendsOneFrameAtOnce) {
  useManualClock();
  connect();  // the 90-second interval: one frame at once
  ASSERT_TRUE(server.awaitRequestCount(pb::DUMMY_REQUEST, 1));
  client->disconnectServer();
  EXPECT_FALSE(client->isHeartbeatRunning());
  ASSERT_TRUE(server.awaitClosed(0));
  client->connectServerByIP("127.0.0.1", server.port());
  ASSERT_TRUE(nettest::pumpUntil([&] { return observer.notifies(NOTIFY_CONNECTED) == 2; }));
  ASSERT_TRUE(server.awaitRequestCount(pb::DUMMY_REQUEST, 2));
  ASSERT_TRUE(clock.awaitWaiters(1));  // the new heartbeat waits out its interval
  awaitSentinel();
  EXPECT_EQ(server.countRequests(pb::DUMMY_REQUEST), 2);
  EXPECT_EQ(server.requestsOf(pb::DUMMY_REQUEST)[1].connection, 1);
}

TEST_F(NetProtocolClient, WithoutAnObserverRepliesStillChangeTheState) {
  connect();
  client->setObserver(nullptr);
  EXPECT_EQ(client->getObserver(), nullptr);
  client->update("1.0", 1, "android", 0, 480, 320, false);
  auto asked = server.awaitRequest(pb::UPDATE_REQUEST);
  ASSERT_TRUE(asked);
  ASSERT_TRUE(server.reply(*asked, pb::UPDATE_RESPONSE));
  ASSERT_TRUE(nettest::pumpUntil([] { return CLoginModel::sharedLoginModel()->m_pUpdateResponse != nullptr; }));
  EXPECT_TRUE(observer.calls.size() == 1);  // only the connected event of before
}

// The update answer of a game of 100,000 files (its compressed index some 2.5 MB, beyond what any
// other frame may hold) is taken whole, and its index reads back entry by entry.
TEST_F(NetProtocolClient, AnUpdateAnswerWithAnIndexOf100000FilesIsTaken) {
  constexpr int kFiles = 100000;
  std::string index = "Ver:7\n";
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = std::to_string(i);
    index += "ccbResources/pack" + std::to_string(i / 1000) + "/picture_" + name + ".png," +
             MD5_CTX::md5Text(name.data(), name.size()) + "\n";
  }
  uLongf size = compressBound(index.size());
  std::string packed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(&packed[0]), &size, reinterpret_cast<const Bytef*>(index.data()), index.size(), 9);
  packed.resize(size);
  ASSERT_GT(packed.size(), static_cast<size_t>(CFrameCutter::MAX_FRAME));
  connect();
  client->update("1.0", 1, "android", 0, 480, 320, false);
  auto asked = server.awaitRequest(pb::UPDATE_REQUEST);
  ASSERT_TRUE(asked);
  pb::PBUpdateResponse answer;
  answer.set_resourceurl("http://127.0.0.1:1/res/");
  answer.set_resoruces(packed);
  ASSERT_TRUE(server.reply(*asked, pb::UPDATE_RESPONSE, answer));
  ASSERT_TRUE(nettest::pumpUntil([] { return CLoginModel::sharedLoginModel()->m_pUpdateResponse != nullptr; }));
  EXPECT_EQ(CLoginModel::sharedLoginModel()->m_pUpdateResponse->resoruces(), packed);
  EXPECT_TRUE(CNetwork::sharedNetwork()->isConnected());
  CResUpdate* update = new CResUpdate();
  update->parseServerResCfg(index);
  EXPECT_EQ(CResUpdate::TestSeam::serverEntries(*update).size(), static_cast<size_t>(kFiles));
  update->release();
}

TEST_F(NetProtocolClient, ResourceEventsPostedFromAnotherThreadReachTheObserverOnTheMainThread) {
  std::thread worker([&] {
    client->postObserverNotify(NOTIFY_RES_PROGRESS);
    client->postObserverNotify(NOTIFY_RES_FAILED);
  });
  worker.join();
  EXPECT_TRUE(observer.calls.empty());
  client->dispatchQueued();
  ASSERT_EQ(observer.calls.size(), 2u);
  EXPECT_EQ(observer.calls[0].code, NOTIFY_RES_PROGRESS);
  EXPECT_EQ(observer.calls[1].code, NOTIFY_RES_FAILED);
}

TEST_F(NetProtocolClient, PacketsAreDrainedThroughTheInstalledMainThreadPoster) {
  std::vector<std::function<void()>> posted;
  std::mutex mutex;
  client->setMainThreadPoster([&](std::function<void()> work) {
    std::lock_guard<std::mutex> lock(mutex);
    posted.push_back(std::move(work));
    return true;
  });
  client->connectServerByIP("127.0.0.1", server.port());
  ASSERT_TRUE(server.awaitConnections(1));
  ASSERT_TRUE(server.sendPacket(pb::MAIL_SEND_RESPONSE));
  ASSERT_TRUE(nettest::waitFor([&] {
    std::lock_guard<std::mutex> lock(mutex);
    return !posted.empty();
  }));
  // Everything queued goes in one drain, however many items were queued.
  ASSERT_TRUE(nettest::waitFor([&] { return CProtocolClient::TestSeam::queued(*client) >= 2; }));
  std::vector<std::function<void()>> work;
  {
    std::lock_guard<std::mutex> lock(mutex);
    work.swap(posted);
  }
  EXPECT_EQ(work.size(), 1u);
  for (auto& fn : work) fn();
  EXPECT_EQ(observer.notifies(NOTIFY_CONNECTED), 1);
  EXPECT_EQ(observer.updates(pb::MAIL_SEND_RESPONSE), 1);
}

}  // namespace
