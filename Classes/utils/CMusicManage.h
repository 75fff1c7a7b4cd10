#pragma once
// Background music and sound effects through the engine's audio engine, obeying the music and
// sound switches of CSetting. Static functions over static state; main thread only.
#include <string>

class CMusicManage {
public:
  static constexpr const char* FOLDER_MUSIC = "music/";

  enum BgMusic { BGM_LOGIN = 0, BGM_HOME = 1, BGM_BATTLE = 2, BGM_COUNT = 3 };
  enum SoundEffect {
    SE_FORGE = 0,
    SE_LOST = 1,
    SE_MONSTER_DIE = 2,
    SE_PET_EVOLVE = 3,
    SE_RELEASESKILL = 4,
    SE_STRENGTH = 5,
    SE_WIN = 6,
    SE_COUNT = 7
  };

  static const char* const m_sBgMusic[BGM_COUNT];
  static const char* const m_sSoundEffect[SE_COUNT];
  static int m_lastBgmId;

  static void preLoadMusic();
  static void playMusic(int id);
  static void pauseMusic();
  static void resumeMusic();
  static int getMusicId() { return m_lastBgmId; }

  static void preLoadSoundEffect();
  static void preLoadSoundEffect(const char* fileName);
  static void playSoundEffect(int id);
  static void playSoundEffect(const char* fileName);
  static void releaseSoundEffect(int id);
  static void releaseSoundEffect(const char* fileName);

  static void release();

  CMusicManage() = delete;

private:
  static std::string fullPathOf(const char* fileName);
};
