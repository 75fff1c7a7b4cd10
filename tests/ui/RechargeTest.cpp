// The recharge screen as the Java host's purchase natives reach it: the busy spinner, the
// payment call with a fresh order number, and a confirmation that credits its offer once.
#include "CConfig.h"
#include "CConstants.h"
#include "CPbModel.h"
#include "CRechargeLayer.h"
#include "CRotateLoadingLayer.h"
#include "CRunTimeData.h"
#include "CUiTools.h"
#include "JniBridge.h"
#include "UiTestKit.h"
#include "eng/FileUtils.h"
#include "eng/JavaBridge.h"

using namespace uitest;

namespace {

// Each test starts with the recharge table loaded, one recharge layer in the running scene and a
// new player record. The tests play the Java host themselves by calling the jnibridge functions
// directly.
class Recharge : public UiFlowTest {
protected:
  void SetUp() override {
    UiFlowTest::SetUp();
    // A failed ASSERT in the base set-up only returns from that function, so without this check
    // the rest would run on a half-built harness.
    if (HasFatalFailure()) return;
    eng::JavaBridge::testHost().clear();
    CConfig::sharedConfig()->loadRechargeCfg(eng::FileUtils::get()->fullPath("config/recharge.csv").c_str());
    // The tests buy row 0, so an empty table has to stop them here.
    ASSERT_GT(CConfig::sharedConfig()->getRechargeCfgCount(), 0);
    eng::Scene* first = eng::Scene::create();
    m_pLayer = CRechargeLayer::create();
    first->addChild(m_pLayer, 0, CRechargeLayer::TAG);
    runScene(first);
    // The credit tests compare ingots and gold with 0 or with one offer's amount, so they need a
    // record that nothing has credited yet.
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
  // Shows are not counted: one hide ends the spinner that two shows asked for.
  jnibridge::hideWaitingLayer();
  EXPECT_EQ(spinners(), 0);
  jnibridge::showWaitingLayer();
  // With no hide from the host, the spinner goes away by itself once its time-out has passed.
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
  // startPurchase returns true even though the host has no buy method, so only the log line and
  // the empty call list show that nothing was sent.
  ASSERT_TRUE(m_pLayer->startPurchase(0));
  EXPECT_TRUE(harness().log().contains("CRechargeLayer::buyGoods jni:" + CConstants::JNI_CLASSNAME + ":buy not exist"));
  EXPECT_EQ(eng::JavaBridge::testHost().calls().size(), 0u);
}

TEST_F(Recharge, AConfirmationCreditsItsOfferOnce) {
  defineBuy();
  ASSERT_TRUE(m_pLayer->startPurchase(0));
  const int order = m_pLayer->pendingOrderNumber();
  const int amount = CConfig::sharedConfig()->getRechargeCfg(0)->amount;
  // A number that is not the pending one credits nothing and also drops the pending offer, which
  // is why the purchase is started again below.
  jnibridge::buySuccess(order + 1);
  EXPECT_EQ(player()->ingots, 0);
  EXPECT_EQ(m_pLayer->pendingOffer(), -1);
  ASSERT_TRUE(m_pLayer->startPurchase(0));
  jnibridge::buySuccess(m_pLayer->pendingOrderNumber());
  EXPECT_EQ(player()->ingots, amount);
  // Neither the first purchase's number nor a repeated confirmation adds to the single credit.
  jnibridge::buySuccess(order);
  jnibridge::buySuccess(m_pLayer->pendingOrderNumber());
  EXPECT_EQ(player()->ingots, amount);
}

TEST_F(Recharge, ACoinOfferCreditsGold) {
  defineBuy();
  // The row is looked up by its currency, so the test does not depend on the table's order; if
  // several rows match, the last one is used.
  int coinRow = -1;
  for (int i = 0; i < CConfig::sharedConfig()->getRechargeCfgCount(); ++i)
    if (CConfig::sharedConfig()->getRechargeCfg(i)->currency == 1) coinRow = i;
  ASSERT_GE(coinRow, 0);
  ASSERT_TRUE(m_pLayer->startPurchase(coinRow));
  EXPECT_EQ(eng::JavaBridge::testHost().calls().at(0).args.at(5).s, CConfig::sharedConfig()->getString("item_coin_name"));
  jnibridge::buySuccess(m_pLayer->pendingOrderNumber());
  EXPECT_EQ(player()->gold, CConfig::sharedConfig()->getRechargeCfg(coinRow)->amount);
  EXPECT_EQ(player()->ingots, 0);
}

}  // namespace
