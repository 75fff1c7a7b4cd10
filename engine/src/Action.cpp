/*
 * Runs timed and instant changes on a node. A step hands an action a slice of microseconds, and
 * the answer is the time it did not need, or -1 while it still runs or has been stopped. Sequence
 * and Repeat pass that unused time to the next child or run, so chained actions keep exact time
 * whatever the frame length. startWithTarget must come before step, because the start hooks read
 * the node's current values. Composites retain their children and release them when destroyed;
 * factories return autoreleased objects.
 */
#include "eng/Action.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <limits>

#include "eng/Log.h"
#include "eng/Node.h"
#include "eng/Time.h"

namespace eng {
namespace {

// Adds without overflow: the test subtracts b from the limit instead of forming a + b first. It
// relies on b not being negative. Once a sum reaches kForeverUs it stays there.
int64_t addSat(int64_t a, int64_t b) { return (a >= kForeverUs - b) ? kForeverUs : a + b; }

// A repeat restarts a zero-length action at most this many times in one step; the rest of its
// count runs in the following frames, so that no count (or nesting of counts) holds up a frame.
constexpr unsigned kZeroLengthRunsPerStep = 10000;

// Positive infinity becomes kForeverUs before any conversion to an integer, and a negative length
// becomes 0, so an action made with -2 seconds finishes in its first step.
int64_t durationFromSeconds(float d) {
  if (std::isinf(d) && d > 0) return kForeverUs;
  return std::max<int64_t>(0, toMicros(d));
}

// The new object's reference goes to the autorelease pool, so a caller that wants to keep the
// action must retain it.
template <class T>
T* made(T* a) {
  a->autorelease();
  return a;
}

// Reads pointers until the first null, so the caller must end the list with a null pointer. A null
// in the middle, such as the result of an action without a reverse, cuts the list there, whereas
// the vector overloads skip nulls and go on.
std::vector<Action*> collect(Action* first, va_list ap) {
  std::vector<Action*> v;
  for (Action* a = first; a; a = va_arg(ap, Action*)) v.push_back(a);
  return v;
}

}  // namespace

// ---- Action ----

float Action::duration() const {
  // kForeverUs is a marker and not a length, so it is reported as infinity, which
  // durationFromSeconds turns back into the same marker.
  if (m_iDurationUs == kForeverUs) return std::numeric_limits<float>::infinity();
  return toSeconds(m_iDurationUs);
}

Action* Action::reverse() const {
  log("Action::reverse  %s has no reverse", classNameOf(this).c_str());
  return nullptr;
}

// Clearing both flags lets the same object run again, which Repeat depends on. The flags are reset
// before onStart so that a stop arriving during the start is kept. The target is not retained
// here.
void Action::startWithTarget(Node* target) {
  m_pTarget = target;
  m_bDone = false;
  m_bStopped = false;
  onStart();
}

int64_t Action::step(int64_t us) {
  // A finished action uses no more time and answers 0; a stopped one answers -1, so a parent does
  // not take it for finished and move on.
  if (m_bStopped || m_bDone) return m_bDone ? 0 : -1;
  int64_t left = onStep(us);
  // Checked again because onStep can run a callback that stops this very action.
  if (m_bStopped) return -1;
  if (left >= 0) m_bDone = true;
  return left;
}

void Action::stop() { m_bStopped = true; }

// ---- IntervalAction ----

void IntervalAction::initDuration(float seconds) { m_iDurationUs = durationFromSeconds(seconds); }

// Turns elapsed time into progress from 0 to 1. With a length of 500000 and 400000 already
// elapsed, a step of 150000 gives 550000: update gets exactly 1 and 50000 is returned as unused. A
// zero length counts as done before the division is reached, so nothing is divided by 0.
int64_t IntervalAction::onStep(int64_t us) {
  m_iElapsedUs = addSat(m_iElapsedUs, us);
  bool done = m_iElapsedUs >= m_iDurationUs;
  float t = done ? 1.0f : static_cast<float>(static_cast<double>(m_iElapsedUs) / static_cast<double>(m_iDurationUs));
  update(t);
  return done ? m_iElapsedUs - m_iDurationUs : -1;
}

// ---- Moves, jumps, rotation, scale, fades ----

MoveTo* MoveTo::create(float d, const Point& p) {
  auto* a = new MoveTo();
  a->initDuration(d);
  a->m_ptEnd = p;
  return made(a);
}
void MoveTo::onStart() {
  IntervalAction::onStart();
  m_ptStart = m_pTarget->getPosition();
}
void MoveTo::update(float t) {
  // The last step sets the stored end point itself, so rounding in the interpolation cannot leave
  // the node slightly off.
  m_pTarget->setPosition(t >= 1.0f ? m_ptEnd : m_ptStart + (m_ptEnd - m_ptStart) * t);
}

MoveBy* MoveBy::create(float d, const Point& delta) {
  auto* a = new MoveBy();
  a->initDuration(d);
  a->m_ptDelta = delta;
  // The seconds are kept as given so that reverse can build its action without converting back
  // from microseconds.
  a->m_fSeconds = d;
  return made(a);
}
Action* MoveBy::reverse() const { return MoveBy::create(m_fSeconds, -m_ptDelta); }
void MoveBy::onStart() {
  IntervalAction::onStart();
  m_ptStart = m_pTarget->getPosition();
}
// The position is worked out from the start point, not added to the current one, so other moves
// made to the node in the meantime are overwritten.
void MoveBy::update(float t) { m_pTarget->setPosition(m_ptStart + m_ptDelta * t); }

JumpBy* JumpBy::create(float d, const Point& delta, float height, unsigned jumps) {
  auto* a = new JumpBy();
  a->initDuration(d);
  a->m_ptDelta = delta;
  a->m_fHeight = height;
  a->m_uJumps = jumps;
  a->m_fSeconds = d;
  return made(a);
}
Action* JumpBy::reverse() const { return JumpBy::create(m_fSeconds, -m_ptDelta, m_fHeight, m_uJumps); }
void JumpBy::onStart() {
  IntervalAction::onStart();
  m_ptStart = m_pTarget->getPosition();
}
// The fraction f runs from 0 to 1 within each jump, and 4 * f * (1 - f) is a parabola that peaks
// at 1. With 2 jumps and t = 0.25, f is 0.5 and the node is at full height; at t = 1, f is 0 and
// it lands on the delta. With 0 jumps the path is a straight line.
void JumpBy::update(float t) {
  float f = t * static_cast<float>(m_uJumps);
  f -= std::floor(f);
  float x = m_ptStart.x + m_ptDelta.x * t;
  float y = m_ptStart.y + m_ptDelta.y * t + 4.0f * m_fHeight * f * (1.0f - f);
  m_pTarget->setPosition(Point(x, y));
}

RotateBy* RotateBy::create(float d, float degrees) {
  auto* a = new RotateBy();
  a->initDuration(d);
  a->m_fDegrees = degrees;
  a->m_fSeconds = d;
  return made(a);
}
Action* RotateBy::reverse() const { return RotateBy::create(m_fSeconds, -m_fDegrees); }
void RotateBy::onStart() {
  IntervalAction::onStart();
  m_fStart = m_pTarget->getRotation();
}
void RotateBy::update(float t) { m_pTarget->setRotation(m_fStart + m_fDegrees * t); }

ScaleTo* ScaleTo::create(float d, float s) { return create(d, s, s); }
ScaleTo* ScaleTo::create(float d, float sx, float sy) {
  auto* a = new ScaleTo();
  a->initDuration(d);
  a->m_fEndX = sx;
  a->m_fEndY = sy;
  return made(a);
}
void ScaleTo::onStart() {
  IntervalAction::onStart();
  m_fStartX = m_pTarget->getScaleX();
  m_fStartY = m_pTarget->getScaleY();
}
void ScaleTo::update(float t) {
  m_pTarget->setScaleX(t >= 1.0f ? m_fEndX : m_fStartX + (m_fEndX - m_fStartX) * t);
  m_pTarget->setScaleY(t >= 1.0f ? m_fEndY : m_fStartY + (m_fEndY - m_fStartY) * t);
}

FadeTo* FadeTo::create(float d, uint8_t opacity) {
  auto* a = new FadeTo();
  a->initDuration(d);
  a->m_uEnd = opacity;
  return made(a);
}
void FadeTo::onStart() {
  IntervalAction::onStart();
  m_uStart = m_pTarget->getOpacity();
}
void FadeTo::update(float t) {
  float v = static_cast<float>(m_uStart) + (static_cast<float>(m_uEnd) - static_cast<float>(m_uStart)) * t;
  // Rounds to the nearest step instead of cutting off: from 255 to 0 at t = 0.25 the value 191.25
  // becomes 191. The clamp keeps the cast within the range of uint8_t.
  m_pTarget->setOpacity(static_cast<uint8_t>(std::lround(std::min(255.0f, std::max(0.0f, v)))));
}

FadeIn* FadeIn::create(float d) {
  auto* a = new FadeIn();
  a->initDuration(d);
  // Only the end value is set; no starting opacity is forced here.
  a->m_uEnd = 255;
  return made(a);
}

FadeOut* FadeOut::create(float d) {
  auto* a = new FadeOut();
  a->initDuration(d);
  a->m_uEnd = 0;
  return made(a);
}

Delay* Delay::create(float d) {
  auto* a = new Delay();
  a->initDuration(d);
  return made(a);
}

// ---- Instants ----

Show* Show::create() { return made(new Show()); }
void Show::update(float) { m_pTarget->setVisible(true); }

Hide* Hide::create() { return made(new Hide()); }
void Hide::update(float) { m_pTarget->setVisible(false); }

Call* Call::create(const std::string& name, std::function<void()> fn) {
  return create(CallHandler::lambda(name, std::move(fn)));
}
Call* Call::create(const CallHandler& h) {
  auto* a = new Call();
  a->m_handler = h;
  // The action holds its own reference to the receiver, if there is one, until the destructor
  // gives it back.
  if (Ref* r = h.receiver()) r->retain();
  return made(a);
}
Call::~Call() {
  if (Ref* r = m_handler.receiver()) r->release();
}
void Call::update(float) {
  // Keeps the receiver alive until the call returns, even if the handler drops other references to
  // it.
  RefGuard hold(m_handler.receiver());
  m_handler();
}

CallN* CallN::create(const CallNHandler& h) {
  auto* a = new CallN();
  a->m_handler = h;
  if (Ref* r = h.receiver()) r->retain();
  return made(a);
}
CallN::~CallN() {
  if (Ref* r = m_handler.receiver()) r->release();
}
void CallN::update(float) {
  RefGuard hold(m_handler.receiver());
  m_handler(m_pTarget);
}

// ---- Sequence ----

Sequence* Sequence::create(Action* first, ...) {
  va_list ap;
  va_start(ap, first);
  std::vector<Action*> v = collect(first, ap);
  va_end(ap);
  return create(v);
}
// Skips nulls and retains the rest. The total length is the saturated sum, so one endless child
// makes the whole sequence endless.
Sequence* Sequence::create(const std::vector<Action*>& actions) {
  auto* s = new Sequence();
  for (Action* a : actions) {
    if (!a) continue;
    a->retain();
    s->m_vecActions.push_back(a);
    s->m_iDurationUs = addSat(s->m_iDurationUs, a->durationUs());
  }
  return made(s);
}
Sequence::~Sequence() {
  for (Action* a : m_vecActions) a->release();
}
// Passes the stop down, so that a child in the middle of its own step, such as a nested sequence,
// also sees it and starts nothing further.
void Sequence::stop() {
  Action::stop();
  for (Action* a : m_vecActions) a->stop();
}
// Only the first child is started; each later one starts when its predecessor ends and so reads
// the values that one left on the node.
void Sequence::onStart() {
  m_uIndex = 0;
  if (!m_vecActions.empty()) m_vecActions[0]->startWithTarget(m_pTarget);
}
// Runs as many children as the time allows. With a delay of 100000 followed by a move, a step of
// 150000 ends the delay and gives the move 50000 in the same step. An empty sequence returns all
// its time.
int64_t Sequence::onStep(int64_t us) {
  while (m_uIndex < m_vecActions.size()) {
    int64_t left = m_vecActions[m_uIndex]->step(us);
    // The stop check must come before the next start: a callback child may have stopped the
    // sequence, and startWithTarget would clear the next child's stop flag.
    if (isStopped() || left < 0) return -1;
    if (++m_uIndex == m_vecActions.size()) return left;
    m_vecActions[m_uIndex]->startWithTarget(m_pTarget);
    us = left;
  }
  return us;
}

// ---- Spawn ----

Spawn* Spawn::create(Action* first, ...) {
  va_list ap;
  va_start(ap, first);
  std::vector<Action*> v = collect(first, ap);
  va_end(ap);
  return create(v);
}
Spawn* Spawn::create(const std::vector<Action*>& actions) {
  auto* s = new Spawn();
  for (Action* a : actions) {
    if (!a) continue;
    a->retain();
    s->m_vecActions.push_back(a);
    // Children run side by side, so the longest one sets the length.
    s->m_iDurationUs = std::max(s->m_iDurationUs, a->durationUs());
  }
  return made(s);
}
Spawn::~Spawn() {
  for (Action* a : m_vecActions) a->release();
}
void Spawn::stop() {
  Action::stop();
  for (Action* a : m_vecActions) a->stop();
}
void Spawn::onStart() {
  m_iElapsedUs = 0;
  m_vecDone.assign(m_vecActions.size(), false);
  for (Action* a : m_vecActions) a->startWithTarget(m_pTarget);
}
int64_t Spawn::onStep(int64_t us) {
  m_iElapsedUs = addSat(m_iElapsedUs, us);
  bool all = true;
  for (size_t i = 0; i < m_vecActions.size(); ++i) {
    // A finished child is not stepped again; the others carry on until the last is done.
    if (m_vecDone[i]) continue;
    int64_t left = m_vecActions[i]->step(us);
    // A child's callback may stop the whole group, and the children after it must then not run.
    if (isStopped()) return -1;
    if (left >= 0) {
      m_vecDone[i] = true;
    } else {
      all = false;
    }
  }
  if (!all) return -1;
  // Unused time comes from the group's own clock: with children of 200000 and 500000 and 600000
  // elapsed, 100000 is left. It is held at 0 or more because a negative answer means still
  // running.
  return std::max<int64_t>(0, m_iElapsedUs - m_iDurationUs);
}

// ---- Repeat ----

Repeat* Repeat::create(Action* a, unsigned times) {
  auto* r = new Repeat();
  r->m_pInner = a;
  if (a) a->retain();
  r->m_uTimes = times;
  int64_t d = a ? a->durationUs() : 0;
  // Compares by division so that the product cannot overflow; too large a product becomes
  // kForeverUs. The max avoids dividing by 0 when times is 0, where the length comes out as 0.
  r->m_iDurationUs = d == 0 ? 0 : d > kForeverUs / std::max(1u, times) ? kForeverUs : d * times;
  return made(r);
}
Repeat::~Repeat() {
  if (m_pInner) m_pInner->release();
}
void Repeat::stop() {
  Action::stop();
  if (m_pInner) m_pInner->stop();
}
void Repeat::onStart() {
  m_uCount = 0;
  if (m_pInner) m_pInner->startWithTarget(m_pTarget);
}
// Carries unused time from one run into the next. An inner action of 100000 with a step of 250000
// completes two runs and gives 50000 to the third; if only two were asked for, that 50000 is
// returned. With no inner action or a count of 0 the time is returned untouched.
int64_t Repeat::onStep(int64_t us) {
  if (!m_pInner || (!m_bForever && m_uTimes == 0)) return us;
  for (unsigned runs = 1;; ++runs) {
    int64_t left = m_pInner->step(us);
    // Must precede the restart below, which would clear the inner action's stop flag and bring a
    // stopped repeat back to life.
    if (isStopped() || left < 0) return -1;
    ++m_uCount;
    if (!m_bForever && m_uCount >= m_uTimes) return left;
    m_pInner->startWithTarget(m_pTarget);
    if (isStopped()) return -1;
    // A zero-length action repeats once per frame when endless, and a bounded number of times
    // per frame otherwise, so a frame always ends.
    if (m_pInner->durationUs() == 0 && (m_bForever || runs >= kZeroLengthRunsPerStep)) return -1;
    us = left;
  }
}

RepeatForever* RepeatForever::create(Action* a) {
  auto* r = new RepeatForever();
  r->m_pInner = a;
  if (a) a->retain();
  r->m_bForever = true;
  r->m_iDurationUs = kForeverUs;
  return made(r);
}

// ---- Cardinal spline ----

PointArray* PointArray::create(size_t capacity) {
  auto* p = new PointArray();
  // The capacity is only a hint, so the memory reserved up front is capped; the array can still
  // grow beyond it.
  p->m_vecPoints.reserve(std::min<size_t>(capacity, 4096));
  return made(p);
}

CardinalSplineBy* CardinalSplineBy::create(float d, PointArray* points, float tension) {
  auto* a = new CardinalSplineBy();
  a->initDuration(d);
  a->m_pPoints = points;
  // The array is shared, not copied, so points changed during the run affect the path.
  if (points) points->retain();
  a->m_fTension = tension;
  return made(a);
}
CardinalSplineBy::~CardinalSplineBy() {
  if (m_pPoints) m_pPoints->release();
}
void CardinalSplineBy::onStart() {
  IntervalAction::onStart();
  m_ptStart = m_pTarget->getPosition();
}
// Picks the segment p and the place u within it, then blends four neighbouring points. With 4
// points and t = 0.5, pos is 1.5, so p = 1 and u = 0.5. Points are offsets from the start
// position, so a first point other than zero moves the node at once. Fewer than two points move
// nothing.
void CardinalSplineBy::update(float t) {
  size_t n = m_pPoints ? m_pPoints->count() : 0;
  if (n < 2) return;
  float s = (1.0f - m_fTension) / 2.0f;
  size_t p;
  float u;
  if (t >= 1.0f) {
    // The end uses the last segment with u = 1, where b2 is 1 and the other weights are 0, so the
    // node lands exactly on the last point.
    p = n - 2;
    u = 1.0f;
  } else {
    float pos = t * static_cast<float>(n - 1);
    p = std::min(n - 2, static_cast<size_t>(std::max(0.0f, std::floor(pos))));
    u = pos - static_cast<float>(p);
  }
  // The ends have no outer neighbour, so the end point itself stands in for it; this also keeps
  // the indexes within the array.
  Point A = m_pPoints->at(p == 0 ? 0 : p - 1), B = m_pPoints->at(p);
  Point C = m_pPoints->at(std::min(p + 1, n - 1)), D = m_pPoints->at(std::min(p + 2, n - 1));
  float u2 = u * u, u3 = u2 * u;
  // The four weights add up to 1 for any u. A tension of 1 makes s zero, which leaves only B and C
  // and gives straight segments.
  float b0 = s * (-u3 + 2 * u2 - u);
  float b1 = s * (-u3 + u2) + (2 * u3 - 3 * u2 + 1);
  float b2 = s * (u3 - 2 * u2 + u) + (-2 * u3 + 3 * u2);
  float b3 = s * (u3 - u2);
  m_pTarget->setPosition(m_ptStart + A * b0 + B * b1 + C * b2 + D * b3);
}

}  // namespace eng
