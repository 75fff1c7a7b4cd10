// Scene files as a resource update could deliver them, read by the scene reader and run for a few
// frames so that their timelines play. The input holds up to six files, separated by lines of
// "%%": the scene "ccbi/x.ccbi", its sub-files "ccbi/f1.ccbi" to "ccbi/f3.ccbi" (each may name any
// of them, itself or the fixed "ccbi/sub.ccbi"), a sheet "ccbi/sheet.plist" and a picture
// "ccbi/pic.png" (a header is all that is read of it). An input of odd length is read with the
// game's own screen classes over a player record, an even one with the default loaders and one
// custom class.
#include <string>
#include <vector>

#include "CPbModel.h"
#include "CTools.h"
#include "CUiKit.h"
#include "FuzzSupport.h"
#include "Harness.h"
#include "eng/Director.h"
#include "eng/Layer.h"
#include "eng/Scene.h"
#include "eng/SceneReader.h"

namespace {

const char* const kSubFile = R"({"format": 1, "root": {"kind": "Layer", "class": "CFuzzLayer", "id": "s",
  "children": [{"kind": "Label", "text": "sub", "id": "t"}]},
  "timelines": {"in": {"tracks": [{"node": "t", "action": {"type": "fadeIn", "d": 0.05}}]}}, "autoPlay": "in"})";

const char* const kFiles[] = {"ccbi/x.ccbi", "ccbi/f1.ccbi", "ccbi/f2.ccbi", "ccbi/f3.ccbi", "ccbi/sheet.plist",
                              "ccbi/pic.png"};
constexpr size_t kFileCount = sizeof kFiles / sizeof kFiles[0];
const std::string kSeparator = "\n%%\n";

// The game's screens whose classes a scene may name.
eng::NodeLoaderLibrary* gameLibrary() {
  CUiKit::Loaders loaders =
      CUiKit::loadersFor({"CShopLayer", "CStorageLayer", "CEmailLayer", "CRankLayer", "CSmithyLayer", "CIllustratedLayer",
                          "CFriendLayer", "CSkillLayer", "CAchievementLayer", "CQuestsLayer", "CSpriteLayer"});
  CUiKit::addFrameLoaders(loaders);
  return CUiKit::library(loaders);
}

eng::NodeLoaderLibrary* defaultLibrary() {
  eng::NodeLoaderLibrary* library = eng::NodeLoaderLibrary::create();
  library->registerLoader("CFuzzLayer", eng::LayerLoader::loader());
  return library;
}

// The input's files, cut at the separators; every file of the list is written, empty when absent.
void writeFiles(const std::string& input) {
  size_t at = 0;
  for (size_t i = 0; i < kFileCount; ++i) {
    std::string part;
    if (at <= input.size()) {
      size_t end = i + 1 == kFileCount ? std::string::npos : input.find(kSeparator, at);
      part = input.substr(at, end == std::string::npos ? std::string::npos : end - at);
      at = end == std::string::npos ? input.size() + 1 : end + kSeparator.size();
    }
    fuzzsupport::writeFile(std::string("scenes/") + kFiles[i], reinterpret_cast<const uint8_t*>(part.data()),
                           part.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::quiet();
  fuzzsupport::writeFileOnce("scenes/ccbi/sub.ccbi", kSubFile);
  writeFiles(std::string(reinterpret_cast<const char*>(data), size));
  eng::test::HarnessOptions options;
  options.resources = fuzzsupport::folder() + "scenes/";
  options.writable = fuzzsupport::folder() + "scenes-writable/";
  options.keepWritable = true;
  eng::test::Harness harness(options);
  fuzzsupport::quiet();
  const bool game = size % 2 == 1;
  if (game) {
    fuzzsupport::loadGameTables(true);  // the engine's start purged the game's tables
    CTools::init();
    auto* player = new _PlayerInfo();
    player->nickName = "Ann";
    CPbModel::sharedPbModel()->setData(CPbModel::MODEL_PLAYER_INFO, player);
  }
  auto* reader = new eng::SceneReader(game ? gameLibrary() : defaultLibrary());
  reader->autorelease();
  if (eng::Node* root = reader->read("ccbi/x.ccbi")) {
    eng::Scene* scene = eng::Scene::create();
    scene->addChild(root);
    eng::Director::get()->runWithScene(scene);
    harness.step(4);
  }
  return 0;
}
