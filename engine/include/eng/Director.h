#pragma once
// The director: the scene stack and the frame, the view and its sizes, and the accessors of
// the scheduler, action manager and input dispatchers.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "eng/Geometry.h"
#include "eng/Transition.h"

namespace eng {

class ActionManager;
class KeyDispatcher;
class Scene;
class Scheduler;
class TouchDispatcher;

enum class ResolutionPolicy { ShowAll };

// The stand-in for the platform view: reports the host's frame size in pixels.
class View {
public:
  static View* get();
  const Size& frameSize() const { return m_frameSize; }
  void setFrameSize(const Size& s) { m_frameSize = s; }
  void setDesignResolutionSize(float w, float h, ResolutionPolicy policy);
  const Size& designSize() const { return m_designSize; }
  bool hasDesignSize() const { return m_bHasDesign; }
  ResolutionPolicy policy() const { return m_policy; }
  // Show-all: min(frame / design) on both axes; the viewport is centred.
  float scale() const;
  Rect viewport() const;  // in frame pixels
  void reset();

private:
  View();
  Size m_frameSize{960, 640};
  Size m_designSize;
  ResolutionPolicy m_policy = ResolutionPolicy::ShowAll;
  bool m_bHasDesign = false;
};

class Director {
public:
  static Director* get();
  // The director if one exists; never creates one (for destructors during teardown). Safe from any
  // thread: other threads use it to reach runOnMainThread, and the director outlives them, since
  // the application's teardown ends its threads before the engine's.
  static Director* existing();

  // Scene operations change the stack at once; the running scene changes at the next frame.
  void runWithScene(Scene* s);
  void pushScene(Scene* s);
  Scene* popScene();  // the new top, or null when the stack is now empty
  Scene* popToRootScene();
  void replaceScene(Scene* s);
  void popToRootAndReplace(Scene* s);
  void end();

  Scene* runningScene() const;  // the inner scene while a fade runs; null before the first frame
  size_t stackDepth() const { return m_vecStack.size(); }
  Scene* sceneAt(size_t i) const { return i < m_vecStack.size() ? m_vecStack[i] : nullptr; }
  bool isInTransition() const;
  bool endRequested() const { return m_bEndRequested; }
  bool isEnded() const { return m_bEnded; }
  const std::vector<TransitionRecord>& transitions() const { return m_vecTransitions; }

  void pause() { m_bPaused = true; }
  void resume() { m_bPaused = false; }
  bool isPaused() const { return m_bPaused; }

  // View and sizes.
  void setView(View* v) { m_pView = v; }
  View* view() const { return m_pView; }
  void setDesignResolutionSize(float w, float h, ResolutionPolicy policy);
  Size winSize() const;
  Size visibleSize() const { return winSize(); }
  Point visibleOrigin() const { return {0, 0}; }
  void setContentScaleFactor(float f) { m_fContentScale = f; }
  float contentScaleFactor() const { return m_fContentScale; }
  void setRelativeScaleFactor(float f) { m_fRelativeScale = f; }
  float relativeScaleFactor() const { return m_fRelativeScale; }
  void setAnimationInterval(double s) { m_dAnimationInterval = s; }
  double animationInterval() const { return m_dAnimationInterval; }

  Scheduler* scheduler() const { return m_pScheduler.get(); }
  ActionManager* actionManager() const { return m_pActions.get(); }
  TouchDispatcher* touchDispatcher() const { return m_pTouch.get(); }
  KeyDispatcher* keyDispatcher() const { return m_pKeys.get(); }

  // Thread-safe: fn runs on the main thread in the next frame, in posting order.
  void runOnMainThread(std::function<void()> fn);
  size_t postedCount() const;

  uint64_t frameCount() const { return m_uFrame; }
  double totalTime() const { return static_cast<double>(m_iTotalUs) / 1e6; }
  int64_t totalMicros() const { return m_iTotalUs; }

  // One frame (the host calls it): false once the director has ended.
  bool stepFrame(float dt);
  bool isMainThread() const { return std::this_thread::get_id() == m_mainThread; }
  void setMainThread() { m_mainThread = std::this_thread::get_id(); }

  ~Director();

private:
  Director();
  static void destroy();
  bool refuseScene(Scene* s, const char* op) const;
  bool inStack(const Scene* s) const;
  void leave(Scene* s);
  void recordTransition(Scene* s);
  void switchScenes();
  void handOverTransition();
  void runPosted();
  void tearDown();

  std::unique_ptr<Scheduler> m_pScheduler;
  std::unique_ptr<ActionManager> m_pActions;
  std::unique_ptr<TouchDispatcher> m_pTouch;
  std::unique_ptr<KeyDispatcher> m_pKeys;
  View* m_pView = nullptr;

  std::vector<Scene*> m_vecStack;  // retained
  std::vector<Scene*> m_vecLeft;   // retained until the next switch cleans them up
  Scene* m_pRunning = nullptr;     // the scene that entered last (may be a transition)
  std::vector<TransitionRecord> m_vecTransitions;

  mutable std::mutex m_postMutex;
  std::vector<std::function<void()>> m_vecPosted;

  std::thread::id m_mainThread;
  uint64_t m_uFrame = 0;
  int64_t m_iTotalUs = 0;
  float m_fContentScale = 1.0f;
  float m_fRelativeScale = 1.0f;
  double m_dAnimationInterval = 1.0 / 60.0;
  bool m_bPaused = false;
  bool m_bEndRequested = false;
  bool m_bEnded = false;
};

}  // namespace eng
