#pragma once
// The audio stand-in: plays nothing, keeps the state a speaker would follow and records every call.
#include <set>
#include <string>
#include <vector>

namespace eng {

class AudioEngine {
public:
  static AudioEngine* get();

  void preloadBackgroundMusic(const std::string& path);
  void playBackgroundMusic(const std::string& path, bool loop = false);
  void stopBackgroundMusic();
  void pauseBackgroundMusic();
  void resumeBackgroundMusic();
  bool isBackgroundMusicPlaying() const { return m_bPlaying && !m_bPaused; }
  bool isBackgroundMusicPaused() const { return m_bPaused; }
  bool isBackgroundMusicLooping() const { return m_bLoop; }
  const std::string& currentMusic() const { return m_strMusic; }

  void preloadEffect(const std::string& path);
  void unloadEffect(const std::string& path);
  unsigned playEffect(const std::string& path, bool loop = false);
  void stopEffect(unsigned id);
  void pauseAllEffects();
  void resumeAllEffects();
  const std::set<std::string>& loadedEffects() const { return m_setEffects; }

  void setBackgroundMusicVolume(float volume);
  void setEffectsVolume(float volume);
  float backgroundMusicVolume() const { return m_fMusicVolume; }
  float effectsVolume() const { return m_fEffectsVolume; }

  // Stops everything and forgets the loaded effects.
  void end();

  // Every call as text, such as "playBackgroundMusic music/a.mp3 loop=1"; a path whose file
  // does not exist carries " missing".
  const std::vector<std::string>& calls() const { return m_vecCalls; }
  int countCalls(const std::string& prefix) const;
  void clearCalls() { m_vecCalls.clear(); }

private:
  AudioEngine() = default;
  void record(const std::string& call, const std::string& path, const std::string& rest = "");
  static void destroy();

  std::vector<std::string> m_vecCalls;
  std::set<std::string> m_setEffects;
  std::set<std::string> m_setReportedMissing;
  std::string m_strMusic;
  bool m_bPlaying = false;
  bool m_bPaused = false;
  bool m_bLoop = false;
  float m_fMusicVolume = 1.0f;
  float m_fEffectsVolume = 1.0f;
  unsigned m_uNextEffectId = 1;
};

}  // namespace eng
