#pragma once
// An application whose launch runs one empty scene, for tests that need a running engine and
// nothing on the screen.
#include "eng/Application.h"
#include "eng/Director.h"
#include "eng/Scene.h"

namespace eng {
namespace test {

class EmptyApp : public Application {
public:
  bool launch() override {
    Director::get()->runWithScene(Scene::create());
    return true;
  }
  void enterBackground() override {}
  void enterForeground() override {}
};

}  // namespace test
}  // namespace eng
