#include "Harness.h"

#include <cstdlib>
#include <filesystem>

#include "eng/Action.h"
#include "eng/Reset.h"
#include "eng/Scene.h"
#include "eng/Scheduler.h"
#include "eng/Time.h"

namespace eng {
namespace test {
namespace {
std::string makeTempFolder() {
  char tmpl[] = "/tmp/eng-harness-XXXXXX";
  const char* made = mkdtemp(tmpl);
  return made ? std::string(made) + "/" : std::string("writable/");
}
}  // namespace

Harness::Harness(const HarnessOptions& options) : m_options(options), m_fDt(options.dt) {
  resetEngine();
  m_strWritable = m_options.writable.empty() ? makeTempFolder() : m_options.writable;
  HostOptions host = m_options;
  host.writable = m_strWritable;
  m_pHost = std::make_unique<Host>(host);
}

Harness::~Harness() {
  m_pHost.reset();
  resetEngine();
  if (!m_options.keepWritable && m_options.writable.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(m_strWritable, ec);
  }
  eng::log("Harness: %ld live Refs after reset", Ref::liveCount());
}

bool Harness::launch(Application& app) { return m_pHost->launch(app); }

void Harness::step(int frames) {
  for (int i = 0; i < frames; ++i) {
    if (!m_pHost->stepFrame(m_fDt)) return;
  }
}

void Harness::advance(float seconds) {
  int64_t target = Director::get()->totalMicros() + toMicros(seconds);
  while (Director::get()->totalMicros() < target) {
    if (!m_pHost->stepFrame(m_fDt)) return;
  }
}

bool Harness::runUntil(const std::function<bool()>& pred, float maxSeconds) {
  int64_t limit = Director::get()->totalMicros() + toMicros(maxSeconds);
  for (;;) {
    if (pred()) return true;
    if (Director::get()->totalMicros() >= limit || !m_pHost->stepFrame(m_fDt)) return pred();
  }
}

bool Harness::untilScreen(const std::string& name, float maxSeconds) {
  return runUntil([&] { return screen() == name; }, maxSeconds);
}

std::string Harness::screen() const { return runningScreenName(); }

Scene* Harness::runningScene() const { return Director::get()->runningScene(); }

size_t Harness::stackDepth() const { return Director::get()->stackDepth(); }

Scheduler& Harness::scheduler() const { return *Director::get()->scheduler(); }

ActionManager& Harness::actions() const { return *Director::get()->actionManager(); }

void Harness::setFrameSize(const Size& s) { View::get()->setFrameSize(s); }

void Harness::setPlaceholders(bool on) { setPlaceholdersEnabled(on); }

void Harness::setTimeOfDay(int64_t sec, int32_t usec) { eng::setTimeOfDay(sec, usec); }

void Harness::setTimeOfDayFails(bool fails) { eng::setTimeOfDayFails(fails); }

}  // namespace test
}  // namespace eng
