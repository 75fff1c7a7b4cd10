// A scene file as a resource update could deliver it, read by the scene reader with the default
// loaders and one custom layer class, then run for a few frames so that its timelines play. The
// input is "ccbi/x.ccbi"; it may name itself or the one other file, "ccbi/sub.ccbi", as a sub-file.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::quiet();
  fuzzsupport::writeFileOnce("scenes/ccbi/sub.ccbi", kSubFile);
  fuzzsupport::writeFile("scenes/ccbi/x.ccbi", data, size);
  eng::test::HarnessOptions options;
  options.resources = fuzzsupport::folder() + "scenes/";
  options.writable = fuzzsupport::folder() + "scenes-writable/";
  options.keepWritable = true;
  eng::test::Harness harness(options);
  fuzzsupport::quiet();
  eng::NodeLoaderLibrary* library = eng::NodeLoaderLibrary::create();
  library->registerLoader("CFuzzLayer", eng::LayerLoader::loader());
  auto* reader = new eng::SceneReader(library);
  reader->autorelease();
  if (eng::Node* root = reader->read("ccbi/x.ccbi")) {
    eng::Scene* scene = eng::Scene::create();
    scene->addChild(root);
    eng::Director::get()->runWithScene(scene);
    harness.step(4);
  }
  return 0;
}
