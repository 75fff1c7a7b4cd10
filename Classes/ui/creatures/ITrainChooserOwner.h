#pragma once
// The training tab as the creature chooser it opens sees it: the chooser hands the connection
// back to it when it closes, has its columns filled again after a training started, moves its
// pointing hand for the guide and switches its menus.
#include "IFrameHooks.h"

class CGuideSign;

class ITrainChooserOwner : public virtual IMenuSwitch {
public:
  // The owner observes the connection again.
  virtual void returnFromSpriteChoose() = 0;
  // The columns filled again from the game state.
  virtual void onUpdateTrainSprite() = 0;
  // The owner's pointing hand, created on first use.
  virtual CGuideSign* getGuideSign() = 0;
};
