/*
 * Connects an outside driver to the engine. The constructor applies its options to the shared
 * Director, View and FileUtils, launch attaches an application, and the other calls pass frames,
 * touches and the back key on to the Director's parts.
 */
#include "eng/Host.h"

#include <cstdlib>

#include "eng/Director.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "eng/Reset.h"

namespace eng {
namespace {
bool s_bPlaceholders = true;
bool s_bHooked = false;
}  // namespace

void setPlaceholdersEnabled(bool on) {
  // The hook is added on the first change only; before that the flag still has its default and
  // needs no reset.
  if (!s_bHooked) {
    s_bHooked = true;
    addResetHook([] { s_bPlaceholders = true; });
  }
  s_bPlaceholders = on;
}

bool placeholdersEnabled() { return s_bPlaceholders; }

Host::Host(const HostOptions& options) : m_options(options) {
  Director* d = Director::get();
  d->setMainThread();
  View::get()->setFrameSize(options.frameSize);
  FileUtils* fu = FileUtils::get();
  // An empty option leaves the folder as FileUtils already has it.
  if (!options.resources.empty()) fu->setPackagedRoot(options.resources);
  if (!options.writable.empty()) fu->setWritablePath(options.writable);
  setClockMode(options.clock);
  setTimeOfDayBase(options.timeOfDayBase);
  setRandomSeed(options.seed);
  setPlaceholdersEnabled(options.placeholders);
  Application::setHostLanguage(options.language);
}

Host::~Host() = default;

bool Host::launch(Application& app) {
  if (m_pApp) {
    log("Host::launch  already launched");
    return false;
  }
  // Not owned, so the application must outlive its use here. It is set before launch runs, so even
  // a failed launch uses up the host's one attempt.
  m_pApp = &app;
  return app.launch();
}

bool Host::stepFrame(float dt) { return Director::get()->stepFrame(dt); }

void Host::enterBackground() {
  if (m_pApp) m_pApp->enterBackground();
}

void Host::enterForeground() {
  if (m_pApp) m_pApp->enterForeground();
}

std::vector<TouchHandler*> Host::touch(TouchPhase phase, int id, const Point& p) {
  return Director::get()->touchDispatcher()->dispatch(phase, id, p);
}

bool Host::pressBack() { return Director::get()->keyDispatcher()->dispatchBack(); }

double Host::now() const { return Director::get()->totalTime(); }

}  // namespace eng
