#pragma once
// Small helpers of the battle's self-running nodes (effect nodes, numbers, the skill banner): the
// scale they multiply every distance by, the seeded random draws, animations that always end,
// and the interface through which an effect hands the replay on when it is over.
#include <string>
#include <vector>

#include "CUiTools.h"
#include "eng/ProgressBar.h"

// What an effect node calls on the screen it plays on once its effect has ended.
class IBattleStepper {
public:
  virtual ~IBattleStepper() = default;
  // Arms the replay's next step.
  virtual void nextStep() = 0;
};

class CBattleFx {
public:
  CBattleFx() = delete;

  // The director's content-relative scale factor (frame height / 640), read afresh at each use.
  static float scale();
  // The window size.
  static eng::Size window();
  // |v| held at the int range.
  static int magnitude(int v);
  // A uniform draw in [0, 1) from the engine's seeded source.
  static double draw();
  // A spread of k: u * k * s truncated to a whole number, negated when a second draw is below 0.5.
  static float spread(float k);
  // One run of the animation-table row (an endless row is played once, so that a sequence around
  // it ends), or null when there is none.
  static eng::Action* findAnimation(const std::string& name);
  // The same, with an empty step (logged once per name) for a missing row, so the effect still ends.
  static eng::Action* animationOnce(const std::string& name);
  // A picture node without a texture that runs the animation once, then the action (may be null).
  static eng::SpriteNode* animationNode(const std::string& name, eng::Action* then = nullptr);
  // A bar over the picture that fills from the left, at 100 percent, with the anchor at the point.
  static eng::ProgressBar* fillingBar(eng::SpriteNode* picture, const eng::Point& at, const eng::Point& anchor);
  // A picture of a frame of the frame cache; null (logged) when the frame cannot be had.
  static eng::SpriteNode* picture(const std::string& frameName);
  // The actions in order; the nulls are left out.
  static eng::Action* sequence(std::initializer_list<eng::Action*> actions);
  // A call of the node's removal from its parent, with cleanup.
  static eng::Action* removeSelf();
  // Sets a picture's shown part of its frame: the rectangle, with the frame's rotation flag and the
  // given untrimmed size.
  static void showPart(eng::SpriteNode* picture, const eng::PictureFrame* frame, const eng::Rect& shown,
                       const eng::Size& untrimmed);
};
