// The shop: opened from the home and the user frame, its shelves and pages, buying for ingots and
// coins with the answer's credit (once, for the purchase it answers), refusals, the balance
// checks before a request, and the spinner's time-out.
#include "CConfig.h"
#include "CHomeLayer.h"
#include "CPbModel.h"
#include "CProtocolClient.h"
#include "CShopLayer.h"
#include "ConfigRows.h"
#include "HomeTestKit.h"

using namespace hometest;

namespace {

std::string text(const char* key) { return CConfig::sharedConfig()->getString(key); }

class Shop : public HomeFlowTest {
protected:
  // The home with a player of the ingots and coins given, then the shop.
  void openShop(int ingots = 35, int gold = 1200) {
    pb::PBPlayerInfo info = player(10);
    info.set_ingots(ingots);
    info.set_gold(gold);
    enterHome(info);
    tap("shopCallback");
    ASSERT_TRUE(pump([&] { return screen() == "CShopLayer"; }));
    settle(2);
  }
  CShopLayer* shop() const { return firstOf<CShopLayer>(scene()); }
  std::string label(const char* member) const {
    auto* node = dynamic_cast<eng::Label*>(findMember(shop(), member));
    return node ? node->getString() : "(none)";
  }
  bool enabled(const char* member) const {
    auto* item = dynamic_cast<eng::MenuItem*>(findMember(shop(), member));
    return item && item->isEnabled();
  }
  void chooseTab(int tab) { tapNode(shop()->getTabMenu()->getChildByTag(tab)); }
  // Chooses the goods of that id on the current tab and page.
  void chooseGoods(int goodsId) {
    const auto& goods = shop()->goodsOf(shop()->getTab());
    for (size_t i = 0; i < goods.size(); ++i)
      if (goods[i]->id == static_cast<unsigned>(goodsId))
        tapNode(shop()->getGoodsButton(static_cast<int>(i) - shop()->getPage() * CShopLayer::PAGE_SIZE));
    ASSERT_EQ(shop()->goodsOf(shop()->getTab())[static_cast<size_t>(shop()->getSelectedIndex())]->id,
              static_cast<unsigned>(goodsId));
  }
  int visibleCells() const {
    int shown = 0;
    for (int s = 0; s < CShopLayer::PAGE_SIZE; ++s)
      if (shop()->getGoodsButton(s) && shop()->getGoodsButton(s)->isVisible()) ++shown;
    return shown;
  }
  std::optional<RecordedRequest> buy() {
    tap("buyCallback");
    return nextRequest(m_game, pb::ITEM_MANAGEMENT_REQUEST);
  }
  // An unasked packet from the game server, read by the screen.
  void deliver(pb::PBPayloadType type, int code) {
    CPbModel* model = CPbModel::sharedPbModel();
    model->m_lastPayloadType = -1;
    ASSERT_TRUE(m_game.sendPacket(type, nullptr, code));
    ASSERT_TRUE(pump([&] { return model->m_lastPayloadType == type; }));
    settle(2);
  }
  int held(int itemId) const { return CPbModel::sharedPbModel()->getItemQuantity(itemId); }
  _PlayerInfo& me() const { return *CPbModel::sharedPbModel()->player(); }
};

TEST_F(Shop, OpensOnTheFirstShelfWithTheBalancesAndLeavesBackToTheHome) {
  openShop(35, 1200);
  EXPECT_EQ(label("m_pTtfCoin"), text("coin") + ":1200");
  EXPECT_EQ(label("m_pTtfIngot"), text("ingot") + ":35");
  EXPECT_EQ(shop()->getTab(), 0);
  EXPECT_EQ(visibleCells(), 13);  // the common shelf of the shipped table
  EXPECT_FALSE(enabled("m_pMiiPrevPage"));
  EXPECT_FALSE(enabled("m_pMiiNextPage"));
  EXPECT_TRUE(enabled("m_pMiiBuy"));
  EXPECT_EQ(label("m_pTtfGoodsName"), shop()->goodsOf(0)[0]->name);
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), shop());
  tap("returnCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CHomeLayer"; }));
  settle(2);
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), home());
  EXPECT_TRUE(menuEnabled("m_pMenu"));
}

TEST_F(Shop, TheUserFrameOpensItToo) {
  enterHome(player(10));
  tap("CUserFrameLayer::shopCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CShopLayer"; }));
}

TEST_F(Shop, ShelvesAndPages) {
  openShop();
  chooseTab(1);  // advanced goods: sixteen rows, two pages
  settle(1);
  EXPECT_EQ(shop()->getTab(), 1);
  EXPECT_EQ(visibleCells(), 15);
  EXPECT_FALSE(enabled("m_pMiiPrevPage"));
  EXPECT_TRUE(enabled("m_pMiiNextPage"));
  tap("nextPageCallback");
  settle(1);
  EXPECT_EQ(shop()->getPage(), 1);
  EXPECT_EQ(visibleCells(), 1);
  EXPECT_EQ(shop()->getSelectedIndex(), 15);
  EXPECT_TRUE(enabled("m_pMiiPrevPage"));
  EXPECT_FALSE(enabled("m_pMiiNextPage"));
  tap("prevPageCallback");
  settle(1);
  EXPECT_EQ(visibleCells(), 15);
  // The same tab again keeps the page; another tab starts on its first page.
  tap("nextPageCallback");
  chooseTab(1);
  EXPECT_EQ(shop()->getPage(), 1);
  chooseTab(2);  // creatures: five eggs, the attribute picture shown
  settle(1);
  EXPECT_EQ(shop()->getPage(), 0);
  EXPECT_EQ(visibleCells(), 5);
  EXPECT_TRUE(findMember(shop(), "m_pGoodsAttr")->isVisible());
  // The hidden cells come back, reused, on a fuller shelf.
  eng::MenuItemImage* reused = shop()->getGoodsButton(10);
  chooseTab(1);
  settle(1);
  EXPECT_EQ(shop()->getGoodsButton(10), reused);
  EXPECT_TRUE(reused->isVisible());
}

TEST_F(Shop, BadgesAndThePriceBeforeADiscount) {
  openShop();
  chooseTab(1);
  settle(1);
  const auto& goods = shop()->goodsOf(1);
  for (int s = 0; s < CShopLayer::PAGE_SIZE; ++s) {
    const _GoodsShelvesCfg& row = *goods[static_cast<size_t>(s)];
    SCOPED_TRACE(row.id);
    const char* frame = CShopLayer::getStateFrame(row.goodsState);
    EXPECT_EQ(shop()->getGoodsBadge(s)->isVisible(), frame != nullptr);
    if (frame) {
      EXPECT_EQ(shop()->getGoodsBadge(s)->displayFrameName(), frame);
    }
  }
  chooseGoods(8);  // the lucky rune, on promotion
  EXPECT_TRUE(findMember(shop(), "m_pTtfOriginalCost")->isVisible());
  EXPECT_EQ(label("m_pTtfOriginalCost"), text("originalCost") + ":20" + text("ingot"));
  EXPECT_EQ(label("m_pTtfGoodsPrice"), text("price") + ":15" + text("ingot"));
  chooseGoods(4);
  EXPECT_FALSE(findMember(shop(), "m_pTtfOriginalCost")->isVisible());
  EXPECT_EQ(CShopLayer::getStateFrame("sczt9"), nullptr);
}

TEST_F(Shop, AnAnsweredPurchaseTakesThePriceAndPutsTheGoodsInTheBagOnce) {
  openShop(35, 1200);
  chooseGoods(2);  // a coin price: 500
  auto request = buy();
  ASSERT_TRUE(request);
  const auto& body = request->as<pb::PBItemManagementRequest>();
  EXPECT_EQ(body.operation(), pb::BUY_COMMODITY);
  EXPECT_EQ(body.itemid(), 2);
  EXPECT_FALSE(body.has_itemcount());
  EXPECT_FALSE(menuEnabled("m_pMenu", shop()));
  replyAndSettle(m_game, *request, pb::COMMODITY_BUY_RESPONSE, nullptr, 0);
  EXPECT_EQ(me().gold, 700);
  EXPECT_EQ(me().ingots, 35);
  EXPECT_EQ(held(2), 1);
  EXPECT_EQ(label("m_pTtfCoin"), text("coin") + ":700");
  EXPECT_TRUE(menuEnabled("m_pMenu", shop()));
  EXPECT_EQ(toasts(), std::vector<std::string>{text("buysuccess")});
  // A second answer has no purchase left to credit.
  deliver(pb::COMMODITY_BUY_RESPONSE, 0);
  EXPECT_EQ(me().gold, 700);
  EXPECT_EQ(held(2), 1);
  // A gift box for ingots: one box enters the bag.
  chooseTab(4);
  settle(1);
  chooseGoods(40);
  request = buy();
  ASSERT_TRUE(request);
  replyAndSettle(m_game, *request, pb::COMMODITY_BUY_RESPONSE, nullptr, 0);
  EXPECT_EQ(me().ingots, 10);
  EXPECT_EQ(held(40), 1);
  EXPECT_EQ(label("m_pTtfIngot"), text("ingot") + ":10");
}

TEST_F(Shop, AnEggHatchesInTheRestPenWithTheRecordAskedAgainAndVipGoodsEnterTheBagAtOnce) {
  openShop(500, 0);
  chooseTab(2);
  settle(1);
  chooseGoods(53);
  auto request = buy();
  ASSERT_TRUE(request);
  replyAndSettle(m_game, *request, pb::COMMODITY_BUY_RESPONSE, nullptr, 0);
  EXPECT_EQ(me().ingots, 450);
  EXPECT_EQ(me().bagUsed, 0);
  // The creature hatched in the rest pen comes with the record asked again.
  pb::PBPlayerInfo server = player(10, {{11, 1, 0}});
  server.set_ingots(450);
  server.set_gold(0);
  answerRecordAskedAgain(m_game, &server);
  ASSERT_EQ(me().sprites.size(), 1u);
  EXPECT_EQ(me().sprites[0]->creatureId, 11);
  EXPECT_EQ(me().ingots, 450);
  // The VIP shelf: a money bag, as the server puts it into the bag.
  chooseTab(3);
  settle(1);
  chooseGoods(15);
  request = buy();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->as<pb::PBItemManagementRequest>().itemid(), 15);
  replyAndSettle(m_game, *request, pb::COMMODITY_BUY_RESPONSE, nullptr, 0);
  EXPECT_EQ(me().ingots, 430);
  EXPECT_EQ(held(15), 1);
  EXPECT_EQ(me().bagUsed, 1);
  EXPECT_EQ(label("m_pTtfIngot"), text("ingot") + ":430");
}

TEST_F(Shop, RefusalsShowTheirTextAndChangeNothing) {
  const std::pair<int, const char*> cases[] = {{pb::BAD_REQUEST_NO_BAG_SPACE, "storageFullCannotBuy"},
                                               {pb::BAD_REQUEST, "buyFail"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    restart();
    openShop(35, 1200);
    chooseGoods(2);
    auto request = buy();
    ASSERT_TRUE(request);
    replyAndSettle(m_game, *request, pb::BAD_REQUEST_RESPONSE, nullptr, c.first);
    EXPECT_EQ(dialogText(), text(c.second));
    EXPECT_EQ(me().gold, 1200);
    EXPECT_EQ(held(2), 0);
    tapNode(findMember(scene(), "m_pMenuItemClose"));
    settle(1);
    EXPECT_EQ(dialogCount(), 0);
    EXPECT_TRUE(menuEnabled("m_pMenu", shop()));
  }
}

TEST_F(Shop, TooFewIngotsOrCoinsOpenADialogAndSendNothing) {
  openShop(4, 100);
  chooseGoods(1);  // 5 ingots
  tap("buyCallback");
  settle(2);
  EXPECT_EQ(dialogText(), text("vcoinlack"));
  tapNode(findMember(scene(), "m_pMenuItemOk"));
  settle(1);
  chooseGoods(2);  // 500 coins
  tap("buyCallback");
  settle(2);
  EXPECT_EQ(dialogText(), text("coinlack"));
  EXPECT_EQ(m_game.countRequests(pb::ITEM_MANAGEMENT_REQUEST), 0);
  // While the dialog is open the recharge button does nothing more.
  tap("rechargeCallback");
  EXPECT_EQ(dialogCount(), 1);
}

TEST_F(Shop, AnswersToNothingAndOtherRepliesCreditNothing) {
  openShop(35, 1200);
  deliver(pb::COMMODITY_BUY_RESPONSE, 0);
  EXPECT_EQ(me().gold, 1200);
  EXPECT_EQ(me().bagUsed, 0);
  chooseGoods(2);
  auto request = buy();
  ASSERT_TRUE(request);
  // Another reply in between is no answer to the purchase.
  deliver(pb::EQUIPT_SELL_RESPONSE, 0);
  EXPECT_EQ(me().gold, 1200);
  EXPECT_EQ(shop()->pendingCount(), 1u);
  replyAndSettle(m_game, *request, pb::COMMODITY_BUY_RESPONSE, nullptr, 0);
  EXPECT_EQ(me().gold, 700);
}

// A purchase whose spinner timed out is given up but owed: the shop works again, the late answer
// pays and adds nothing, and the purchase made since is paid by its own answer alone.
// A purchase given up at its time-out: its late answer tells and pays nothing by itself, and the
// next purchase gets its own answer. The server carried the first one out, so the client asks for
// its record again, and the server's (both purchases paid) replaces what the client counted.
TEST_F(Shop, APurchaseGivenUpAtItsTimeOutTellsNothingAndTheServersRecordFollows) {
  openShop(35, 1200);
  chooseGoods(2);
  auto request = buy();
  ASSERT_TRUE(request);
  advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
  EXPECT_TRUE(menuEnabled("m_pMenu", shop()));
  EXPECT_EQ(dialogCount(), 0);
  EXPECT_TRUE(toasts().empty());
  auto next = buy();
  ASSERT_TRUE(next);
  replyAndSettle(m_game, *request, pb::COMMODITY_BUY_RESPONSE, nullptr, 0);
  EXPECT_EQ(me().gold, 1200);
  EXPECT_EQ(held(2), 0);
  EXPECT_TRUE(toasts().empty());
  EXPECT_FALSE(menuEnabled("m_pMenu", shop()));
  EXPECT_EQ(shop()->pendingCount(), 1u);
  auto again = nextRequest(m_game, pb::PLAYER_INFO_REQUEST);
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->as<pb::PBPlayerInfoRequest>().isbriefinfo());
  replyAndSettle(m_game, *next, pb::COMMODITY_BUY_RESPONSE, nullptr, 0);
  EXPECT_EQ(me().gold, 700);
  EXPECT_EQ(held(2), 1);
  EXPECT_TRUE(menuEnabled("m_pMenu", shop()));
  EXPECT_EQ(toasts(), std::vector<std::string>{text("buysuccess")});

  pb::PBPlayerInfoResponse record;
  pb::PBPlayerInfo& server = *record.mutable_playerinfo();
  server = player(10);
  server.set_ingots(35);
  server.set_gold(200);
  pb::PBItemInfo* bought = server.add_playercommodities();
  bought->set_itemid(2);
  bought->set_itemcount(2);
  replyAndSettle(m_game, *again, pb::PLAYER_INFO_RESPONSE, &record, 0);
  EXPECT_EQ(me().gold, 200);
  EXPECT_EQ(held(2), 2);
  EXPECT_EQ(label("m_pTtfCoin"), text("coin") + ":200");
  EXPECT_EQ(toasts(), std::vector<std::string>{text("buysuccess")});
  EXPECT_TRUE(menuEnabled("m_pMenu", shop()));
}

// The same with the shop left and opened again before the late answer: the new shop never takes
// the first purchase's answer (a refusal here) for its own, and its own answer pays once.
TEST_F(Shop, ALateAnswerToAPurchaseOfAShopClosedSinceAnswersNothingOfTheNewShop) {
  openShop(35, 1200);
  chooseGoods(2);
  auto first = buy();
  ASSERT_TRUE(first);
  advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
  tap("returnCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CHomeLayer"; }));
  tap("shopCallback");
  ASSERT_TRUE(pump([&] { return screen() == "CShopLayer"; }));
  settle(2);
  chooseGoods(2);
  auto second = buy();
  ASSERT_TRUE(second);
  replyAndSettle(m_game, *first, pb::BAD_REQUEST_RESPONSE, nullptr, pb::BAD_REQUEST_NO_BAG_SPACE);
  EXPECT_EQ(dialogCount(), 0);
  EXPECT_TRUE(toasts().empty());
  EXPECT_EQ(shop()->pendingCount(), 1u);
  EXPECT_FALSE(menuEnabled("m_pMenu", shop()));
  replyAndSettle(m_game, *second, pb::COMMODITY_BUY_RESPONSE, nullptr, 0);
  EXPECT_EQ(me().gold, 700);
  EXPECT_EQ(held(2), 1);
  EXPECT_EQ(toasts(), std::vector<std::string>{text("buysuccess")});
  EXPECT_TRUE(menuEnabled("m_pMenu", shop()));
}

TEST_F(Shop, TheRechargeButtonSaysItIsComing) {
  openShop();
  tap("rechargeCallback");
  settle(1);
  EXPECT_EQ(dialogText(), text("comingSoon"));
}

}  // namespace
