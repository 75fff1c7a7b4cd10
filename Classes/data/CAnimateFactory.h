#pragma once
// Frame animations of the animation table, built from their sprite sheets on first use and kept by
// name until released. Main thread only.
#include <map>
#include <string>

namespace eng {
class Action;
class Animate;
class Animation;
}  // namespace eng

class CAnimateFactory {
public:
  // Every animation here is retained by the map until it is released.
  static std::map<std::string, eng::Animation*> m_animations;

  // A new animate action over the named animation, building it the first time: frames first to
  // last (inclusive) named by the frame name, or by the frame format applied to the number, with
  // the suffix (".png" when empty) appended; a missing frame loads the sheet once. Null when a
  // frame cannot be found or the names are refused; nothing is cached then.
  static eng::Animate* createAnimateByPlist(const std::string& name, const std::string& sheet,
                                            const std::string& frameFormat, bool formatted, const std::string& suffix,
                                            int firstFrame, int lastFrame, float delay);
  // The animation of the animation-table row with that name, repeated forever when the row loops;
  // null when there is no such row or it cannot be built.
  static eng::Action* getAnimateByName(const std::string& name);
  // Forgets the row's animation and unloads its sheet, except the shared "ccbi/public" and
  // "ccbi/home" sheets that screens use throughout.
  static void release(const std::string& name);
  // Forgets every animation (engine reset).
  static void releaseAll();

  // Longest frame list an animation may have.
  static constexpr int MAX_FRAMES = 1024;

  CAnimateFactory() = delete;
};
