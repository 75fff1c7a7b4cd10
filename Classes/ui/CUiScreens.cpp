// The one place where the screens register: each feature folder lists its own screens, one line
// each, in its C<Feature>Screens.cpp, and a new feature adds its call here.
#include "CBattleScreens.h"
#include "CCreatureScreens.h"
#include "CItemScreens.h"
#include "CKitScreens.h"
#include "CProfileScreens.h"
#include "CShellScreens.h"
#include "CSocialScreens.h"
#include "CUiKit.h"

void CUiKit::registerScreens() {
  CKitScreens::registerScreens();
  CShellScreens::registerScreens();
  CBattleScreens::registerScreens();
  CCreatureScreens::registerScreens();
  CItemScreens::registerScreens();
  CProfileScreens::registerScreens();
  CSocialScreens::registerScreens();
}
