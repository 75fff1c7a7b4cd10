#pragma once
// The application: the engine calls launch once, when the surface first exists, and the two
// lifecycle hooks when the activity goes to the background and comes back.
#include "eng/Application.h"

class CGameApp : public eng::Application {
public:
  // Design size of every screen, and the height of the second reference size.
  static constexpr float DESIGN_WIDTH = 480.0f;
  static constexpr float DESIGN_HEIGHT = 320.0f;
  static constexpr float RELATIVE_HEIGHT = 640.0f;
  static constexpr double FRAME_INTERVAL = 1.0 / 60.0;

  CGameApp();
  ~CGameApp() override;

  bool launch() override;
  void enterBackground() override;
  void enterForeground() override;

private:
  static void setUpGeometry();
  static void loadStringTable();
  static void runFirstScene();
};
