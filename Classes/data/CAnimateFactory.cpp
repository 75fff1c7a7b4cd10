/*
 * Builds frame animations from sprite sheets and keeps each finished one in a map under its name,
 * so that later requests only wrap it in a new action. A request by name takes its sheet, frame
 * range and delay from the animation table, which must be loaded by then, and goes through the
 * same builder as a direct request. The map holds one reference to each animation, given back when
 * a single name is released or when everything is purged on an engine reset. Sheets are loaded on
 * demand while frames are looked up, and are unloaded with a single release unless they are
 * shared.
 */
#include "CAnimateFactory.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "CConfig.h"
#include "CConstants.h"
#include "CLifetime.h"
#include "CTools.h"
#include "eng/Action.h"
#include "eng/Animation.h"
#include "eng/FileUtils.h"
#include "eng/FrameCache.h"
#include "eng/Log.h"

std::map<std::string, eng::Animation*> CAnimateFactory::m_animations;

namespace {

// Sheets that screens use throughout; releasing an animation never unloads them.
const char* const kSharedSheets[] = {"ccbi/public", "ccbi/home"};

// A frame-name format from the animation table receives the frame number (twice). Only integer
// conversions are allowed, at most two, with the flags "-+ 0" and a width and a precision of up
// to three digits each; anything else ("%s", "%n", "*", "$", length modifiers) would read what
// was never passed.
bool isSafeFrameFormat(const std::string& format) {
  static const std::string kFlags = "-+ 0";
  static const std::string kConversions = "diouxX";
  int conversions = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    // "%%" prints a percent sign and takes no argument, so it does not count as a conversion.
    if (++i < format.size() && format[i] == '%') continue;
    while (i < format.size() && kFlags.find(format[i]) != std::string::npos) ++i;
    // Width digits: "%003d" passes with three, "%0003d" passes too because the flag loop has
    // already taken its zeros.
    for (int digits = 0; i < format.size() && isdigit(static_cast<unsigned char>(format[i])); ++i)
      if (++digits > 3) return false;
    if (i < format.size() && format[i] == '.') {
      ++i;
      for (int digits = 0; i < format.size() && isdigit(static_cast<unsigned char>(format[i])); ++i)
        if (++digits > 3) return false;
    }
    // Also refuses a format that ends inside a conversion, such as "frame%".
    if (i >= format.size() || kConversions.find(format[i]) == std::string::npos) return false;
    // frameNameOf passes exactly two numbers, so a third conversion would read an argument that is
    // not there.
    if (++conversions > 2) return false;
  }
  return true;
}

std::string frameNameOf(const std::string& format, bool formatted, const std::string& suffix, int number) {
  std::string name = format;
  if (formatted) {
    char buffer[128];
    // The number goes in twice for formats such as "%d/%02d": 7 gives "7/07". A format with one
    // conversion ignores the second. Names are cut at 127 characters to fit the buffer.
    snprintf(buffer, sizeof buffer, format.c_str(), number, number);
    name = buffer;
  }
  return name + (suffix.empty() ? CConstants::EXT_PNG : suffix);
}

// The frame, loading the sheet when the cache lacks it; null when the sheet lacks it too.
eng::PictureFrame* findFrame(const std::string& frameName, const std::string& sheet) {
  eng::FrameCache* frames = eng::FrameCache::get();
  if (!frames->hasFrame(frameName)) {
    eng::FileUtils* files = eng::FileUtils::get();
    frames->addSheet(files->fullPath(sheet + CConstants::EXT_PLIST), files->fullPath(sheet + CConstants::EXT_PNG));
  }
  // Asked again after loading, since the sheet may be missing or may not hold this frame.
  return frames->hasFrame(frameName) ? frames->frame(frameName) : nullptr;
}

bool isSharedSheet(const std::string& sheet) {
  for (const char* shared : kSharedSheets)
    if (sheet == shared) return true;
  return false;
}

eng::Animate* animateOver(eng::Animation* animation) { return eng::Animate::create(animation); }

// A reset engine has dropped every sheet, so nothing built from them may stay.
const bool s_bResetHooked = (CLifetime::registerPurge(CLifetime::ANIMATIONS, &CAnimateFactory::releaseAll), true);

}  // namespace

eng::Animate* CAnimateFactory::createAnimateByPlist(const std::string& name, const std::string& sheet,
                                                    const std::string& frameFormat, bool formatted,
                                                    const std::string& suffix, int firstFrame, int lastFrame,
                                                    float delay) {
  // The name alone is the key: on a hit the sheet, range and delay passed in are ignored, so one
  // name must stand for one animation until it is released.
  auto cached = m_animations.find(name);
  if (cached != m_animations.end()) return animateOver(cached->second);

  if (!CTools::checkResName(sheet, false, "CAnimateFactory::createAnimateByPlist")) return nullptr;
  if (formatted && !isSafeFrameFormat(frameFormat)) {
    eng::log("CAnimateFactory::createAnimateByPlist  refused frame format %s of %s", frameFormat.c_str(), name.c_str());
    return nullptr;
  }
  // Both ends count, so frames 1 to 8 make 8. The 64-bit sum keeps extreme table values from
  // overflowing before the limit is checked.
  const int64_t count = static_cast<int64_t>(lastFrame) - firstFrame + 1;
  if (count > MAX_FRAMES) {
    eng::log("CAnimateFactory::createAnimateByPlist  %s has %lld frames, more than %d", name.c_str(),
             static_cast<long long>(count), MAX_FRAMES);
    return nullptr;
  }

  std::vector<eng::PictureFrame*> frames;
  // The 64-bit counter can pass lastFrame even when that is the largest int, so the loop ends.
  for (int64_t number = firstFrame; number <= lastFrame; ++number) {
    const std::string frameName = frameNameOf(frameFormat, formatted, suffix, static_cast<int>(number));
    eng::PictureFrame* frame = findFrame(frameName, sheet);
    if (frame == nullptr) {
      eng::log("CAnimateFactory::createAnimateByPlist  no frame %s for %s", frameName.c_str(), name.c_str());
      return nullptr;
    }
    frames.push_back(frame);
  }
  eng::Animation* animation = eng::Animation::create(frames, delay);
  if (animation == nullptr) return nullptr;
  // This reference belongs to the map; release and releaseAll give it back.
  animation->retain();
  m_animations[name] = animation;
  return animateOver(animation);
}

eng::Action* CAnimateFactory::getAnimateByName(const std::string& name) {
  const _AnimateCfg* row = CConfig::sharedConfig()->getAnimateCfg(name);
  if (row == nullptr) return nullptr;
  eng::Animate* animate = createAnimateByPlist(name, row->plistPath, row->frameName, row->formatted, row->frameSuffix,
                                               row->firstFrame, row->lastFrame, row->delay);
  // A null animate is returned before the repeat action would wrap it.
  if (animate == nullptr || !row->loop) return animate;
  return eng::RepeatForever::create(animate);
}

void CAnimateFactory::release(const std::string& name) {
  const _AnimateCfg* row = CConfig::sharedConfig()->getAnimateCfg(name);
  // Without a table row nothing is released, not even a cached animation built directly under this
  // name.
  if (row == nullptr) return;
  auto cached = m_animations.find(name);
  if (cached != m_animations.end()) {
    cached->second->release();
    m_animations.erase(cached);
  }
  // The animation itself is already gone here; only the unloading of the sheet is skipped.
  if (isSharedSheet(row->plistPath)) return;
  if (!CTools::checkResName(row->plistPath, false, "CAnimateFactory::release")) return;
  eng::FrameCache::get()->removeSheet(row->plistPath + CConstants::EXT_PLIST);
}

void CAnimateFactory::releaseAll() {
  // The references go first, while the pointers are still in the map. Sheets are left alone,
  // unlike in release.
  for (auto& entry : m_animations) entry.second->release();
  m_animations.clear();
}
