/*
 * Loads and releases interface sprite sheets in the shared frame cache, either by group number or
 * by a list of names. The group functions look up their sheet in one table and pass it on as a
 * list of one, so both routes end in loadImg or releaseImg.
 */
#include "CUITextureFactory.h"

#include <string>

#include "CConstants.h"
#include "eng/FileUtils.h"
#include "eng/FrameCache.h"

namespace {

// The sheet of each group, by RESTYPE; loading and releasing a group name the same sheet.
const char* const kGroupSheets[] = {"ccbResources/public", "ccbResources/loading", "ccbResources/login",
                                    "ccbResources/guide", "ccbResources/lottery"};
const int kGroupCount = static_cast<int>(sizeof kGroupSheets / sizeof kGroupSheets[0]);

// Returns the address of the table entry, not the name, so that it can serve as a one-element
// array. An unknown group gives null, and load and release then do nothing.
const char* const* groupSheet(int type) { return type >= 0 && type < kGroupCount ? &kGroupSheets[type] : nullptr; }

}  // namespace

void CUITextureFactory::load(int type) {
  if (const char* const* sheet = groupSheet(type)) loadImg(sheet, 1);
}

void CUITextureFactory::release(int type) {
  if (const char* const* sheet = groupSheet(type)) releaseImg(sheet, 1);
}

void CUITextureFactory::loadImg(const char* const* names, int count) {
  if (names == nullptr) return;
  eng::FileUtils* files = eng::FileUtils::get();
  for (int i = 0; i < count; ++i) {
    // A null name is skipped and does not end the list; count alone sets its length.
    if (names[i] == nullptr) continue;
    const std::string name = names[i];
    eng::FrameCache::get()->addSheet(files->fullPath(name + CConstants::EXT_PLIST),
                                     files->fullPath(name + CConstants::EXT_PNG));
  }
}

void CUITextureFactory::releaseImg(const char* const* names, int count) {
  if (names == nullptr) return;
  for (int i = 0; i < count; ++i)
    if (names[i] != nullptr) eng::FrameCache::get()->removeSheet(std::string(names[i]) + CConstants::EXT_PLIST);
}
