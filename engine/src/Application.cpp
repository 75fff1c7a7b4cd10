/*
 * Keeps the current application object and the host language in file-wide state, and passes the
 * frame interval on to the director.
 */
#include "eng/Application.h"

#include "eng/Director.h"

namespace eng {
namespace {
Application* s_pApp = nullptr;
LanguageType s_hostLanguage = LanguageType::Chinese;
}  // namespace

Application::Application() { s_pApp = this; }

Application::~Application() {
  // Only the registered object clears the pointer, so destroying an older application leaves a
  // newer one in place.
  if (s_pApp == this) s_pApp = nullptr;
}

void Application::setAnimationInterval(double seconds) { Director::get()->setAnimationInterval(seconds); }

LanguageType Application::currentLanguage() { return s_hostLanguage; }

TargetPlatform Application::targetPlatform() { return TargetPlatform::Linux; }

Application* Application::instance() { return s_pApp; }

void Application::setHostLanguage(LanguageType lang) { s_hostLanguage = lang; }

}  // namespace eng
