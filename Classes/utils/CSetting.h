#pragma once
// The player's three switches, kept in the engine's user-defaults store (each on by default).

class CSetting {
public:
  static constexpr const char* KEY_BGMUSIC = "bgmusic";
  static constexpr const char* KEY_SOUNDEFFECT = "soundeffect";
  static constexpr const char* KEY_VIBRATE = "vibrate";

  static CSetting* sharedSetting();
  virtual ~CSetting() = default;

  bool getBgMusic() const;
  bool getSoundEffect() const;
  bool getVibrate() const;
  // Each set is stored and flushed at once.
  void setBgMusic(bool on);
  void setSoundEffect(bool on);
  void setVibrate(bool on);

private:
  CSetting() = default;
};
