// One client cannot stall the stand-in for the others: a burst of pipelined logins (each a salted
// hash of milliseconds) is answered one request per turn while other connections are served; one
// peer address holds only part of the connections, and its idle ones make room for a new one; a
// connection that never logs in is closed after a short silence with nothing queued while one
// that logged in stays, and one that only sends heartbeats is not idle.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "CMD5.h"
#include "StandinPlayer.h"

namespace {

using namespace runtest;

std::string frameOf(pb::PBClientRequestType type, const google::protobuf::Message& body) {
  pb::PBClientPacket packet;
  packet.set_clientrequesttype(type);
  packet.set_requestdata(body.SerializePartialAsString());
  return GameClient::framed(packet.SerializeAsString());
}

// The requests the stand-in's log says it answered from the given position on, in its order.
std::vector<std::string> answeredFrom(const std::string& log, size_t from) {
  std::vector<std::string> types;
  std::istringstream lines(log.substr(std::min(from, log.size())));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string prefix, connection, number, type, arrow;
    if (words >> prefix >> connection >> number >> type >> arrow && connection == "connection" && arrow == "->")
      types.push_back(type);
  }
  return types;
}

// A burst of logins of the player's account with a wrong password, each one a salted hash.
std::string wrongLogins(const StandinPlayer& player, int count) {
  pb::PBLoginRequest wrong;
  wrong.set_username(player.login.generatedusername());
  wrong.set_password(MD5_CTX::md5Text("wrong", 5));
  std::string burst;
  for (int i = 0; i < count; ++i) burst += frameOf(pb::LOGIN_REQUEST, wrong);
  return burst;
}

TEST(RunStandinLimits, APipelinedLoginBurstDoesNotHoldTheOtherConnections) {
  TempDir dir;
  Standin server;
  ASSERT_TRUE(server.start(dir / "state", dir.path()));
  StandinPlayer ann(server);
  ASSERT_TRUE(ann.registerQuickly());
  GameClient other(server.entry);
  ASSERT_TRUE(other.call(pb::DUMMY_REQUEST));  // admitted before the burst comes

  constexpr int kBurst = 380, kChecks = 10;
  const std::string burst = wrongLogins(ann, kBurst);
  std::string checks;
  pb::PBUsernameCheckRequest name;
  name.set_username("someone");
  for (int i = 0; i < kChecks; ++i) checks += frameOf(pb::USERNAME_CHECK_REQUEST, name);

  // Pipelined checks on another connection while the burst is answered: the stand-in's log, in
  // the order it answered, shows them between the logins, about one login a turn, and logins
  // still waiting after the last check, however long this test was held up between its steps. A
  // burst that was over before the checks came (this test held up for all of it) shows nothing
  // and is sent again.
  int between = -1, after = 0;  // the logins answered between the checks, and left after them
  for (int attempt = 0; attempt < 5 && after == 0; ++attempt) {
    const size_t from = server.log().size();
    GameClient flood(server.entry);
    ASSERT_TRUE(flood.sendRaw(burst));
    auto first = flood.receive();
    ASSERT_TRUE(first);  // the burst is being answered
    EXPECT_EQ(first->code(), pb::BAD_PARAMETER_LOGIN);
    ASSERT_TRUE(other.sendRaw(checks));
    for (int i = 0; i < kChecks; ++i) {
      auto answer = other.receive();
      ASSERT_TRUE(answer) << "check " << i;
      EXPECT_EQ(answer->payloadtype(), pb::USERNAME_CHECK_RESPONSE);
    }
    const std::vector<std::string> order = answeredFrom(server.log(), from);
    ASSERT_EQ(std::count(order.begin(), order.end(), "USERNAME_CHECK_REQUEST"), kChecks);
    const auto firstCheck = std::find(order.begin(), order.end(), "USERNAME_CHECK_REQUEST");
    const auto afterChecks = std::find(order.rbegin(), order.rend(), "USERNAME_CHECK_REQUEST").base();
    between = static_cast<int>(std::count(firstCheck, afterChecks, "LOGIN_REQUEST"));
    after = kBurst - static_cast<int>(std::count(order.begin(), afterChecks, "LOGIN_REQUEST"));
  }
  EXPECT_GT(after, 0) << "the checks were answered only after the whole burst";
  EXPECT_LE(between, 2 * kChecks) << "the checks waited behind the burst";
  EXPECT_EQ(server.stop(), 0);
}

constexpr int kPerPeer = 32;

TEST(RunStandinLimits, IdleConnectionsOfAPeerMakeRoomForAClientThatLogsIn) {
  TempDir dir;
  Standin server;
  ASSERT_TRUE(server.start(dir / "state", dir.path())) << server.log();
  std::vector<std::unique_ptr<GameClient>> idle;
  for (int i = 0; i < kPerPeer; ++i) {
    idle.push_back(std::make_unique<GameClient>(i % 2 ? server.game : server.entry));
    ASSERT_TRUE(idle.back()->call(pb::DUMMY_REQUEST)) << "connection " << i;
  }
  // The player's two connections take the places of the two oldest idle ones.
  StandinPlayer ann(server);
  ASSERT_TRUE(ann.join());
  EXPECT_TRUE(idle[0]->closedByServer());
  EXPECT_TRUE(idle[1]->closedByServer());
  EXPECT_TRUE(idle[2]->call(pb::DUMMY_REQUEST));
  EXPECT_NE(server.log().find("closing its oldest one not logged in"), std::string::npos) << server.log();

  // Half-sent HTTP requests make room the same way for a whole one, and the player stays.
  std::vector<std::unique_ptr<GameClient>> halfSent;
  for (int i = 0; i < kPerPeer; ++i) {
    halfSent.push_back(std::make_unique<GameClient>(server.http));
    ASSERT_TRUE(halfSent.back()->sendRaw("GET /res/ HTTP/1.0\r\nHost: 127."));
  }
  EXPECT_EQ(httpGet(server.http, "/res/no/such/file.txt").first, 404);
  auto beat = ann.call(pb::DUMMY_REQUEST);
  ASSERT_TRUE(beat);
  EXPECT_EQ(beat->payloadtype(), pb::DUMMY_RESPONSE);
  EXPECT_EQ(server.stop(), 0) << server.log();
}

TEST(RunStandinLimits, APeerWhoseConnectionsAllLoggedInHoldsOnlyPartOfThem) {
  TempDir dir;
  Standin server;
  ASSERT_TRUE(server.start(dir / "state", dir.path())) << server.log();
  std::vector<std::unique_ptr<GameClient>> held;
  pb::PBRegistRequest quick;
  quick.set_mac("02:00:00:00:00:01");
  for (int i = 0; i < kPerPeer; ++i) {
    held.push_back(std::make_unique<GameClient>(server.entry));
    auto reply = held.back()->call(pb::REGIST_REQUEST, quick);
    ASSERT_TRUE(reply && reply->code() == pb::OK) << "connection " << i;
  }
  GameClient oneMore(server.game);
  EXPECT_TRUE(oneMore.closedByServer());
  // Another address of this machine still gets in, on either server.
  GameClient elsewhere(server.game, "127.0.0.2");
  ASSERT_TRUE(elsewhere.ok());
  auto reply = elsewhere.call(pb::DUMMY_REQUEST);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->payloadtype(), pb::DUMMY_RESPONSE);
  GameClient entryElsewhere(server.entry, "127.0.0.2");
  EXPECT_TRUE(entryElsewhere.call(pb::DUMMY_REQUEST));
  // A closed connection frees its place.
  held.pop_back();
  bool admitted = false;
  for (int tries = 0; tries < 50 && !admitted; ++tries) {
    GameClient again(server.game);
    admitted = again.call(pb::DUMMY_REQUEST).has_value();
  }
  EXPECT_TRUE(admitted);
  EXPECT_NE(server.log().find("refused a connection from 127.0.0.1"), std::string::npos);
  EXPECT_EQ(server.stop(), 0) << server.log();
}

TEST(RunStandinLimits, QueuedRequestsOutlastingTheLoginSilenceAreAllAnswered) {
  TempDir dir;
  Standin server;
  ASSERT_TRUE(server.start(dir / "state", dir.path(), standinDataFile(), {"--login-idle", "1"})) << server.log();
  // Wrong logins (a salted hash each) read at once and answered one a turn: the last answers come
  // well after the last bytes read, on a connection that never logs in.
  StandinPlayer ann(server);
  ASSERT_TRUE(ann.registerQuickly());
  constexpr int kBurst = 400;
  GameClient flood(server.entry);
  ASSERT_TRUE(flood.sendRaw(wrongLogins(ann, kBurst)));
  int answered = 0;
  while (answered < kBurst && flood.receive(10000)) ++answered;
  EXPECT_EQ(answered, kBurst) << server.log();
  // With nothing queued, the silence closes it.
  EXPECT_TRUE(flood.closedByServer(10000));
  EXPECT_EQ(server.stop(), 0) << server.log();
}

// Heartbeats are what keeps a connection that has not logged in open: beside one closed for its
// silence, one that sends them several times over its limit is still served.
TEST(RunStandinLimits, AConnectionSendingHeartbeatsIsNotIdleBeforeItLogsIn) {
  TempDir dir;
  Standin server;
  ASSERT_TRUE(server.start(dir / "state", dir.path(), standinDataFile(), {"--login-idle", "2"})) << server.log();
  GameClient silent(server.entry);
  GameClient beating(server.entry);
  ASSERT_TRUE(beating.call(pb::DUMMY_REQUEST));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(6);
  while (std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto beat = beating.call(pb::DUMMY_REQUEST);
    ASSERT_TRUE(beat) << server.log();
    EXPECT_EQ(beat->payloadtype(), pb::DUMMY_RESPONSE);
  }
  EXPECT_TRUE(silent.closedByServer(10000));
  EXPECT_TRUE(beating.call(pb::DUMMY_REQUEST)) << server.log();
  EXPECT_EQ(server.stop(), 0) << server.log();
}

TEST(RunStandinLimits, ASilentConnectionThatNeverLoggedInIsClosedFirst) {
  TempDir dir;
  Standin server;
  ASSERT_TRUE(server.start(dir / "state", dir.path(), standinDataFile(), {"--login-idle", "1"})) << server.log();
  GameClient silent(server.entry);
  StandinPlayer ann(server);
  ASSERT_TRUE(ann.registerQuickly());  // logged in on its entry connection, then as silent
  EXPECT_TRUE(silent.closedByServer(10000));
  auto reply = ann.entry.call(pb::DUMMY_REQUEST);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->payloadtype(), pb::DUMMY_RESPONSE);
  EXPECT_NE(server.log().find("idle before logging in"), std::string::npos) << server.log();
  EXPECT_EQ(server.stop(), 0) << server.log();
}

}  // namespace
