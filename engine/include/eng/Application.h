#pragma once
// The game's application class derives from this; the host calls its hooks.
namespace eng {

enum class LanguageType { Chinese, English };
enum class TargetPlatform { Linux, Android };

class Application {
public:
  Application();
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  virtual bool launch() = 0;  // called once by the host
  virtual void enterBackground() = 0;
  virtual void enterForeground() = 0;

  virtual void setAnimationInterval(double seconds);  // forwards to the director
  virtual LanguageType currentLanguage();             // the host's setting; Chinese by default
  virtual TargetPlatform targetPlatform();            // Linux

  // The live application (the most recently constructed one), or null.
  static Application* instance();

  // The language the host reports (a host option).
  static void setHostLanguage(LanguageType lang);
};

}  // namespace eng
