#pragma once
// The capture mini-game: the player drags the joystick knob round a ring of six checkpoints; all
// six reached within one drag before the time runs out completes the capture, and the capture
// result follows. When the time runs out after the server granted the capture, the creature is
// released again, but only while no other creature request is out, so that its index (the end
// of the creature list) still names it.
#include <array>

#include "eng/ProgressBar.h"

#include "CUiScreen.h"

class CCaptureEffectLayer : public CUiScreen<CCaptureEffectLayer> {
public:
  static constexpr const char* CCBI = "ccbi/CCaptureEffectLayer.ccbi";
  static constexpr const char* RESULT_CCBI = "ccbi/CCaptureResultLayer.ccbi";
  static constexpr float MAX_TIME_CASTSKILL = 5.0f;
  static constexpr float TICK = 0.05f;
  static constexpr int CHECKPOINTS = 6;
  static constexpr float REACH = 50.0f;
  static constexpr int Z_POPUP = 304;
  static constexpr int Z_TIMEBAR = 302;

  // The checkpoints of the ring, in the knob's coordinates.
  static const std::array<eng::Point, CHECKPOINTS>& ring();

  void moveJoystickRoker(float x, float y);
  void trackTouchPt(float x, float y);
  void cfCountdown(float dt);
  void enterCaptureResult();
  // Where the creature the capture's answer granted stands in the player's creature list: the
  // list's length when that answer came with no other creature request unanswered, -1 when that
  // could not be known. A time-out releases it there, and only while the list stays as it was.
  void setCaughtIndex(int index, size_t listLength) {
    m_iCaughtIndex = index;
    m_uListLength = listLength;
  }
  int caughtIndex() const { return m_iCaughtIndex; }

  bool ccTouchBegan(eng::Touch* touch) override;
  void ccTouchMoved(eng::Touch* touch) override;
  void ccTouchEnded(eng::Touch* touch) override;
  void ccTouchCancelled(eng::Touch* touch) override;

  // What the game shows (tests, the runner).
  int reachedCount() const;
  bool reached(int checkpoint) const { return m_arrTouched[static_cast<size_t>(checkpoint)]; }
  int completions() const { return m_iCompletions; }
  float timeLeft() const { return m_fTimeLeft; }
  eng::ProgressBar* timeBar() const { return m_pTimeBar; }
  eng::Point knob() const;

  void onEnter() override;
  void onExit() override;
  void bindMembers(eng::MemberBinder& binder);
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  void showCreature();
  void createProgressTimer(const char* frame, float x, float y);
  void releaseOnTimeOut();

  eng::Retained<eng::SpriteNode> m_pPetBottom;
  eng::Retained<eng::SpriteNode> m_pJoystickBg;
  eng::Retained<eng::SpriteNode> m_pJoystickRoker;
  eng::Retained<eng::SpriteNode> m_pTimebarBg;
  eng::Retained<eng::ProgressBar> m_pTimeBar;
  eng::Point m_ptCentre;
  float m_fRadius = 0;
  eng::Point m_ptKnobHome;
  std::array<bool, CHECKPOINTS> m_arrTouched{};
  int m_iCompletions = 0;
  float m_fTimeLeft = MAX_TIME_CASTSKILL;
  bool m_bDone = false;
  bool m_bCreatureShown = false;  // the battle's creature is drawn on the first entry
  int m_iCaughtIndex = -1;
  size_t m_uListLength = 0;  // the creature list's length when the answer came
};

class CCaptureEffectLayerLoader : public CUiLoader<CCaptureEffectLayerLoader, CCaptureEffectLayer> {};
