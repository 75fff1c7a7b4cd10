/*
 * Ties the class names of the chat, mail and friends screens to the functions that make their
 * loaders, so that a scene file can refer to a screen by name. It has to run before the first such
 * scene file is read.
 */
#include "CSocialScreens.h"

#include "CChatCoolDownLayer.h"
#include "CChatFrameLayer.h"
#include "CChatLayer.h"
#include "CChatPlayerInfoLayer.h"
#include "CChatTrumpetLayer.h"
#include "CEmailLayer.h"
#include "CEmailNewLayer.h"
#include "CEmailPlayerLayer.h"
#include "CFriendAddLayer.h"
#include "CFriendApplyLayer.h"
#include "CFriendLayer.h"
#include "CFriendListLayer.h"
#include "CSimplePlayerInfoLayer.h"
#include "CUiKit.h"

void CSocialScreens::registerScreens() {
  // The function's address is handed over, not its result, so no loader is made here. The name is
  // plain text that the compiler cannot check against the class beside it.
  CUiKit::registerLoaderMaker("CChatFrameLayer", &CChatFrameLayerLoader::loader);
  CUiKit::registerLoaderMaker("CChatLayer", &CChatLayerLoader::loader);
  CUiKit::registerLoaderMaker("CEmailLayer", &CEmailLayerLoader::loader);
  // This class, CEmailSystemLayer and CCoinInputLayer have no include of their own name above;
  // their loaders come in through the other headers.
  CUiKit::registerLoaderMaker("CEmailNoticeLayer", &CEmailNoticeLayerLoader::loader);
  CUiKit::registerLoaderMaker("CEmailPlayerLayer", &CEmailPlayerLayerLoader::loader);
  CUiKit::registerLoaderMaker("CEmailSystemLayer", &CEmailSystemLayerLoader::loader);
  CUiKit::registerLoaderMaker("CEmailNewLayer", &CEmailNewLayerLoader::loader);
  CUiKit::registerLoaderMaker("CCoinInputLayer", &CCoinInputLayerLoader::loader);
  CUiKit::registerLoaderMaker("CChatCoolDownLayer", &CChatCoolDownLayerLoader::loader);
  CUiKit::registerLoaderMaker("CChatTrumpetLayer", &CChatTrumpetLayerLoader::loader);
  CUiKit::registerLoaderMaker("CFriendLayer", &CFriendLayerLoader::loader);
  CUiKit::registerLoaderMaker("CFriendListLayer", &CFriendListLayerLoader::loader);
  CUiKit::registerLoaderMaker("CFriendAddLayer", &CFriendAddLayerLoader::loader);
  CUiKit::registerLoaderMaker("CFriendApplyLayer", &CFriendApplyLayerLoader::loader);
  CUiKit::registerLoaderMaker("CChatPlayerInfoLayer", &CChatPlayerInfoLayerLoader::loader);
  CUiKit::registerLoaderMaker("CSimplePlayerInfoLayer", &CSimplePlayerInfoLayerLoader::loader);
}
