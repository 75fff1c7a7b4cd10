#pragma once
// The fury-skill pop-up that a battle opens at a suspended action: the player has ten seconds to
// trace the skill's gesture over its picture (one drag over every checkpoint, twice for some
// gestures) while a guide hand shows the way and a bar runs down. The outcome goes to the game
// server once, as a cast request; the battle the server recomputes with it restarts the replay.
// A refused cast (a battle answer with a refusal, or the plain refusal), a lost cast (its
// connection gone) or no answer in time shows the error picture and leaves the battle; a cast
// given up at its time-out stays owed, and its late answer reaches no screen.
#include <string>
#include <vector>

#include "CBattleLayer.h"
#include "CRequestTickets.h"
#include "CUiScreen.h"
#include "IObserver.h"
#include "eng/ProgressBar.h"

class CFurySkillLayer : public CUiScreen<CFurySkillLayer>, public IObserver, public IBattleFuryPopup {
public:
  static constexpr const char* CCBI = "ccbi/CFurySkillLayer.ccbi";
  static constexpr const char* SHEET = "ccbi/furyskill.plist";
  static constexpr const char* TIMEBAR_FRAME = "fury_timebar.png";
  static constexpr const char* WAIT_ANIMATION = "furySkillWait";
  static constexpr const char* ERROR_ANIMATION = "furySkillError";
  static constexpr int FIRST_SKILL = 736;
  static constexpr int LAST_SKILL = 743;
  static constexpr float MAX_TIME_CASTSKILL = 10.0f;
  static constexpr float COUNTDOWN_TICK = 0.05f;
  static constexpr float HIT_RADIUS = 30.0f;
  static constexpr float WAIT_TICK = 0.1f;
  static constexpr float WAIT_SHOWN_AFTER = 2.0f;  // a later answer brings the waiting display
  static constexpr float WAIT_TIMEOUT = 45.0f;     // after the waiting display appeared
  static constexpr float ERROR_TIME = 0.9f;
  static constexpr float DEMO_TIME = 9.0f;
  static constexpr int DEMO_ROUNDS = 3;
  static constexpr int Z_TIMEBAR = 302;
  static constexpr int Z_SIGN = 304;

  // TRACING: the clock runs and moves are tested; SENT: the outcome went out, the answer is
  // awaited; ENDED: the answer came (or the cast failed) and the layer does nothing more.
  enum class State { TRACING, SENT, ENDED };

  ~CFurySkillLayer() override;

  // The caster shown while the answer is awaited: the battle's own portrait of the player (faceDir
  // 1, borrowed) or a creature picture (0, kept by this layer).
  void setRole(eng::Node* portrait, int faceDir) override;
  // Sets up the gesture of the skill, the clock and the guide hand; a skill without a gesture
  // leaves the battle.
  void setSkillId(int skillId) override;

  void trackTouchPt(float x, float y);
  void cfCountdown(float elapsed);
  void showWaitingLayer();
  void cfDelayShowWaittingLayer(float elapsed);
  // The waiting display's time-out: no answer came; the battle is left as after a refused cast.
  void cfRemoveWaitingLayer(float elapsed);
  void cfFurySkillErrorBack2Scene(float elapsed);
  void cfUpdate(float elapsed);
  void cfNotify(float elapsed);

  // What the layer shows and counts (tests and the runner).
  State state() const { return m_eState; }
  int skillId() const { return m_nSkillId; }
  int strokesDone() const { return m_nStrokes; }
  int checkpointCount() const { return static_cast<int>(m_vecCheckpoints.size()); }
  const std::vector<eng::Point>& checkpoints() const { return m_vecCheckpoints; }
  bool hit(int index) const;
  float timeLeft() const { return m_fTimeLeft; }
  eng::ProgressBar* timeBar() const { return m_pTimeBar; }
  eng::SpriteNode* gesturePicture() const { return m_pGesture; }
  eng::Layer* waitingLayer() const { return m_pWaiting; }
  eng::Layer* errorLayer() const { return m_pError; }

  bool ccTouchBegan(eng::Touch* touch) override;
  void ccTouchMoved(eng::Touch* touch) override;
  void ccTouchEnded(eng::Touch* touch) override;
  void ccTouchCancelled(eng::Touch* touch) override;

  void update(PBResponseCode code, PBPayloadType payloadType) override;
  void notify(int code) override;
  void onEnter() override;
  void onExit() override;
  void bindMembers(eng::MemberBinder& binder);
  void onNodeLoaded(eng::Node* node, eng::NodeLoader* loader) override;

private:
  struct Gesture;
  static const Gesture* gestureOf(int skillId);

  void sendResult(bool castOK);
  void clearHits();
  void showDemonstration();
  void removeWaitingDisplay();
  void detachCaster();
  // The error picture, then the battle is left.
  void failCast(const char* why);
  void finishCast();
  void leaveBattle();
  eng::Layer* animationLayer(const char* animation);

  eng::Retained<eng::SpriteNode> m_pTimebarBg;
  eng::Retained<eng::ProgressBar> m_pTimeBar;
  eng::Retained<eng::SpriteNode> m_pGesture;
  eng::Retained<eng::Layer> m_pWaiting;
  eng::Retained<eng::Layer> m_pError;
  eng::Retained<eng::Node> m_pCaster;
  bool m_bCasterIsPlayer = false;
  bool m_bCasterMoved = false;
  eng::Point m_ptCasterHome;  // where a borrowed portrait stood, given back with it
  const Gesture* m_pGestureRow = nullptr;
  std::vector<eng::Point> m_vecCheckpoints;
  std::vector<char> m_vecHits;
  int m_nSkillId = 0;
  int m_nStrokes = 0;
  float m_fTimeLeft = MAX_TIME_CASTSKILL;
  float m_fWaited = 0.0f;
  State m_eState = State::TRACING;
  bool m_bCastLost = false;
  CRequestTickets<CNoContext> m_cast;  // the cast sent and waited for
  CReplyInbox m_replies;
};

class CFurySkillLayerLoader : public CUiLoader<CFurySkillLayerLoader, CFurySkillLayer> {};
