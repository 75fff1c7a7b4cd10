// What the client asks again so that its record and lists are the server's, over a loopback
// connection to a scripted server: the lists that requests lost with a connection changed, once
// the reconnect's re-entry has brought the record; and the record after a refusal of the kind of
// a request given up, which says that one was carried out.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../net/NetTestSupport.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "ClientRecords.h"
#include "ScriptedServer.h"

namespace {

namespace pb = com::brisvale::vesko::zav::protocol;
using testnet::RecordedRequest;
using testnet::ScriptedServer;

constexpr int64_t kPlayerId = 42;

pb::PBPlayerInfo record() {
  pb::PBPlayerInfo info;
  info.set_playerid(kPlayerId);
  info.set_nickname("ann");
  info.set_level(10);
  return info;
}

class RecordResync : public ::testing::Test {
protected:
  void SetUp() override {
    client = nettest::freshClient();
    m_pServer = std::make_unique<ScriptedServer>();
    m_entries = 0;
    ASSERT_TRUE(server().start());
    runTime = CRunTimeData::sharedRunTimeData();
    model = CPbModel::sharedPbModel();
    const pb::PBPlayerInfo info = record();
    parsePlayerInfo(&info);
  }
  void TearDown() override {
    nettest::tearDownClient();
    m_pServer.reset();
  }
  ScriptedServer& server() const { return *m_pServer; }
  // A fresh client, server and record for the next case of a table.
  void again() {
    TearDown();
    SetUp();
  }

  // A logged-in player whose connection drops is connected again and enters again.
  void logIn() {
    runTime->setDataInt64(CRunTimeData::RT_USER_ID, 7);
    runTime->setDataString(CRunTimeData::RT_LOGIN_TOKEN, "token-1");
    runTime->setDataString(CRunTimeData::RT_SERVER_HOST, "127.0.0.1");
    runTime->setDataInt(CRunTimeData::RT_SERVER_PORT, server().port());
  }
  void connect() {
    client->connectServerByIP("127.0.0.1", server().port());
    ASSERT_TRUE(nettest::pumpUntil([&] { return CNetwork::sharedNetwork()->isConnected(); }));
    // The connection's event is handled on this thread: what it sends goes out then.
    ASSERT_TRUE(nettest::pumpUntil([&] { return client->isHeartbeatRunning(); }));
  }
  // The enter-game of the connection opened, answered with the record.
  void answerEntry() {
    ++m_entries;
    ASSERT_TRUE(nettest::pumpUntil([&] { return server().countRequests(pb::ENTER_GAME_REQUEST) >= m_entries; }));
    const std::optional<RecordedRequest> entry = server().awaitRequest(pb::ENTER_GAME_REQUEST);
    ASSERT_TRUE(entry.has_value());
    pb::PBEnterGameResponse answer;
    *answer.mutable_playerinfo() = record();
    deliver([&] { return server().reply(*entry, pb::ENTER_GAME_RESPONSE, answer, 0); }, pb::ENTER_GAME_RESPONSE);
  }
  // Sends, then drains the queue until the packet of the type has been dispatched.
  void deliver(const std::function<bool()>& send, pb::PBPayloadType type) {
    model->m_lastPayloadType = -1;
    ASSERT_TRUE(send());
    ASSERT_TRUE(nettest::pumpUntil([&] { return model->m_lastPayloadType == type; }));
  }
  // Every request sent so far has reached the server: the one sent last is there.
  void allArrived() {
    const int before = server().countRequests(pb::RANKING_REQUEST);
    client->rankOpt(pb::GET_LEVEL_RANKINGS);
    ASSERT_TRUE(server().awaitRequestCount(pb::RANKING_REQUEST, before + 1));
  }
  int operationsOf(pb::PBClientRequestType type, int operation) const {
    int count = 0;
    for (const RecordedRequest& request : server().requestsOf(type)) {
      const google::protobuf::Message* body = request.message.get();
      const auto* field = body ? body->GetDescriptor()->FindFieldByName("operation") : nullptr;
      if (field && body->GetReflection()->GetEnumValue(*body, field) == operation) ++count;
    }
    return count;
  }

  std::unique_ptr<ScriptedServer> m_pServer;
  int m_entries = 0;  // enter-games answered on this server
  CProtocolClient* client = nullptr;
  CRunTimeData* runTime = nullptr;
  CPbModel* model = nullptr;
};

struct LostCase {
  const char* name;
  std::function<void(CProtocolClient&)> send;  // requests the connection takes with it
  int mailLists, friendLists, arenaInfos;      // asked again after the re-entry
};

TEST_F(RecordResync, TheListsThatRequestsLostWithAConnectionChangedAreAskedAgainAfterTheReentry) {
  const LostCase cases[] = {
      {"a mail sent and a friend deleted",
       [](CProtocolClient& c) {
         c.sendEmail("bob", "hi", "text", nullptr, nullptr, 0, 0);
         c.friendOpt(pb::DELETE_FRIEND, false, "", 99, pb::IGNORE, 0);
       },
       1, 1, 0},
      {"an arena reward taken", [](CProtocolClient& c) { c.arenaOpt(pb::RECEIVE_DAILY_REWARD); }, 0, 0, 1},
      {"a creature's skill learnt (the record holds it)",
       [](CProtocolClient& c) { c.spriteSkillManage(0, 302, pb::LEARN, -1); }, 0, 0, 0},
  };
  for (const LostCase& c : cases) {
    SCOPED_TRACE(c.name);
    again();
    logIn();
    connect();
    answerEntry();
    c.send(*client);
    allArrived();
    server().closeConnection();
    // The reconnect's re-entry brings the record whole: the record is not asked for.
    ASSERT_TRUE(nettest::pumpUntil([&] { return server().connectionCount() == 2; }));
    answerEntry();
    allArrived();
    EXPECT_EQ(operationsOf(pb::MAIL_REQUEST, pb::GET_MAIL_LIST), c.mailLists);
    EXPECT_EQ(operationsOf(pb::FRIEND_REQUEST, pb::FRIEND_LIST), c.friendLists);
    EXPECT_EQ(operationsOf(pb::ARENA_REQUEST, pb::ARENA_INFO), c.arenaInfos);
    EXPECT_EQ(server().countRequests(pb::PLAYER_INFO_REQUEST), 0);
  }
}

struct KinCase {
  const char* name;
  // What the server answers with two captures owed, the first given up; each in turn dispatched.
  std::vector<std::pair<pb::PBPayloadType, int>> answers;
  int recordAsked;
};

TEST_F(RecordResync, ARefusalOfTheKindOfARequestGivenUpAsksTheRecordAgain) {
  const KinCase cases[] = {
      // The server took the first capture and refused the second; the plain refusal completes the
      // first entry, which only the second's answer can be.
      {"a plain refusal after a capture given up", {{pb::BAD_REQUEST_RESPONSE, pb::BAD_REQUEST_STATE}}, 1},
      // The first capture's own refusal: it did nothing, nor does the second's refusal say more.
      {"the given-up capture's own refusal, then the second's",
       {{pb::CAPTURE_RESPONSE, pb::BAD_REQUEST_STATE}, {pb::CAPTURE_RESPONSE, pb::BAD_REQUEST_STATE}},
       0},
  };
  for (const KinCase& c : cases) {
    SCOPED_TRACE(c.name);
    again();
    connect();
    const CProtocolClient::Ticket first = client->capture(5);
    ASSERT_NE(first, 0u);
    client->ledger().giveUp(first);
    ASSERT_NE(client->capture(5), 0u);
    ASSERT_TRUE(server().awaitRequestCount(pb::CAPTURE_REQUEST, 2));
    for (const auto& answer : c.answers)
      deliver([&] { return server().sendPacket(answer.first, nullptr, answer.second); }, answer.first);
    allArrived();
    EXPECT_EQ(server().countRequests(pb::PLAYER_INFO_REQUEST), c.recordAsked);
  }
  // A refusal of another kind asks nothing.
  again();
  connect();
  client->ledger().giveUp(client->capture(5));
  ASSERT_NE(client->propManage(pb::RECEIVE_NEWBIE_GIFTBAG, 1), 0u);
  ASSERT_TRUE(server().awaitRequestCount(pb::ITEM_MANAGEMENT_REQUEST, 1));
  deliver([&] { return server().sendPacket(pb::RECEIVE_NEWBIE_GIFTBAG_RESPONSE, nullptr, pb::BAD_REQUEST_GIFTBAG_RECEIVED); },
          pb::RECEIVE_NEWBIE_GIFTBAG_RESPONSE);
  allArrived();
  EXPECT_EQ(server().countRequests(pb::PLAYER_INFO_REQUEST), 0);
}

}  // namespace
