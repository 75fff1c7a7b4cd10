// Connection events and the automatic reconnect, against scripted servers on loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../net/NetTestSupport.h"
#include "CConstants.h"
#include "CPbCallback.h"
#include "ManualClock.h"
#include "ScriptedServer.h"
#include "eng/Log.h"

namespace {

namespace pb = com::brisvale::vesko::zav::protocol;
using nettest::RecordingObserver;
using testnet::ScriptedServer;

// Runs the client against scripted servers on loopback and checks what follows when a connection
// opens, is lost or is refused. A test stores the login, the chosen server and the player info
// first, because these decide what a connect sends and whether a loss leads to a reconnect. It
// then connects, makes the server close or refuse, and pumps the main-thread queue until the
// expected code reaches the observer. The observer logs each code before recording it, so its
// place among the client's own log lines can be compared. Tests of the spacing swap in a clock
// they move by hand.
class MarkingObserver : public RecordingObserver {
public:
  void notify(int code) override {
    eng::log("observer notify %d", code);
    RecordingObserver::notify(code);
  }
};

class NetReconnect : public ::testing::Test {
protected:
  void SetUp() override {
    // The shared pointers are read after freshClient(), an order the case loop further down
    // repeats for each fresh client.
    client = nettest::freshClient();
    client->setObserver(&observer);
    runTime = CRunTimeData::sharedRunTimeData();
    model = CPbModel::sharedPbModel();
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(refusing.start());
    // Switched only after start(), so the server already has a port that tests can hand out.
    refusing.setAcceptMode(ScriptedServer::AcceptMode::REFUSE);
  }
  void TearDown() override { nettest::tearDownClient(); }

  void logIn(int64_t userId) {
    runTime->setDataInt64(CRunTimeData::RT_USER_ID, userId);
    runTime->setDataString(CRunTimeData::RT_LOGIN_TOKEN, "token-1");
  }
  // Stores the server a reconnect goes to. connect() does not read it, so a test can connect to
  // one server and have the reconnect go to another.
  void chooseServer(const std::string& host, int port) {
    runTime->setDataString(CRunTimeData::RT_SERVER_HOST, host);
    runTime->setDataInt(CRunTimeData::RT_SERVER_PORT, port);
  }
  void enterTheGame() { model->setData(CPbModel::MODEL_PLAYER_INFO, new _PlayerInfo()); }
  // The count must be exactly 1, so this works only for the first connection since the observer
  // was empty. A failed ASSERT leaves this helper, not the test that called it.
  void connect() {
    client->connectServerByIP("127.0.0.1", server.port());
    ASSERT_TRUE(nettest::pumpUntil([&] { return observer.notifies(NOTIFY_CONNECTED) == 1; }));
  }
  // The reconnect's pacing reads a clock the test moves.
  void useManualClock() { CNetwork::TestSeam::setClock(*CNetwork::sharedNetwork(), &clock); }
  // A reconnect waiting out its spacing on the clock (a heartbeat waits far longer).
  bool pacedReconnectWaits() { return clock.waitersDueWithin(CPbCallback::RECONNECT_SPACING_MS) == 1; }
  // Drains the main-thread queue until the next paced reconnect waits on the clock.
  bool awaitPacedReconnect() { return nettest::pumpUntil([&] { return pacedReconnectWaits(); }); }

  // Members outlive TearDown(), so the clock and the observer still exist while the client is torn
  // down.
  testnet::ManualClock clock;
  ScriptedServer refusing;  // every connect to it is refused
  ScriptedServer server;
  MarkingObserver observer;
  CProtocolClient* client = nullptr;
  CRunTimeData* runTime = nullptr;
  CPbModel* model = nullptr;
};

// Neither a user id nor the update flag is stored here, so the connect has no login or update to
// repeat.
TEST_F(NetReconnect, FirstConnectionAtStartOnlyStartsTheHeartbeat) {
  connect();
  EXPECT_TRUE(model->isConnect());
  EXPECT_TRUE(client->isHeartbeatRunning());
  ASSERT_TRUE(server.awaitRequestCount(pb::DUMMY_REQUEST, 1));
  // What the connect sent went out before a request made after it: a marker closes the list.
  client->sendMessage(nullptr, 0, pb::QUICK_BATTLE_REQUEST);
  ASSERT_TRUE(server.awaitRequest(pb::QUICK_BATTLE_REQUEST));
  // DUMMY_REQUEST may have come more than once by now, so the types are checked and not their
  // number.
  for (const auto& request : server.requests())
    EXPECT_TRUE(request.type == pb::DUMMY_REQUEST || request.type == pb::QUICK_BATTLE_REQUEST) << request.type;
}

TEST_F(NetReconnect, EntryReconnectAfterAnUpdateRepeatsTheShortUpdateFirst) {
  runTime->setDataBool(CRunTimeData::RT_UPDATE_RECEIVED, true);
  runTime->setDataInt64(CRunTimeData::RT_USER_ID, -1);
  // The capture starts before the connect so that both the update line and the observer's line
  // fall into it.
  eng::LogCapture log;
  connect();
  auto update = server.awaitRequest(pb::UPDATE_REQUEST);
  ASSERT_TRUE(update);
  const auto& request = update->as<pb::PBUpdateRequest>();
  EXPECT_EQ(request.clientversion(), CConstants::VERSION);
  EXPECT_EQ(request.resourceversion(), CConstants::RES_VER);
  EXPECT_TRUE(request.has_onlyconnect() && request.onlyconnect());
  EXPECT_FALSE(request.has_platform() || request.has_language() || request.has_width() || request.has_height());
  auto lines = log.lines();
  auto sent = std::find(lines.begin(), lines.end(), "update");
  auto heard = std::find(lines.begin(), lines.end(), "observer notify -1");
  // If "update" was never logged, its position is lines.size(), which is not below any other
  // position, so the check fails in that case too.
  EXPECT_LT(sent - lines.begin(), heard - lines.begin());
}

// Nothing here calls enterGame(): the stored user id alone makes the connect send it.
TEST_F(NetReconnect, FirstConnectionToTheGameServerEntersTheGame) {
  logIn(7);
  connect();
  auto enter = server.awaitRequest(pb::ENTER_GAME_REQUEST);
  ASSERT_TRUE(enter);
  const auto& request = enter->as<pb::PBEnterGameRequest>();
  EXPECT_EQ(request.userid(), 7);
  EXPECT_EQ(request.token(), "token-1");
  // On a first entry the field is absent, not merely false.
  EXPECT_FALSE(request.has_reenter());
}

TEST_F(NetReconnect, UserIdsBeyond32BitsGoBackUnchanged) {
  // This is 8589934597; cut to 32 bits it would come back as 5.
  const int64_t userId = (int64_t{1} << 33) + 5;
  logIn(userId);
  connect();
  auto enter = server.awaitRequest(pb::ENTER_GAME_REQUEST);
  ASSERT_TRUE(enter);
  EXPECT_EQ(enter->as<pb::PBEnterGameRequest>().userid(), userId);
}

// In the game one loss is repaired silently and the next is reported. Connection 0 closes and
// connection 1 replaces it with reenter set; when connection 1 closes too, NOTIFY_CONNECT_TIMEOUT
// comes and no third connection is opened.
TEST_F(NetReconnect, InTheGameALostConnectionIsReopenedOnceWithReenter) {
  logIn(7);
  chooseServer("127.0.0.1", server.port());
  enterTheGame();
  connect();
  ASSERT_TRUE(server.awaitRequest(pb::ENTER_GAME_REQUEST));
  server.closeConnection(0);
  ASSERT_TRUE(nettest::pumpUntil([&] { return observer.notifies(NOTIFY_CONNECTED) == 2; }));
  EXPECT_EQ(observer.notifies(NOTIFY_CONNECT_TIMEOUT), 0);
  EXPECT_TRUE(runTime->getDataBool(CRunTimeData::RT_RECONNECT_DONE));
  // The first enter-game was taken by the await above, so this one yields the request of the
  // second connection.
  auto again = server.awaitRequest(pb::ENTER_GAME_REQUEST);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->connection, 1);
  EXPECT_TRUE(again->as<pb::PBEnterGameRequest>().reenter());

  server.closeConnection(1);
  ASSERT_TRUE(nettest::pumpUntil([&] { return observer.notifies(NOTIFY_CONNECT_TIMEOUT) == 1; }));
  // A reconnect starts while the loss is handled: none is under way once it was reported.
  EXPECT_FALSE(CNetwork::sharedNetwork()->isConnecting());
  EXPECT_EQ(server.connectionCount(), 2);
  EXPECT_FALSE(model->isConnect());
  EXPECT_FALSE(runTime->getDataBool(CRunTimeData::RT_LOGGED_IN));
}

// The client connects to one server while the stored one refuses. The loss therefore leads to a
// reconnect that fails, which is reported with another code than a loss without any reconnect.
TEST_F(NetReconnect, FailedReconnectInTheGameIsReported) {
  logIn(7);
  chooseServer("127.0.0.1", refusing.port());
  enterTheGame();
  connect();
  server.closeConnection(0);
  ASSERT_TRUE(nettest::pumpUntil([&] { return observer.notifies(NOTIFY_DISCONNECTED) == 1; }));
  EXPECT_EQ(observer.notifies(NOTIFY_CONNECT_TIMEOUT), 0);
}

TEST_F(NetReconnect, LossIsReportedWhenNoReconnectApplies) {
  struct Case {
    const char* what;
    int64_t userId;  // below 0: not logged in
    std::string host;
    // 1 stands for the port of the running server, filled in by the loop; other values are stored
    // as they are.
    int port;
  };
  const Case cases[] = {
      {"not logged in", -1, "127.0.0.1", 1},
      {"no game server chosen", 7, "", 1},
      {"stored port 65535", 7, "127.0.0.1", 65535},
      {"stored port 0", 7, "127.0.0.1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    client = nettest::freshClient();
    // The observer is shared by the cases, and both connect() and the wait below expect a count of
    // exactly 1.
    observer.calls.clear();
    client->setObserver(&observer);
    runTime = CRunTimeData::sharedRunTimeData();
    model = CPbModel::sharedPbModel();
    logIn(c.userId);
    chooseServer(c.host, c.port == 1 ? server.port() : c.port);
    // The server counts connections across all cases, so each case compares with the count it
    // started from: the first goes from 0 to 1, the second from 1 to 2.
    int connections = server.connectionCount();
    connect();
    // The client can see the connection as open before the server has accepted it, and the server
    // needs it accepted to close it.
    ASSERT_TRUE(server.awaitConnections(connections + 1));
    server.closeConnection();
    ASSERT_TRUE(nettest::pumpUntil([&] { return observer.notifies(NOTIFY_CONNECT_TIMEOUT) == 1; }));
    EXPECT_FALSE(CNetwork::sharedNetwork()->isConnecting());
    EXPECT_EQ(server.connectionCount(), connections + 1);
  }
}

// Without player info the client is not in the game yet, so it keeps reconnecting and is not
// limited to one attempt.
TEST_F(NetReconnect, BeforeTheGameReconnectsComeAtLeastOneSecondApart) {
  useManualClock();
  logIn(7);
  chooseServer("127.0.0.1", server.port());
  server.setAcceptMode(ScriptedServer::AcceptMode::DROP);  // every connection closes as soon as it opens
  client->connectServerByIP("127.0.0.1", server.port());
  // The first loss reconnects at once; each later one waits out the spacing on the clock.
  ASSERT_TRUE(nettest::pumpUntil([&] { return server.connectionCount() >= 2; }));
  // With connections at 3, two exist. Moving the clock to one millisecond before the spacing
  // leaves the count at 2, and the last millisecond opens the third.
  for (int connections = 3; connections <= 5; ++connections) {
    ASSERT_TRUE(awaitPacedReconnect());
    clock.advance(CPbCallback::RECONNECT_SPACING_MS - 1);
    EXPECT_EQ(clock.waitersDueWithin(1), 1u);  // a millisecond short: still waiting
    EXPECT_EQ(server.connectionCount(), connections - 1);
    clock.advance(1);
    ASSERT_TRUE(server.awaitConnections(connections));
  }
  // Every connection is dropped, so the reconnects would go on during the checks without this.
  client->disconnectServer();
  EXPECT_EQ(observer.notifies(NOTIFY_CONNECT_TIMEOUT), 0);
  EXPECT_FALSE(runTime->getDataBool(CRunTimeData::RT_RECONNECT_DONE));
}

TEST_F(NetReconnect, BeforeTheGameFiveFailedReconnectsInARowAreReported) {
  useManualClock();
  logIn(7);
  chooseServer("127.0.0.1", refusing.port());
  client->connectServerByIP("127.0.0.1", refusing.port());
  // The first attempt fails; then each refused reconnect but the first waits out its spacing.
  int paced = 0;
  while (observer.notifies(NOTIFY_DISCONNECTED) == 0) {
    // Either outcome must end the wait, since the last failure brings a report and no further wait
    // on the clock.
    ASSERT_TRUE(nettest::pumpUntil([&] { return pacedReconnectWaits() || observer.notifies(NOTIFY_DISCONNECTED) == 1; }));
    if (pacedReconnectWaits()) {
      ++paced;
      clock.advance(CPbCallback::RECONNECT_SPACING_MS);
      // Until the reconnect has left the clock, the next round could count the same wait twice.
      ASSERT_TRUE(clock.awaitWaiters(0));
    }
    ASSERT_LE(paced, CPbCallback::MAX_FAILED_RECONNECTS);
  }
  // The first reconnect goes out without waiting, so it is missing from paced: a maximum of 5
  // gives 4 waits.
  EXPECT_EQ(paced + 1, CPbCallback::MAX_FAILED_RECONNECTS);
  // Given up: no reconnect waits any more, and no second report comes.
  clock.advance(10 * CPbCallback::RECONNECT_SPACING_MS);
  // The queue is emptied so that a second report, had one been posted, would be counted below.
  nettest::pumpUntil([] { return CProtocolClient::TestSeam::queued(*CProtocolClient::sharedProtocolClient()) == 0; });
  EXPECT_EQ(clock.waiters(), 0u);
  EXPECT_EQ(observer.notifies(NOTIFY_DISCONNECTED), 1);
}

}  // namespace
