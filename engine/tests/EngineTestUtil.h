#pragma once
// Small helpers shared by the engine's own tests.
#include <string>
#include <vector>

#include "eng/Layer.h"
#include "eng/Node.h"
#include "eng/Scene.h"

namespace engtest {

// A node that records its lifecycle calls and timer calls into a shared journal.
class Probe : public eng::Layer {
public:
  static Probe* make(std::vector<std::string>* journal, const std::string& name) {
    auto* p = new Probe();
    p->init();
    p->m_pJournal = journal;
    p->m_strName = name;
    p->autorelease();
    return p;
  }
  void onEnter() override {
    eng::Layer::onEnter();
    note("enter");
  }
  void onExit() override {
    note("exit");
    eng::Layer::onExit();
  }
  void cfTick(float elapsed) {
    ++m_iTicks;
    m_vecElapsed.push_back(elapsed);
    note("tick");
  }
  void cfOther(float) { note("other"); }
  void note(const std::string& what) {
    if (m_pJournal) m_pJournal->push_back(m_strName + ":" + what);
  }

  std::vector<std::string>* m_pJournal = nullptr;
  std::string m_strName;
  int m_iTicks = 0;
  std::vector<float> m_vecElapsed;
};

// A scene with one probe child.
inline eng::Scene* sceneWith(eng::Node* child) {
  eng::Scene* s = eng::Scene::create();
  s->addChild(child);
  return s;
}

}  // namespace engtest
