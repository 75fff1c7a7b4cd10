// The Java host may call the natives on a thread of its own: the work runs on the main thread.
#include <gtest/gtest.h>
#include <jni.h>

#include <thread>

#include "CGameData.h"
#include "EmptyApp.h"
#include "Harness.h"
#include "eng/Scene.h"

extern "C" {
JNIEXPORT void JNICALL Java_com_brisvale_Utils_nativeSaveDataAndExit(JNIEnv*, jclass);
}

namespace {
using EmptyApp = eng::test::EmptyApp;
}  // namespace

TEST(JniBridgeThreads, SaveAndExitFromAnotherThreadRunsInTheNextFrame) {
  eng::test::Harness harness;
  EmptyApp app;
  ASSERT_TRUE(harness.launch(app));
  harness.step();
  CGameData::sharedGameData()->setUserInfo("bob", "900150983cd24fb0d6963f7d28e17f72");
  std::thread host([] { Java_com_brisvale_Utils_nativeSaveDataAndExit(nullptr, nullptr); });
  host.join();
  EXPECT_FALSE(eng::Director::get()->endRequested());  // not yet: posted to the main thread
  EXPECT_TRUE(CGameData::sharedGameData()->isDirty());
  harness.step();
  EXPECT_FALSE(CGameData::sharedGameData()->isDirty());
  EXPECT_TRUE(eng::Director::get()->endRequested());
}
