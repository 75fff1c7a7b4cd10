// When requests go out and which login-phase answers count, over real sockets: requests made
// while the connection is being opened, login-phase requests while nothing is open, and answers
// that come from the wrong server or that nobody asked for.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "../net/NetTestSupport.h"
#include "CMessageHandler.h"
#include "ScriptedServer.h"
#include "eng/Log.h"

namespace {

namespace pb = com::brisvale::vesko::zav::protocol;
using nettest::RecordingObserver;
using testnet::ScriptedServer;

// Checks when a request leaves the client and when an answer is taken, with one scripted server as
// the entry server and one as the game server. Requests made during a connect wait for it and then
// go out in order, or are refused if it fails. Login-phase requests open the entry server
// themselves, and their answers count only from there and once per request. Tests watch three
// places: what the servers received, the observer's codes, and the number of disconnect dialogs.
// For answers that must change nothing, the client's log line about the drop shows that they were
// handled.
class NetRequestGate : public nettest::GameStateFixture {
protected:
  void SetUp() override {
    GameStateFixture::SetUp();
    // A fatal failure in the base SetUp() returns only from that function, so it has to be checked
    // before its members are used.
    if (HasFatalFailure()) return;
    client->setObserver(&observer);
    CConnectionUi::setDisconnectDialog([this] { ++dialogs; });
    ASSERT_TRUE(entry.start());
    ASSERT_TRUE(game.start());
    entryIs(entry.port());
  }
  void TearDown() override {
    GameStateFixture::TearDown();
    // Drops the shared config so that this test's entry server does not carry over into the next
    // one.
    CConfig::purgeSharedConfig();
  }
  void entryIs(int port) { nettest::entryServerAt(writable, port); }
  // Waits for both ends: the client's flag, then the server's accept. The count is read before
  // connecting, so the helper also works on a server that already had connections.
  void connectTo(ScriptedServer& server) {
    const int accepted = server.connectionCount();
    client->connectServerByIP("127.0.0.1", server.port());
    ASSERT_TRUE(nettest::pumpUntil([&] { return model->isConnect(); }));
    ASSERT_TRUE(server.awaitConnections(accepted + 1));
  }
  // How many answers of the type the client has dropped (each drop is logged with its connection).
  static int dropped(const eng::LogCapture& log, const std::string& type) { return log.count(type + " (connection"); }
  // The values differ from those the tests store, so an answer wrongly taken would show, for
  // instance as user id 66 in place of 5.
  static pb::PBLoginResponse generatedAccount() {
    pb::PBLoginResponse login;
    login.set_userid(66);
    login.set_token("stolen");
    login.set_generatedusername("intruder");
    login.set_generatedpassword("pw6666");
    return login;
  }

  RecordingObserver observer;
  ScriptedServer entry;
  ScriptedServer game;
  int dialogs = 0;
};

TEST_F(NetRequestGate, ARequestMadeWhileConnectingGoesOutOnceTheConnectionIsOpen) {
  runTime->setDataInt64(CRunTimeData::RT_USER_ID, 7);
  model->setData(CPbModel::MODEL_PLAYER_INFO, new _PlayerInfo());
  // The call returns before the connection is open, which the next two checks confirm; the
  // requests below depend on that gap.
  client->connectServerByIP("127.0.0.1", game.port(), 300);
  EXPECT_FALSE(CNetwork::sharedNetwork()->isConnected());
  EXPECT_TRUE(CNetwork::sharedNetwork()->isConnecting());
  client->battle(pb::CHALLENGE, 1, 2, 0);
  client->challengeRecord();
  EXPECT_EQ(dialogs, 0);
  // The request made last is awaited, so the earlier ones have arrived when the order is read.
  ASSERT_TRUE(nettest::pumpUntil([&] { return game.countRequests(pb::CHALLENGE_RECORDS_REQUEST) == 1; }));
  // In the order they were made, behind the enter-game of the connection itself.
  std::vector<pb::PBClientRequestType> order;
  // DUMMY_REQUEST is left out because it is no part of the order under test.
  for (const auto& request : game.requests())
    if (request.type != pb::DUMMY_REQUEST) order.push_back(request.type);
  // Enter-game comes first although no call here makes it: the stored user id 7 has the connection
  // send it ahead of the waiting requests.
  EXPECT_EQ(order, (std::vector<pb::PBClientRequestType>{pb::ENTER_GAME_REQUEST, pb::BATTLE_REQUEST,
                                                         pb::CHALLENGE_RECORDS_REQUEST}));
  EXPECT_EQ(dialogs, 0);
}

TEST_F(NetRequestGate, RequestsWaitingForAConnectThatFailsAreRefusedWithOneDialogEach) {
  model->setData(CPbModel::MODEL_PLAYER_INFO, new _PlayerInfo());
  const int port = game.port();
  game.setAcceptMode(ScriptedServer::AcceptMode::REFUSE);
  client->connectServerByIP("127.0.0.1", port, 100);
  client->battle(pb::CHALLENGE, 1, 2, 0);
  client->enterGame(7, "t", false);
  // The failure report is awaited first, because the waiting requests are settled only once the
  // connect has failed.
  ASSERT_TRUE(nettest::pumpUntil([&] { return observer.notifies(NOTIFY_DISCONNECTED) == 1; }));
  EXPECT_EQ(dialogs, 1);  // the battle's; entering the game needs no dialog
}

// Nothing connects beforehand: the login-phase calls open the entry server by themselves, and
// neither is lost while it opens. The game server must see no connection.
TEST_F(NetRequestGate, ALoginPhaseRequestWhileNothingIsOpenOpensTheEntryServer) {
  client->checkUsername("ann");
  client->login("ann", "digest");
  EXPECT_EQ(dialogs, 0);
  ASSERT_TRUE(nettest::pumpUntil([&] { return entry.countRequests(pb::LOGIN_REQUEST) == 1; }));
  auto check = entry.awaitRequest(pb::USERNAME_CHECK_REQUEST);
  ASSERT_TRUE(check);
  EXPECT_EQ(check->as<pb::PBUsernameCheckRequest>().username(), "ann");
  ASSERT_TRUE(entry.awaitRequest(pb::LOGIN_REQUEST));
  // Answers the very request that was received, so the client has a question open for it and
  // passes the answer on to the observer.
  ASSERT_TRUE(entry.reply(*check, pb::USERNAME_CHECK_RESPONSE));
  ASSERT_TRUE(nettest::pumpUntil([&] { return observer.updates(pb::USERNAME_CHECK_RESPONSE) == 1; }));
  EXPECT_EQ(game.connectionCount(), 0);
}

TEST_F(NetRequestGate, ALoginPhaseRequestThatCannotReachTheEntryServerIsReported) {
  const int port = entry.port();
  entry.setAcceptMode(ScriptedServer::AcceptMode::REFUSE);
  entryIs(port);
  client->login("ann", "digest");
  ASSERT_TRUE(nettest::pumpUntil([&] { return observer.notifies(NOTIFY_DISCONNECTED) == 1; }));
  // A failed login-phase request is told to the observer only, unlike a refused battle, which
  // brings up a dialog.
  EXPECT_EQ(dialogs, 0);
}

TEST_F(NetRequestGate, LoginAnswersCountOnlyFromTheEntryServerAndWhileAsked) {
  runTime->setDataInt64(CRunTimeData::RT_USER_ID, 5);
  runTime->setDataString(CRunTimeData::RT_LOGIN_TOKEN, "mine");
  connectTo(game);
  eng::LogCapture log;
  // A game server answers a login nobody sent to it: nothing changes hands.
  ASSERT_TRUE(game.sendPacket(pb::LOGIN_RESPONSE, generatedAccount(), 0));
  // A dropped answer causes no update to wait for. Its log line marks the moment after which
  // unchanged values prove something.
  ASSERT_TRUE(nettest::pumpUntil([&] { return dropped(log, "LOGIN_RESPONSE") == 1; }));
  EXPECT_EQ(runTime->getDataInt64(CRunTimeData::RT_USER_ID), 5);
  EXPECT_EQ(runTime->getDataString(CRunTimeData::RT_LOGIN_TOKEN), "mine");
  EXPECT_EQ(CGameData::sharedGameData()->getUserInfoSize(), 0);
  EXPECT_EQ(CLoginModel::sharedLoginModel()->m_pLoginResponse, nullptr);
  EXPECT_EQ(observer.updates(pb::LOGIN_RESPONSE), 0);

  client->disconnectServer();
  // With -1 nobody is logged in, so the connect to the entry server does not send an enter-game.
  runTime->setDataInt64(CRunTimeData::RT_USER_ID, -1);
  connectTo(entry);
  // The entry server's list, unasked, decides nothing either; asked, it is taken.
  pb::PBServerListResponse list;
  *list.add_serverlist()->mutable_name() = "elsewhere";
  ASSERT_TRUE(entry.sendPacket(pb::SERVER_LIST_RESPONSE, list, 0));
  ASSERT_TRUE(nettest::pumpUntil([&] { return dropped(log, "SERVER_LIST_RESPONSE") == 1; }));
  EXPECT_EQ(CLoginModel::sharedLoginModel()->m_pServerListResponse, nullptr);
  // This request is what makes the next list count; the same list was dropped just before.
  client->getServList(5, "game", "1.0", "android");
  auto asked = entry.awaitRequest(pb::SERVER_LIST_REQUEST);
  ASSERT_TRUE(asked);
  ASSERT_TRUE(entry.reply(*asked, pb::SERVER_LIST_RESPONSE, list, 0));
  ASSERT_TRUE(nettest::pumpUntil([&] { return CLoginModel::sharedLoginModel()->m_pServerListResponse != nullptr; }));
  EXPECT_EQ(observer.updates(pb::SERVER_LIST_RESPONSE), 1);
  // One answer per request: a second copy is dropped.
  ASSERT_TRUE(entry.reply(*asked, pb::SERVER_LIST_RESPONSE, list, 0));
  // The same log is still being captured, so this drop brings the total to 2.
  ASSERT_TRUE(nettest::pumpUntil([&] { return dropped(log, "SERVER_LIST_RESPONSE") == 2; }));
  EXPECT_EQ(observer.updates(pb::SERVER_LIST_RESPONSE), 1);
}

}  // namespace
