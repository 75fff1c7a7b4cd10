#pragma once
// The newbie guide's pointing hand: an animated picture that a guiding screen keeps as a child
// and moves onto the button to press, or parks outside the screen.
#include "CUiTools.h"

class CGuideSign : public eng::SpriteNode {
public:
  static constexpr const char* FRAME = "guide_sign.png";
  static constexpr const char* ANIMATION = "guide_finger";
  // The sheet that holds the hand's frames, loaded when the frame cache lacks them.
  static constexpr const char* SHEET = "ccbi/gameframe.plist";
  static constexpr float PARK_X = -100.0f;
  static constexpr float PARK_Y = -100.0f;

  // An autoreleased hand with its animation running; null when its frame cannot be found.
  static CGuideSign* create();
  // A new hand, parked, added to the parent; null (nothing added) when it cannot be made.
  static CGuideSign* parkedOn(eng::Node* parent);
  ~CGuideSign() override;

  // Puts the hand at (-100, -100), outside the screen.
  void park();

protected:
  CGuideSign() = default;
};
