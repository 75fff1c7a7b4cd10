// One client cannot stall the stand-in for the others: a burst of pipelined logins (each a salted
// hash of milliseconds) is answered one request per turn while other connections are served; one
// address serves a few hundred players, and beyond a bound idle connections make room for a new
// one (its address's own, or at the bound of all any address's that never logged in); a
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

size_t countOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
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
  ASSERT_TRUE(server.start(dir / "state", dir.path(), standinDataFile(), {"--max-per-peer", std::to_string(kPerPeer)}))
      << server.log();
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
  EXPECT_NE(server.log().find("of 127.0.0.1, the oldest one not logged in"), std::string::npos) << server.log();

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

// Quick registrations on the entry server, each on a connection of its own from the address; the
// connections, or none when one is not answered.
std::vector<std::unique_ptr<GameClient>> loggedIn(const Standin& server, int count, const char* from = nullptr) {
  std::vector<std::unique_ptr<GameClient>> out;
  pb::PBRegistRequest quick;
  quick.set_mac("02:00:00:00:00:01");
  for (int i = 0; i < count; ++i) {
    out.push_back(std::make_unique<GameClient>(server.entry, from));
    auto reply = out.back()->call(pb::REGIST_REQUEST, quick);
    if (!reply || reply->code() != pb::OK) {
      ADD_FAILURE() << "registration " << i << " not answered\n" << server.log();
      return {};
    }
  }
  return out;
}

bool answersHeartbeat(GameClient& client) {
  auto reply = client.call(pb::DUMMY_REQUEST);
  return reply && reply->payloadtype() == pb::DUMMY_RESPONSE;
}

// A load test's crowd: a few hundred players logged in from 127.0.0.1 on the stand-in's own
// bounds are all served, and none is closed to make room.
TEST(RunStandinLimits, AFewHundredPlayersOfOneAddressAreAllServed) {
  TempDir dir;
  Standin server;
  const std::string data = dataVariant(dir.path(), [](Json::Value& d) { d["accounts"]["hashIterations"] = 1000; });
  ASSERT_TRUE(server.start(dir / "state", dir.path(), data)) << server.log();
  constexpr int kPlayers = 300;
  auto players = loggedIn(server, kPlayers);
  ASSERT_EQ(players.size(), static_cast<size_t>(kPlayers));
  int served = 0;
  for (auto& player : players) served += answersHeartbeat(*player);
  EXPECT_EQ(served, kPlayers);
  EXPECT_EQ(server.log().find("makes room"), std::string::npos) << server.log();
  EXPECT_EQ(server.log().find("refused a connection"), std::string::npos) << server.log();
  EXPECT_EQ(server.stop(), 0) << server.log();
}

// Beyond its address's bound, a newcomer takes the place of that address's longest idle
// connection, even when every one has logged in; another address is not touched.
TEST(RunStandinLimits, AnAddressAtItsBoundMakesRoomFromItsLongestIdleConnection) {
  TempDir dir;
  Standin server;
  constexpr int kBound = 8;
  ASSERT_TRUE(server.start(dir / "state", dir.path(), standinDataFile(), {"--max-per-peer", std::to_string(kBound)}))
      << server.log();
  auto held = loggedIn(server, kBound);
  ASSERT_EQ(held.size(), static_cast<size_t>(kBound));
  // All but the second speak again: the second is the longest idle.
  for (int i = 0; i < kBound; ++i) {
    if (i == 1) continue;
    ASSERT_TRUE(answersHeartbeat(*held[i])) << i;
  }
  GameClient elsewhere(server.game, "127.0.0.2");
  ASSERT_TRUE(answersHeartbeat(elsewhere));
  GameClient oneMore(server.game);
  ASSERT_TRUE(answersHeartbeat(oneMore)) << server.log();
  EXPECT_TRUE(held[1]->closedByServer());
  for (int i = 0; i < kBound; ++i) {
    if (i == 1) continue;
    EXPECT_TRUE(answersHeartbeat(*held[i])) << i;
  }
  EXPECT_TRUE(answersHeartbeat(elsewhere));
  const std::string log = server.log();
  EXPECT_EQ(countOf(log, "makes room for a connection from 127.0.0.1"), 1u) << log;
  EXPECT_NE(log.find("of 127.0.0.1, the longest idle one"), std::string::npos) << log;
  EXPECT_EQ(log.find("refused a connection"), std::string::npos) << log;
  EXPECT_EQ(server.stop(), 0) << server.log();
}

// Silent connections from several addresses of this machine fill the stand-in; a fresh client of
// 127.0.0.1 comes while more keep coming, and the room it needs is made from the other addresses'
// oldest connections that never logged in. It logs in and plays; the flood's newest connections
// stay, its oldest are closed.
TEST(RunStandinLimits, ASilentFloodFromOtherAddressesLocksNoClientOut) {
  TempDir dir;
  Standin server;
  constexpr int kBound = 64;
  ASSERT_TRUE(server.start(dir / "state", dir.path(), standinDataFile(), {"--max-connections", std::to_string(kBound)}))
      << server.log();
  const char* const addresses[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"};
  auto flood = [&](std::vector<std::unique_ptr<GameClient>>* into, int count) {
    for (int i = 0; i < count; ++i) {
      into->push_back(std::make_unique<GameClient>(i % 2 ? server.game : server.entry, addresses[i % 4]));
      if (!into->back()->ok()) return;
    }
  };
  std::vector<std::unique_ptr<GameClient>> before, during;
  flood(&before, 2 * kBound);
  ASSERT_EQ(before.size(), static_cast<size_t>(2 * kBound));
  ASSERT_TRUE(before.back()->ok());
  // Fewer than the bound come during the login, so none of them can push the client out,
  // however the two threads are scheduled.
  std::thread more(flood, &during, kBound / 2);
  StandinPlayer ann(server);
  const bool joined = ann.join();
  more.join();
  ASSERT_TRUE(joined) << server.log();
  ASSERT_EQ(during.size(), static_cast<size_t>(kBound / 2));
  auto beat = ann.call(pb::DUMMY_REQUEST);
  ASSERT_TRUE(beat) << server.log();
  EXPECT_EQ(beat->payloadtype(), pb::DUMMY_RESPONSE);
  EXPECT_TRUE(before.front()->closedByServer());
  EXPECT_TRUE(answersHeartbeat(*during.back()));
  const std::string log = server.log();
  int madeElsewhere = 0;  // the places of the client's two connections, from the flood's addresses
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
    if (line.find("makes room for a connection from 127.0.0.1 ") != std::string::npos &&
        line.find(", the oldest one not logged in") != std::string::npos && line.find("of 127.0.0.1,") == std::string::npos)
      ++madeElsewhere;
  EXPECT_EQ(madeElsewhere, 2) << log;
  EXPECT_EQ(countOf(log, "of 127.0.0.1, "), 0u) << log;
  EXPECT_EQ(log.find("refused a connection"), std::string::npos) << log;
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
