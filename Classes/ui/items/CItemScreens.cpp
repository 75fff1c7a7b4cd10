/*
 * Ties the item screens to the shared UI code by registering a loader function under each screen's
 * class name. CUiKit can then build the screens from their scene files. It also fills the feature
 * link through which a pending egg draw is opened.
 */
#include "CItemScreens.h"

#include "CEquipInfoLayer.h"
#include "CFSDialogLayers.h"
#include "CForgeLayer.h"
#include "CForgeRequireLayer.h"
#include "CGiftRecvLayer.h"
#include "CLotteryLayer.h"
#include "CRechargeLayer.h"
#include "CShopLayer.h"
#include "CSmithyLayer.h"
#include "CStorageLayer.h"
#include "CStrengthenLayer.h"
#include "CFeatureLinks.h"
#include "CUiKit.h"

void CItemScreens::registerScreens() {
  // The string is the key that callers pass on: CLotteryLayer opens itself with
  // loadersFor({"CLotteryLayer"}), so a renamed key must be changed there too.
  CUiKit::registerLoaderMaker("CShopLayer", &CShopLayerLoader::loader);
  CUiKit::registerLoaderMaker("CStorageLayer", &CStorageLayerLoader::loader);
  CUiKit::registerLoaderMaker("CEquipInfoLayer", &CEquipInfoLayerLoader::loader);
  CUiKit::registerLoaderMaker("CSmithyLayer", &CSmithyLayerLoader::loader);
  CUiKit::registerLoaderMaker("CForgeLayer", &CForgeLayerLoader::loader);
  CUiKit::registerLoaderMaker("CForgeRequireLayer", &CForgeRequireLayerLoader::loader);
  CUiKit::registerLoaderMaker("CFSSuccessDialogLayer", &CFSSuccessDialogLayerLoader::loader);
  CUiKit::registerLoaderMaker("CFSFailDialogLayer", &CFSFailDialogLayerLoader::loader);
  CUiKit::registerLoaderMaker("CLotteryLayer", &CLotteryLayerLoader::loader);
  CUiKit::registerLoaderMaker("CLotteryResultLayer", &CLotteryResultLayerLoader::loader);
  CUiKit::registerLoaderMaker("CGiftRecvLayer", &CGiftRecvLayerLoader::loader);
  CUiKit::registerLoaderMaker("CCouponLayer", &CCouponLayerLoader::loader);
  CUiKit::registerLoaderMaker("CRechargeLayer", &CRechargeLayerLoader::loader);
  CUiKit::registerLoaderMaker("CRechargeItem", &CRechargeItemLoader::loader);
  CUiKit::registerLoaderMaker("CStrengthenLayer", &CStrengthenLayerLoader::loader);
  // Callers of this link can open the draw without including CLotteryLayer.h; it has to be set
  // before they use it.
  CFeatureLinks::shared().showPendingLottery = &CLotteryLayer::showPending;
}
