/*
 * Registers the loaders of two screens with CUiKit under their class names.
 */
#include "CKitScreens.h"

#include "CItemChooseLayer.h"
#include "CPlayerPose.h"
#include "CUiKit.h"

void CKitScreens::registerScreens() {
  CUiKit::registerLoaderMaker("CPlayerPose", &CPlayerPoseLoader::loader);
  CUiKit::registerLoaderMaker("CItemChooseLayer", &CItemChooseLayerLoader::loader);
}
