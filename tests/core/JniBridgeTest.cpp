/*
 * Checks calls across the Java bridge in both directions inside a launched engine app. Incoming
 * calls enter through the exported natives or the jnibridge functions and are followed to the
 * recharge layer of the running scene, or to the save data and the director. Outgoing calls start
 * in CTools and end in a test host that holds lambdas keyed by class, method name and signature.
 * The class name and the values read back are statics of CConstants, so they outlive a single
 * test.
 */
#include <jni.h>

#include "CConstants.h"
#include "CGameData.h"
#include "CRechargeLayer.h"
#include "CTools.h"
#include "CoreTestUtil.h"
#include "Harness.h"
#include "JniBridge.h"
#include "eng/Scene.h"

extern "C" {
JNIEXPORT void JNICALL Java_com_brisvale_ShopHandler_nativeBuySuccess(JNIEnv*, jclass, jint);
JNIEXPORT void JNICALL Java_com_brisvale_Utils_nativeSaveDataAndExit(JNIEnv*, jclass);
}

namespace {

// Counts what the bridge asks of the recharge screen. It has to derive from CRechargeLayer,
// because a plain layer with the same tag is passed over.
class FakeRecharge : public CRechargeLayer {
public:
  ENG_CREATE_FUNC(FakeRecharge)
  void showWaitingLayer() override { ++m_iShown; }
  void hideWaitingLayer() override { ++m_iHidden; }
  void buySuccess(int n) override { m_vecOrders.push_back(n); }
  int m_iShown = 0;
  int m_iHidden = 0;
  std::vector<int> m_vecOrders;
};

class SceneApp : public eng::Application {
public:
  bool launch() override {
    m_pScene = eng::Scene::create();
    eng::Director::get()->runWithScene(m_pScene);
    return true;
  }
  void enterBackground() override {}
  void enterForeground() override {}
  eng::Scene* m_pScene = nullptr;
};

class JniBridgeTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(m_harness.launch(m_app));
    m_harness.step();
  }
  // setJniClassName changes a static, and other tests register their host methods under this name,
  // so a leftover redirect would make their calls miss.
  void TearDown() override { CConstants::JNI_CLASSNAME = "com/brisvale/yom/main"; }

  eng::test::Harness m_harness;
  SceneApp m_app;
};

}  // namespace

TEST_F(JniBridgeTest, PurchaseNativesReachOnlyTheRechargeScreen) {
  jnibridge::buySuccess(7);  // nothing with tag 101: nothing happens
  auto* other = eng::Layer::create();
  m_app.m_pScene->addChild(other, 0, CRechargeLayer::TAG);
  jnibridge::buySuccess(8);  // tag 101 but not the recharge screen
  jnibridge::showWaitingLayer();
  EXPECT_EQ(jnibridge::shownRechargeLayer(), nullptr);

  // Frees the tag, so that a lookup by tag can't meet the plain layer first.
  other->removeFromParentAndCleanup(true);
  FakeRecharge* recharge = FakeRecharge::create();
  m_app.m_pScene->addChild(recharge, 0, CRechargeLayer::TAG);
  Java_com_brisvale_ShopHandler_nativeBuySuccess(nullptr, nullptr, 9);  // posted, even on the main thread
  EXPECT_TRUE(recharge->m_vecOrders.empty());
  m_harness.step();
  jnibridge::showWaitingLayer();
  jnibridge::hideWaitingLayer();
  EXPECT_EQ(recharge->m_vecOrders, std::vector<int>{9});
  EXPECT_EQ(recharge->m_iShown, 1);
  EXPECT_EQ(recharge->m_iHidden, 1);
}

TEST_F(JniBridgeTest, SaveAndExitWithAnUnchangedSaveWritesNothingAndEnds) {
  CGameData* gd = CGameData::sharedGameData();
  ASSERT_TRUE(gd->save());
  const std::string path = m_harness.writablePath() + CGameData::FILE_NAME;
  ASSERT_TRUE(coretest::exists(path));
  // With the file gone, its absence after the exit call proves that nothing was written.
  remove(path.c_str());
  Java_com_brisvale_Utils_nativeSaveDataAndExit(nullptr, nullptr);
  EXPECT_FALSE(coretest::exists(path));
  EXPECT_TRUE(eng::Director::get()->endRequested());
  m_harness.step();
  EXPECT_TRUE(eng::Director::get()->isEnded());
}

TEST_F(JniBridgeTest, SaveAndExitWritesAChangedSave) {
  // Leaves the save dirty, which is what makes the exit write it; the flag must be clear
  // afterwards.
  CGameData::sharedGameData()->setUserInfo("alice", "0cc175b9c0f1b6a831c399e269772661");
  jnibridge::saveDataAndExit();
  EXPECT_TRUE(coretest::exists(m_harness.writablePath() + CGameData::FILE_NAME));
  EXPECT_FALSE(CGameData::sharedGameData()->isDirty());
}

TEST_F(JniBridgeTest, ClassNameRedirectsLaterStaticCalls) {
  auto& host = eng::JavaBridge::testHost();
  // Both classes offer the same method and signature, so only the returned text tells which one
  // was called.
  host.define("com/brisvale/yom/main", "getMacAddress", "()Ljava/lang/String;",
              [](const std::vector<eng::JavaValue>&) { return eng::JavaValue("aa:aa"); });
  host.define("org/other/Host", "getMacAddress", "()Ljava/lang/String;",
              [](const std::vector<eng::JavaValue>&) { return eng::JavaValue("bb:bb"); });
  CTools::getMacAddress();
  EXPECT_EQ(CConstants::MAC, "aa:aa");
  jnibridge::setJniClassName("org/other/Host");
  CTools::getMacAddress();
  EXPECT_EQ(CConstants::MAC, "bb:bb");
  jnibridge::setJniClassName("");
  EXPECT_EQ(CConstants::JNI_CLASSNAME, "org/other/Host");
  CConstants::MAC = "mac_address";
}

TEST_F(JniBridgeTest, HostWithoutTheMethodsKeepsTheDefaults) {
  // Set here so that the result doesn't depend on what an earlier test left in the statics.
  CConstants::MAC = "mac_address";
  CConstants::VERSION = "27.1.0";
  CTools::getMacAddress();
  CTools::getAppVersion();
  CTools::download("http://x/y.apk");
  CTools::umengEvent(CConstants::COUNT_PET_FUSE);
  EXPECT_EQ(CConstants::MAC, "mac_address");
  EXPECT_EQ(CConstants::VERSION, "27.1.0");
  EXPECT_TRUE(eng::JavaBridge::testHost().calls().empty());
}

TEST_F(JniBridgeTest, TextCallsReachTheHost) {
  auto& host = eng::JavaBridge::testHost();
  std::vector<std::string> got;
  for (const char* m : {"download", "shareToSns", "umengEvent"}) {
    // m is captured by value because the loop moves it on, got by reference so that the three
    // lambdas fill one list in call order.
    host.define("com/brisvale/yom/main", m, "(Ljava/lang/String;)V", [&got, m](const std::vector<eng::JavaValue>& a) {
      got.push_back(std::string(m) + " " + a.at(0).s);
      return eng::JavaValue();
    });
  }
  CTools::download("http://h/new.apk");
  CTools::shareToSns("hello");
  CTools::umengEvent(CConstants::COUNT_PET_FUSE);
  // A null event is dropped before it reaches the host: four calls, three entries.
  CTools::umengEvent(nullptr);
  EXPECT_EQ(got, (std::vector<std::string>{"download http://h/new.apk", "shareToSns hello", "umengEvent PetFuseCount"}));
}
