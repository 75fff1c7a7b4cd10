/*
 * Runs the frame loop and owns the scene stack. Calls such as pushScene, popScene and replaceScene
 * only edit m_vecStack and m_vecLeft; the running scene changes later, when the next stepFrame
 * calls switchScenes. The frame then runs the posted functions, ticks the scheduler unless paused,
 * and drains the autorelease pool. A stack entry owns one reference to its scene, and that
 * reference moves to m_vecLeft when one of those calls takes the entry off.
 */
#include "eng/Director.h"

#include <algorithm>
#include <atomic>

#include "eng/Action.h"
#include "eng/Log.h"
#include "eng/Reset.h"
#include "eng/Scene.h"
#include "eng/Scheduler.h"
#include "eng/Time.h"
#include "eng/Touch.h"

namespace eng {
namespace {
// Read by existing() from any thread (the game's receive, updater and Java threads); created and
// destroyed on the main thread only.
std::atomic<Director*> s_pDirector{nullptr};
View* s_pView = nullptr;
}  // namespace

// ---- View ----

View::View() = default;

View* View::get() {
  if (!s_pView) s_pView = new View();
  return s_pView;
}

void View::setDesignResolutionSize(float w, float h, ResolutionPolicy policy) {
  // scale() divides by both numbers, so a zero or negative size must not get in; the former design
  // size stays in force.
  if (w <= 0 || h <= 0) {
    log("View::setDesignResolutionSize  bad size %gx%g", w, h);
    return;
  }
  m_designSize = Size(w, h);
  m_policy = policy;
  m_bHasDesign = true;
}

float View::scale() const {
  if (!m_bHasDesign) return 1.0f;
  // The smaller ratio lets the whole design fit: a 960x640 design in a 1920x1080 frame gives
  // min(2, 1.6875) = 1.6875.
  return std::min(m_frameSize.width / m_designSize.width, m_frameSize.height / m_designSize.height);
}

Rect View::viewport() const {
  float s = scale();
  Size used = m_bHasDesign ? Size(m_designSize.width * s, m_designSize.height * s) : m_frameSize;
  // Centres the used area. The 960x640 design above covers 1620x1080, so the viewport starts at x
  // = (1920 - 1620) / 2 = 150 and y = 0.
  return {(m_frameSize.width - used.width) / 2, (m_frameSize.height - used.height) / 2, used.width, used.height};
}

// Overwrites the object in place instead of replacing it, so the m_pView pointer taken by a
// director stays valid.
void View::reset() { *this = View(); }

// ---- Director: life ----

Director::Director()
    : m_pScheduler(new Scheduler()),
      m_pActions(new ActionManager()),
      m_pTouch(new TouchDispatcher()),
      m_pKeys(new KeyDispatcher()),
      m_pView(View::get()),
      m_mainThread(std::this_thread::get_id()) {
  m_pScheduler->setActionManager(m_pActions.get());
}

Director* Director::get() {
  Director* d = s_pDirector.load(std::memory_order_acquire);
  if (!d) {
    static bool hooked = false;
    // destroy() lets a later get() build a new director, so this flag, which outlives them, keeps
    // the hook from being added twice.
    if (!hooked) {
      hooked = true;
      addResetHook(&Director::destroy);
    }
    d = new Director();
    s_pDirector.store(d, std::memory_order_release);
  }
  return d;
}

Director* Director::existing() { return s_pDirector.load(std::memory_order_acquire); }

void Director::destroy() {
  if (Director* d = s_pDirector.load(std::memory_order_acquire)) {
    // Runs while s_pDirector is still set: scene cleanup that calls get() reaches this director
    // instead of creating a second one.
    d->tearDown();
    s_pDirector.store(nullptr, std::memory_order_release);  // destructors from here on see no director
    delete d;
  }
  if (s_pView) s_pView->reset();
}

Director::~Director() = default;

void Director::tearDown() {
  // Every scene stops its actions and timers; then the scenes and every entry are released.
  std::vector<Scene*> all = m_vecStack;
  // Works on a copy, because cleanup may call back and change the stack. Both lists own one
  // reference per entry, so a scene listed in both is rightly released twice.
  all.insert(all.end(), m_vecLeft.begin(), m_vecLeft.end());
  // Everything is cleaned up before anything is released, so one scene's cleanup can still reach
  // another scene.
  for (Scene* s : all) s->cleanup();
  for (Scene* s : all) s->release();
  m_vecStack.clear();
  m_vecLeft.clear();
  m_pRunning = nullptr;
  m_pScheduler->unscheduleAll();
  m_pActions->removeAll();
  drainAutoreleasePool();
  m_pTouch->removeAll();
  m_pKeys->removeAll();
  std::lock_guard<std::mutex> lock(m_postMutex);
  m_vecPosted.clear();
}

// ---- Director: the stack ----

bool Director::inStack(const Scene* s) const {
  return std::find(m_vecStack.begin(), m_vecStack.end(), s) != m_vecStack.end();
}

// Returns true when the caller must drop the call. A scene may sit in the stack only once, since
// inStack decides in switchScenes whether a scene that left has really gone.
bool Director::refuseScene(Scene* s, const char* op) const {
  if (!s) {
    log("Director::%s  no scene", op);
    return true;
  }
  if (inStack(s)) {
    log("Director::%s  the scene %s is already in the stack", op, s->className().c_str());
    return true;
  }
  return false;
}

void Director::recordTransition(Scene* s) {
  if (auto* t = dynamic_cast<FadeTransition*>(s)) {
    m_vecTransitions.push_back({"fade", t->durationSeconds(), t->inScene() ? t->inScene()->className() : ""});
  }
}

// The stack's reference moves to the left list; the next switch cleans the scene up.
void Director::leave(Scene* s) { m_vecLeft.push_back(s); }

void Director::runWithScene(Scene* s) {
  // runWithScene and replaceScene call each other, but only in opposite states of the stack, so
  // the detour ends after one step.
  if (!m_vecStack.empty()) {
    log("Director::runWithScene  the stack is not empty: replacing");
    replaceScene(s);
    return;
  }
  if (refuseScene(s, "runWithScene")) return;
  s->retain();
  m_vecStack.push_back(s);
  recordTransition(s);
}

void Director::pushScene(Scene* s) {
  if (refuseScene(s, "pushScene")) return;
  s->retain();
  m_vecStack.push_back(s);
  recordTransition(s);
}

Scene* Director::popScene() {
  if (m_vecStack.empty()) {
    log("Director::popScene  the stack is empty");
    return nullptr;
  }
  leave(m_vecStack.back());
  m_vecStack.pop_back();
  // Popping the last scene asks the director to end. Otherwise the returned scene is the new top,
  // which is entered only at the next switch.
  if (m_vecStack.empty()) {
    end();
    return nullptr;
  }
  return m_vecStack.back();
}

Scene* Director::popToRootScene() {
  while (m_vecStack.size() > 1) {
    leave(m_vecStack.back());
    m_vecStack.pop_back();
  }
  return m_vecStack.empty() ? nullptr : m_vecStack.front();
}

void Director::replaceScene(Scene* s) {
  if (m_vecStack.empty()) {
    runWithScene(s);
    return;
  }
  if (refuseScene(s, "replaceScene")) return;
  s->retain();
  leave(m_vecStack.back());
  m_vecStack.back() = s;
  recordTransition(s);
}

void Director::popToRootAndReplace(Scene* s) {
  // Checked before the stack is unwound, so a refused scene, even the current root, leaves the
  // stack as it was.
  if (refuseScene(s, "popToRootAndReplace")) return;
  s->retain();
  while (!m_vecStack.empty()) {
    leave(m_vecStack.back());
    m_vecStack.pop_back();
  }
  m_vecStack.push_back(s);
  recordTransition(s);
}

void Director::end() {
  while (!m_vecStack.empty()) {
    leave(m_vecStack.back());
    m_vecStack.pop_back();
  }
  // Only a request: switchScenes ends the director if the stack is still empty then, so a scene
  // pushed in the meantime keeps it going.
  m_bEndRequested = true;
}

Scene* Director::runningScene() const {
  // During a fade the incoming scene is reported, not the transition that wraps it.
  if (auto* t = dynamic_cast<FadeTransition*>(m_pRunning)) return t->inScene() ? t->inScene() : m_pRunning;
  return m_pRunning;
}

bool Director::isInTransition() const {
  auto* t = dynamic_cast<FadeTransition*>(m_pRunning);
  return t && t->inScene();
}

void Director::setDesignResolutionSize(float w, float h, ResolutionPolicy policy) {
  m_pView->setDesignResolutionSize(w, h, policy);
}

Size Director::winSize() const {
  return m_pView->hasDesignSize() ? m_pView->designSize() : m_pView->frameSize();
}

// ---- Director: the frame ----

void Director::handOverTransition() {
  // Puts the scene inside a finished fade into the fade's own stack slot. As m_pRunning changes
  // too, switchScenes sees no difference between top and running, and does not enter the scene a
  // second time.
  auto* t = dynamic_cast<FadeTransition*>(m_pRunning);
  if (!t || !t->isFinished()) return;
  auto it = std::find(m_vecStack.begin(), m_vecStack.end(), t);
  if (it == m_vecStack.end()) return;  // it left the stack: the switch cleans it up
  Scene* s = t->handOver();            // s keeps running; its reference moves to the stack
  *it = s;
  m_pRunning = s;
  t->autorelease();  // the stack's reference on the transition
}

void Director::switchScenes() {
  handOverTransition();
  Scene* top = m_vecStack.empty() ? nullptr : m_vecStack.back();
  Scene* running = m_pRunning;
  // Keeps the outgoing scene alive through its own onExit and the cleanup below, whatever
  // references are dropped there.
  RefGuard holdRunning(running);
  // The order is fixed: the old scene exits, scenes that left are cleaned up, then the new one
  // enters.
  if (top != running && running && running->isRunning()) running->onExit();
  std::vector<Scene*> left;
  // Taken out first, so a scene that leaves during these callbacks goes into a fresh list for the
  // next switch instead of changing the one being walked.
  left.swap(m_vecLeft);
  for (Scene* s : left) {
    // A scene popped and pushed again before the switch is back in the stack and keeps its actions
    // and timers; only the old reference is given up.
    if (!inStack(s)) s->cleanup();
    s->autorelease();  // it dies at the end of this frame unless someone else holds it
  }
  if (top != running) {
    m_pRunning = top;
    if (top) top->onEnter();
  }
  if (!top && m_bEndRequested) m_bEnded = true;
}

void Director::runOnMainThread(std::function<void()> fn) {
  if (!fn) return;
  std::lock_guard<std::mutex> lock(m_postMutex);
  m_vecPosted.push_back(std::move(fn));
}

size_t Director::postedCount() const {
  std::lock_guard<std::mutex> lock(m_postMutex);
  return m_vecPosted.size();
}

void Director::runPosted() {
  std::vector<std::function<void()>> work;
  {
    std::lock_guard<std::mutex> lock(m_postMutex);
    // The functions run without the lock, so one of them may call runOnMainThread itself; what it
    // posts waits for the next frame.
    work.swap(m_vecPosted);
  }
  for (auto& fn : work) fn();
}

bool Director::stepFrame(float dt) {
  if (m_bEnded) return false;
  // A negative step counts as zero, so total time never runs backwards: dt = -0.5 adds 0.
  int64_t dtUs = std::max<int64_t>(0, toMicros(dt));
  ++m_uFrame;
  m_iTotalUs += dtUs;
  m_pScheduler->setFrame(m_uFrame);
  m_pActions->setFrame(m_uFrame);
  switchScenes();
  if (m_bEnded) {
    // No later frame will drain the pool, so the scenes just autoreleased by switchScenes are let
    // go here.
    drainAutoreleasePool();
    return false;
  }
  runPosted();
  // Pausing stops timers and fades only. Scene switches, posted functions, the frame number and
  // total time go on.
  if (!m_bPaused) {
    m_pScheduler->tick(dtUs);
    if (auto* t = dynamic_cast<FadeTransition*>(m_pRunning)) t->count(m_uFrame, dtUs);
  }
  drainAutoreleasePool();
  return true;
}

}  // namespace eng
