// The stand-in as a slow server (--hold-answers): the answer to the request type and operation
// named is held back while pushes to the player still arrive, the answers to later requests on the
// same connection wait behind it and keep their order, a hold with a count holds no more than that,
// and a hold that names nothing the protocol has stops the server at its start.
#include <gtest/gtest.h>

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

TEST(RunStandinHold, AHoldThatNamesNothingOfTheProtocolStopsTheServer) {
  const char* const refused[] = {"NOPE_REQUEST=5s",     "MAIL_REQUEST/NOPE=5s", "CHAT_REQUEST=0s",
                                 "CHAT_REQUEST=5s,0",   "CHAT_REQUEST=9999s",   "CHAT_REQUEST",
                                 "DUMMY_REQUEST/X=5s"};
  for (const char* spec : refused) {
    SCOPED_TRACE(spec);
    TempDir dir;
    Standin server;
    EXPECT_FALSE(server.start(dir / "state", dir.path(), standinDataFile(), {"--hold-answers", spec}));
    EXPECT_NE(server.log().find("standin: "), std::string::npos) << server.log();
  }
}

}  // namespace
