// The one place where each feature screen joins the registry the home, its frames and the other
// screens open screens by: one line per screen.
#include "CEquipInfoLayer.h"
#include "CShopLayer.h"
#include "CStorageLayer.h"
#include "CUiKit.h"

namespace {
template <class TLoader>
eng::NodeLoader* make() {
  return TLoader::loader();
}
}  // namespace

void CUiKit::registerFeatureScreens() {
  registerLoaderMaker("CShopLayer", &make<CShopLayerLoader>);
  registerLoaderMaker("CStorageLayer", &make<CStorageLayerLoader>);
  registerLoaderMaker("CEquipInfoLayer", &make<CEquipInfoLayerLoader>);
}
