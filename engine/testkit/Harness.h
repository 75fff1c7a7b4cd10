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
class Scene;
class Scheduler;

namespace test {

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

  // Read-outs.
  std::string screen() const;
  Scene* runningScene() const;
  size_t stackDepth() const;
  Director& director() const { return *Director::get(); }
  Scheduler& scheduler() const;
  ActionManager& actions() const;
  LogCapture& log() { return m_log; }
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
