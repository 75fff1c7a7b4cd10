/*
 * Builds the login scene from its layout file, handing the reader both layer loaders; a layout
 * that yields no node leaves the scene empty.
 */
#include "CLoginScene.h"

#include "CLoginTypeLayer.h"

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
