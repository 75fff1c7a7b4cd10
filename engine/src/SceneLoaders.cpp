// The loader registry with the default loader of every scene-file node kind.
#include <functional>

#include "eng/Label.h"
#include "eng/Layer.h"
#include "eng/Log.h"
#include "eng/Menu.h"
#include "eng/NinePatch.h"
#include "eng/ProgressBar.h"
#include "eng/SceneReader.h"
#include "eng/SpriteNode.h"

namespace eng {
namespace {

// Adapts a creation function to the loader interface, so a single class serves the default kinds
// and only the function differs. createNode ignores both its arguments: the node made depends on
// neither parent nor reader.
class KindLoader : public NodeLoader {
public:
  explicit KindLoader(std::function<Node*()> make) : m_fnMake(std::move(make)) {}
  Node* createNode(Node*, SceneReader*) override { return m_fnMake(); }

private:
  std::function<Node*()> m_fnMake;
};

// registerLoader takes its own reference, so the release here gives up the one from new and leaves
// the library as the loader's owner.
void addDefault(NodeLoaderLibrary* lib, const char* kind, std::function<Node*()> make) {
  auto* l = new KindLoader(std::move(make));
  lib->registerLoader(kind, l);
  l->release();
}

}  // namespace

LayerLoader* LayerLoader::loader() {
  auto* l = new LayerLoader();
  l->autorelease();
  return l;
}

Node* LayerLoader::createNode(Node*, SceneReader*) { return Layer::create(); }

// The names here are the kind names of the scene reader's kindKeys table. SubFile has no loader,
// because such a node stands for the root of another document.
NodeLoaderLibrary* NodeLoaderLibrary::create() {
  auto* lib = new NodeLoaderLibrary();
  addDefault(lib, "Node", [] { return Node::create(); });
  addDefault(lib, "Layer", [] { return Layer::create(); });
  addDefault(lib, "ColorLayer", [] { return ColorLayer::create(); });
  addDefault(lib, "Sprite", [] { return SpriteNode::create(); });
  addDefault(lib, "NinePatch", [] { return NinePatch::create(); });
  addDefault(lib, "Label", [] { return Label::create("", "", 12); });
  addDefault(lib, "BitmapLabel", [] { return BitmapLabel::create("", ""); });
  addDefault(lib, "Menu", [] { return Menu::create(); });
  addDefault(lib, "MenuItemImage", [] { return MenuItemImage::create(); });
  addDefault(lib, "ProgressBar", [] { return ProgressBar::create(nullptr); });
  lib->autorelease();
  return lib;
}

NodeLoaderLibrary::~NodeLoaderLibrary() {
  for (auto& [name, l] : m_mapLoaders) l->release();
}

// The last registration of a name wins. The new loader is retained before the old one is released,
// since both may be the same object, which the release could otherwise destroy.
void NodeLoaderLibrary::registerLoader(const std::string& className, NodeLoader* loader) {
  if (!loader || className.empty()) {
    log("NodeLoaderLibrary::registerLoader  refused: %s", loader ? "no class name" : "no loader");
    return;
  }
  loader->retain();
  auto it = m_mapLoaders.find(className);
  if (it != m_mapLoaders.end()) {
    it->second->release();
    it->second = loader;
  } else {
    m_mapLoaders.emplace(className, loader);
  }
}

// Returns a borrowed pointer, or null for an unknown name; checkNode relies on that null to refuse
// a custom class.
NodeLoader* NodeLoaderLibrary::loaderFor(const std::string& className) const {
  auto it = m_mapLoaders.find(className);
  return it == m_mapLoaders.end() ? nullptr : it->second;
}

}  // namespace eng
