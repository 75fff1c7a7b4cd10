/*
 * sampleLibrary maps the class names in a scene file to loaders that create the layer and the
 * panel. While the reader builds the nodes it calls their hooks, which store nodes in the Retained
 * members, turn callback names into handlers and append a line to the shared journal. Tests
 * compare that journal as a whole, so its text and order are part of what they rely on.
 */
#pragma once
// A sample screen written the way the game writes its screens: a layer with the three scene-file
// hooks, a loader, and a nested panel class. Every hook call is written to a journal.
#include <string>
#include <vector>

#include "eng/Label.h"
#include "eng/Layer.h"
#include "eng/Menu.h"
#include "eng/MessageBox.h"
#include "eng/SceneReader.h"

namespace sample {

// The static inside an inline function is one vector for the whole program, whichever source file
// calls it. It outlives a single test, so a fixture clears it before reading.
inline std::vector<std::string>& journal() {
  static std::vector<std::string> j;
  return j;
}

class CSamplePanel : public eng::Layer, public eng::MemberAssigner, public eng::NodeLoadedListener {
public:
  ENG_CREATE_FUNC(CSamplePanel)
  bool onAssignCCBMemberVariable(eng::Ref* target, const char* name, eng::Node* node) override {
    journal().push_back(std::string("assign CSamplePanel ") + name);
    eng::MemberBinder b(this, target, name, node);
    b.bind("m_pTitle", m_pTitle, __LINE__);
    return b.bound();
  }
  void onNodeLoaded(eng::Node*, eng::NodeLoader*) override { journal().push_back("loaded CSamplePanel"); }

  eng::Retained<eng::Label> m_pTitle;
};

class CSampleLayer : public eng::Layer,
                     public eng::SelectorResolver,
                     public eng::MemberAssigner,
                     public eng::NodeLoadedListener {
public:
  ENG_CREATE_FUNC(CSampleLayer)
  eng::MenuHandler onResolveCCBCCMenuItemSelector(eng::Ref* target, const char* name) override {
    journal().push_back(std::string("resolve CSampleLayer ") + name);
    // The scene's plain name is matched against this list. A name without an entry gives no
    // handler, and the reader reports it as unbound.
    return eng::resolveMenu(this, target, name,
                            {ENG_SEL(CSampleLayer::musicCallback), ENG_SEL(CSampleLayer::closeCallback)});
  }
  bool onAssignCCBMemberVariable(eng::Ref* target, const char* name, eng::Node* node) override {
    journal().push_back(std::string("assign CSampleLayer ") + name);
    eng::MemberBinder b(this, target, name, node);
    b.bind("m_pTitle", m_pTitle, __LINE__);
    b.bind("m_pMenu", m_pMenu, __LINE__);
    b.bind("m_pMiiMusic", m_pMiiMusic, __LINE__);
    b.bind("m_pPanel", m_pPanel, __LINE__);
    b.bind("m_pSubPanel", m_pSubPanel, __LINE__);
    b.bind("m_pRootLabel", m_pRootLabel, __LINE__);
    b.bind("m_pMenuWrong", m_pMenuWrong, __LINE__);
    // A name that matches but whose node is of another type leaves the member null and bound()
    // false; m_pMenuWrong takes this path. The __LINE__ given to each bind lets the box point to
    // the member concerned and not to this branch.
    if (b.wrongKind()) {
      char text[256];
      snprintf(text, sizeof text, "%s function:%s line:%d", "engine/tests/SampleScreen", "onAssignCCBMemberVariable",
               b.line());
      eng::messageBox(text, "Assert error");
    }
    return b.bound();
  }
  void onNodeLoaded(eng::Node*, eng::NodeLoader*) override { journal().push_back("loaded CSampleLayer"); }
  void onEnter() override {
    eng::Layer::onEnter();
    journal().push_back("enter CSampleLayer");
  }

  void musicCallback(eng::Ref*) { ++m_iMusic; }
  void closeCallback(eng::Ref*) { ++m_iClose; }
  void shareCallback(eng::Ref*) { ++m_iShare; }  // no button reaches it: the list leaves it out

  eng::Retained<eng::Label> m_pTitle;
  eng::Retained<eng::Menu> m_pMenu;
  eng::Retained<eng::MenuItemImage> m_pMiiMusic;
  eng::Retained<CSamplePanel> m_pPanel;
  eng::Retained<CSamplePanel> m_pSubPanel;
  eng::Retained<eng::Label> m_pRootLabel;
  eng::Retained<eng::Menu> m_pMenuWrong;
  int m_iMusic = 0, m_iClose = 0, m_iShare = 0;
};

class CSampleLayerLoader : public eng::LayerLoader {
public:
  // The new loader's own reference goes to the autorelease pool, so callers do not release it.
  static CSampleLayerLoader* loader() {
    auto* l = new CSampleLayerLoader();
    l->autorelease();
    return l;
  }
  eng::Node* createNode(eng::Node*, eng::SceneReader*) override { return CSampleLayer::create(); }
};

class CSamplePanelLoader : public eng::LayerLoader {
public:
  static CSamplePanelLoader* loader() {
    auto* l = new CSamplePanelLoader();
    l->autorelease();
    return l;
  }
  eng::Node* createNode(eng::Node*, eng::SceneReader*) override { return CSamplePanel::create(); }
};

// The registry a screen's opener makes for this file.
inline eng::NodeLoaderLibrary* sampleLibrary() {
  eng::NodeLoaderLibrary* lib = eng::NodeLoaderLibrary::create();
  // The key must equal the class value in the scene file, without the namespace. A class with no
  // entry makes the read fail.
  lib->registerLoader("CSampleLayer", CSampleLayerLoader::loader());
  lib->registerLoader("CSamplePanel", CSamplePanelLoader::loader());
  return lib;
}

}  // namespace sample
