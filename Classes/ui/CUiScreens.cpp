// The screens opened by class name, one line each: a new feature screen adds its line (and its
// header) here, and the home, the frames and every other opener find its loader by its name.
#include "CAdventureTypeChooseLayer.h"
#include "CBattleLayer.h"
#include "CBattleResultLayer.h"
#include "CAchievementLayer.h"
#include "CChatCoolDownLayer.h"
#include "CChatFrameLayer.h"
#include "CChatLayer.h"
#include "CChatTrumpetLayer.h"
#include "CEmailLayer.h"
#include "CEmailNewLayer.h"
#include "CEmailPlayerLayer.h"
#include "CCaptureEffectLayer.h"
#include "CCaptureLayer.h"
#include "CCaptureResultLayer.h"
#include "CEquipInfoLayer.h"
#include "CMapOneLayer.h"
#include "CFunctionFrameLayer.h"
#include "CItemChooseLayer.h"
#include "CPersonalInfoLayer.h"
#include "CPersonalSkillLayer.h"
#include "CPlayerPose.h"
#include "CQuestSpriteChooseLayer.h"
#include "CQuestsLayer.h"
#include "CRankLayer.h"
#include "CShopLayer.h"
#include "CSkillLayer.h"
#include "CSocialFrameLayer.h"
#include "CSpriteFightColumnLayer.h"
#include "CSpriteInfoLayer.h"
#include "CSpriteLayer.h"
#include "CSpriteRestColumnLayer.h"
#include "CStorageLayer.h"
#include "CUiKit.h"
#include "CUserFrameLayer.h"

void CUiKit::registerScreens() {
  // The frames laid over the home and the map.
  registerLoaderMaker("CUserFrameLayer", &CUserFrameLayerLoader::loader);
  registerLoaderMaker("CFunctionFrameLayer", &CFunctionFrameLayerLoader::loader);
  registerLoaderMaker("CSocialFrameLayer", &CSocialFrameLayerLoader::loader);
  registerLoaderMaker("CChatFrameLayer", &CChatFrameLayerLoader::loader);
  // The feature screens.
  registerLoaderMaker("CAdventureTypeChooseLayer", &CAdventureTypeChooseLayerLoader::loader);
  registerLoaderMaker("CBattleLayer", &CBattleLayerLoader::loader);
  registerLoaderMaker("CBattleResultLayer", &CBattleResultLayerLoader::loader);
  registerLoaderMaker("CPlayerPose", &CPlayerPoseLoader::loader);
  registerLoaderMaker("CShopLayer", &CShopLayerLoader::loader);
  registerLoaderMaker("CStorageLayer", &CStorageLayerLoader::loader);
  registerLoaderMaker("CEquipInfoLayer", &CEquipInfoLayerLoader::loader);
  registerLoaderMaker("CQuestsLayer", &CQuestsLayerLoader::loader);
  registerLoaderMaker("CQuestSpriteChooseLayer", &CQuestSpriteChooseLayerLoader::loader);
  registerLoaderMaker("CSpriteLayer", &CSpriteLayerLoader::loader);
  registerLoaderMaker("CSpriteFightColumnLayer", &CSpriteFightColumnLayerLoader::loader);
  registerLoaderMaker("CSpriteInfoLayer", &CSpriteInfoLayerLoader::loader);
  registerLoaderMaker("CChatLayer", &CChatLayerLoader::loader);
  registerLoaderMaker("CItemChooseLayer", &CItemChooseLayerLoader::loader);
  registerLoaderMaker("CEmailLayer", &CEmailLayerLoader::loader);
  registerLoaderMaker("CEmailNoticeLayer", &CEmailNoticeLayerLoader::loader);
  registerLoaderMaker("CEmailPlayerLayer", &CEmailPlayerLayerLoader::loader);
  registerLoaderMaker("CEmailSystemLayer", &CEmailSystemLayerLoader::loader);
  registerLoaderMaker("CEmailNewLayer", &CEmailNewLayerLoader::loader);
  registerLoaderMaker("CCoinInputLayer", &CCoinInputLayerLoader::loader);
  registerLoaderMaker("CMapOneLayer", &CMapOneLayerLoader::loader);
  registerLoaderMaker("CSpriteRestColumnLayer", &CSpriteRestColumnLayerLoader::loader);
  registerLoaderMaker("CPersonalInfoLayer", &CPersonalInfoLayerLoader::loader);
  registerLoaderMaker("CCaptureLayer", &CCaptureLayerLoader::loader);
  registerLoaderMaker("CCaptureEffectLayer", &CCaptureEffectLayerLoader::loader);
  registerLoaderMaker("CCaptureResultLayer", &CCaptureResultLayerLoader::loader);
  registerLoaderMaker("CRankLayer", &CRankLayerLoader::loader);
  registerLoaderMaker("CPersonalSkillLayer", &CPersonalSkillLayerLoader::loader);
  registerLoaderMaker("CAchievementLayer", &CAchievementLayerLoader::loader);
  registerLoaderMaker("CChatCoolDownLayer", &CChatCoolDownLayerLoader::loader);
  registerLoaderMaker("CChatTrumpetLayer", &CChatTrumpetLayerLoader::loader);
  registerLoaderMaker("CSkillLayer", &CSkillLayerLoader::loader);
}
