// The client core with a real Java host: the game library loaded by the JVM, the static calls of
// CTools answered by the host's class, and the host's natives reaching the game.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CConstants.h"
#include "CGameData.h"
#include "CRechargeLayer.h"
#include "CTools.h"
#include "EmptyApp.h"
#include "Harness.h"
#include "JvmHost.h"
#include "eng/Director.h"
#include "eng/JavaBridge.h"
#include "eng/Scene.h"

namespace {

// JNI's FindClass wants slashes between the package parts, not dots.
const char* const kHost = "com/brisvale/yom/main";

using EmptyApp = eng::test::EmptyApp;

// The recharge screen as the host's natives reach it, recording what they ask.
class RecordingRecharge : public CRechargeLayer {
public:
  ENG_CREATE_FUNC(RecordingRecharge)
  void showWaitingLayer() override { m_vecCalls.push_back("show"); }
  void hideWaitingLayer() override { m_vecCalls.push_back("hide"); }
  // The number goes into the text, so one vector shows calls, arguments and order together.
  void buySuccess(int n) override { m_vecCalls.push_back("bought " + std::to_string(n)); }
  std::vector<std::string> m_vecCalls;
};

// Calls a static Java method through plain JNI. A non-null string picks the one-string call,
// otherwise the signature "(I)V" picks the number and anything else passes no argument, so the
// signature and the arguments must fit each other. A failed assertion leaves only this helper; the
// calling test runs on.
void callStaticVoid(const char* cls, const char* name, const char* sig, jstring arg = nullptr, jint number = 0) {
  JNIEnv* e = jvmtest::env();
  ASSERT_NE(e, nullptr);
  jclass c = e->FindClass(cls);
  ASSERT_NE(c, nullptr) << jvmtest::takeException(e);
  jmethodID m = e->GetStaticMethodID(c, name, sig);
  ASSERT_NE(m, nullptr) << jvmtest::takeException(e);
  if (arg != nullptr) {
    e->CallStaticVoidMethod(c, m, arg);
  } else if (std::string(sig) == "(I)V") {
    e->CallStaticVoidMethod(c, m, number);
  } else {
    e->CallStaticVoidMethod(c, m);
  }
  // A Java exception does not interrupt the C++ code: the call returns normally and leaves it
  // pending, so it has to be asked for here.
  EXPECT_EQ(jvmtest::takeException(e), "");
  e->DeleteLocalRef(c);
}

// Each test starts with the JVM up, the game library loaded through the host class, and the empty
// app launched and stepped by one frame. If one of these assertions fails, the test body does not
// run.
class CoreJvm : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(jvmtest::vm(), nullptr);
    ASSERT_TRUE(jvmtest::loadLibrary(kHost, "loadGame"));
    ASSERT_TRUE(m_harness.launch(m_app));
    m_harness.step();
  }
  // These values are static and outlive the test. Without the reset, a host answer stored by one
  // test would spoil a later one that expects the default "mac_address".
  void TearDown() override {
    CConstants::JNI_CLASSNAME = kHost;
    CConstants::MAC = "mac_address";
    CConstants::VERSION = "27.1.0";
  }

  eng::test::Harness m_harness;
  EmptyApp m_app;
};

}  // namespace

TEST_F(CoreJvm, LoadingTheGameLibraryAttachesItsBridge) {
  EXPECT_TRUE(jvmtest::bridgeWasDetachedBeforeLoad());
  EXPECT_EQ(eng::JavaBridge::vm(), jvmtest::vm());
  // RTLD_NOLOAD loads nothing: it gives a handle only if the library is already in the process.
  // The handle still counts as a reference, which dlclose gives back.
  void* lib = dlopen(JVM_LIBRARY_FILE, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(lib, nullptr);
  EXPECT_NE(dlsym(lib, "JNI_OnLoad"), nullptr);
  dlclose(lib);
}

TEST_F(CoreJvm, HostMethodsOfTheGameAnswer) {
  using eng::JavaBridge;
  // The card value starts as true, so the false expected below must have come from the host.
  eng::JavaValue mac, version, card(true);
  ASSERT_TRUE(JavaBridge::callStatic(kHost, "getMacAddress", "()Ljava/lang/String;", {}, &mac));
  ASSERT_TRUE(JavaBridge::callStatic(kHost, "getAppVersion", "()Ljava/lang/String;", {}, &version));
  ASSERT_TRUE(JavaBridge::callStatic(kHost, "checkSdCard", "()Z", {}, &card));
  EXPECT_EQ(mac.s, "02:00:00:00:00:01");
  EXPECT_EQ(version.s, "1.2.3");
  EXPECT_FALSE(card.z);
  EXPECT_FALSE(JavaBridge::hasStaticMethod(kHost, "getSdCardPath", "()Ljava/lang/String;"));
  eng::JavaValue before, count;
  // The host's counter may already have moved in this process, so only the difference of one is
  // checked.
  ASSERT_TRUE(JavaBridge::callStatic(kHost, "downloadCount", "()I", {}, &before));
  ASSERT_TRUE(JavaBridge::callStatic(kHost, "download", "(Ljava/lang/String;)V", {"http://h/x.apk"}));
  eng::JavaValue last;
  ASSERT_TRUE(JavaBridge::callStatic(kHost, "lastDownload", "()Ljava/lang/String;", {}, &last));
  ASSERT_TRUE(JavaBridge::callStatic(kHost, "downloadCount", "()I", {}, &count));
  EXPECT_EQ(last.s, "http://h/x.apk");
  EXPECT_EQ(count.i, before.i + 1);
}

// The JVM binds every native the host declares to the game library's exports (a missing or
// misnamed one throws UnsatisfiedLinkError). Before the game runs its screens they change nothing.
TEST_F(CoreJvm, TheHostsNativesBindToTheGameLibrary) {
  // The class name passed is the one already in use, so this call leaves the later static calls
  // where they were.
  struct {
    const char *cls, *name, *sig;
    std::vector<eng::JavaValue> args;
  } natives[] = {
      {"com/brisvale/ShopHandler", "nativeShowWaitingLayer", "()V", {}},
      {"com/brisvale/ShopHandler", "nativeHideWaitingLayer", "()V", {}},
      {"com/brisvale/ShopHandler", "nativeBuySuccess", "(I)V", {7}},
      {"com/brisvale/Utils", "nativeSetJniClassName", "(Ljava/lang/String;)V", {kHost}},
  };
  for (const auto& n : natives) {
    EXPECT_TRUE(eng::JavaBridge::callStatic(n.cls, n.name, n.sig, n.args)) << n.name;
    EXPECT_FALSE(jvmtest::env()->ExceptionCheck());
  }
  // Gives work posted by the natives its frame; none of it may ask the app to end.
  m_harness.step();
  EXPECT_FALSE(eng::Director::get()->endRequested());
}

// Both calls return their answer through CConstants, where it replaces the default.
TEST_F(CoreJvm, MacAddressAndAppVersionComeFromTheHost) {
  CTools::getMacAddress();
  CTools::getAppVersion();
  EXPECT_EQ(CConstants::MAC, "02:00:00:00:00:01");
  EXPECT_EQ(CConstants::VERSION, "1.2.3");
}

TEST_F(CoreJvm, DownloadHandsTheUrlToTheHost) {
  // The URL is read back from the host's own record, which covers the way from the C++ string to
  // Java and back.
  CTools::download("http://cdn.example/client-2.apk");
  eng::JavaValue last;
  ASSERT_TRUE(eng::JavaBridge::callStatic(kHost, "lastDownload", "()Ljava/lang/String;", {}, &last));
  EXPECT_EQ(last.s, "http://cdn.example/client-2.apk");
}

TEST_F(CoreJvm, NoStorageCardKeepsTheWritableFolder) {
  // Drops the shared object so that the paths are worked out anew against this host, which reports
  // no card.
  CGameData::purgeSharedGameData();
  EXPECT_EQ(CGameData::sharedGameData()->getResPath(), m_harness.writablePath() + "brisvale/yom/");
  EXPECT_EQ(CGameData::sharedGameData()->getDataRootPath(), "");
}

// Redirects to a class without getMacAddress and back again: the address stays at its default in
// between and arrives once the host class is restored.
TEST_F(CoreJvm, SetJniClassNameFromJavaRedirectsTheStaticCalls) {
  JNIEnv* e = jvmtest::env();
  jstring probe = e->NewStringUTF("com/brisvale/yom/BridgeProbe");
  callStaticVoid("com/brisvale/Utils", "nativeSetJniClassName", "(Ljava/lang/String;)V", probe);
  // The reference is gone before the next frame, so the native has to take over the text during
  // the call itself.
  e->DeleteLocalRef(probe);
  m_harness.step();
  EXPECT_EQ(CConstants::JNI_CLASSNAME, "com/brisvale/yom/BridgeProbe");
  CTools::getMacAddress();  // that class has no such method: the default stays
  EXPECT_EQ(CConstants::MAC, "mac_address");

  jstring back = e->NewStringUTF(kHost);
  callStaticVoid("com/brisvale/Utils", "nativeSetJniClassName", "(Ljava/lang/String;)V", back);
  e->DeleteLocalRef(back);
  m_harness.step();
  CTools::getMacAddress();
  EXPECT_EQ(CConstants::MAC, "02:00:00:00:00:01");
}

TEST_F(CoreJvm, SaveDataAndExitFromJavaSavesAndEnds) {
  CGameData::sharedGameData()->setUserInfo("carol", "e10adc3949ba59abbe56e057f20f883e");
  const std::string save = m_harness.writablePath() + CGameData::FILE_NAME;
  // Removes any save left from before, so a file found afterwards was written by the exit call.
  remove(save.c_str());
  callStaticVoid("com/brisvale/Utils", "nativeSaveDataAndExit", "()V");
  m_harness.step();
  FILE* f = fopen(save.c_str(), "rb");
  EXPECT_NE(f, nullptr);
  if (f) fclose(f);
  EXPECT_FALSE(CGameData::sharedGameData()->isDirty());
  EXPECT_TRUE(eng::Director::get()->endRequested());
}

// With no recharge screen in the scene the calls have no receiver; the step lets posted work run
// and shows that it does no harm.
TEST_F(CoreJvm, PurchaseNativesWithoutTheRechargeScreenChangeNothing) {
  callStaticVoid("com/brisvale/ShopHandler", "nativeShowWaitingLayer", "()V");
  callStaticVoid("com/brisvale/ShopHandler", "nativeBuySuccess", "(I)V", nullptr, 12);
  m_harness.step();
  EXPECT_FALSE(eng::Director::get()->endRequested());
}

// The purchase natives post their work to the main thread, whichever thread calls them: the
// screen hears of them on the next frame, in the order the host called.
TEST_F(CoreJvm, PurchaseNativesFromJavaRunOnTheNextFrame) {
  ASSERT_NE(eng::Director::get()->runningScene(), nullptr);
  RecordingRecharge* recharge = RecordingRecharge::create();
  // The screen joins the running scene under its own tag, which gives the natives the receiver
  // that the test above does without.
  eng::Director::get()->runningScene()->addChild(recharge, 0, CRechargeLayer::TAG);
  callStaticVoid("com/brisvale/ShopHandler", "nativeShowWaitingLayer", "()V");
  callStaticVoid("com/brisvale/ShopHandler", "nativeBuySuccess", "(I)V", nullptr, 31);
  callStaticVoid("com/brisvale/ShopHandler", "nativeHideWaitingLayer", "()V");
  // Still empty before the step: a native that called the screen directly would fail here.
  EXPECT_TRUE(recharge->m_vecCalls.empty());
  m_harness.step();
  EXPECT_EQ(recharge->m_vecCalls, (std::vector<std::string>{"show", "bought 31", "hide"}));
}
