// What the stand-in adds for the answers the client credits itself, over real sockets, as the
// client reads it: VIP goods in the bag, a gift bag's extra piece in the own record, a coupon's
// gift bag named as the gift table names it, and the payment back-end's credit of a paid order,
// once, in the saved game and the own record.
#include <gtest/gtest.h>

#include "CConfig.h"
#include "HttpTestServer.h"
#include "StandinPlayer.h"

namespace {

using namespace runtest;

pb::PBItemManagementRequest itemRequest(pb::PBItemOperation operation, int itemId = 0) {
  pb::PBItemManagementRequest request;
  request.set_operation(operation);
  if (itemId) request.set_itemid(itemId);
  return request;
}

class RunStandinAgree : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(m_dir.path().empty());
    ASSERT_TRUE(m_server.start(m_dir / "state", m_dir.path())) << m_server.log();
  }
  void TearDown() override { EXPECT_EQ(m_server.stop(), 0) << m_server.log(); }
  std::pair<int, std::string> pay(const std::string& account, const std::string& order, const std::string& product) {
    return httpAsk("POST", m_server.http,
                   "/payment?account=" + eng::test::urlEncode(account) + "&order=" + order + "&product=" + eng::test::urlEncode(product));
  }

  TempDir m_dir;
  Standin m_server;
};

TEST_F(RunStandinAgree, VipGoodsEnterTheBagAsTheClientCountsThem) {
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  expectAnswers(ann, {ask("a middle purse off the VIP shelf", pb::ITEM_MANAGEMENT_REQUEST,
                          itemRequest(pb::BUY_COMMODITY, 15), pb::COMMODITY_BUY_RESPONSE, pb::OK)});
  const pb::PBPlayerInfo after = ownRecord(ann);
  EXPECT_EQ(itemCountOf(after, 15), itemCountOf(ann.player, 15) + 1);
  EXPECT_EQ(after.ingots(), ann.player.ingots() - 20);
}

TEST_F(RunStandinAgree, AGiftBagsExtraPieceIsInTheOwnRecord) {
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  expectAnswers(ann, {ask("the gift bag", pb::ITEM_MANAGEMENT_REQUEST, itemRequest(pb::RECEIVE_NEWBIE_GIFTBAG),
                          pb::RECEIVE_NEWBIE_GIFTBAG_RESPONSE, pb::OK),
                      ask("opening it", pb::ITEM_MANAGEMENT_REQUEST, itemRequest(pb::USE_NEWBIE_GIFTBAG, 194),
                          pb::USE_NEWBIE_GIFTBAG_RESPONSE, pb::OK)});
  const pb::PBPlayerInfo after = ownRecord(ann);
  int pieces = 0;
  for (const pb::PBPlayerEquipment& piece : after.playerequipments())
    if (piece.itemid() == 131 && !piece.equipt()) ++pieces;
  EXPECT_EQ(pieces, 1);
  EXPECT_EQ(itemCountOf(after, 194), 0);
}

TEST_F(RunStandinAgree, ARedeemedCouponsBagIsNamedAsTheGiftTableNamesIt) {
  StandinPlayer ann(m_server);
  ASSERT_TRUE(ann.join());
  pb::PBItemManagementRequest request = itemRequest(pb::RECEIVE_COUPON_GIFTBAG);
  request.set_coupon("GIFT5");
  const auto replies = expectAnswers(ann, {ask("the coupon", pb::ITEM_MANAGEMENT_REQUEST, request,
                                               pb::RECEIVE_COUPON_GIFTBAG_RESPONSE, pb::OK)});
  ASSERT_EQ(replies.size(), 1u);
  CConfig tables;
  tables.loadNewPlayerGiftCfg((std::string(testpaths::resourcesDir()) + "/config/NewPlayerGift.csv").c_str());
  ASSERT_NE(tables.getNewPlayerGiftCfg(224), nullptr);
  EXPECT_EQ(bodyOf<pb::PBReceiveCouponGiftBagResponse>(replies[0]).giftbagname(), tables.getNewPlayerGiftCfg(224)->name);
  EXPECT_EQ(itemCountOf(ownRecord(ann), 224), 1);
}

TEST_F(RunStandinAgree, APaidOrderIsCreditedOnceToItsAccount) {
  StandinPlayer ann(m_server), bob(m_server);
  ASSERT_TRUE(ann.join());
  ASSERT_TRUE(bob.join());
  const std::string account = ann.login.generatedusername();
  ASSERT_FALSE(account.empty());
  const int ingots = ann.player.ingots(), gold = ann.player.gold();
  EXPECT_EQ(pay(account, "4711", "一小堆元宝"), std::make_pair(200, std::string("credited\n")));
  EXPECT_EQ(ownRecord(ann).ingots(), ingots + 60);
  // The same order again credits nothing; a coin offer gives coins.
  EXPECT_EQ(pay(account, "4711", "一小堆元宝"), std::make_pair(200, std::string("already credited\n")));
  EXPECT_EQ(pay(account, "4712", "金币大礼").first, 200);
  const pb::PBPlayerInfo after = ownRecord(ann);
  EXPECT_EQ(after.ingots(), ingots + 60);
  EXPECT_EQ(after.gold(), gold + 50000);
  // Notices naming no account, no offer or no order change nothing.
  const struct {
    std::string account, order, product;
    int status;
  } refused[] = {{"nobody", "5000", "一小堆元宝", 404},
                 {account, "5001", "a cart of gold", 404},
                 {account, "", "一小堆元宝", 400},
                 {account, "-3", "一小堆元宝", 400},
                 {account, "12x", "一小堆元宝", 400}};
  for (const auto& r : refused) EXPECT_EQ(pay(r.account, r.order, r.product).first, r.status) << r.order;
  EXPECT_EQ(httpAsk("POST", m_server.http, "/payment?account=%ZZ&order=1&product=x").first, 400);
  EXPECT_EQ(ownRecord(ann).ingots(), ingots + 60);
  EXPECT_EQ(ownRecord(bob).ingots(), bob.player.ingots());
  // The credit is in the saved game: a new entering shows it.
  ASSERT_TRUE(ann.enter());
  EXPECT_EQ(ann.player.ingots(), ingots + 60);
}

}  // namespace
