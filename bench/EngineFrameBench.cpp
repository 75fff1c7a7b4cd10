// The cost of one engine frame: a scene of N nodes with A running actions and T timers.
// Goal: a frame of the 2,000-node scene (300 actions, 100 timers) under 1% of a 60 fps frame
// budget (167 us) on one core, and cost growing with the nodes touched, not the nodes held.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "Harness.h"
#include "eng/Action.h"
#include "eng/Director.h"
#include "eng/Layer.h"
#include "eng/Scene.h"
#include "eng/SpriteNode.h"

namespace {

class Ticker : public eng::Node {
public:
  void cfTick(float dt) { m_fTotal += dt; }
  float m_fTotal = 0;
};

// Builds layers of 50 pictures each; the first `actions` pictures move, `timers` nodes tick.
void buildScene(int nodes, int actions, int timers) {
  eng::Scene* scene = eng::Scene::create();
  eng::Layer* layer = nullptr;
  for (int i = 0; i < nodes; ++i) {
    if (i % 50 == 0) {
      layer = eng::Layer::create();
      scene->addChild(layer);
    }
    eng::Node* n;
    if (i < timers) {
      auto* t = new Ticker();
      t->init();
      t->autorelease();
      t->schedule(ENG_SEL(Ticker::cfTick), 0);
      n = t;
    } else {
      n = eng::SpriteNode::create();
    }
    n->setPosition(static_cast<float>(i % 480), static_cast<float>(i % 320));
    layer->addChild(n, i % 3);
    if (i >= timers && i < timers + actions) {
      eng::Action* a = (i % 2) ? static_cast<eng::Action*>(eng::MoveBy::create(0.5f, eng::Point(10, 0)))
                               : static_cast<eng::Action*>(eng::RotateBy::create(0.5f, 90));
      n->runAction(eng::RepeatForever::create(eng::Sequence::create(a, a->reverse(), nullptr)));
    }
  }
  eng::Director::get()->runWithScene(scene);
}

void BM_EngineFrame(benchmark::State& state) {
  int nodes = static_cast<int>(state.range(0));
  int actions = static_cast<int>(state.range(1));
  int timers = static_cast<int>(state.range(2));
  eng::setLogSink([](const std::string&) {});
  {
    eng::test::Harness h;
    buildScene(nodes, actions, timers);
    h.step(2);  // the scene enters; actions and timers start
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) h.step();
    double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    double perFrame = us / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["nodes"] = nodes;
    state.counters["actions"] = static_cast<double>(h.actions().actionCount());
    state.counters["timers"] = static_cast<double>(h.scheduler().entryCount());
    state.counters["us_per_frame"] = perFrame;
    state.counters["pct_of_60fps_budget"] = perFrame / 16667.0 * 100.0;
  }
  eng::setLogSink(nullptr);
}

BENCHMARK(BM_EngineFrame)
    ->Args({2000, 300, 100})
    ->Args({20000, 300, 100})
    ->Args({20000, 3000, 1000})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
