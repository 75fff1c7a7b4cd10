/*
 * Checks the audio engine through its state and the list of calls it records, and the user
 * defaults through values written to a file and read back. Both fixtures reset the engine before
 * and after each test, so that what one test leaves in these shared objects does not reach the
 * next. Each has a temporary folder of its own, set after the reset as the packaged root or the
 * writable path. The store's tests go through restart, which drops the values in memory and leaves
 * the file as the one source.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SvcTempDir.h"
#include "eng/AudioEngine.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "eng/Reset.h"
#include "eng/UserDefaults.h"

namespace {

using eng::AudioEngine;
using eng::UserDefaults;

class SvcAudio : public ::testing::Test {
protected:
  void SetUp() override {
    eng::resetEngine();
    eng::FileUtils::get()->setPackagedRoot(m_root.path());
    // The content does not matter: these files exist so that their paths are not recorded as
    // missing.
    m_root.write("music/bgm.mp3", "x");
    m_root.write("music/hit.mp3", "x");
  }
  void TearDown() override { eng::resetEngine(); }
  // Destroyed after TearDown has run, so the folder is still there while the engine is reset.
  svctest::TempDir m_root;
};

TEST_F(SvcAudio, MusicStateFollowsPlayPauseResumeStop) {
  AudioEngine* a = AudioEngine::get();
  EXPECT_FALSE(a->isBackgroundMusicPlaying());
  a->preloadBackgroundMusic("music/bgm.mp3");
  a->playBackgroundMusic("music/bgm.mp3", true);
  EXPECT_TRUE(a->isBackgroundMusicPlaying());
  EXPECT_EQ(a->currentMusic(), "music/bgm.mp3");
  a->pauseBackgroundMusic();
  // Paused music counts as not playing; the separate paused state tells it from stopped music.
  EXPECT_FALSE(a->isBackgroundMusicPlaying());
  EXPECT_TRUE(a->isBackgroundMusicPaused());
  a->resumeBackgroundMusic();
  EXPECT_TRUE(a->isBackgroundMusicPlaying());
  a->stopBackgroundMusic();
  EXPECT_FALSE(a->isBackgroundMusicPlaying());
  // The whole list is compared, which also shows that asking for the state leaves no entry in it.
  EXPECT_EQ(a->calls(), (std::vector<std::string>{
                            "preloadBackgroundMusic music/bgm.mp3", "playBackgroundMusic music/bgm.mp3 loop=1",
                            "pauseBackgroundMusic", "resumeBackgroundMusic", "stopBackgroundMusic"}));
}

TEST_F(SvcAudio, EffectsAreRecordedWithIdsAndMissingFilesMarked) {
  AudioEngine* a = AudioEngine::get();
  eng::LogCapture log;
  a->preloadEffect("music/hit.mp3");
  EXPECT_EQ(a->loadedEffects().count("music/hit.mp3"), 1u);
  EXPECT_EQ(a->playEffect("music/hit.mp3"), 1u);
  // A missing file uses up an id like any other, so the ids go on as 2 and 3.
  EXPECT_EQ(a->playEffect("music/gone.mp3"), 2u);
  EXPECT_EQ(a->playEffect("music/gone.mp3"), 3u);
  // A full path to an existing file is not missing either.
  a->playEffect(m_root.path() + "music/hit.mp3");
  a->unloadEffect("music/hit.mp3");
  EXPECT_TRUE(a->loadedEffects().empty());
  a->setEffectsVolume(0.5f);
  EXPECT_FLOAT_EQ(a->effectsVolume(), 0.5f);
  // Entry 0 is the preload, so the four plays are entries 1 to 4.
  EXPECT_EQ(a->calls()[1], "playEffect music/hit.mp3 loop=0 id=1");
  EXPECT_EQ(a->calls()[2], "playEffect music/gone.mp3 missing loop=0 id=2");
  EXPECT_EQ(a->calls()[4], "playEffect " + m_root.path() + "music/hit.mp3 loop=0 id=4");
  EXPECT_EQ(a->calls().back(), "setEffectsVolume 0.5");
  EXPECT_EQ(log.count("music/gone.mp3"), 1);  // logged once per path
  EXPECT_EQ(a->countCalls("playEffect"), 4);
}

TEST_F(SvcAudio, ResetForgetsEverything) {
  AudioEngine::get()->playBackgroundMusic("music/bgm.mp3");
  eng::resetEngine();
  EXPECT_TRUE(AudioEngine::get()->calls().empty());
  EXPECT_EQ(AudioEngine::get()->currentMusic(), "");
}

class SvcUserDefaults : public ::testing::Test {
protected:
  void SetUp() override {
    eng::resetEngine();
    eng::FileUtils::get()->setWritablePath(m_dir.path());
  }
  void TearDown() override { eng::resetEngine(); }
  // A restart: the store is forgotten and read back from its file.
  void restart() {
    eng::resetEngine();
    eng::FileUtils::get()->setWritablePath(m_dir.path());
  }
  svctest::TempDir m_dir;
};

TEST_F(SvcUserDefaults, DefaultsWhenNothingIsStored) {
  UserDefaults* u = UserDefaults::get();
  // Asking with both defaults shows that the answer is the default and not a fixed value.
  EXPECT_TRUE(u->getBool("bgmusic", true));
  EXPECT_FALSE(u->getBool("bgmusic", false));
  EXPECT_EQ(u->getInt("n", 7), 7);
  EXPECT_FLOAT_EQ(u->getFloat("f", 1.5f), 1.5f);
  EXPECT_EQ(u->getString("s", "dflt"), "dflt");
  EXPECT_FALSE(m_dir.exists(UserDefaults::kFileName));  // reading creates nothing
}

TEST_F(SvcUserDefaults, EverySetSurvivesARestart) {
  UserDefaults* u = UserDefaults::get();
  u->setBool("bgmusic", false);
  u->setInt("level", -42);
  u->setFloat("volume", 0.25f);
  // Quotes and bytes outside ASCII must come back unchanged from the file.
  u->setString("name", "\xe4\xb8\xad \"q\"");
  restart();  // no flush was called
  u = UserDefaults::get();
  EXPECT_FALSE(u->getBool("bgmusic", true));
  EXPECT_EQ(u->getInt("level", 0), -42);
  EXPECT_FLOAT_EQ(u->getFloat("volume", 1.0f), 0.25f);
  EXPECT_EQ(u->getString("name"), "\xe4\xb8\xad \"q\"");
  EXPECT_TRUE(u->flush());
  // No temporary file may be left beside the store once it has been written.
  EXPECT_FALSE(m_dir.exists(std::string(UserDefaults::kFileName) + ".tmp"));
}

TEST_F(SvcUserDefaults, AValueOfAnotherKindReadsAsTheDefault) {
  UserDefaults* u = UserDefaults::get();
  u->setString("k", "true");
  EXPECT_TRUE(u->getBool("k", true));
  EXPECT_FALSE(u->getBool("k", false));
  EXPECT_EQ(u->getInt("k", 3), 3);
}

TEST_F(SvcUserDefaults, CorruptFileReadsAsEmptyWithOneLogLineAndIsReplaced) {
  // Among the cases are an object cut off in the middle, valid JSON that is not an object, and
  // bytes that are no JSON.
  const char* const kBad[] = {"{\"bgmusic\": fal", "[1,2,3]", "\x01\x02garbage", ""};
  for (const char* bad : kBad) {
    m_dir.write(UserDefaults::kFileName, bad);
    // The restart has to follow the write, so that the store is read again from the bad file.
    restart();
    // Capturing begins before the store is first used, because reading the file is what logs the
    // line.
    eng::LogCapture log;
    UserDefaults* u = UserDefaults::get();
    EXPECT_TRUE(u->getBool("bgmusic", true)) << bad;
    EXPECT_EQ(log.count("UserDefaults::load"), 1) << bad;
    u->setBool("bgmusic", false);
    // Reading false after a second restart, against a default of true, proves that the bad file
    // was replaced by a good one.
    restart();
    EXPECT_FALSE(UserDefaults::get()->getBool("bgmusic", true)) << bad;
  }
}

TEST_F(SvcUserDefaults, UnwritableFolderKeepsValuesInMemoryAndSays) {
  // A plain file where the store's folder should be: nothing can be written below it.
  m_dir.write("blocker", "not a folder");
  eng::FileUtils::get()->setWritablePath(m_dir.path() + "blocker/sub");
  eng::LogCapture log;
  UserDefaults* u = UserDefaults::get();
  u->setInt("k", 5);
  EXPECT_EQ(u->getInt("k", 0), 5);
  EXPECT_FALSE(u->flush());
  // At least one, because setInt may log the failed write as well as flush.
  EXPECT_GE(log.count("UserDefaults::flush  cannot write"), 1);
}

}  // namespace
