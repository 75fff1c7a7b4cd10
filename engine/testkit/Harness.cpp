/*
 * Drives an engine from a test: builds a Host on a freshly reset engine, steps frames with a fixed
 * dt, sends touches, keys and text, and reads results back. The functions that let time pass go
 * through stepFrame and stop early once it returns false. Finding goes through queries on the
 * running scene; tap picks a node, tapNode checks it and tapAt sends the touch.
 */
#include "Harness.h"

#include <cstdlib>
#include <filesystem>

#include "Dump.h"
#include "Query.h"
#include "Touchable.h"
#include "eng/Action.h"
#include "eng/AudioEngine.h"
#include "eng/EditBox.h"
#include "eng/FrameCache.h"
#include "eng/HttpClient.h"
#include "eng/MessageBox.h"
#include "eng/Texture.h"
#include "eng/Reset.h"
#include "eng/Scene.h"
#include "eng/Scheduler.h"
#include "eng/Time.h"

namespace eng {
namespace test {
namespace {
std::string makeTempFolder() {
  // mkdtemp writes the chosen name over the X's, so this must be an array and not a pointer to a
  // literal.
  char tmpl[] = "/tmp/eng-harness-XXXXXX";
  const char* made = mkdtemp(tmpl);
  return made ? std::string(made) + "/" : std::string("writable/");
}
}  // namespace

Harness::Harness(const HarnessOptions& options) : m_options(options), m_fDt(options.dt) {
  resetEngine();
  m_strWritable = m_options.writable.empty() ? makeTempFolder() : m_options.writable;
  HostOptions host = m_options;
  // Only the copy gets the folder; m_options.writable stays empty when the folder was made here,
  // which is how the destructor knows it may delete it.
  host.writable = m_strWritable;
  m_pHost = std::make_unique<Host>(host);
}

Harness::~Harness() {
  // Reset by hand because a member would otherwise be destroyed after this body, with the engine
  // already reset.
  m_pHost.reset();
  resetEngine();
  if (!m_options.keepWritable && m_options.writable.empty()) {
    // With an error code, remove_all reports a file system failure without throwing out of the
    // destructor.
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
  // Whole frames only, so the target may be passed: if a frame adds 0.03 s, advance(0.1) runs four
  // and ends at 0.12 s.
  while (Director::get()->totalMicros() < target) {
    if (!m_pHost->stepFrame(m_fDt)) return;
  }
}

bool Harness::runUntil(const std::function<bool()>& pred, float maxSeconds) {
  int64_t limit = Director::get()->totalMicros() + toMicros(maxSeconds);
  for (;;) {
    // Tested before the first frame, so a condition that already holds costs no time. At the limit
    // it is tested once more, so pred may run twice without a frame between.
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

TextureCache& Harness::textures() const { return *TextureCache::get(); }

FrameCache& Harness::frames() const { return *FrameCache::get(); }

AudioEngine& Harness::audio() const { return *AudioEngine::get(); }

HttpClient& Harness::http() const { return *HttpClient::get(); }

// eng:: is needed here and in the time setters below: the bare name would find this member and
// call it again.
std::vector<MessageBoxRecord> Harness::messageBoxes() const { return eng::messageBoxes(); }

void Harness::setFrameSize(const Size& s) { View::get()->setFrameSize(s); }

void Harness::setPlaceholders(bool on) { setPlaceholdersEnabled(on); }

void Harness::setTimeOfDay(int64_t sec, int32_t usec) { eng::setTimeOfDay(sec, usec); }

void Harness::setTimeOfDayFails(bool fails) { eng::setTimeOfDayFails(fails); }

}  // namespace test
}  // namespace eng

// ---- finding, input, read-outs ----

namespace eng {
namespace test {

Node* Harness::find(const std::string& query) {
  std::string error;
  Node* n = queryOne(Director::get()->runningScene(), query, &error);
  if (!n) eng::log("Harness::find  %s", error.c_str());
  return n;
}

std::vector<Node*> Harness::findAll(const std::string& query) {
  std::string error;
  std::vector<Node*> all = queryAll(Director::get()->runningScene(), query, &error);
  if (!error.empty()) eng::log("Harness::findAll  %s", error.c_str());
  return all;
}

namespace {
std::vector<std::string> classesOf(const std::vector<TouchHandler*>& handlers) {
  std::vector<std::string> out;
  for (TouchHandler* h : handlers) out.push_back(handlerClassName(h));
  return out;
}

}  // namespace

TapResult Harness::tapAt(const Point& p) {
  TapResult r;
  r.at = p;
  // Names are taken before the Ended, which may destroy a handler and leaves the touch without
  // claimants.
  r.claimedBy = classesOf(m_pHost->touch(TouchPhase::Began, 0, p));
  m_pHost->touch(TouchPhase::Ended, 0, p);
  // ok means that the tap was sent, even if claimedBy is empty.
  r.ok = true;
  return r;
}

TapResult Harness::tapNode(Node* n) {
  TapResult r;
  if (!n) {
    r.error = "no node";
    return r;
  }
  Point centre = tapPoint(n);
  r.error = tapRefusal(n, centre);
  if (!r.error.empty()) {
    eng::log("Harness::tap  refused: %s", r.error.c_str());
    r.at = centre;
    return r;
  }
  return tapAt(centre);
}

TapResult Harness::tap(const std::string& query) {
  std::string error;
  Node* n = pickNode(Director::get()->runningScene(), query, {}, &error);
  if (!n) {
    eng::log("Harness::tap  %s", error.c_str());
    TapResult r;
    r.error = error;
    return r;
  }
  return tapNode(n);
}

void Harness::drag(const std::vector<Point>& points, int framesBetween) {
  if (points.empty()) return;
  touchBegin(points.front());
  // Three points with framesBetween 2 give: press, 2 frames, move, 2 frames, move, 2 frames,
  // release at the last point; 6 frames in all. A single point is a press and a release with no
  // move.
  for (size_t i = 1; i < points.size(); ++i) {
    step(framesBetween);
    touchMove(points[i]);
  }
  step(framesBetween);
  touchEnd(points.back());
}

void Harness::touchBegin(const Point& p, int id) { m_pHost->touch(TouchPhase::Began, id, p); }
void Harness::touchMove(const Point& p, int id) { m_pHost->touch(TouchPhase::Moved, id, p); }
void Harness::touchEnd(const Point& p, int id) { m_pHost->touch(TouchPhase::Ended, id, p); }
void Harness::touchCancel(const Point& p, int id) { m_pHost->touch(TouchPhase::Cancelled, id, p); }

bool Harness::type(const std::string& query, const std::string& text) {
  auto* box = dynamic_cast<EditBox*>(find(query));
  if (!box) eng::log("Harness::type  %s is not an edit box", query.c_str());
  return box && box->typeText(text);
}

bool Harness::typeKeys(const std::string& query, const std::string& text) {
  auto* box = dynamic_cast<EditBox*>(find(query));
  if (!box) eng::log("Harness::typeKeys  %s is not an edit box", query.c_str());
  return box && box->typeKeys(text);
}

bool Harness::back() { return m_pHost->pressBack(); }
void Harness::background() { m_pHost->enterBackground(); }
void Harness::foreground() { m_pHost->enterForeground(); }

std::string Harness::labelText(const std::string& query) {
  std::string text;
  Node* n = find(query);
  // An empty result can mean no node, no text or an empty text; the log tells the first two apart.
  if (n && !nodeText(n, &text)) eng::log("Harness::labelText  %s has no text", query.c_str());
  return text;
}

std::string Harness::dump(const Node* node) const {
  // test:: is needed since the member dump hides the free function. With no running scene either,
  // the result is empty.
  return test::dump(node ? node : Director::get()->runningScene());
}

}  // namespace test
}  // namespace eng
