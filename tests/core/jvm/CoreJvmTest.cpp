// The client core with a real Java host: the game library loaded by the JVM, the static calls of
// CTools answered by the host's class, and the host's natives reaching the game.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "CConstants.h"
#include "CGameData.h"
#include "CTools.h"
#include "EmptyApp.h"
#include "Harness.h"
#include "JvmHost.h"
#include "eng/Director.h"
#include "eng/JavaBridge.h"
#include "eng/Scene.h"

namespace {

const char* const kHost = "com/brisvale/yom/main";

using EmptyApp = eng::test::EmptyApp;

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
  EXPECT_EQ(jvmtest::takeException(e), "");
  e->DeleteLocalRef(c);
}

class CoreJvm : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(jvmtest::vm(), nullptr);
    ASSERT_TRUE(jvmtest::loadGameLibrary());
    ASSERT_TRUE(m_harness.launch(m_app));
    m_harness.step();
  }
  void TearDown() override {
    CConstants::JNI_CLASSNAME = kHost;
    CConstants::MAC = "mac_address";
    CConstants::VERSION = "27.1.0";
  }

  eng::test::Harness m_harness;
  EmptyApp m_app;
};

}  // namespace

TEST_F(CoreJvm, MacAddressAndAppVersionComeFromTheHost) {
  CTools::getMacAddress();
  CTools::getAppVersion();
  EXPECT_EQ(CConstants::MAC, "02:00:00:00:00:01");
  EXPECT_EQ(CConstants::VERSION, "1.2.3");
}

TEST_F(CoreJvm, DownloadHandsTheUrlToTheHost) {
  CTools::download("http://cdn.example/client-2.apk");
  eng::JavaValue last;
  ASSERT_TRUE(eng::JavaBridge::callStatic(kHost, "lastDownload", "()Ljava/lang/String;", {}, &last));
  EXPECT_EQ(last.s, "http://cdn.example/client-2.apk");
}

TEST_F(CoreJvm, NoStorageCardKeepsTheWritableFolder) {
  CGameData::purgeSharedGameData();
  EXPECT_EQ(CGameData::sharedGameData()->getResPath(), m_harness.writablePath() + "brisvale/yom/");
  EXPECT_EQ(CGameData::sharedGameData()->getDataRootPath(), "");
}

TEST_F(CoreJvm, SetJniClassNameFromJavaRedirectsTheStaticCalls) {
  JNIEnv* e = jvmtest::env();
  jstring probe = e->NewStringUTF("com/brisvale/yom/BridgeProbe");
  callStaticVoid("com/brisvale/Utils", "nativeSetJniClassName", "(Ljava/lang/String;)V", probe);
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
  remove(save.c_str());
  callStaticVoid("com/brisvale/Utils", "nativeSaveDataAndExit", "()V");
  m_harness.step();
  FILE* f = fopen(save.c_str(), "rb");
  EXPECT_NE(f, nullptr);
  if (f) fclose(f);
  EXPECT_FALSE(CGameData::sharedGameData()->isDirty());
  EXPECT_TRUE(eng::Director::get()->endRequested());
}

TEST_F(CoreJvm, PurchaseNativesWithoutTheRechargeScreenChangeNothing) {
  callStaticVoid("com/brisvale/ShopHandler", "nativeShowWaitingLayer", "()V");
  callStaticVoid("com/brisvale/ShopHandler", "nativeBuySuccess", "(I)V", nullptr, 12);
  m_harness.step();
  EXPECT_FALSE(eng::Director::get()->endRequested());
}
