#pragma once
// Frame animations and the animation cache.
#include <map>
#include <string>
#include <vector>

#include "eng/Ref.h"

namespace eng {

class PictureFrame;

class Animation : public Ref {
public:
  static Animation* create(const std::vector<PictureFrame*>& frames, float delayPerFrame, unsigned loops = 1);
  ~Animation() override;

  const std::vector<PictureFrame*>& frames() const { return m_vecFrames; }
  float delayPerFrame() const { return m_fDelay; }
  unsigned loops() const { return m_uLoops; }
  float duration() const;  // frames x delay x loops

private:
  std::vector<PictureFrame*> m_vecFrames;
  float m_fDelay = 0;
  unsigned m_uLoops = 1;
};

class AnimationCache {
public:
  static AnimationCache* get();
  void add(const std::string& name, Animation* a);  // retains; a second add replaces
  Animation* get(const std::string& name) const;    // null when absent
  void remove(const std::string& name);
  std::vector<std::string> names() const;

private:
  AnimationCache() = default;
  ~AnimationCache();
  static void destroy();
  std::map<std::string, Animation*> m_mapAnimations;
};

}  // namespace eng
