#pragma once
// The test harness: a host on a virtual clock, started from a clean engine with a fresh
// temporary writable folder, plus finding nodes, real input and read-outs.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "eng/Director.h"
#include "eng/Host.h"
#include "eng/Log.h"
#include "eng/Node.h"

namespace eng {
class ActionManager;
class AudioEngine;
class FrameCache;
class HttpClient;
class Scene;
class Scheduler;
class TextureCache;
struct MessageBoxRecord;

namespace test {

struct TapResult {
  bool ok = false;
  std::string error;
  Point at;
  std::vector<std::string> claimedBy;  // the classes that claimed the touch
};

struct HarnessOptions : HostOptions {
  float dt = 1.0f / 60.0f;
  bool keepWritable = false;  // keep the temporary writable folder after the harness
};

class Harness {
public:
  explicit Harness(const HarnessOptions& options = HarnessOptions());
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  // Run.
  bool launch(Application& app);
  void step(int frames = 1);
  // Whole frames until at least `seconds` of virtual time have passed.
  void advance(float seconds);
  // Steps frames until pred() is true (checked before each frame); false after maxSeconds.
  bool runUntil(const std::function<bool()>& pred, float maxSeconds);
  bool untilScreen(const std::string& name, float maxSeconds = 10.0f);

  // Finding nodes (queries: Query.h); the first step searches the running scene.
  Node* find(const std::string& query);  // null with a log line when not found or not unique
  std::vector<Node*> findAll(const std::string& query);

  // Input through the real dispatchers; no frame is stepped unless said.
  // tap: refused during a transition, or when the node is not running, hidden, or its centre
  // lies outside the window or outside the view of an enclosing scroll view. A query naming
  // several nodes taps the one a player could touch (Touchable.h: pickNode).
  TapResult tap(const std::string& query);
  TapResult tapNode(Node* node);
  TapResult tapAt(const Point& p);
  // began at the first point, moved at each later one, ended at the last; framesBetween frames
  // are stepped between events.
  void drag(const std::vector<Point>& points, int framesBetween = 0);
  void touchBegin(const Point& p, int id = 0);
  void touchMove(const Point& p, int id = 0);
  void touchEnd(const Point& p, int id = 0);
  void touchCancel(const Point& p, int id = 0);
  bool type(const std::string& query, const std::string& text);
  bool typeKeys(const std::string& query, const std::string& text);
  bool back();
  void background();
  void foreground();

  // Read-outs.
  std::string screen() const;
  // The text of a label, bitmap label or edit box; "" (and a log line) when there is none.
  std::string labelText(const std::string& query);
  std::string dump(const Node* node = nullptr) const;
  Scene* runningScene() const;
  size_t stackDepth() const;
  Director& director() const { return *Director::get(); }
  Scheduler& scheduler() const;
  ActionManager& actions() const;
  LogCapture& log() { return m_log; }
  TextureCache& textures() const;
  FrameCache& frames() const;
  AudioEngine& audio() const;
  HttpClient& http() const;
  std::vector<MessageBoxRecord> messageBoxes() const;
  Host& host() { return *m_pHost; }
  float dt() const { return m_fDt; }
  const std::string& writablePath() const { return m_strWritable; }

  // Set-up.
  void setFrameSize(const Size& s);  // before launch
  void setPlaceholders(bool on);
  void setTimeOfDay(int64_t sec, int32_t usec = 0);
  void setTimeOfDayFails(bool fails);

private:
  HarnessOptions m_options;
  LogCapture m_log;
  std::string m_strWritable;
  std::unique_ptr<Host> m_pHost;
  float m_fDt;
};

}  // namespace test
}  // namespace eng
