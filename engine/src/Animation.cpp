/*
 * Holds frame animations and a cache of them by name. An animation retains its frames and the
 * cache retains its animations, so each outlives the code that made it for as long as its holder
 * keeps it. The cache is built at first use and destroyed by a reset hook, after which the next
 * use builds an empty one.
 */
#include "eng/Animation.h"

#include "eng/FrameCache.h"
#include "eng/Log.h"
#include "eng/Reset.h"

namespace eng {
namespace {
AnimationCache* s_pAnimations = nullptr;
}

Animation* Animation::create(const std::vector<PictureFrame*>& frames, float delayPerFrame, unsigned loops) {
  auto* a = new Animation();
  for (PictureFrame* f : frames) {
    if (!f) continue;
    f->retain();
    a->m_vecFrames.push_back(f);
  }
  // A negative delay becomes 0, which makes the whole length 0.
  a->m_fDelay = delayPerFrame > 0 ? delayPerFrame : 0;
  a->m_uLoops = loops;
  a->autorelease();
  return a;
}

Animation::~Animation() {
  for (PictureFrame* f : m_vecFrames) f->release();
}

float Animation::duration() const {
  // Covers all loops: 4 frames of 0.1 s with 2 loops last 0.8 s, and 0 loops last 0 s.
  return static_cast<float>(m_vecFrames.size()) * m_fDelay * static_cast<float>(m_uLoops);
}

AnimationCache* AnimationCache::get() {
  if (!s_pAnimations) {
    // Stays true after destroy, so the hook is registered only once however often the cache is
    // rebuilt.
    static bool hooked = false;
    if (!hooked) {
      hooked = true;
      addResetHook(&AnimationCache::destroy);
    }
    s_pAnimations = new AnimationCache();
  }
  return s_pAnimations;
}

void AnimationCache::destroy() {
  delete s_pAnimations;
  s_pAnimations = nullptr;
}

AnimationCache::~AnimationCache() {
  for (auto& [name, a] : m_mapAnimations) a->release();
}

void AnimationCache::add(const std::string& name, Animation* a) {
  if (!a) {
    log("AnimationCache::add  no animation for %s", name.c_str());
    return;
  }
  // Retained before the old entry is released, so adding the same animation again under its name
  // cannot destroy it.
  a->retain();
  auto it = m_mapAnimations.find(name);
  if (it != m_mapAnimations.end()) {
    it->second->release();
    it->second = a;
  } else {
    m_mapAnimations.emplace(name, a);
  }
}

// Gives null for an unknown name. The cache keeps its reference, so a caller that needs the
// animation beyond its removal must retain it.
Animation* AnimationCache::get(const std::string& name) const {
  auto it = m_mapAnimations.find(name);
  return it == m_mapAnimations.end() ? nullptr : it->second;
}

void AnimationCache::remove(const std::string& name) {
  auto it = m_mapAnimations.find(name);
  if (it == m_mapAnimations.end()) return;
  it->second->release();
  m_mapAnimations.erase(it);
}

std::vector<std::string> AnimationCache::names() const {
  std::vector<std::string> out;
  for (const auto& [name, a] : m_mapAnimations) out.push_back(name);
  return out;
}

}  // namespace eng
