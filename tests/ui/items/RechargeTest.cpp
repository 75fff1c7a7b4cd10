// The recharge screen: its tiles from the recharge table, the busy spinner the Java host shows and
// hides, the payment call with a fresh order number, a confirmation that asks for the credited
// record once, and the screen laid over the shop, which it covers until it closes.
#include <jni.h>

#include <cstdio>
#include <set>

#include "CConfig.h"
#include "CConstants.h"
#include "CPbModel.h"
#include "CRechargeLayer.h"
#include "CRotateLoadingLayer.h"
#include "CProtocolClient.h"
#include "CRunTimeData.h"
#include "CShopLayer.h"
#include "CUiTools.h"
#include "CUserFrameLayer.h"
#include "HomeTestKit.h"
#include "JniBridge.h"
#include "Touchable.h"
#include "UiTestKit.h"
#include "eng/FileUtils.h"
#include "eng/JavaBridge.h"

using namespace uitest;

extern "C" {
JNIEXPORT void JNICALL Java_com_brisvale_ShopHandler_nativeBuySuccess(JNIEnv*, jclass, jint);
JNIEXPORT void JNICALL Java_com_brisvale_ShopHandler_nativeHideWaitingLayer(JNIEnv*, jclass);
}

namespace {

class Recharge : public UiFlowTest {
protected:
  void SetUp() override {
    UiFlowTest::SetUp();
    if (HasFatalFailure()) return;
    eng::JavaBridge::testHost().clear();
    CConfig::sharedConfig()->loadRechargeCfg(eng::FileUtils::get()->fullPath("config/recharge.csv").c_str());
    ASSERT_GT(CConfig::sharedConfig()->getRechargeCfgCount(), 0);
    eng::Scene* first = eng::Scene::create();
    m_pLayer = CRechargeLayer::create();
    first->addChild(m_pLayer, 0, CRechargeLayer::TAG);
    runScene(first);
    CPbModel::sharedPbModel()->setData(CPbModel::MODEL_PLAYER_INFO, new _PlayerInfo());
  }
  void TearDown() override {
    eng::JavaBridge::testHost().clear();
    UiFlowTest::TearDown();
  }
  void defineBuy() {
    eng::JavaBridge::testHost().define(CConstants::JNI_CLASSNAME, "buy", CRechargeLayer::BUY_SIGNATURE,
                                       [](const std::vector<eng::JavaValue>&) { return eng::JavaValue(); });
  }
  int spinners() { return static_cast<int>(allOf<CRotateLoadingLayer>(scene()).size()); }
  _PlayerInfo* player() { return CPbModel::sharedPbModel()->player(); }

  CRechargeLayer* m_pLayer = nullptr;
};

TEST_F(Recharge, TheHostShowsAndHidesOneSpinner) {
  jnibridge::showWaitingLayer();
  jnibridge::showWaitingLayer();
  EXPECT_EQ(spinners(), 1);
  jnibridge::hideWaitingLayer();
  EXPECT_EQ(spinners(), 0);
  jnibridge::showWaitingLayer();
  harness().advance(CUiTools::SPINNER_TIMEOUT + 0.1f);
  EXPECT_EQ(spinners(), 0);
}

TEST_F(Recharge, APurchaseHandsTheOfferToTheHostWithItsOrderNumber) {
  defineBuy();
  CRunTimeData::sharedRunTimeData()->setDataString(CRunTimeData::RT_ACCOUNT_NAME, "ann");
  ASSERT_TRUE(m_pLayer->startPurchase(0));
  EXPECT_EQ(spinners(), 1);
  const _RechargeCfg* offer = CConfig::sharedConfig()->getRechargeCfg(0);
  auto calls = eng::JavaBridge::testHost().calls();
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].args.size(), 7u);
  EXPECT_EQ(calls[0].args[0].s, offer->goodsName);
  EXPECT_FLOAT_EQ(calls[0].args[1].f, offer->price);
  EXPECT_EQ(calls[0].args[2].i, offer->amount);
  EXPECT_EQ(calls[0].args[3].i, m_pLayer->pendingOrderNumber());
  EXPECT_EQ(calls[0].args[4].s, "ann");
  EXPECT_EQ(calls[0].args[5].s, CConfig::sharedConfig()->getString("item_ingot_name"));
  EXPECT_FALSE(m_pLayer->startPurchase(-1));
}

TEST_F(Recharge, WithoutTheHostMethodNothingIsBought) {
  ASSERT_TRUE(m_pLayer->startPurchase(0));
  EXPECT_TRUE(harness().log().contains("CRechargeLayer::buyGoods jni:" + CConstants::JNI_CLASSNAME + ":buy not exist"));
  EXPECT_EQ(eng::JavaBridge::testHost().calls().size(), 0u);
}

// The payment service's back-end credits the game server: a confirmation of the pending order asks
// for the player's record once, and credits nothing by itself.
TEST_F(Recharge, AConfirmationOfThePendingOrderAsksForTheRecordOnce) {
  defineBuy();
  ASSERT_TRUE(m_pLayer->startPurchase(0));
  const int order = m_pLayer->pendingOrderNumber();
  jnibridge::buySuccess(order + 1);
  EXPECT_EQ(m_pLayer->pendingOffer(), -1);
  ASSERT_TRUE(m_pLayer->startPurchase(0));
  const int second = m_pLayer->pendingOrderNumber();
  jnibridge::buySuccess(second);
  jnibridge::buySuccess(order);
  jnibridge::buySuccess(second);
  EXPECT_EQ(player()->ingots, 0);
  EXPECT_EQ(harness().log().count("CRechargeLayer::buySuccess  order " + std::to_string(second) +
                                  " paid: asking for the credited record"),
            1);
  EXPECT_EQ(harness().log().count("paid: asking for the credited record"), 1);
}

TEST_F(Recharge, ACoinOfferNamesCoinsToTheHost) {
  defineBuy();
  int coinRow = -1;
  for (int i = 0; i < CConfig::sharedConfig()->getRechargeCfgCount(); ++i)
    if (CConfig::sharedConfig()->getRechargeCfg(i)->currency == 1) coinRow = i;
  ASSERT_GE(coinRow, 0);
  ASSERT_TRUE(m_pLayer->startPurchase(coinRow));
  EXPECT_EQ(eng::JavaBridge::testHost().calls().at(0).args.at(5).s, CConfig::sharedConfig()->getString("item_coin_name"));
  jnibridge::buySuccess(m_pLayer->pendingOrderNumber());
  EXPECT_EQ(player()->gold, 0);
  EXPECT_EQ(player()->ingots, 0);
}

}  // namespace

namespace {

// The screen as the runner opens it from its scene file over the running scene.
class RechargeScreen : public UiFlowTest {
protected:
  void SetUp() override {
    UiFlowTest::SetUp();
    if (HasFatalFailure()) return;
    eng::JavaBridge::testHost().clear();
    runScene(eng::Scene::create());
    CPbModel::sharedPbModel()->setData(CPbModel::MODEL_PLAYER_INFO, new _PlayerInfo());
    m_pLayer = CRechargeLayer::openOnRunningScene("test");
    ASSERT_NE(m_pLayer, nullptr);
    settle(1);
  }
  void TearDown() override {
    eng::JavaBridge::testHost().clear();
    UiFlowTest::TearDown();
  }
  std::vector<CRechargeItem*> tiles() { return allOf<CRechargeItem>(m_pLayer); }
  std::string frameOf(CRechargeItem* tile, const char* member) {
    auto* sprite = dynamic_cast<eng::SpriteNode*>(findMember(tile, member));
    return sprite && sprite->isVisible() ? sprite->displayFrameName() : "(hidden)";
  }
  CRechargeLayer* m_pLayer = nullptr;
};

TEST_F(RechargeScreen, TheOffersOfTheTableShowAsTilesAtTheirMarkers) {
  EXPECT_EQ(m_pLayer->getParent(), scene());
  EXPECT_EQ(m_pLayer->getTag(), CRechargeLayer::TAG);
  EXPECT_EQ(jnibridge::shownRechargeLayer(), m_pLayer);
  EXPECT_EQ(CRechargeLayer::openOnRunningScene("again"), m_pLayer);  // one at a time
  CConfig* config = CConfig::sharedConfig();
  const auto shown = tiles();
  ASSERT_EQ(static_cast<int>(shown.size()), std::min(config->getRechargeCfgCount(), CRechargeLayer::MAX_OFFERS));
  for (CRechargeItem* tile : shown) {
    SCOPED_TRACE(tile->getTag());
    const _RechargeCfg* row = config->getRechargeCfg(tile->getTag());
    ASSERT_NE(row, nullptr);
    const eng::Point marker = findMember(m_pLayer, "m_pItemBg" + std::to_string(tile->getTag()))->getPosition();
    EXPECT_EQ(tile->getPosition(), eng::Point(marker.x - 240, marker.y - 160));
    const char* badges[] = {"(hidden)", "charge_item_new.png", "charge_item_hot.png", "charge_item_promt.png"};
    EXPECT_EQ(frameOf(tile, "m_pState"), badges[row->badge >= 1 && row->badge <= 3 ? row->badge : 0]);
    auto* price = dynamic_cast<eng::BitmapLabel*>(findMember(tile, "m_pBmfPrice"));
    char text[32];
    std::snprintf(text, sizeof text, "$%.2f", static_cast<double>(row->price));
    EXPECT_EQ(price->getString(), text);
    if (row->currency == 1) {
      EXPECT_EQ(frameOf(tile, "m_pIcon"), "recharge_coin_icon.png");  // the scene file's
    }
  }
}

TEST_F(RechargeScreen, TheIngotIconGrowsWithTheAmount) {
  CRechargeItem* tile = tiles().at(0);
  const struct {
    int amount;
    const char* icon;
  } cases[] = {{100, "recharge_ingot_icon1.png"},  {101, "recharge_ingot_icon2.png"}, {3000, "recharge_ingot_icon2.png"},
               {5000, "recharge_ingot_icon3.png"}, {30000, "recharge_ingot_icon4.png"}, {30001, "recharge_ingot_icon5.png"}};
  for (const auto& c : cases) {
    tile->updateInfo(1.0f, c.amount, 0, 0);
    EXPECT_EQ(frameOf(tile, "m_pIcon"), c.icon) << c.amount;
    EXPECT_EQ(frameOf(tile, "m_pState"), "(hidden)");
  }
}

TEST_F(RechargeScreen, ATileBuysThroughTheHostAndItsPostedConfirmationAsksForTheRecord) {
  std::vector<int> orders;
  eng::JavaBridge::testHost().define(CConstants::JNI_CLASSNAME, "buy", CRechargeLayer::BUY_SIGNATURE,
                                     [&](const std::vector<eng::JavaValue>& args) {
                                       orders.push_back(args.at(3).i);
                                       return eng::JavaValue();
                                     });
  CRechargeItem* tile = tiles().at(2);
  tapNode(findCallback(tile, "buyCallback"));
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_TRUE(harness().log().contains("buyCallback  tag=2"));
  EXPECT_EQ(m_pLayer->pendingOffer(), 2);
  EXPECT_EQ(orders[0], m_pLayer->pendingOrderNumber());
  EXPECT_FALSE(dynamic_cast<eng::Menu*>(findMember(m_pLayer, "m_pMenu"))->isEnabled());  // the spinner
  Java_com_brisvale_ShopHandler_nativeHideWaitingLayer(nullptr, nullptr);
  Java_com_brisvale_ShopHandler_nativeBuySuccess(nullptr, nullptr, orders[0]);
  const std::string asked = "order " + std::to_string(orders[0]) + " paid: asking for the credited record";
  EXPECT_FALSE(harness().log().contains(asked));  // not before the next frame
  settle(1);
  EXPECT_TRUE(harness().log().contains(asked));
  EXPECT_EQ(CPbModel::sharedPbModel()->player()->ingots, 0);  // the server's record brings the credit
  EXPECT_TRUE(dynamic_cast<eng::Menu*>(findMember(m_pLayer, "m_pMenu"))->isEnabled());
  tap("CRechargeLayer::closeCallback");
  settle(1);
  EXPECT_EQ(jnibridge::shownRechargeLayer(), nullptr);
}

// Two screens draw their numbers apart, and each purchase draws a new one.
TEST_F(RechargeScreen, OrderNumbersAreDrawnAfresh) {
  std::set<int> numbers;
  for (int i = 0; i < 8; ++i) {
    CRechargeLayer* other = CRechargeLayer::create();
    numbers.insert(other->pendingOrderNumber());
  }
  EXPECT_GE(numbers.size(), 7u);
  const int before = m_pLayer->pendingOrderNumber();
  ASSERT_TRUE(m_pLayer->startPurchase(0));
  EXPECT_NE(m_pLayer->pendingOrderNumber(), before);
}

}  // namespace

namespace {

// The recharge screen laid over the shop as the runner lays it: it covers the shop, the credit is
// the server's record, and closing hands the shop its menus and the connection back.
class RechargeOverShop : public hometest::HomeFlowTest {
protected:
  void openShop(int ingots) {
    pb::PBPlayerInfo info = hometest::player(10);
    info.set_ingots(ingots);
    info.set_gold(300);
    enterHome(info);
    tap("shopCallback");
    ASSERT_TRUE(pump([&] { return screen() == "CShopLayer"; }));
    settle(2);
    eng::JavaBridge::testHost().define(CConstants::JNI_CLASSNAME, "buy", CRechargeLayer::BUY_SIGNATURE,
                                       [&](const std::vector<eng::JavaValue>& args) {
                                         m_iOrder = args.at(3).i;
                                         return eng::JavaValue();
                                       });
    m_pLayer = CRechargeLayer::openOnRunningScene("test");
    ASSERT_NE(m_pLayer, nullptr);
    settle(1);
  }
  void TearDown() override {
    eng::JavaBridge::testHost().clear();
    HomeFlowTest::TearDown();
  }
  CShopLayer* shop() const { return firstOf<CShopLayer>(scene()); }
  std::string shopLabel(const char* member) const {
    auto* node = dynamic_cast<eng::Label*>(findMember(shop(), member));
    return node ? node->getString() : "(none)";
  }
  // Whether every line of the buttons list is one of the recharge screen's (its own buttons and
  // the cover that makes it modal).
  bool onlyRechargeButtons() const {
    const auto lines = eng::test::touchableLines(scene());
    for (const std::string& line : lines)
      if (line.find("CRechargeLayer::") == std::string::npos && line.find("CRechargeItem::") == std::string::npos &&
          line.find("ModalLayer") == std::string::npos)
        return false;
    return !lines.empty();
  }
  void expectCreditAskedAgain(int creditedAsk, const char* lastToast);

  CRechargeLayer* m_pLayer = nullptr;
  int m_iOrder = -1;
};

TEST_F(RechargeOverShop, ItCoversTheShopAndTheCreditIsTheServersRecord) {
  openShop(1000);
  EXPECT_EQ(m_pLayer->coveredScreen(), shop());
  EXPECT_TRUE(onlyRechargeButtons());
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(m_pLayer));
  tapNode(findCallback(allOf<CRechargeItem>(m_pLayer).at(0), "buyCallback"));
  ASSERT_GT(m_iOrder, 0);
  Java_com_brisvale_ShopHandler_nativeHideWaitingLayer(nullptr, nullptr);
  Java_com_brisvale_ShopHandler_nativeBuySuccess(nullptr, nullptr, m_iOrder);
  auto ask = nextRequest(m_game, pb::PLAYER_INFO_REQUEST);
  ASSERT_TRUE(ask);
  EXPECT_FALSE(ask->as<pb::PBPlayerInfoRequest>().isbriefinfo());
  const int amount = CConfig::sharedConfig()->getRechargeCfg(0)->amount;
  pb::PBPlayerInfoResponse record;
  *record.mutable_playerinfo() = hometest::player(10);
  record.mutable_playerinfo()->set_playerid(CPbModel::sharedPbModel()->player()->playerId);
  record.mutable_playerinfo()->set_ingots(1000 + amount);
  record.mutable_playerinfo()->set_gold(300);
  replyAndSettle(m_game, *ask, pb::PLAYER_INFO_RESPONSE, &record);
  EXPECT_EQ(CPbModel::sharedPbModel()->player()->ingots, 1000 + amount);
  EXPECT_EQ(shopLabel("m_pTtfIngot"), CConfig::sharedConfig()->getString("ingot") + ":" + std::to_string(1000 + amount));
  EXPECT_TRUE(onlyRechargeButtons());
  // Closing: the shop's buttons and its observer come back, and it buys again.
  tap("CRechargeLayer::closeCallback");
  settle(1);
  EXPECT_EQ(jnibridge::shownRechargeLayer(), nullptr);
  EXPECT_EQ(CProtocolClient::sharedProtocolClient()->getObserver(), static_cast<IObserver*>(shop()));
  EXPECT_TRUE(menuEnabled("m_pMenu", shop()));
  tap("buyCallback");
  EXPECT_TRUE(nextRequest(m_game, pb::ITEM_MANAGEMENT_REQUEST));
}

// A record that does not show the credit yet: the player is told it is being credited, and the
// record is asked for again 2, 4 and 8 s after each answer, until the credit shows (the player is
// told so) or the last try, after which the player is told it has not come yet. creditedAsk is the
// ask (1 the first) whose record shows the credit, 0 for none.
void RechargeOverShop::expectCreditAskedAgain(int creditedAsk, const char* lastToast) {
  openShop(1000);
  if (HasFatalFailure()) return;
  CRechargeLayer* layer = m_pLayer;
  tapNode(findCallback(allOf<CRechargeItem>(layer).at(0), "buyCallback"));
  Java_com_brisvale_ShopHandler_nativeHideWaitingLayer(nullptr, nullptr);
  Java_com_brisvale_ShopHandler_nativeBuySuccess(nullptr, nullptr, m_iOrder);
  const int amount = CConfig::sharedConfig()->getRechargeCfg(0)->amount;
  const float delays[] = {2.0f, 4.0f, 8.0f};
  for (int ask = 1; ask <= 4; ++ask) {
    SCOPED_TRACE(ask);
    if (ask > 1) {
      advance(delays[ask - 2] - 0.25f);
      EXPECT_FALSE(m_game.awaitRequest(pb::PLAYER_INFO_REQUEST, 0).has_value());  // not before its time
    }
    auto record = nextRequest(m_game, pb::PLAYER_INFO_REQUEST, 30);
    ASSERT_TRUE(record);
    pb::PBPlayerInfoResponse answer;
    *answer.mutable_playerinfo() = hometest::player(10);
    answer.mutable_playerinfo()->set_playerid(CPbModel::sharedPbModel()->player()->playerId);
    answer.mutable_playerinfo()->set_ingots(ask == creditedAsk ? 1000 + amount : 1000);
    answer.mutable_playerinfo()->set_gold(300);
    replyAndSettle(m_game, *record, pb::PLAYER_INFO_RESPONSE, &answer);
    const std::vector<std::string> told = toasts();
    if (ask == creditedAsk || ask == 4) {
      EXPECT_EQ(told, std::vector<std::string>{CConfig::sharedConfig()->getString(lastToast)});
      break;
    }
    // The word that the credit is coming is said once, at the first record without it.
    if (ask == 1) {
      EXPECT_EQ(told, std::vector<std::string>{CConfig::sharedConfig()->getString("rechargeCrediting")});
    } else {
      EXPECT_TRUE(told.empty());
    }
    EXPECT_TRUE(layer->awaitingCredit());
  }
  EXPECT_FALSE(layer->awaitingCredit());
  advance(9.0f);
  EXPECT_FALSE(nextRequest(m_game, pb::PLAYER_INFO_REQUEST, 10).has_value());  // no more asks
  EXPECT_EQ(CPbModel::sharedPbModel()->player()->ingots, creditedAsk ? 1000 + amount : 1000);
}

TEST_F(RechargeOverShop, ACreditThatShowsLateIsToldAfterTheWordThatItIsComing) {
  expectCreditAskedAgain(3, "rechargeCredited");
}

TEST_F(RechargeOverShop, ACreditThatNeverShowsIsAskedForThreeTimesMoreAndThenToldOf) {
  expectCreditAskedAgain(0, "rechargeNotCredited");
}

// Only the answers to its own record asks count: a refused ask is a record without the credit yet
// (asked again 2 s later), and an ask still out when the screen closes is given up, its late
// answer reaching no screen and asking nothing more.
TEST_F(RechargeOverShop, ARefusedAskIsAskedAgainAndClosingGivesUpTheAskOut) {
  openShop(1000);
  tapNode(findCallback(allOf<CRechargeItem>(m_pLayer).at(0), "buyCallback"));
  Java_com_brisvale_ShopHandler_nativeHideWaitingLayer(nullptr, nullptr);
  Java_com_brisvale_ShopHandler_nativeBuySuccess(nullptr, nullptr, m_iOrder);
  auto refused = nextRequest(m_game, pb::PLAYER_INFO_REQUEST);
  ASSERT_TRUE(refused);
  replyAndSettle(m_game, *refused, pb::BAD_REQUEST_RESPONSE, nullptr, pb::BAD_REQUEST);
  EXPECT_TRUE(m_pLayer->awaitingCredit());
  EXPECT_EQ(toasts(), std::vector<std::string>{CConfig::sharedConfig()->getString("rechargeCrediting")});
  advance(2.1f);
  auto out = nextRequest(m_game, pb::PLAYER_INFO_REQUEST, 30);
  ASSERT_TRUE(out);
  tap("CRechargeLayer::closeCallback");
  settle(1);
  ASSERT_EQ(jnibridge::shownRechargeLayer(), nullptr);
  pb::PBPlayerInfoResponse record;
  *record.mutable_playerinfo() = hometest::player(10);
  record.mutable_playerinfo()->set_playerid(CPbModel::sharedPbModel()->player()->playerId);
  record.mutable_playerinfo()->set_ingots(1000);
  record.mutable_playerinfo()->set_gold(300);
  replyAndSettle(m_game, *out, pb::PLAYER_INFO_RESPONSE, &record);
  EXPECT_TRUE(logged("PLAYER_INFO_RESPONSE answers ticket"));
  advance(9.0f);
  EXPECT_FALSE(nextRequest(m_game, pb::PLAYER_INFO_REQUEST, 10).has_value());
}

// The home's coin and ingot labels follow the record while it shows, without re-entering it.
TEST_F(RechargeOverShop, TheHomesLabelsFollowTheServersRecord) {
  enterHome(hometest::player(10));
  auto* frame = firstOf<CUserFrameLayer>(scene());
  ASSERT_NE(frame, nullptr);
  auto label = [&](const char* member) {
    auto* node = dynamic_cast<eng::Label*>(findMember(frame, member));
    return node ? node->getString() : std::string("(none)");
  };
  const _PlayerInfo& me = *CPbModel::sharedPbModel()->player();
  CProtocolClient::sharedProtocolClient()->playerManage(false, me.playerId, 0);
  auto ask = nextRequest(m_game, pb::PLAYER_INFO_REQUEST);
  ASSERT_TRUE(ask);
  pb::PBPlayerInfoResponse record;
  *record.mutable_playerinfo() = hometest::player(10);
  record.mutable_playerinfo()->set_playerid(me.playerId);
  record.mutable_playerinfo()->set_ingots(4321);
  record.mutable_playerinfo()->set_gold(98765);
  replyAndSettle(m_game, *ask, pb::PLAYER_INFO_RESPONSE, &record);
  CConfig* config = CConfig::sharedConfig();
  EXPECT_EQ(label("m_lVcoin"), config->getString("ingot") + ": 4321");
  EXPECT_EQ(label("m_lCoin"), config->getString("coin") + ": 98765");
}

}  // namespace
