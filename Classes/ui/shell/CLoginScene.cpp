#include "CLoginScene.h"

#include "CConfig.h"
#include "CConstants.h"
#include "CLoginTypeLayer.h"
#include "CTools.h"

CLoginScene* CLoginScene::scene() { return create(); }

CLoginScene* CLoginScene::create() { return CUiTools::createNode<CLoginScene>(); }

bool CLoginScene::init() {
  if (!eng::Scene::init()) return false;
  eng::Node* layer = CUiTools::readNode(
      CCBI, {{"CLoginBgLayer", CLoginBgLayerLoader::loader()}, {"CLoginTypeLayer", CLoginTypeLayerLoader::loader()}},
      this);
  if (layer) addChild(layer);
  return true;
}

void CLoginBgLayer::onEnter() {
  eng::Layer::onEnter();
  CTools::scaleChild(this);
}

CLoginBgLayer::Callbacks CLoginBgLayer::callbacks() {
  return {ENG_SEL(CLoginBgLayer::shareCallback)};
}

void CLoginBgLayer::bindMembers(eng::MemberBinder& binder) {
  binder.bind("m_pTtfVersion", m_pTtfVersion, __LINE__);
}

void CLoginBgLayer::onNodeLoaded(eng::Node*, eng::NodeLoader*) {
  if (m_pTtfVersion) m_pTtfVersion->setString("Ver: " + CConstants::VERSION);
}

void CLoginBgLayer::shareCallback(eng::Ref*) {
  CTools::shareToSns(CConfig::sharedConfig()->getString("shareContent").c_str());
}
