#include "eng/Scene.h"

#include "eng/Director.h"

namespace eng {

Scene* Scene::create() {
  Scene* s = new Scene();
  return finishCreate(s, s->init());
}

bool Scene::init() {
  setAnchorPoint(Point(0, 0));
  setContentSize(Director::get()->winSize());
  return true;
}

bool isEngineClass(const Node* node) {
  // The mangled name of a class of namespace eng starts with "N3eng".
  std::string raw = typeid(*node).name();
  return raw.rfind("N3eng", 0) == 0;
}

std::string runningScreenName() {
  Scene* s = Director::get()->runningScene();
  if (!s) return "";
  if (!isEngineClass(s)) return s->className();
  for (Node* c : s->getChildren()) {
    if (!isEngineClass(c)) return c->className();
  }
  return "Scene";
}

}  // namespace eng
