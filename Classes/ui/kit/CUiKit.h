#pragma once
// Helpers of the home screen, its frames and the shared pop-ups: opening a feature screen or a
// child panel (with a log line naming a screen that is not there), edit boxes over the input
// picture, and the loaders of the frames laid over the home and the map.
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CUiTools.h"

class CUiKit {
public:
  CUiKit() = delete;

  using Loaders = std::vector<std::pair<const char*, eng::NodeLoader*>>;
  static constexpr const char* INPUT_BACK = "ccbi/input_back.9.png";

  // Pushes a new display scene holding the layer read from the file, with the tag when it is not
  // -1. When nothing is read, nothing is pushed: one log line names the caller and the missing
  // screen, and the result is null.
  static eng::Node* pushFeature(const char* caller, const std::string& path, const Loaders& loaders, int tag = -1);
  // Reads a panel with the parent as owner and adds it to the parent with the z-order and tag;
  // null (and the log line) when nothing is read.
  static eng::Node* addPanel(const char* caller, eng::Node* parent, const std::string& path, const Loaders& loaders,
                             int z = 0, int tag = -1);
  // A registry with the default loaders and the given ones.
  static eng::NodeLoaderLibrary* library(const Loaders& loaders);
  // Adds the loaders of the frames that the home's and the map's scene files hold (user,
  // function, social and chat frame), each through the registry below.
  static void addFrameLoaders(Loaders& loaders);
  // Screens opened by class name, and the frames, make their loader through a maker registered
  // under their class name: CUiKit::registerLoaderMaker("CShopLayer", &CShopLayerLoader::loader).
  // Every game screen registers in registerScreens (CUiScreens.cpp); a screen with no maker has
  // none registered, and its opener logs it as missing. A null maker removes the class.
  typedef eng::NodeLoader* (*LoaderMaker)();
  static void registerLoaderMaker(const std::string& className, LoaderMaker make);
  static Loaders loadersFor(std::initializer_list<const char*> classNames);
  // Registers every screen (and the ways into each feature, CFeatureLinks) on first use.
  static void ensureRegistered();
  // The class names with a maker, in name order.
  static std::vector<std::string> registeredClasses();

  // An edit box over the input picture at the position, with black text.
  static eng::EditBox* makeEditBox(const eng::Size& size, const eng::Point& position, int maxChars);
  // A picture of the input background with a centred text label, for fields that cannot be edited.
  static eng::Node* makeFixedField(const eng::Size& size, const eng::Point& position, const std::string& text,
                                   float fontSize);
  // The nearest ancestor of the node that is of the type, or null.
  template <class T>
  static T* ancestorOf(eng::Node* node) {
    for (eng::Node* at = node ? node->getParent() : nullptr; at; at = at->getParent())
      if (T* typed = dynamic_cast<T*>(at)) return typed;
    return nullptr;
  }

private:
  // The one place where the screens register, one line each (CUiScreens.cpp).
  static void registerScreens();
  static std::map<std::string, LoaderMaker>& makers();
};
