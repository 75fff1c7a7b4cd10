/*
 * Launches CGameApp inside the test harness and checks the state it leaves in the engine and in
 * the program's shared objects. The fixture writes the packaged files, options() points the
 * harness at them, and launch() runs the app's start on top. The later tests then send the app to
 * the background and back to see what is saved and what becomes of the music.
 */
#include "CConfig.h"
#include "CConstants.h"
#include "CGameApp.h"
#include "CGameData.h"
#include "CMusicManage.h"
#include "CSetting.h"
#include "CoreTestUtil.h"
#include "Harness.h"
#include "eng/AudioEngine.h"
#include "eng/Director.h"
#include "eng/FileUtils.h"
#include "eng/Scene.h"

using coretest::exists;
using coretest::writeFile;

namespace {

class GameAppTest : public ::testing::Test {
protected:
  eng::test::HarnessOptions options(float w, float h) {
    eng::test::HarnessOptions o;
    o.frameSize = eng::Size(w, h);
    o.resources = m_packaged.path();
    return o;
  }
  void SetUp() override {
    // The first column is the key and the second the text that getString returns, so "hello" gives
    // "ni hao".
    ASSERT_TRUE(writeFile(m_packaged.path() + "config/string.csv", "hello,ni hao,hello there\n"));
    ASSERT_TRUE(writeFile(m_packaged.path() + "res_serv", "Ver:4\n"));
  }
  void TearDown() override {
    // A launch writes to these statics, which outlive the harness, so they are put back before
    // another test reads them.
    CConstants::VERSION = "27.1.0";
    CConstants::MAC = "mac_address";
    CConstants::RES_VER = 0;
  }

  coretest::TempDir m_packaged;
};

}  // namespace

TEST_F(GameAppTest, ScaleFactorsFollowTheFrameHeight) {
  struct Case {
    float w, h, content, relative;
    const char* line;
  };
  // The content scale is the height over 320 and the relative scale the height over 640: 480 gives
  // 1.5 and 0.75. The window stays 480 x 320 points whatever the frame's shape.
  const Case cases[] = {
      {800, 480, 1.5f, 0.75f, "content scale factor >: 0.750000"},
      {480, 320, 1.0f, 0.5f, "content scale factor <=: 0.500000"},
      {960, 640, 2.0f, 1.0f, "content scale factor >: 1.000000"},
  };
  for (const Case& c : cases) {
    eng::test::Harness harness(options(c.w, c.h));
    CGameApp app;
    ASSERT_TRUE(harness.launch(app));
    eng::Director* d = eng::Director::get();
    EXPECT_FLOAT_EQ(d->contentScaleFactor(), c.content);
    EXPECT_FLOAT_EQ(d->relativeScaleFactor(), c.relative);
    EXPECT_TRUE(harness.log().contains(c.line)) << c.line;
    EXPECT_EQ(d->winSize(), eng::Size(480, 320));
    EXPECT_DOUBLE_EQ(d->animationInterval(), 1.0 / 60.0);
    EXPECT_EQ(eng::FileUtils::get()->resourceDirectory(), "ccbi/");
  }
}

TEST_F(GameAppTest, LaunchSettlesSaveVersionsTablesAndTheFirstScene) {
  eng::test::Harness harness(options(960, 640));
  auto& host = eng::JavaBridge::testHost();
  // The answer must be in place before launch(), which is when the app asks for its version.
  host.define("com/brisvale/yom/main", "getAppVersion", "()Ljava/lang/String;",
              [](const std::vector<eng::JavaValue>&) { return eng::JavaValue("3.0.1"); });
  CGameApp app;
  ASSERT_TRUE(harness.launch(app));
  harness.step();
  EXPECT_EQ(CConstants::VERSION, "3.0.1");
  EXPECT_EQ(CConstants::MAC, "mac_address");  // the host has no getMacAddress
  // Comes from the "Ver:4" line of the packaged res_serv file.
  EXPECT_EQ(CConstants::RES_VER, 4);
  EXPECT_EQ(CTools::s_mapSpecialSkill.size(), 15u);
  EXPECT_EQ(CConfig::sharedConfig()->getString("hello"), "ni hao");
  EXPECT_EQ(CGameData::sharedGameData()->getResPath(), harness.writablePath() + "brisvale/yom/");
  EXPECT_NE(harness.runningScene(), nullptr);
}

TEST_F(GameAppTest, BackgroundSavesOnlyAfterAChange) {
  eng::test::Harness harness(options(960, 640));
  CGameApp app;
  ASSERT_TRUE(harness.launch(app));
  harness.step();
  const std::string save = harness.writablePath() + CGameData::FILE_NAME;
  app.enterBackground();  // the folder choice of the first start is written
  EXPECT_TRUE(exists(save));
  EXPECT_TRUE(eng::Director::get()->isPaused());
  app.enterForeground();
  EXPECT_FALSE(eng::Director::get()->isPaused());

  // A new battle time makes the data dirty. The save file is removed first, so finding it again
  // proves that this trip to the background wrote it.
  eng::TimeVal t{1700000500, 0};
  CGameData::sharedGameData()->setLastArenaBattleTime(&t);
  remove(save.c_str());
  app.enterBackground();
  EXPECT_TRUE(exists(save));
  app.enterForeground();
  remove(save.c_str());
  app.enterBackground();  // nothing changed in between
  EXPECT_FALSE(exists(save));
}

TEST_F(GameAppTest, ForegroundWithTheMusicSwitchOffKeepsTheMusicPaused) {
  eng::test::Harness harness(options(960, 640));
  CGameApp app;
  ASSERT_TRUE(harness.launch(app));
  CMusicManage::playMusic(CMusicManage::BGM_LOGIN);
  app.enterBackground();
  EXPECT_TRUE(eng::AudioEngine::get()->isBackgroundMusicPaused());
  // The switch is turned off while the app is in the background, so enterForeground() has to read
  // the setting at that moment instead of simply resuming.
  CSetting::sharedSetting()->setBgMusic(false);
  app.enterForeground();
  EXPECT_TRUE(eng::AudioEngine::get()->isBackgroundMusicPaused());
  app.enterBackground();
  // Turning the switch on during the next pause lets the same music resume without another
  // playMusic() call.
  CSetting::sharedSetting()->setBgMusic(true);
  app.enterForeground();
  EXPECT_TRUE(eng::AudioEngine::get()->isBackgroundMusicPlaying());
}
