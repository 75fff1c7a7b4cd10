#include "CSetting.h"

#include "eng/UserDefaults.h"

namespace {

bool readSwitch(const char* key) { return eng::UserDefaults::get()->getBool(key, true); }

void writeSwitch(const char* key, bool on) {
  eng::UserDefaults* store = eng::UserDefaults::get();
  store->setBool(key, on);
  store->flush();
}

}  // namespace

CSetting* CSetting::sharedSetting() {
  // Holds no state of its own: every read goes to the store, so one instance serves every run.
  static CSetting* s_pInstance = new CSetting();
  return s_pInstance;
}

bool CSetting::getBgMusic() const { return readSwitch(KEY_BGMUSIC); }
bool CSetting::getSoundEffect() const { return readSwitch(KEY_SOUNDEFFECT); }
bool CSetting::getVibrate() const { return readSwitch(KEY_VIBRATE); }
void CSetting::setBgMusic(bool on) { writeSwitch(KEY_BGMUSIC, on); }
void CSetting::setSoundEffect(bool on) { writeSwitch(KEY_SOUNDEFFECT, on); }
void CSetting::setVibrate(bool on) { writeSwitch(KEY_VIBRATE, on); }
