#pragma once
// Node actions, driven by frame time on the scheduler's clock, and the action manager.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "eng/Geometry.h"
#include "eng/Ref.h"
#include "eng/Selector.h"

namespace eng {

class Node;
class Animation;
class PointArray;

static constexpr int64_t kForeverUs = INT64_MAX;

class Action : public Ref {
public:
  static constexpr int kNoTag = -1;

  void setTag(int tag) { m_iTag = tag; }
  int getTag() const { return m_iTag; }
  float duration() const;  // seconds; infinity for endless actions
  int64_t durationUs() const { return m_iDurationUs; }
  bool isDone() const { return m_bDone; }
  Node* target() const { return m_pTarget; }
  // MoveBy, JumpBy and RotateBy have a reverse; the others log and return null.
  virtual Action* reverse() const;

  // Driving (the action manager and composite actions): start reads the start values; step
  // advances by us microseconds and returns the time left over when the action ended in this
  // step, or -1 while it goes on. A stopped action applies nothing more.
  void startWithTarget(Node* target);
  int64_t step(int64_t us);
  void setTarget(Node* target) { m_pTarget = target; }
  virtual void stop();
  bool isStopped() const { return m_bStopped; }
  bool isScheduled() const { return m_bScheduled; }
  void setScheduled(bool on) { m_bScheduled = on; }

protected:
  Action() = default;
  virtual void onStart() {}
  virtual int64_t onStep(int64_t us) = 0;

  int64_t m_iDurationUs = 0;
  Node* m_pTarget = nullptr;  // not retained: the action manager holds the target

private:
  int m_iTag = kNoTag;
  bool m_bDone = false;
  bool m_bStopped = false;
  bool m_bScheduled = false;
};

// An action over a duration: applies t = min(1, e / d) (1 when d = 0) at each step; the step
// in which e reaches d applies t = 1 exactly.
class IntervalAction : public Action {
protected:
  void initDuration(float seconds);
  void onStart() override { m_iElapsedUs = 0; }
  int64_t onStep(int64_t us) override;
  virtual void update(float t) = 0;
  int64_t elapsedUs() const { return m_iElapsedUs; }

private:
  int64_t m_iElapsedUs = 0;
};

class MoveTo : public IntervalAction {
public:
  static MoveTo* create(float d, const Point& p);
protected:
  void onStart() override;
  void update(float t) override;
  Point m_ptEnd, m_ptStart;
};

class MoveBy : public IntervalAction {
public:
  static MoveBy* create(float d, const Point& delta);
  Action* reverse() const override;
protected:
  void onStart() override;
  void update(float t) override;
  Point m_ptDelta, m_ptStart;
  float m_fSeconds = 0;
};

class JumpBy : public IntervalAction {
public:
  static JumpBy* create(float d, const Point& delta, float height, unsigned jumps);
  Action* reverse() const override;
protected:
  void onStart() override;
  void update(float t) override;
  Point m_ptDelta, m_ptStart;
  float m_fHeight = 0, m_fSeconds = 0;
  unsigned m_uJumps = 1;
};

class RotateBy : public IntervalAction {
public:
  static RotateBy* create(float d, float degrees);
  Action* reverse() const override;
protected:
  void onStart() override;
  void update(float t) override;
  float m_fDegrees = 0, m_fStart = 0, m_fSeconds = 0;
};

class ScaleTo : public IntervalAction {
public:
  static ScaleTo* create(float d, float s);
  static ScaleTo* create(float d, float sx, float sy);
protected:
  void onStart() override;
  void update(float t) override;
  float m_fEndX = 1, m_fEndY = 1, m_fStartX = 1, m_fStartY = 1;
};

class FadeTo : public IntervalAction {
public:
  static FadeTo* create(float d, uint8_t opacity);
protected:
  void onStart() override;
  void update(float t) override;
  uint8_t m_uEnd = 255, m_uStart = 255;
};

class FadeIn : public FadeTo {
public:
  static FadeIn* create(float d);
};

class FadeOut : public FadeTo {
public:
  static FadeOut* create(float d);
};

class Delay : public IntervalAction {
public:
  static Delay* create(float d);
protected:
  void update(float) override {}
};

class Show : public IntervalAction {
public:
  static Show* create();
protected:
  void update(float t) override;
};

class Hide : public IntervalAction {
public:
  static Hide* create();
protected:
  void update(float t) override;
};

class Call : public IntervalAction {
public:
  template <class T, class C>
  static Call* create(T* r, Sel<void (C::*)()> s) {
    return create(CallHandler::bind(r, s));
  }
  static Call* create(const std::string& name, std::function<void()> fn);
  static Call* create(const CallHandler& h);
  ~Call() override;
  const std::string& name() const { return m_handler.name(); }
protected:
  void update(float t) override;
  CallHandler m_handler;
};

class CallN : public IntervalAction {
public:
  template <class T, class C>
  static CallN* create(T* r, Sel<void (C::*)(Node*)> s) {
    return create(CallNHandler::bind(r, s));
  }
  static CallN* create(const CallNHandler& h);
  ~CallN() override;
protected:
  void update(float t) override;
  CallNHandler m_handler;
};

// Children one after another on one clock: a child starts in the frame in which the previous
// one ends, with the time left over.
class Sequence : public Action {
public:
  static Sequence* create(Action* first, ...);  // null-terminated
  static Sequence* create(const std::vector<Action*>& actions);
  ~Sequence() override;
  void stop() override;
protected:
  void onStart() override;
  int64_t onStep(int64_t us) override;
  std::vector<Action*> m_vecActions;
  size_t m_uIndex = 0;
};

// Children start together; done when the longest is done.
class Spawn : public Action {
public:
  static Spawn* create(Action* first, ...);  // null-terminated
  static Spawn* create(const std::vector<Action*>& actions);
  ~Spawn() override;
  void stop() override;
protected:
  void onStart() override;
  int64_t onStep(int64_t us) override;
  std::vector<Action*> m_vecActions;
  std::vector<bool> m_vecDone;
  int64_t m_iElapsedUs = 0;
};

// Runs its action n times (RepeatForever: without end), restarting it with the left-over time;
// start values are read again at each restart.
class Repeat : public Action {
public:
  static Repeat* create(Action* a, unsigned times);
  ~Repeat() override;
  void stop() override;
  Action* inner() const { return m_pInner; }
protected:
  void onStart() override;
  int64_t onStep(int64_t us) override;
  Action* m_pInner = nullptr;
  unsigned m_uTimes = 1;
  unsigned m_uCount = 0;
  bool m_bForever = false;
};

class RepeatForever : public Repeat {
public:
  static RepeatForever* create(Action* a);
};

// Shows frame floor(e / delay) mod frames; the last frame stays shown at the end.
class Animate : public IntervalAction {
public:
  static Animate* create(Animation* animation);
  ~Animate() override;
  Animation* animation() const { return m_pAnimation; }
protected:
  void onStart() override;
  void update(float t) override;
  Animation* m_pAnimation = nullptr;
  long m_iShown = -1;
};

class PointArray : public Ref {
public:
  static PointArray* create(size_t capacity);
  void add(const Point& p) { m_vecPoints.push_back(p); }
  size_t count() const { return m_vecPoints.size(); }
  Point at(size_t i) const { return i < m_vecPoints.size() ? m_vecPoints[i] : Point(); }
private:
  std::vector<Point> m_vecPoints;
};

// A cardinal spline through offsets from the start position.
class CardinalSplineBy : public IntervalAction {
public:
  static CardinalSplineBy* create(float d, PointArray* points, float tension);
  ~CardinalSplineBy() override;
protected:
  void onStart() override;
  void update(float t) override;
  PointArray* m_pPoints = nullptr;
  float m_fTension = 0;
  Point m_ptStart;
};

// percentage = s + (percent - s) t on a ProgressBar.
class ProgressTo : public IntervalAction {
public:
  static ProgressTo* create(float d, float percent);
protected:
  void onStart() override;
  void update(float t) override;
  float m_fEnd = 0, m_fStart = 0;
};

struct ActionInfo {
  std::string className;
  int tag = Action::kNoTag;
  float elapsed = 0;   // seconds (of the top-level action's own clock, when it has one)
  float duration = 0;  // seconds; infinity for endless actions
};

class ActionManager {
public:
  ActionManager();
  ~ActionManager();
  ActionManager(const ActionManager&) = delete;
  ActionManager& operator=(const ActionManager&) = delete;

  // Registers a on target (both retained until it ends or is stopped). An action that is
  // already running is refused. A new target takes the paused flag given.
  void addAction(Action* a, Node* target, bool paused);
  void removeAction(Action* a);
  void removeAllFromTarget(Node* target);
  void removeActionByTag(int tag, Node* target);
  Action* getActionByTag(int tag, Node* target) const;
  size_t numberOfRunningActions(Node* target) const;
  void pauseTarget(Node* target);
  void resumeTarget(Node* target);
  void removeAll();
  std::vector<ActionInfo> actionsOf(Node* target) const;
  size_t actionCount() const;

  void setFrame(uint64_t frame) { m_uFrame = frame; }
  // The action phase: targets in the order they first got an action, each target's actions in
  // the order they were run; actions run in this frame wait for the next.
  void update(int64_t dtUs);

private:
  struct Slot {
    Action* action;
    uint64_t madeFrame;
    int64_t elapsedUs;
    bool removed;
    bool started;
  };
  struct TargetEntry {
    Node* target;
    std::vector<Slot> slots;
    size_t live = 0;
    bool paused = false;
  };

  void removeSlot(TargetEntry* te, size_t i);
  void compact();
  TargetEntry* entryOf(Node* target) const;

  std::vector<std::unique_ptr<TargetEntry>> m_vecTargets;
  std::unordered_map<Node*, TargetEntry*> m_mapTargets;
  uint64_t m_uFrame = 0;
  bool m_bUpdating = false;
  bool m_bDirty = false;
};

}  // namespace eng
