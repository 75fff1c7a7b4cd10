/*
 * Connects the battle, capture, map and arena screens with the code that opens them. Screens are
 * filed under their class names as loader functions, while other features get function pointers
 * through the shared CFeatureLinks. Nothing is built here: only addresses are handed over, and a
 * screen comes into being when its loader or link is called. The registration therefore has to run
 * before the first of these screens is opened by name or through a link.
 */
#include "CBattleScreens.h"

#include "CAdventureTypeChooseLayer.h"
#include "CArenaBgLayer.h"
#include "CArenaLayer.h"
#include "CArenaRankLayer.h"
#include "CArenaVsLayer.h"
#include "CBattleLayer.h"
#include "CBattleResultLayer.h"
#include "CCaptureEffectLayer.h"
#include "CCaptureLayer.h"
#include "CCaptureResultLayer.h"
#include "CChooseNpcLayer.h"
#include "CFurySkillLayer.h"
#include "CMapOneLayer.h"
#include "CRankLayer.h"
#include "CFeatureLinks.h"
#include "CUiKit.h"

void CBattleScreens::registerScreens() {
  CUiKit::registerLoaderMaker("CAdventureTypeChooseLayer", &CAdventureTypeChooseLayerLoader::loader);
  CUiKit::registerLoaderMaker("CBattleLayer", &CBattleLayerLoader::loader);
  CUiKit::registerLoaderMaker("CBattleResultLayer", &CBattleResultLayerLoader::loader);
  CUiKit::registerLoaderMaker("CFurySkillLayer", &CFurySkillLayerLoader::loader);
  CUiKit::registerLoaderMaker("CMapOneLayer", &CMapOneLayerLoader::loader);
  CUiKit::registerLoaderMaker("CCaptureLayer", &CCaptureLayerLoader::loader);
  CUiKit::registerLoaderMaker("CCaptureEffectLayer", &CCaptureEffectLayerLoader::loader);
  CUiKit::registerLoaderMaker("CCaptureResultLayer", &CCaptureResultLayerLoader::loader);
  CUiKit::registerLoaderMaker("CRankLayer", &CRankLayerLoader::loader);
  CUiKit::registerLoaderMaker("CArenaBgLayer", &CArenaBgLayerLoader::loader);
  CUiKit::registerLoaderMaker("CArenaLayer", &CArenaLayerLoader::loader);
  CUiKit::registerLoaderMaker("CArenaRankLayer", &CArenaRankLayerLoader::loader);
  CUiKit::registerLoaderMaker("CArenaVsLayer", &CArenaVsLayerLoader::loader);
  CUiKit::registerLoaderMaker("CChooseNpcLayer", &CChooseNpcLayerLoader::loader);
  CFeatureLinks& links = CFeatureLinks::shared();
  links.openMap = &CMapOneLayer::open;
  links.openAdventureChooser = &CAdventureTypeChooseLayer::openForLastPlace;
  // Reduces the opened layer to a yes or no: a null layer becomes false, so the caller needs no
  // knowledge of CBattleLayer.
  links.openBattle = [](const char* caller) { return CBattleLayer::open(caller) != nullptr; };
}
