/*
 * Builds the login scene from one scene file and runs the background layer found in it. The scene
 * only reads the file and adds the result; the layers are created by the loaders registered under
 * their class names. The background layer then gets its label bound, writes the client version
 * into it, and answers the share button.
 */
#include "CLoginScene.h"

#include "CConfig.h"
#include "CConstants.h"
#include "CLoginTypeLayer.h"
#include "CTools.h"

namespace {
const char* const kSource = "Classes/ui/CLoginBgLayer";
}  // namespace

CLoginScene* CLoginScene::scene() { return create(); }

CLoginScene* CLoginScene::create() { return CUiTools::createNode<CLoginScene>(); }

bool CLoginScene::init() {
  if (!eng::Scene::init()) return false;
  // Both class names need a loader here, since the one file holds the background and the
  // login-type screen.
  eng::Node* layer = CUiTools::readNode(
      CCBI, {{"CLoginBgLayer", CLoginBgLayerLoader::loader()}, {"CLoginTypeLayer", CLoginTypeLayerLoader::loader()}},
      this);
  // A file that does not read leaves the scene empty, yet init still succeeds, so callers get a
  // scene and not null.
  if (layer) addChild(layer);
  return true;
}

CLoginBgLayer* CLoginBgLayer::create() { return CUiTools::createNode<CLoginBgLayer>(); }

CLoginBgLayer::~CLoginBgLayer() {
  if (m_pTtfVersion) m_pTtfVersion->release();
}

void CLoginBgLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

eng::MenuHandler CLoginBgLayer::onResolveCCBCCMenuItemSelector(eng::Ref* target, const char* name) {
  return eng::resolveMenu(this, target, name, {ENG_SEL(CLoginBgLayer::shareCallback)});
}

eng::ControlHandler CLoginBgLayer::onResolveCCBCCControlSelector(eng::Ref*, const char*) { return {}; }

bool CLoginBgLayer::onAssignCCBMemberVariable(eng::Ref* target, const char* name, eng::Node* node) {
  eng::MemberBinder binder(this, target, name, node);
  binder.bind("m_pTtfVersion", m_pTtfVersion, __LINE__);
  return CUiTools::finishBinding(binder, kSource, "onAssignCCBMemberVariable");
}

// Relies on the label having been bound already; a layout without it simply shows no version.
void CLoginBgLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  if (m_pTtfVersion) m_pTtfVersion->setString("Ver: " + CConstants::VERSION);
}

void CLoginBgLayer::shareCallback(eng::Ref*) {
  CTools::shareToSns(CConfig::sharedConfig()->getString("shareContent").c_str());
}
