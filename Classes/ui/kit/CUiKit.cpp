/*
 * Opens screens and panels from scene files and keeps the map from class name to loader maker. A
 * caller gathers loaders with loadersFor and hands them to pushFeature or addPanel, which read
 * through readWith and attach the node once it has passed. The map is reached through makers(),
 * which registers the screens on its first call. CFeatureLinks::shared() triggers the same
 * registration.
 */
#include "CUiKit.h"

#include "CConstants.h"
#include "CFeatureLinks.h"

eng::NodeLoaderLibrary* CUiKit::library(const Loaders& loaders) {
  eng::NodeLoaderLibrary* lib = eng::NodeLoaderLibrary::create();
  for (const auto& entry : loaders) lib->registerLoader(entry.first, entry.second);
  return lib;
}

namespace {
eng::Node* readWith(const std::string& path, const CUiKit::Loaders& loaders, eng::Ref* owner) {
  eng::SceneReader* reader = new eng::SceneReader(CUiKit::library(loaders));
  eng::Node* node = eng::FileUtils::get()->isFileExist(path) ? reader->read(path, owner) : nullptr;
  reader->autorelease();
  // A null node, or one without IWellFormed, skips the test and is returned unchanged. A malformed
  // screen becomes null, so the caller logs its own line as well.
  auto* check = dynamic_cast<IWellFormed*>(node);
  if (check && !check->isWellFormed()) {
    eng::log("CUiKit  %s binds a member to a node of another kind, not opened", path.c_str());
    return nullptr;
  }
  return node;
}
}  // namespace

eng::Node* CUiKit::pushFeature(const char* caller, const std::string& path, const Loaders& loaders, int tag) {
  eng::Scene* scene = eng::Scene::create();
  eng::Node* layer = readWith(path, loaders, scene);
  if (!layer) {
    eng::log("%s  screen missing: %s", caller, path.c_str());
    return nullptr;
  }
  if (tag != -1) layer->setTag(tag);
  scene->addChild(layer);
  eng::Director::get()->pushScene(scene);
  return layer;
}

eng::Node* CUiKit::addPanel(const char* caller, eng::Node* parent, const std::string& path, const Loaders& loaders,
                            int z, int tag) {
  // A null parent counts as a failed read, so a panel that is not null proves the parent usable
  // below.
  eng::Node* panel = parent ? readWith(path, loaders, parent) : nullptr;
  if (!panel) {
    eng::log("%s  screen missing: %s", caller, path.c_str());
    return nullptr;
  }
  parent->addChild(panel, z, tag);
  return panel;
}

void CUiKit::addFrameLoaders(Loaders& loaders) {
  for (auto& entry : loadersFor({"CUserFrameLayer", "CFunctionFrameLayer", "CSocialFrameLayer", "CChatFrameLayer"}))
    loaders.push_back(entry);
}

std::map<std::string, CUiKit::LoaderMaker>& CUiKit::makers() {
  static std::map<std::string, LoaderMaker> s_mapMakers;
  static bool s_bRegistered = false;
  if (!s_bRegistered) {
    // Set before registerScreens, because registerLoaderMaker calls makers() again; with the flag
    // still false, that call would start the registration over without end.
    s_bRegistered = true;
    registerScreens();
  }
  return s_mapMakers;
}

CFeatureLinks& CFeatureLinks::shared() {
  static CFeatureLinks s_links;
  // Runs after s_links is built, so a registration that calls shared() again gets the finished
  // object.
  CUiKit::ensureRegistered();
  return s_links;
}

void CUiKit::ensureRegistered() { makers(); }

void CUiKit::registerLoaderMaker(const std::string& className, LoaderMaker make) {
  if (make)
    makers()[className] = make;
  else
    makers().erase(className);
}

std::vector<std::string> CUiKit::registeredClasses() {
  std::vector<std::string> names;
  for (const auto& entry : makers()) names.push_back(entry.first);
  return names;
}

// Keeps the order given and leaves out a name that has no maker or whose maker returns null. The
// result stores the name pointers, not copies, so the names must outlive it, as string literals
// do.
CUiKit::Loaders CUiKit::loadersFor(std::initializer_list<const char*> classNames) {
  Loaders loaders;
  for (const char* name : classNames) {
    auto found = makers().find(name);
    if (found != makers().end())
      if (eng::NodeLoader* loader = found->second()) loaders.emplace_back(name, loader);
  }
  return loaders;
}

eng::EditBox* CUiKit::makeEditBox(const eng::Size& size, const eng::Point& position, int maxChars) {
  eng::EditBox* box = eng::EditBox::create(size, eng::NinePatch::create(INPUT_BACK));
  box->setPosition(position);
  box->setFontColor(eng::Color3B::BLACK);
  box->setMaxLength(maxChars);
  box->setReturnType(eng::KeyboardReturnType::Done);
  return box;
}

eng::Node* CUiKit::makeFixedField(const eng::Size& size, const eng::Point& position, const std::string& text,
                                  float fontSize) {
  eng::NinePatch* back = eng::NinePatch::create(INPUT_BACK);
  back->setPreferredSize(size);
  back->setPosition(position);
  eng::Label* label = eng::Label::create(text, CConstants::DEF_FONT_TYPE, fontSize, size, eng::TextHAlignment::Center,
                                         eng::TextVAlignment::Center);
  label->setColor(eng::Color3B::BLACK);
  // The centre of the background: a field of 200 by 40 puts the label at (100, 20).
  label->setPosition(eng::Point(size.width / 2, size.height / 2));
  back->addChild(label);
  return back;
}
