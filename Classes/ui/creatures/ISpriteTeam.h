#pragma once
// The creature team screen as its battle panel sees it: the panel turns to the rest pen tab, has
// both panels built again after a creature moved, and switches the tab menu with its own menus.
#include "IFrameHooks.h"

namespace eng {
class Ref;
}  // namespace eng

class ISpriteTeam : public virtual IMenuSwitch {
public:
  // The rest pen tab shown, as if its tab was pressed (loaded the first time).
  virtual void restColumnCallback(eng::Ref* sender) = 0;
  // Both panels built again from the game state.
  virtual void updateSpritesLayer() = 0;
};
