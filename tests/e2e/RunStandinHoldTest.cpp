// The stand-in as a slow server (--hold-answers): the answer to the request type and operation
// named is held back while pushes to the player still arrive, the answers to later requests on the
// same connection wait behind it and keep their order, a hold with a count holds no more than that,
// several holds each hold with their own delay and count, a hold from the Nth request on lets the
// ones before it by, and a hold that names nothing the
// protocol has, or one beyond the bound of holds, stops the server at its start.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "StandinPlayer.h"

namespace {

using namespace runtest;

pb::PBItemManagementRequest coupon(const std::string& code) {
  pb::PBItemManagementRequest out;
  out.set_operation(pb::RECEIVE_COUPON_GIFTBAG);
  out.set_coupon(code);
  return out;
}

TEST(RunStandinHold, AHeldAnswerLetsPushesByAndTheAnswersBehindItKeepTheirOrder) {
  TempDir dir;
  Standin server;
  ASSERT_TRUE(server.start(dir / "state", dir.path(), standinDataFile(),
                           {"--hold-answers", "ITEM_MANAGEMENT_REQUEST/RECEIVE_COUPON_GIFTBAG=10s,1"}))
      << server.log();
  StandinPlayer ann(server), bob(server);
  ASSERT_TRUE(ann.join());
  ASSERT_TRUE(bob.join());
  // The first coupon is held; the second (a code it does not know either) and the player record
  // behind it wait.
  const pb::PBItemManagementRequest first = coupon("NOPE1"), second = coupon("NOPE2");
  ASSERT_TRUE(ann.game.send(pb::ITEM_MANAGEMENT_REQUEST, &first));
  ASSERT_TRUE(ann.game.send(pb::ITEM_MANAGEMENT_REQUEST, &second));
  pb::PBPlayerInfoRequest record;
  record.set_isbriefinfo(false);
  ASSERT_TRUE(ann.game.send(pb::PLAYER_INFO_REQUEST, &record));
  // Meanwhile another player's whisper reaches ann at once.
  auto whisper = bob.call(pb::CHAT_REQUEST, chatRequest(pb::WHISPER, "psst", ann.player.nickname()));
  ASSERT_TRUE(whisper);
  EXPECT_EQ(whisper->code(), pb::OK);
  auto pushed = ann.game.receive(8000);
  ASSERT_TRUE(pushed);
  EXPECT_EQ(pushed->payloadtype(), pb::CHAT_NOTIFICATION);
  // Then the three answers, in the order they were asked.
  const struct {
    pb::PBPayloadType type;
    int code;
  } answers[] = {{pb::RECEIVE_COUPON_GIFTBAG_RESPONSE, pb::BAD_REQUEST_BAD_COUPON},
                 {pb::RECEIVE_COUPON_GIFTBAG_RESPONSE, pb::BAD_REQUEST_BAD_COUPON},
                 {pb::PLAYER_INFO_RESPONSE, pb::OK}};
  for (const auto& a : answers) {
    auto reply = ann.game.receive(20000);
    ASSERT_TRUE(reply) << a.type;
    EXPECT_EQ(reply->payloadtype(), a.type);
    EXPECT_EQ(reply->code(), a.code);
  }
  // The hold held one answer: the next coupon is answered as any request.
  auto third = ann.call(pb::ITEM_MANAGEMENT_REQUEST, coupon("NOPE3"));
  ASSERT_TRUE(third);
  EXPECT_EQ(third->code(), pb::BAD_REQUEST_BAD_COUPON);
  const std::string log = server.log();
  EXPECT_NE(log.find("answers held back: ITEM_MANAGEMENT_REQUEST/RECEIVE_COUPON_GIFTBAG for 10 s, 1 more"),
            std::string::npos)
      << log;
  size_t held = 0;
  for (size_t at = log.find("is held for 10 s"); at != std::string::npos; at = log.find("is held for 10 s", at + 1))
    ++held;
  EXPECT_EQ(held, 1u) << log;
  EXPECT_EQ(server.stop(), 0) << log;
}

size_t countOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

pb::PBItemManagementRequest purchase(int goodsId) {
  pb::PBItemManagementRequest out;
  out.set_operation(pb::BUY_COMMODITY);
  out.set_itemid(goodsId);
  return out;
}

// The request sent and its answer awaited: held for that many seconds at least, or (0) answered
// before the shortest hold of the tests (two seconds) is over.
void expectHeldFor(StandinPlayer& player, pb::PBClientRequestType type, const google::protobuf::Message* body,
                   pb::PBPayloadType answer, int heldSeconds) {
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_TRUE(player.game.send(type, body));
  ASSERT_TRUE(player.awaitPacket(answer));
  const auto waited = std::chrono::steady_clock::now() - sent;
  if (heldSeconds > 0)
    EXPECT_GE(waited, std::chrono::seconds(heldSeconds));
  else
    EXPECT_LT(waited, std::chrono::seconds(2));  // below the shortest hold
}

// The server's log of the holds: the line listing them as started, and each answer named held once.
void expectHoldsLogged(const std::string& log, const std::string& listed, const std::vector<std::string>& heldOnce) {
  EXPECT_NE(log.find("answers held back: " + listed), std::string::npos) << log;
  for (const std::string& held : heldOnce) EXPECT_EQ(countOf(log, "the answer to " + held), 1u) << held << "\n" << log;
}

// A request takes the first hold that names it and still holds answers: the coupon hold holds one,
// the two player-record holds one each, the second taking the record the first no longer holds;
// a request of the coupon's type with another operation, and every request past the counts, is
// answered at once.
TEST(RunStandinHold, SeveralHoldsEachHoldWithTheirOwnDelayAndCount) {
  TempDir dir;
  Standin server;
  ASSERT_TRUE(server.start(dir / "state", dir.path(), standinDataFile(),
                           {"--hold-answers", "ITEM_MANAGEMENT_REQUEST/RECEIVE_COUPON_GIFTBAG=3s,1", "--hold-answers",
                            "PLAYER_INFO_REQUEST=2s,1", "--hold-answers", "PLAYER_INFO_REQUEST=3s,1"}))
      << server.log();
  StandinPlayer ann(server);
  ASSERT_TRUE(ann.join());
  pb::PBPlayerInfoRequest record;
  record.set_isbriefinfo(false);
  const pb::PBItemManagementRequest coupons[] = {coupon("NOPE1"), coupon("NOPE2")};
  const pb::PBItemManagementRequest buy = purchase(9999);
  const struct {
    const char* what;
    pb::PBClientRequestType type;
    const google::protobuf::Message* body;
    pb::PBPayloadType answer;
    int heldSeconds;  // 0: answered at once
  } requests[] = {
      {"the first coupon", pb::ITEM_MANAGEMENT_REQUEST, &coupons[0], pb::RECEIVE_COUPON_GIFTBAG_RESPONSE, 3},
      {"the second coupon", pb::ITEM_MANAGEMENT_REQUEST, &coupons[1], pb::RECEIVE_COUPON_GIFTBAG_RESPONSE, 0},
      {"a purchase, named by no hold", pb::ITEM_MANAGEMENT_REQUEST, &buy, pb::COMMODITY_BUY_RESPONSE, 0},
      {"the first record", pb::PLAYER_INFO_REQUEST, &record, pb::PLAYER_INFO_RESPONSE, 2},
      {"the second record", pb::PLAYER_INFO_REQUEST, &record, pb::PLAYER_INFO_RESPONSE, 3},
      {"the third record", pb::PLAYER_INFO_REQUEST, &record, pb::PLAYER_INFO_RESPONSE, 0},
  };
  for (const auto& r : requests) {
    SCOPED_TRACE(r.what);
    ASSERT_NO_FATAL_FAILURE(expectHeldFor(ann, r.type, r.body, r.answer, r.heldSeconds));
  }
  const std::string log = server.log();
  expectHoldsLogged(log,
                    "ITEM_MANAGEMENT_REQUEST/RECEIVE_COUPON_GIFTBAG for 3 s, 1 more; "
                    "PLAYER_INFO_REQUEST for 2 s, 1 more; PLAYER_INFO_REQUEST for 3 s, 1 more",
                    {"ITEM_MANAGEMENT_REQUEST is held for 3 s", "PLAYER_INFO_REQUEST is held for 2 s",
                     "PLAYER_INFO_REQUEST is held for 3 s"});
  EXPECT_EQ(server.stop(), 0) << log;
}

// A hold from the Nth request on (",COUNT,FROM") lets the ones before it by, on to the holds after
// it: the first record is held by the second hold, the second by none, the third by the first.
TEST(RunStandinHold, AHoldFromTheNthRequestLetsTheOnesBeforeItBy) {
  TempDir dir;
  Standin server;
  ASSERT_TRUE(server.start(dir / "state", dir.path(), standinDataFile(),
                           {"--hold-answers", "PLAYER_INFO_REQUEST=2s,1,3", "--hold-answers",
                            "PLAYER_INFO_REQUEST=3s,1"}))
      << server.log();
  StandinPlayer ann(server);
  ASSERT_TRUE(ann.join());
  pb::PBPlayerInfoRequest record;
  record.set_isbriefinfo(false);
  const struct {
    const char* what;
    int heldSeconds;  // 0: answered at once
  } requests[] = {{"the first record", 3}, {"the second record", 0}, {"the third record", 2}, {"the fourth record", 0}};
  for (const auto& r : requests) {
    SCOPED_TRACE(r.what);
    ASSERT_NO_FATAL_FAILURE(expectHeldFor(ann, pb::PLAYER_INFO_REQUEST, &record, pb::PLAYER_INFO_RESPONSE, r.heldSeconds));
  }
  const std::string log = server.log();
  expectHoldsLogged(log, "PLAYER_INFO_REQUEST for 2 s, 1 more after 2 let by; PLAYER_INFO_REQUEST for 3 s, 1 more",
                    {"PLAYER_INFO_REQUEST is held for 2 s", "PLAYER_INFO_REQUEST is held for 3 s"});
  EXPECT_EQ(server.stop(), 0) << log;
}

// At most 16 holds: the sixteenth is taken, a seventeenth stops the server and says why.
TEST(RunStandinHold, HoldsBeyondTheirBoundStopTheServer) {
  const struct {
    int holds;
    bool starts;
  } cases[] = {{16, true}, {17, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.holds);
    std::vector<std::string> options;
    for (int i = 0; i < c.holds; ++i) {
      options.push_back("--hold-answers");
      options.push_back("CHAT_REQUEST=" + std::to_string(i + 1) + "s");
    }
    TempDir dir;
    Standin server;
    EXPECT_EQ(server.start(dir / "state", dir.path(), standinDataFile(), options), c.starts) << server.log();
    const std::string log = server.log();
    if (c.starts) {
      EXPECT_NE(log.find("CHAT_REQUEST for 16 s, every one"), std::string::npos) << log;
      EXPECT_EQ(server.stop(), 0) << log;
    } else {
      EXPECT_NE(log.find("standin: at most 16 holds (--hold-answers), not CHAT_REQUEST=17s"), std::string::npos) << log;
    }
  }
}

TEST(RunStandinHold, AHoldThatNamesNothingOfTheProtocolStopsTheServer) {
  const char* const refused[] = {"NOPE_REQUEST=5s",     "MAIL_REQUEST/NOPE=5s", "CHAT_REQUEST=0s",
                                 "CHAT_REQUEST=5s,0",   "CHAT_REQUEST=9999s",   "CHAT_REQUEST",
                                 "DUMMY_REQUEST/X=5s",  "CHAT_REQUEST=5s,1,0",  "CHAT_REQUEST=5s,,2"};
  for (const char* spec : refused) {
    SCOPED_TRACE(spec);
    TempDir dir;
    Standin server;
    EXPECT_FALSE(server.start(dir / "state", dir.path(), standinDataFile(), {"--hold-answers", spec}));
    EXPECT_NE(server.log().find("standin: "), std::string::npos) << server.log();
  }
}

}  // namespace
