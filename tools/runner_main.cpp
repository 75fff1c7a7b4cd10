// The headless runner: plays the phone's glue for the game on this machine.
#include "Runner.h"
#include "eng/Application.h"
#include "eng/Director.h"
#include "eng/Scene.h"

namespace {

// Stands in for the game's application until it is part of the build: one empty scene.
class CEmptyApp : public eng::Application {
public:
  bool launch() override {
    eng::Director::get()->runWithScene(eng::Scene::create());
    return true;
  }
  void enterBackground() override {}
  void enterForeground() override {}
};

}  // namespace

int main(int argc, char** argv) {
  CEmptyApp app;
  return eng::runner::main(argc, argv, app);
}
