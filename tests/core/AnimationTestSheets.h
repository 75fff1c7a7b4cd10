#pragma once
// Sheet files of the animation and skill-effect tests, in the engine's frame format.
#include <string>
#include <vector>

#include "CoreTestUtil.h"
#include "eng/Action.h"
#include "eng/Animation.h"
#include "eng/FrameCache.h"

namespace animtest {

// The header of a 64 x 64 PNG: enough for the texture cache to read its size.
inline std::string pngHeader() {
  static const unsigned char bytes[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0,  0, 0, 13, 'I', 'H', 'D',
                                        'R',  0,   0,   0,   64,   0,    0,    0,    64, 8, 6, 0,  0,   0};
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// A sheet of our frame format whose frames are 8 x 8 rectangles side by side.
inline std::string sheetJson(const std::string& texture, const std::vector<std::string>& frames, int y = 0) {
  std::string json = "{ \"texture\": \"" + texture + "\", \"frames\": {";
  for (size_t i = 0; i < frames.size(); ++i) {
    json += (i ? ", \"" : " \"") + frames[i] + "\": { \"rect\": [" + std::to_string(i * 8) + ", " + std::to_string(y) +
            ", 8, 8] }";
  }
  return json + " } }";
}

// Every frame the battle rows of the animation table name, in "animates/fx" (frame 05 of the
// numbered frames is missing on purpose), and the shared "ccbi/home".
inline void writeSheets(const std::string& root) {
  const std::vector<std::string> fx = {
      "num01.png",   "num02.png",    "num03.png",      "num04.png",   "num06.png",     "pair1_1.png",
      "pair2_2.png", "fengren.png",  "ci.png",         "shifang.png", "jian.png",      "boom.png",
      "petfx.png",   "playerfx.png", "longfadein.png", "fire.png",    "huanguang.png", "longfadeout.png",
      "sishen.png",  "qiu.png",      "kuloutou.png",   "weixian.png"};
  ASSERT_TRUE(coretest::writeFile(root + "animates/fx.plist", sheetJson("fx.png", fx)));
  ASSERT_TRUE(coretest::writeFile(root + "animates/fx.png", pngHeader()));
  ASSERT_TRUE(coretest::writeFile(root + "ccbi/home.plist", sheetJson("home.png", {"homeglow.png"})));
  ASSERT_TRUE(coretest::writeFile(root + "ccbi/home.png", pngHeader()));
}

inline std::vector<std::string> frameNames(eng::Action* action) {
  std::vector<std::string> names;
  auto* animate = dynamic_cast<eng::Animate*>(action);
  if (animate == nullptr) return names;
  for (eng::PictureFrame* frame : animate->animation()->frames()) names.push_back(frame->name());
  return names;
}

inline bool hasSheet(const std::string& path) {
  for (const std::string& sheet : eng::FrameCache::get()->loadedSheets())
    if (sheet == path) return true;
  return false;
}

}  // namespace animtest
