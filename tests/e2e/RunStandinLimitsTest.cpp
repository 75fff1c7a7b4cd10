// One client cannot stall the stand-in for the others: a burst of pipelined logins (each a salted
// hash of milliseconds) is answered one request per turn while other connections are served; one
// peer address holds only part of the connections; a connection that never logs in is closed
// after a short silence while one that logged in stays.
#include <gtest/gtest.h>

#include <algorithm>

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

TEST(RunStandinLimits, APipelinedLoginBurstDoesNotHoldTheOtherConnections) {
  TempDir dir;
  Standin server;
  ASSERT_TRUE(server.start(dir / "state", dir.path()));
  StandinPlayer ann(server);
  ASSERT_TRUE(ann.registerQuickly());
  GameClient other(server.entry);
  ASSERT_TRUE(other.call(pb::DUMMY_REQUEST));  // admitted before the burst comes

  constexpr int kBurst = 380, kChecks = 10;
  pb::PBLoginRequest wrong;
  wrong.set_username(ann.login.generatedusername());
  wrong.set_password(MD5_CTX::md5Text("wrong", 5));
  std::string burst, checks;
  for (int i = 0; i < kBurst; ++i) burst += frameOf(pb::LOGIN_REQUEST, wrong);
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

TEST(RunStandinLimits, OnePeerAddressHoldsOnlyPartOfTheConnections) {
  TempDir dir;
  Standin server;
  ASSERT_TRUE(server.start(dir / "state", dir.path())) << server.log();
  constexpr int kPerPeer = 32;
  std::vector<std::unique_ptr<GameClient>> held;
  for (int i = 0; i < kPerPeer; ++i) {
    held.push_back(std::make_unique<GameClient>(server.game));
    auto reply = held.back()->call(pb::DUMMY_REQUEST);
    ASSERT_TRUE(reply) << "connection " << i;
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
