// One client cannot stall the stand-in for the others: a burst of pipelined logins (each a salted
// hash of milliseconds) is answered one request per turn while other connections are served; one
// peer address holds only part of the connections; a connection that never logs in is closed
// after a short silence while one that logged in stays.
#include <gtest/gtest.h>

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

TEST(RunStandinLimits, APipelinedLoginBurstDoesNotHoldTheOtherConnections) {
  TempDir dir;
  Standin server;
  ASSERT_TRUE(server.start(dir / "state", dir.path())) << server.log();
  StandinPlayer ann(server);
  ASSERT_TRUE(ann.registerQuickly());

  constexpr int kBurst = 380;
  pb::PBLoginRequest wrong;
  wrong.set_username(ann.login.generatedusername());
  wrong.set_password(MD5_CTX::md5Text("wrong", 5));
  std::string burst;
  for (int i = 0; i < kBurst; ++i) burst += frameOf(pb::LOGIN_REQUEST, wrong);
  GameClient flood(server.entry);
  ASSERT_TRUE(flood.sendRaw(burst));
  auto first = flood.receive();
  ASSERT_TRUE(first);  // the burst is being answered
  EXPECT_EQ(first->code(), pb::BAD_PARAMETER_LOGIN);

  GameClient other(server.entry);
  auto beat = other.call(pb::DUMMY_REQUEST);
  ASSERT_TRUE(beat);
  EXPECT_EQ(beat->payloadtype(), pb::DUMMY_RESPONSE);
  // When the heartbeat was answered, most of the burst still waited for its turn.
  size_t answered = 1 + flood.takeArrived().size();
  EXPECT_LT(answered, static_cast<size_t>(kBurst / 4)) << "the heartbeat waited behind the burst";
  EXPECT_EQ(server.stop(), 0) << server.log();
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
