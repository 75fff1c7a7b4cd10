// The stand-in's gifts over real sockets: the new player's gift bag once, with the egg draw it
// brings on the next entering and the draw's prizes; coupon codes once per account; and the
// handbook entry a new creature species brings, pushed to the player.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "StandinPlayer.h"

namespace {

using namespace runtest;

// The coupon field is set only when a code is given, so a request for the newcomers' gift bag goes
// out with the field absent instead of present and empty.
pb::PBItemManagementRequest giftRequest(pb::PBItemOperation operation, const std::string& coupon = "") {
  pb::PBItemManagementRequest request;
  request.set_operation(operation);
  if (!coupon.empty()) request.set_coupon(coupon);
  return request;
}

// Enters once more on the open connection with the login the player already holds. The tests use
// it both to read what the server has kept and to bring on the egg draw, which rides on the
// enter-game answer. It leaves ann.player as it was, so fresh values must come from the returned
// response. A failed call is recorded as a failure and gives an empty message.
pb::PBEnterGameResponse enterAgain(StandinPlayer& player) {
  pb::PBEnterGameRequest request;
  request.set_userid(player.login.userid());
  request.set_token(player.login.token());
  auto reply = player.game.call(pb::ENTER_GAME_REQUEST, request);
  EXPECT_TRUE(reply && reply->code() == pb::OK);
  return reply ? bodyOf<pb::PBEnterGameResponse>(*reply) : pb::PBEnterGameResponse();
}

class RunStandinGifts : public ::testing::Test {
protected:
  void SetUp() override {
    // A fatal failure in SetUp skips the test body, so no test runs against a server that did not
    // start. TearDown still runs.
    ASSERT_FALSE(m_dir.path().empty());
    ASSERT_TRUE(m_server.start(m_dir / "state", m_dir.path())) << m_server.log();
  }
  void TearDown() override { EXPECT_EQ(m_server.stop(), 0) << m_server.log(); }

  // Declared before the server so that it is destroyed after it: the server's state lives inside
  // this directory.
  TempDir m_dir;
  Standin m_server;
};

TEST_F(RunStandinGifts, TheGiftBagComesOnceWithAnEggDrawOnTheNextEntering) {
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  EXPECT_FALSE(ann.player.newbiegiftbagreceived());
  // The comparison case: entering again without having taken the bag brings no draw, so the draw
  // seen later comes from the bag.
  EXPECT_FALSE(enterAgain(ann).has_lucydraw());
  using R = pb::PBItemManagementRequest;
  const auto replies = expectAnswers(
      ann, {ask<R>("the gift bag", pb::ITEM_MANAGEMENT_REQUEST, giftRequest(pb::RECEIVE_NEWBIE_GIFTBAG),
                   pb::RECEIVE_NEWBIE_GIFTBAG_RESPONSE, pb::OK),
            ask<R>("the gift bag again", pb::ITEM_MANAGEMENT_REQUEST, giftRequest(pb::RECEIVE_NEWBIE_GIFTBAG),
                   pb::RECEIVE_NEWBIE_GIFTBAG_RESPONSE, pb::BAD_REQUEST_GIFTBAG_RECEIVED)});
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(bodyOf<pb::PBReceiveNewbieGiftBagResponse>(replies[0]).itemid(), 194);

  const pb::PBEnterGameResponse entered = enterAgain(ann);
  // Taken after the bag and before the prizes, which makes it the baseline for the sums at the
  // end.
  const pb::PBPlayerInfo before = entered.playerinfo();
  EXPECT_TRUE(before.newbiegiftbagreceived());
  EXPECT_EQ(itemCountOf(before, 194), 1);
  ASSERT_TRUE(entered.has_lucydraw());
  const pb::PBEggLuckyDraw& draw = entered.lucydraw();
  EXPECT_EQ(draw.eggprizes_size(), 8);
  ASSERT_EQ(draw.pickedegg_size(), 3);
  // A set drops duplicates, so its size proves the picks differ: 2, 2 and 5 would leave two
  // entries, not three.
  const std::set<int> picks(draw.pickedegg().begin(), draw.pickedegg().end());
  EXPECT_EQ(picks.size(), 3u);
  // Each pick is a zero-based index into the eight prizes, so 0 to 7 are the valid values.
  for (int pick : picks) EXPECT_TRUE(pick >= 0 && pick < 8) << pick;

  // The request carries an empty draw. The player sends no picks, and the prizes paid are those
  // the server picked in the enter-game answer.
  expectAnswers(ann, {ask("the prizes", pb::RECEIVE_EGG_LUCKY_REQUEST, pb::PBEggLuckyDraw(),
                          pb::RECEIVE_EGG_LUCKY_RESPONSE, pb::OK),
                      ask("the prizes again", pb::RECEIVE_EGG_LUCKY_REQUEST, pb::PBEggLuckyDraw(),
                          pb::RECEIVE_EGG_LUCKY_RESPONSE, pb::BAD_REQUEST_STATE)});
  // Claiming uses up the draw, so this entering no longer offers one, and its player record shows
  // the prizes paid once although they were asked for twice.
  const pb::PBEnterGameResponse after = enterAgain(ann);
  EXPECT_FALSE(after.has_lucydraw());
  int64_t gold = before.gold(), ingots = before.ingots();
  // Counts prizes by item, because two picks may hold the same one: if both hold item 5, the bag
  // must show two more of it than before.
  std::map<int, int> items;
  for (int pick : picks) {
    const pb::PBLuckyDrawPrize& prize = draw.eggprizes(pick);
    if (prize.has_itemid()) ++items[prize.itemid()];
    // A prize without coins or ingots reads as 0 here and adds nothing.
    gold += prize.gold();
    ingots += prize.ingots();
  }
  EXPECT_EQ(after.playerinfo().gold(), gold);
  EXPECT_EQ(after.playerinfo().ingots(), ingots);
  for (const auto& [id, count] : items) EXPECT_EQ(itemCountOf(after.playerinfo(), id), itemCountOf(before, id) + count);
}

TEST_F(RunStandinGifts, ACouponCodeGivesItsGiftBagOncePerAccount) {
  StandinPlayer ann(m_server), bob(m_server);
  ASSERT_TRUE(ann.join());
  ASSERT_TRUE(bob.join());
  using R = pb::PBItemManagementRequest;
  // The unknown code goes first, which also shows that a refused code does not use up the
  // account's right to redeem a good one.
  const auto replies = expectAnswers(
      ann, {ask<R>("a code the server does not know", pb::ITEM_MANAGEMENT_REQUEST,
                   giftRequest(pb::RECEIVE_COUPON_GIFTBAG, "NOPE1"), pb::RECEIVE_COUPON_GIFTBAG_RESPONSE,
                   pb::BAD_REQUEST_BAD_COUPON),
            ask<R>("the stand-in's code", pb::ITEM_MANAGEMENT_REQUEST, giftRequest(pb::RECEIVE_COUPON_GIFTBAG, "GIFT5"),
                   pb::RECEIVE_COUPON_GIFTBAG_RESPONSE, pb::OK),
            ask<R>("the same code again", pb::ITEM_MANAGEMENT_REQUEST, giftRequest(pb::RECEIVE_COUPON_GIFTBAG, "GIFT5"),
                   pb::RECEIVE_COUPON_GIFTBAG_RESPONSE, pb::BAD_REQUEST_GIFTBAG_RECEIVED)});
  ASSERT_EQ(replies.size(), 3u);
  // Index 1 is the accepted request, between the two refused ones.
  EXPECT_EQ(bodyOf<pb::PBReceiveCouponGiftBagResponse>(replies[1]).giftbagname(), "铜色兑换礼包");
  // Exactly one bag after two tries with the good code: the refused repeat added nothing.
  EXPECT_EQ(itemCountOf(enterAgain(ann).playerinfo(), 224), 1);
  // Another account redeems the same code for itself.
  expectAnswers(bob, {ask<R>("the code on another account", pb::ITEM_MANAGEMENT_REQUEST,
                             giftRequest(pb::RECEIVE_COUPON_GIFTBAG, "GIFT5"), pb::RECEIVE_COUPON_GIFTBAG_RESPONSE,
                             pb::OK)});
}

TEST_F(RunStandinGifts, ACreatureOfANewSpeciesBringsItsHandbookEntry) {
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  const auto& held = ann.player.illustrations();
  // The precondition of the whole test: if the player already held entry 10, the purchase would
  // bring no news.
  ASSERT_EQ(std::count(held.begin(), held.end(), 10), 0);
  pb::PBItemManagementRequest fox;
  fox.set_operation(pb::BUY_COMMODITY);
  fox.set_itemid(56);  // the fox egg: species 41, handbook entry 10
  // The buy's answer and the news (pushed as soon as the game is kept, so either may come first).
  ASSERT_TRUE(ann.game.send(pb::ITEM_MANAGEMENT_REQUEST, &fox));
  // Keyed by payload type, so the two packets may arrive in either order. Two packets of one type
  // would share a key and leave the other type's count at 0.
  std::map<int, pb::PBServerPacket> got;
  for (int i = 0; i < 2; ++i)
    if (auto packet = ann.game.receive()) got[packet->payloadtype()] = *packet;
  // The count is checked before the lookup because operator[] would insert an empty packet for a
  // missing type.
  ASSERT_EQ(got.count(pb::COMMODITY_BUY_RESPONSE), 1u);
  EXPECT_EQ(got[pb::COMMODITY_BUY_RESPONSE].code(), pb::OK);
  ASSERT_EQ(got.count(pb::ILLUSTRATION_NOTIFICATION), 1u);
  const auto entries = bodyOf<pb::PBIllustrationNotification>(got[pb::ILLUSTRATION_NOTIFICATION]);
  ASSERT_EQ(entries.illustrations_size(), 1);
  EXPECT_EQ(entries.illustrations(0), 10);
  // Copied by value: the response is a temporary, and a reference into it would dangle after this
  // statement.
  const auto kept = enterAgain(ann).playerinfo().illustrations();
  EXPECT_EQ(std::count(kept.begin(), kept.end(), 10), 1);
  // A second fox is no news.
  auto reply = ann.call(pb::ITEM_MANAGEMENT_REQUEST, fox);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->payloadtype(), pb::COMMODITY_BUY_RESPONSE);
  EXPECT_EQ(reply->code(), pb::OK);
  // A push would come before the heartbeat's answer.
  auto beat = ann.call(pb::DUMMY_REQUEST);
  ASSERT_TRUE(beat);
  // Names are compared instead of numbers so that a failure shows which packet came in place of
  // the heartbeat's answer.
  EXPECT_EQ(pb::PBPayloadType_Name(beat->payloadtype()), pb::PBPayloadType_Name(pb::DUMMY_RESPONSE));
}

}  // namespace
