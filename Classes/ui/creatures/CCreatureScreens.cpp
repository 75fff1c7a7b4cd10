/*
 * Gives CUiKit a loader maker for each creature screen, keyed by the screen's class name. Scenes
 * are later built through lists of such names, as the fusion tab does with
 * CUiKit::loadersFor({"CFuseResultLayer"}), so these calls belong before the first of those
 * screens is built.
 */
#include "CCreatureScreens.h"

#include "CFuseLayer.h"
#include "CResearchLayer.h"
#include "CSkillLayer.h"
#include "CSpriteChooseLayer.h"
#include "CSpriteEvolutionLayer.h"
#include "CSpriteFightColumnLayer.h"
#include "CSpriteInfoLayer.h"
#include "CSpriteLayer.h"
#include "CSpriteRestColumnLayer.h"
#include "CSpriteStrengthenLayer.h"
#include "CTrainLayer.h"
#include "CUiKit.h"

// The keys are plain strings that the compiler cannot check against the loader beside them.
// CFuseResultLayerLoader comes with CFuseLayer.h, so it has no include of its own.
void CCreatureScreens::registerScreens() {
  CUiKit::registerLoaderMaker("CSpriteLayer", &CSpriteLayerLoader::loader);
  CUiKit::registerLoaderMaker("CSpriteFightColumnLayer", &CSpriteFightColumnLayerLoader::loader);
  CUiKit::registerLoaderMaker("CSpriteInfoLayer", &CSpriteInfoLayerLoader::loader);
  CUiKit::registerLoaderMaker("CSpriteRestColumnLayer", &CSpriteRestColumnLayerLoader::loader);
  CUiKit::registerLoaderMaker("CSkillLayer", &CSkillLayerLoader::loader);
  CUiKit::registerLoaderMaker("CResearchLayer", &CResearchLayerLoader::loader);
  CUiKit::registerLoaderMaker("CTrainLayer", &CTrainLayerLoader::loader);
  CUiKit::registerLoaderMaker("CSpriteChooseLayer", &CSpriteChooseLayerLoader::loader);
  CUiKit::registerLoaderMaker("CFuseLayer", &CFuseLayerLoader::loader);
  CUiKit::registerLoaderMaker("CFuseResultLayer", &CFuseResultLayerLoader::loader);
  CUiKit::registerLoaderMaker("CSpriteEvolutionLayer", &CSpriteEvolutionLayerLoader::loader);
  CUiKit::registerLoaderMaker("CSpriteStrengthenLayer", &CSpriteStrengthenLayerLoader::loader);
}
