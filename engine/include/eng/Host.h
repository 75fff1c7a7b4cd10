#pragma once
// The host owns the frame loop: it launches the application, steps frames and injects input
// between frames. Tests use it through the harness; the runner uses it directly.
#include <cstdint>
#include <string>

#include "eng/Application.h"
#include "eng/Geometry.h"
#include "eng/Time.h"
#include "eng/Touch.h"

namespace eng {

struct HostOptions {
  Size frameSize{960, 640};
  std::string resources;  // empty: $ENG_RESOURCES, else "Resources/"
  std::string writable;   // empty: $ENG_WRITABLE, else "writable/" (created)
  ClockMode clock = ClockMode::Virtual;
  int64_t timeOfDayBase = 1700000000;
  long seed = 1;
  bool placeholders = true;
  LanguageType language = LanguageType::Chinese;
};

class Host {
public:
  explicit Host(const HostOptions& options = HostOptions());
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Calls app.launch() once.
  bool launch(Application& app);
  Application* application() const { return m_pApp; }

  // Runs one frame; false once the director has ended.
  bool stepFrame(float dt);

  // Between frames; they run at once.
  void enterBackground();
  void enterForeground();
  std::vector<TouchHandler*> touch(TouchPhase phase, int id, const Point& p);
  bool pressBack();

  // The virtual seconds since frame 0.
  double now() const;
  const HostOptions& options() const { return m_options; }

private:
  HostOptions m_options;
  Application* m_pApp = nullptr;
};

// Placeholder art for missing frames and files (a host option; on by default).
void setPlaceholdersEnabled(bool on);
bool placeholdersEnabled();

}  // namespace eng
