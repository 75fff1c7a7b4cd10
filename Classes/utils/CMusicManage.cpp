/*
 * Plays the game's music and effects by turning an id or file name into a full path for the audio
 * engine. Starting or resuming a sound checks the player's switch first; preloading, pausing and
 * releasing do not. m_lastBgmId remembers the track last started, and the purge registered at load
 * sets it back to -1 when the game is torn down.
 */
#include "CMusicManage.h"

#include "CLifetime.h"
#include "CSetting.h"
#include "eng/AudioEngine.h"
#include "eng/FileUtils.h"

// Indexed by BgMusic, so the order must match the enum.
const char* const CMusicManage::m_sBgMusic[BGM_COUNT] = {"bgm_login.mp3", "bgm_home.mp3", "bgm_battle.mp3"};
const char* const CMusicManage::m_sSoundEffect[SE_COUNT] = {
    "se_forge.mp3",        "se_lost.mp3",    "se_monster_die.mp3", "se_pet_evolve.mp3",
    "se_releaseskill.mp3", "se_strength.mp3", "se_win.mp3"};
int CMusicManage::m_lastBgmId = -1;

namespace {

bool validMusic(int id) { return id >= 0 && id < CMusicManage::BGM_COUNT; }
bool validEffect(int id) { return id >= 0 && id < CMusicManage::SE_COUNT; }

// A reset engine has no music playing, so nothing counts as started any more.
const bool s_bResetHooked = (CLifetime::registerPurge(CLifetime::MUSIC, [] { CMusicManage::m_lastBgmId = -1; }), true);

}  // namespace

std::string CMusicManage::fullPathOf(const char* fileName) {
  // A null name asks for the music folder itself.
  return eng::FileUtils::get()->fullPath(std::string(FOLDER_MUSIC) + (fileName ? fileName : ""));
}

void CMusicManage::preLoadMusic() {
  for (const char* name : m_sBgMusic) eng::AudioEngine::get()->preloadBackgroundMusic(fullPathOf(name));
}

void CMusicManage::playMusic(int id) {
  // Asking for the current track again does not restart it. With music switched off the id is not
  // recorded, so the same request can start the track once the switch is on.
  if (!validMusic(id) || !CSetting::sharedSetting()->getBgMusic() || id == m_lastBgmId) return;
  m_lastBgmId = id;
  eng::AudioEngine::get()->playBackgroundMusic(fullPathOf(m_sBgMusic[id]), true);
}

void CMusicManage::pauseMusic() { eng::AudioEngine::get()->pauseBackgroundMusic(); }

void CMusicManage::resumeMusic() {
  if (CSetting::sharedSetting()->getBgMusic()) eng::AudioEngine::get()->resumeBackgroundMusic();
}

void CMusicManage::preLoadSoundEffect() {
  for (const char* name : m_sSoundEffect) preLoadSoundEffect(name);
}

void CMusicManage::preLoadSoundEffect(const char* fileName) {
  if (fileName) eng::AudioEngine::get()->preloadEffect(fullPathOf(fileName));
}

void CMusicManage::playSoundEffect(int id) {
  // An id outside 0 to 6 is ignored.
  if (validEffect(id)) playSoundEffect(m_sSoundEffect[id]);
}

void CMusicManage::playSoundEffect(const char* fileName) {
  if (fileName == nullptr || !CSetting::sharedSetting()->getSoundEffect()) return;
  eng::AudioEngine::get()->playEffect(fullPathOf(fileName), false);
}

void CMusicManage::releaseSoundEffect(int id) {
  if (validEffect(id)) releaseSoundEffect(m_sSoundEffect[id]);
}

void CMusicManage::releaseSoundEffect(const char* fileName) {
  if (fileName) eng::AudioEngine::get()->unloadEffect(fullPathOf(fileName));
}

void CMusicManage::release() { eng::AudioEngine::get()->end(); }
