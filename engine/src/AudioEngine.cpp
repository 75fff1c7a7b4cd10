/*
 * Writes each audio request as a line of text and tracks the music state, volumes and preloaded
 * effects; no sound is played here. The request methods go through record, which also notes files
 * that cannot be found. A missing file does not stop a request: the state changes as if it were
 * there.
 */
#include "eng/AudioEngine.h"

#include <sys/stat.h>

#include <cstdio>

#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "eng/Reset.h"

namespace eng {
namespace {
AudioEngine* s_pAudio = nullptr;
bool s_bHookAdded = false;

// Callers usually pass a path already made full, which may be relative to the working folder.
bool soundFileExists(const std::string& path) {
  struct stat st;
  // Tries the path as it stands first, and leaves directories out; only then is the search left to
  // FileUtils.
  if (stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return true;
  return FileUtils::get()->isFileExist(path);
}

std::string volumeText(float v) {
  char buf[32];
  snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}
}  // namespace

AudioEngine* AudioEngine::get() {
  if (!s_pAudio) {
    s_pAudio = new AudioEngine;
    if (!s_bHookAdded) {
      s_bHookAdded = true;
      // The flag outlives the engine object, so one hook serves every engine created after a
      // reset.
      addResetHook(&AudioEngine::destroy);
    }
  }
  return s_pAudio;
}

void AudioEngine::destroy() {
  delete s_pAudio;
  s_pAudio = nullptr;
}

// Builds the line as call, path, the word missing if needed, then the rest, for example
// "playEffect a.ogg missing loop=0 id=3". Empty parts leave no extra space.
void AudioEngine::record(const std::string& call, const std::string& path, const std::string& rest) {
  std::string line = call;
  if (!path.empty()) {
    line += " " + path;
    if (!soundFileExists(path)) {
      line += " missing";
      // insert reports whether the path is new, so each path is logged once while every line still
      // carries the mark.
      if (m_setReportedMissing.insert(path).second) log("AudioEngine: missing sound file %s", path.c_str());
    }
  }
  if (!rest.empty()) line += " " + rest;
  m_vecCalls.push_back(line);
}

// Matches the start of the line, so "playEffect a" also counts a.ogg and ab.ogg, and an empty
// prefix counts every call.
int AudioEngine::countCalls(const std::string& prefix) const {
  int n = 0;
  for (const std::string& c : m_vecCalls) n += c.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
  return n;
}

void AudioEngine::preloadBackgroundMusic(const std::string& path) { record("preloadBackgroundMusic", path); }

void AudioEngine::playBackgroundMusic(const std::string& path, bool loop) {
  record("playBackgroundMusic", path, loop ? "loop=1" : "loop=0");
  m_strMusic = path;
  m_bPlaying = true;
  m_bPaused = false;
  m_bLoop = loop;
}

void AudioEngine::stopBackgroundMusic() {
  record("stopBackgroundMusic", "");
  m_bPlaying = false;
  m_bPaused = false;
}

void AudioEngine::pauseBackgroundMusic() {
  record("pauseBackgroundMusic", "");
  // A pause without music playing is recorded but leaves the flag unset.
  if (m_bPlaying) m_bPaused = true;
}

void AudioEngine::resumeBackgroundMusic() {
  record("resumeBackgroundMusic", "");
  m_bPaused = false;
}

void AudioEngine::preloadEffect(const std::string& path) {
  record("preloadEffect", path);
  m_setEffects.insert(path);
}

void AudioEngine::unloadEffect(const std::string& path) {
  record("unloadEffect", path);
  m_setEffects.erase(path);
}

unsigned AudioEngine::playEffect(const std::string& path, bool loop) {
  // Every call uses up an id, even for a missing file, so ids stay distinct until the counter
  // wraps.
  unsigned id = m_uNextEffectId++;
  record("playEffect", path, std::string(loop ? "loop=1" : "loop=0") + " id=" + std::to_string(id));
  return id;
}

void AudioEngine::stopEffect(unsigned id) { record("stopEffect", "", "id=" + std::to_string(id)); }

void AudioEngine::pauseAllEffects() { record("pauseAllEffects", ""); }

void AudioEngine::resumeAllEffects() { record("resumeAllEffects", ""); }

void AudioEngine::setBackgroundMusicVolume(float volume) {
  m_fMusicVolume = volume;
  record("setBackgroundMusicVolume", "", volumeText(volume));
}

void AudioEngine::setEffectsVolume(float volume) {
  m_fEffectsVolume = volume;
  record("setEffectsVolume", "", volumeText(volume));
}

// Ends playback and forgets the preloaded effects, but keeps the recorded calls, the volumes and
// the id counter.
void AudioEngine::end() {
  record("end", "");
  m_bPlaying = false;
  m_bPaused = false;
  m_setEffects.clear();
}

}  // namespace eng
