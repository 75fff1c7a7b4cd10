/*
 * Checks the stored sound, music and vibration switches and how the music manager obeys them. The
 * settings are changed through CSetting, playback is requested through CMusicManage, and the
 * engine's audio recorder shows which calls got through. Tests count recorded calls, so a request
 * that was ignored shows as an unchanged count.
 */
#include "CMusicManage.h"
#include "CSetting.h"
#include "CoreTestUtil.h"
#include "eng/AudioEngine.h"
#include "eng/UserDefaults.h"

namespace {

class SettingMusicTest : public coretest::CoreFixture {
protected:
  eng::AudioEngine* audio() { return eng::AudioEngine::get(); }
  CSetting* setting() { return CSetting::sharedSetting(); }
};

}  // namespace

TEST_F(SettingMusicTest, SwitchesDefaultOnAndAreStoredAtOnce) {
  EXPECT_TRUE(setting()->getBgMusic());
  EXPECT_TRUE(setting()->getSoundEffect());
  EXPECT_TRUE(setting()->getVibrate());
  setting()->setVibrate(false);
  setting()->setSoundEffect(false);
  // Read straight from disk with no save call in between, so the setters themselves must have
  // written it.
  const std::string stored = coretest::readFile(eng::UserDefaults::get()->filePath());
  EXPECT_NE(stored.find("\"vibrate\""), std::string::npos) << stored;
  EXPECT_NE(stored.find("\"soundeffect\""), std::string::npos) << stored;
  EXPECT_FALSE(setting()->getVibrate());
  EXPECT_TRUE(setting()->getBgMusic());
  EXPECT_TRUE(audio()->calls().empty());  // the vibration switch is silent
}

TEST_F(SettingMusicTest, PlayMusicStartsOnceAndFollowsTheSwitch) {
  CMusicManage::playMusic(CMusicManage::BGM_HOME);
  // Asking for the music that is already current doesn't restart it, so the count stays at 1.
  CMusicManage::playMusic(CMusicManage::BGM_HOME);
  EXPECT_EQ(audio()->countCalls("playBackgroundMusic"), 1);
  EXPECT_EQ(audio()->currentMusic(), packaged() + "music/bgm_home.mp3");
  EXPECT_TRUE(audio()->isBackgroundMusicLooping());
  EXPECT_EQ(CMusicManage::getMusicId(), 1);

  setting()->setBgMusic(false);
  // With the switch off the request is dropped entirely: the current id stays on the home music,
  // which is what a later resume brings back.
  CMusicManage::playMusic(CMusicManage::BGM_BATTLE);
  EXPECT_EQ(CMusicManage::getMusicId(), 1);
  EXPECT_EQ(audio()->countCalls("playBackgroundMusic"), 1);

  CMusicManage::pauseMusic();
  CMusicManage::resumeMusic();  // switch off: stays paused
  EXPECT_TRUE(audio()->isBackgroundMusicPaused());
  setting()->setBgMusic(true);
  CMusicManage::resumeMusic();
  EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
  EXPECT_EQ(audio()->currentMusic(), packaged() + "music/bgm_home.mp3");
  CMusicManage::playMusic(7);  // no such music
  EXPECT_EQ(CMusicManage::getMusicId(), 1);
}

TEST_F(SettingMusicTest, DownloadedMusicWins) {
  const std::string dl = writable() + "dl/";
  ASSERT_TRUE(coretest::writeFile(dl + "music/bgm_login.mp3", "id3"));
  // With a download path set, the file found there is played; without one the expected path is
  // under packaged().
  eng::FileUtils::get()->setDownloadPath(dl);
  CMusicManage::playMusic(CMusicManage::BGM_LOGIN);
  EXPECT_EQ(audio()->currentMusic(), dl + "music/bgm_login.mp3");
}

TEST_F(SettingMusicTest, EffectsObeyTheSoundSwitch) {
  CMusicManage::preLoadSoundEffect();
  EXPECT_EQ(audio()->loadedEffects().size(), 7u);
  // Effects can be asked for by id or by file name, and both ways pass the same switch.
  CMusicManage::playSoundEffect(CMusicManage::SE_WIN);
  CMusicManage::playSoundEffect("skill_fire.mp3");
  EXPECT_EQ(audio()->countCalls("playEffect"), 2);
  setting()->setSoundEffect(false);
  CMusicManage::playSoundEffect(CMusicManage::SE_WIN);
  CMusicManage::playSoundEffect("skill_fire.mp3");
  CMusicManage::playSoundEffect(42);
  EXPECT_EQ(audio()->countCalls("playEffect"), 2);
  // Releasing works with the switch off too: one of the seven loaded effects goes.
  CMusicManage::releaseSoundEffect(CMusicManage::SE_WIN);
  EXPECT_EQ(audio()->loadedEffects().size(), 6u);
}
