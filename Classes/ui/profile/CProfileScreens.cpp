/*
 * Registers the loaders of the quest and profile screens with CUiKit under their names, so that a
 * screen can be opened by a string such as "CQuestsLayer". A name has to be registered before it
 * is asked for.
 */
#include "CProfileScreens.h"

#include "CAchievementLayer.h"
#include "CIllustratedLayer.h"
#include "CPersonalInfoLayer.h"
#include "CPersonalSkillLayer.h"
#include "CQuestSpriteChooseLayer.h"
#include "CQuestsLayer.h"
#include "CRageSkillLayer.h"
#include "CFeatureLinks.h"
#include "CUiKit.h"

void CProfileScreens::registerScreens() {
  CUiKit::registerLoaderMaker("CQuestsLayer", &CQuestsLayerLoader::loader);
  CUiKit::registerLoaderMaker("CQuestSpriteChooseLayer", &CQuestSpriteChooseLayerLoader::loader);
  CUiKit::registerLoaderMaker("CPersonalInfoLayer", &CPersonalInfoLayerLoader::loader);
  CUiKit::registerLoaderMaker("CPersonalSkillLayer", &CPersonalSkillLayerLoader::loader);
  CUiKit::registerLoaderMaker("CAchievementLayer", &CAchievementLayerLoader::loader);
  CUiKit::registerLoaderMaker("CIllustratedLayer", &CIllustratedLayerLoader::loader);
  CUiKit::registerLoaderMaker("CRageSkillLayer", &CRageSkillLayerLoader::loader);
  // A plain function pointer, which lets callers show the tip without including the illustrated
  // layer's header.
  CFeatureLinks::shared().illustrationTip = &CIllustratedNotifyLayer::tips;
}
