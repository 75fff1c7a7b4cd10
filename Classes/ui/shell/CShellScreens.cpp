/*
 * Registers three frame layers under their class names, so that the kit can make their loaders
 * from a string, and supplies the login scene that CSetLayer::back2Login opens.
 */
#include "CShellScreens.h"

#include "CFunctionFrameLayer.h"
#include "CSocialFrameLayer.h"
#include "CFeatureLinks.h"
#include "CLoginScene.h"
#include "CUiKit.h"
#include "CUserFrameLayer.h"

void CShellScreens::registerScreens() {
  CUiKit::registerLoaderMaker("CUserFrameLayer", &CUserFrameLayerLoader::loader);
  CUiKit::registerLoaderMaker("CFunctionFrameLayer", &CFunctionFrameLayerLoader::loader);
  CUiKit::registerLoaderMaker("CSocialFrameLayer", &CSocialFrameLayerLoader::loader);
  CFeatureLinks::shared().loginScene = []() -> eng::Scene* { return CLoginScene::scene(); };
}
